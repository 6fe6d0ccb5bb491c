/*
 * Runs a pipeline's steps against a list of targets as cooperating coroutines on the executor's
 * event loop. run() completes the inputs, then either publishes a plan for a dry run or, once the
 * refusals and the preflight are passed, starts a child for each target its policy admits. A child
 * walks its steps through runStep(), which handles attempts and retries, and runAttempt(), which
 * handles driver, secrets and output, and leaves its result in a shared Schedule. Drivers, timers,
 * answers and finished children call notify(); a wake goes to whoever is waiting, so each wait
 * checks its own condition again. m_cancelled is the shared stop flag, read after waits and before
 * new work.
 */
#include "runbooks/execution/RunbookExecutorV2.h"

#include "runbooks/execution/RunbookExecutorLane.h"

#include "console/Redaction.h"
#include "runbooks/drivers/RunbookPlaceholders.h"
#include "runbooks/execution/RunbookDryRunPlanner.h"
#include "runbooks/execution/RunbookGitRevisionProbe.h"
#include "runbooks/legacy/RunbookTemplateText.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>

#include <QScopeGuard>
#include <QSet>
#include <QStringDecoder>
#include <QTimer>

#include <algorithm>
#include <mutex>

namespace obre {

namespace {

// Outputs kept per step for the pipeline's declared outputs.
constexpr qsizetype outputCaptureCap = 64 * 1024;
// A line longer than this is published in pieces rather than held back.
constexpr qsizetype longestHeldLine = 64 * 1024;
// How much of a step's output is split into lines at a time.
constexpr qsizetype outputSliceBytes = 64 * 1024;
// Bounds for values whose sum or product would overflow.
constexpr qint64 mostRetries = 100;
// Caps the pause between rolling batches as well as the retry backoff: 86400 seconds, or 86400000
// ms, which still fits a 32-bit timer interval.
constexpr qint64 longestBackoffSeconds = 24 * 3600;

// Secrets first by length, so a value that holds another is replaced whole.
QString masked(QString text, const QStringList &secrets)
{
    if (text.isEmpty())
        return text;
    // The list must come from longestFirst(). With "abc" before "abcdef", the text "abcdef" would
    // become the marker followed by "def", and the longer value would no longer match.
    for (const QString &secret : secrets)
        text.replace(secret, redactedMarker);
    // The general redaction goes last, over text whose known values are already replaced, so it
    // adds to the list instead of depending on it.
    return redactSecrets(text).text;
}

// Prepares a list for masked(): empty values removed, then the longest first. Values of equal
// length may come in either order, which makes no difference to the masking.
QStringList longestFirst(QStringList values)
{
    // An empty search string matches at every position, so one empty secret would fill the masked
    // text with markers.
    values.removeAll(QString());
    std::sort(values.begin(), values.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    return values;
}

// At most `cap` bytes of UTF-8, never ending inside a character.
QString cutToBytes(const QString &text, qsizetype cap)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.size() <= cap)
        return text;
    qsizetype end = cap;
    // Reading bytes.at(end) is within range because the text is longer than the cap. With cap 4
    // and "abc€" (61 62 63 E2 82 AC), the byte at 4 is a continuation byte, so end steps back to
    // 3, the lead byte E2, and "abc" is returned.
    while (end > 0 && (static_cast<unsigned char>(bytes.at(end)) & 0xC0) == 0x80)
        --end;
    return QString::fromUtf8(bytes.left(end));
}

// How many of the bytes are left without the start of a character they end inside.
qsizetype wholeCharacters(const QByteArray &bytes)
{
    qsizetype lead = bytes.size();
    int continuation = 0;
    // Walks back over at most three continuation bytes, the most a UTF-8 character has, to find
    // the lead byte of the last character.
    while (lead > 0 && continuation < 3 && (static_cast<unsigned char>(bytes.at(lead - 1)) & 0xC0) == 0x80) {
        --lead;
        ++continuation;
    }
    if (lead > 0) {
        const auto first = static_cast<unsigned char>(bytes.at(lead - 1));
        const int length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
        // The last character is unfinished when its lead byte promises more bytes than follow.
        // "ab" plus E2 82 has one continuation byte where E2 needs two, so 2 is returned; with AC
        // added the full size is returned.
        if (first >= 0xC0 && continuation + 1 < length)
            return lead - 1;
    }
    // Also reached for bytes that are not UTF-8 at all, such as a run of continuation bytes with
    // no lead: they are kept whole and left to the decoder.
    return bytes.size();
}

// The head's bytes as text, without the start of a character its cap cut off (which would
// otherwise show as a replacement character).
QString headText(QByteArray bytes)
{
    bytes.truncate(wholeCharacters(bytes));
    return QString::fromUtf8(bytes);
}

// The line as text; nothing when its bytes are not UTF-8.
std::optional<QString> utf8Line(const QByteArray &bytes)
{
    // Stateless makes a character cut off at the end count as an error. A stateful decoder would
    // wait for its remaining bytes and report none.
    QStringDecoder decode(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    // decode() returns a lazy object and the conversion happens on this assignment, so hasError()
    // tells something only after it.
    QString text = decode(bytes);
    if (decode.hasError())
        return std::nullopt;
    return text;
}

// Measured in UTF-8 bytes and not in characters, because runAttempt() adds it to caps that are in
// bytes. An empty list gives 0.
qsizetype longestUtf8(const QStringList &values)
{
    qsizetype longest = 0;
    for (const QString &value : values)
        longest = std::max(longest, value.toUtf8().size());
    return longest;
}

// Searches from the newest result and passes over skipped steps: after success, skipped, skipped
// the answer is success. Nothing is returned when no step has run yet or all of them were skipped.
std::optional<RunbookStepStatus> previousStatus(const QList<RunbookStepResultV2> &results)
{
    for (auto it = results.crbegin(); it != results.crend(); ++it) {
        if (it->status != RunbookStepStatus::skipped)
            return it->status;
    }
    return std::nullopt;
}

// Decides from the target's own results and outputs whether a step runs. Conditions on the
// previous status are false when there is none, so a first step marked onlyIfPreviousSucceeded is
// skipped.
bool shouldRunStep(const RunbookCondition &condition, const QList<RunbookStepResultV2> &results,
                   const QMap<QString, QString> &outputs)
{
    using Kind = RunbookCondition::Kind;
    const std::optional<RunbookStepStatus> previous = previousStatus(results);
    switch (condition.kind) {
    case Kind::always:
        return true;
    case Kind::onlyIfPreviousSucceeded:
        // An exact match: a previous step that ended with a warning does not satisfy it.
        // whenPreviousStatusIn can list both.
        return previous && *previous == RunbookStepStatus::success;
    case Kind::onlyIfPreviousFailed:
        return previous && *previous == RunbookStepStatus::failed;
    case Kind::whenPreviousStatusIn:
        return previous && condition.statuses.contains(*previous);
    case Kind::whenOutputEquals:
        // value() gives an empty string for an unknown key, so without contains() an output that
        // was never produced would equal an expected empty value.
        return outputs.contains(condition.key) && outputs.value(condition.key) == condition.value;
    }
    return true;
}

// The action word of a step attempt's end event, after how the attempt ended.
QString stepEndAction(RunbookStepStatus status)
{
    switch (status) {
    case RunbookStepStatus::success:
    // A warning is reported as a success, in line with StepCounts, which adds it to the ok steps.
    case RunbookStepStatus::warning:
        return QStringLiteral("runbook_step_succeeded");
    case RunbookStepStatus::failed:
        return QStringLiteral("runbook_step_failed");
    case RunbookStepStatus::skipped:
        return QStringLiteral("runbook_step_skipped");
    case RunbookStepStatus::cancelled:
        return QStringLiteral("runbook_step_cancelled");
    // These are not ways to end. They are listed instead of using a default label, so the compiler
    // can point out an enumerator added later.
    case RunbookStepStatus::pending:
    case RunbookStepStatus::running:
    case RunbookStepStatus::waitingForUser:
        break;
    }
    return QStringLiteral("runbook_step_completed");
}

// The codes after which runStep() may repeat an attempt. A step that exits with 1 is not repeated,
// however many retries it has.
bool isRetriedExitCode(qint32 code)
{
    return code == 124 || code == 137 || code == 143 || code == 255;
}

// An empty list accepts no code: such a step never succeeds.
bool exitCodeExpected(const RunbookPipelineStep &step, qint32 code)
{
    return step.expectedExitCodes.contains(code);
}

// Used when the driver finished without a failure of its own, yet the exit code was unexpected or
// absent.
QString exitFailure(std::optional<qint32> exitCode)
{
    if (exitCode)
        return RunbookDriverFailure::unexpectedExitCode(*exitCode).description();
    return QStringLiteral("no exit code");
}

// How many targets may be in flight at once. The lower bound of 1 keeps the scheduling loops in
// run() moving: with a batch of 0, batchEnd would equal next and the rolling loop would never
// advance.
qint64 window(const RunbookRunPolicy &policy)
{
    switch (policy.kind) {
    case RunbookRunPolicy::Kind::sequential:
        return 1;
    case RunbookRunPolicy::Kind::parallel:
        return std::max<qint64>(1, policy.maxConcurrent);
    case RunbookRunPolicy::Kind::rolling:
        return std::max<qint64>(1, policy.batchSize);
    }
    return 1;
}

// Names the window really used and not the raw setting, so a parallel policy with maxConcurrent 0
// reads "parallel(1)".
QString strategyText(const RunbookRunPolicy &policy)
{
    switch (policy.kind) {
    case RunbookRunPolicy::Kind::sequential:
        return QStringLiteral("sequential");
    case RunbookRunPolicy::Kind::parallel:
        return QStringLiteral("parallel(%1)").arg(window(policy));
    case RunbookRunPolicy::Kind::rolling:
        return QStringLiteral("rolling(%1)").arg(window(policy));
    }
    return {};
}

// The host is read for session targets only; audit events about other kinds of target go without
// one.
std::optional<QString> hostOf(const RunbookResolvedTarget &target)
{
    if (target.kind == RunbookResolvedTarget::Kind::session)
        return target.session.host;
    return std::nullopt;
}

// Any status other than completed or cancelled is audited as a failure.
QString finalAction(RunbookRunStatus status)
{
    if (status == RunbookRunStatus::completed)
        return QStringLiteral("runbook_completed");
    if (status == RunbookRunStatus::cancelled)
        return QStringLiteral("runbook_cancelled");
    return QStringLiteral("runbook_failed");
}

// Failed outranks cancelled, and cancelled outranks completed. The outcome therefore does not
// depend on the order in which targets finished: failed then cancelled and cancelled then failed
// both give failed.
void foldTarget(RunbookRunStatus &run, RunbookRunStatus target)
{
    if (target == RunbookRunStatus::failed)
        run = RunbookRunStatus::failed;
    else if (target == RunbookRunStatus::cancelled && run != RunbookRunStatus::failed)
        run = RunbookRunStatus::cancelled;
}

// The status an ended step leaves its target in, and whether the target goes on.
bool foldStep(RunbookRunStatus &target, const RunbookStepResultV2 &result, bool stopOnFailure)
{
    // The failure sticks even when the target goes on: no later success in this function sets the
    // status back. stopOnFailure decides only whether further steps run.
    if (result.status == RunbookStepStatus::failed) {
        target = RunbookRunStatus::failed;
        return !stopOnFailure;
    }
    if (result.status == RunbookStepStatus::cancelled) {
        if (target != RunbookRunStatus::failed)
            target = RunbookRunStatus::cancelled;
        return false;
    }
    // Success, warning and skipped leave the target's status as it was.
    return true;
}

// Fills in default values; the first required input left without a value, if any. Dry runs
// and the change review's real runs both pass here, so no script runs with a required value
// left empty, whoever collected the values.
std::optional<QString> completeInputs(QMap<QString, QString> &values, const QList<RunbookInputVar> &inputs)
{
    for (const RunbookInputVar &input : inputs) {
        // An empty value counts as missing, so it is replaced by the default too. The values are
        // changed in place, and the caller goes on with the completed map.
        if (values.value(input.key).isEmpty() && input.defaultValue)
            values.insert(input.key, *input.defaultValue);
        // Checked after the default was applied, so an empty default still leaves a required input
        // without a value. An input with a vault reference may pass here empty.
        if (input.required && values.value(input.key).isEmpty() && !input.defaultVaultRef)
            return QStringLiteral("the input \"%1\" needs a value").arg(input.label.isEmpty() ? input.key : input.label);
    }
    return std::nullopt;
}

// Call it after completeInputs(), so that a secret taken from a default value is also in the list
// that runAttempt() masks with.
QStringList secretInputValues(const QMap<QString, QString> &values, const QList<RunbookInputVar> &inputs)
{
    QStringList secrets;
    for (const RunbookInputVar &input : inputs) {
        if (input.kind == RunbookInputVar::Kind::secret && values.contains(input.key))
            secrets << values.value(input.key);
    }
    return secrets;
}

// Stores the outputs the pipeline declares for this step, for use by later steps of the same
// target. runTarget() calls it for failed steps as well as successful ones.
void captureOutputs(QMap<QString, QString> &outputs, const RunbookPipeline &pipeline, const RunbookPipelineStep &step,
                    const RunbookStepResultV2 &result, const QByteArray &stdoutCapture, const QString &lastLine)
{
    for (const RunbookOutput &declared : pipeline.outputs) {
        if (declared.producedByStepId != step.id)
            continue;
        switch (declared.source) {
        case RunbookOutput::OutputSource::lastStdoutLine:
            // Inserted even when the step printed nothing, as an empty string. A whenOutputEquals
            // condition that expects an empty value then holds.
            outputs.insert(declared.key, lastLine);
            break;
        case RunbookOutput::OutputSource::fullStdout: {
            QString text = QString::fromUtf8(stdoutCapture);
            // Removes all the newlines at the end and keeps those inside: "a\nb\n\n" is stored as
            // "a\nb".
            while (text.endsWith(u'\n'))
                text.chop(1);
            outputs.insert(declared.key, text);
            break;
        }
        case RunbookOutput::OutputSource::exitCode:
            // Without an exit code the key is left alone, so a condition on it sees it as absent
            // unless something stored it before.
            if (result.exitCode)
                outputs.insert(declared.key, QString::number(*result.exitCode));
            break;
        case RunbookOutput::OutputSource::regexCapture:
            break; // the model keeps no pattern to capture with
        }
    }
}

// For steps that end without running, because they were skipped or the operator declined them. The
// end time is a copy of the start, so no time appears to have been spent.
RunbookStepResultV2 endedAs(const RunbookPipelineStep &step, RunbookStepStatus status, QString stdoutHead = {})
{
    RunbookStepResultV2 result = RunbookStepResultV2::of(step, status);
    result.stdoutHead = std::move(stdoutHead);
    result.endedAt = result.startedAt;
    return result;
}

// The start time is the moment of this call. preflightRejection() replaces it with the run's
// start, since no target was started there.
RunbookTargetResult targetResult(const RunbookResolvedTarget &target, RunbookRunStatus status)
{
    RunbookTargetResult result;
    result.targetId = target.id;
    result.targetKind = runbookTargetKind(target.kind);
    result.targetName = target.displayName;
    result.environment = target.environment;
    result.status = status;
    result.startedAt = QDateTime::currentDateTimeUtc();
    return result;
}

// A target held back by the failure limit is recorded as cancelled and not as failed, because
// nothing was done to it.
RunbookTargetResult notStarted(const RunbookResolvedTarget &target, qint64 failureLimit)
{
    RunbookTargetResult result = targetResult(target, RunbookRunStatus::cancelled);
    result.endedAt = result.startedAt;
    result.errorMessage = QStringLiteral("not started: %1 target(s) failed, the rolling policy's limit").arg(failureLimit);
    return result;
}

// startedAt must hold its final value before this call, since the duration is derived from it. The
// functions that build results set it first.
void finishTimes(RunbookStepResultV2 &result)
{
    result.endedAt = QDateTime::currentDateTimeUtc();
    result.durationMs = result.startedAt.msecsTo(*result.endedAt);
}

// `results` already includes the targets that were not started. With 10 targets, a limit of 2 and
// 6 held back, it says 10 targets, the status, and then "stopped after 2 failed target(s), 6 not
// started".
QString runSummary(qsizetype results, RunbookRunStatus status, qsizetype notStartedCount, qint64 failureLimit)
{
    QString summary = QStringLiteral("%1 target(s) — status: %2").arg(results).arg(runbookRunStatuses.toRaw(status));
    if (notStartedCount > 0)
        summary += QStringLiteral("; stopped after %1 failed target(s), %2 not started").arg(failureLimit).arg(notStartedCount);
    return summary;
}

// Bytes of one stream cut into lines; a line whose bytes come in several chunks is held until
// its end arrives, so nothing (a secret included) is split across two published lines.
struct LineAssembler {
    // What came after the last newline. Between calls it holds no newline itself, so it is at most
    // one unfinished line.
    QByteArray pending;

    // Returns the lines completed by these bytes, without their newlines. take("ab\ncd") gives
    // "ab" and holds "cd"; take("e\n") then gives "cde". Use one assembler per stream, or stdout
    // and stderr would be joined into one line.
    QList<QByteArray> take(const QByteArray &bytes)
    {
        pending += bytes;
        QList<QByteArray> lines;
        qsizetype start = 0;
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n', start)) {
            lines << pending.mid(start, end - start);
            start = end + 1;
        }
        pending.remove(0, start);
        if (pending.size() > longestHeldLine) {
            // Cut between characters, so both pieces stay text.
            const qsizetype cut = wholeCharacters(pending);
            // The whole held text goes out, not just the first 64 KiB; at most three bytes of an
            // unfinished character stay for the next chunk. A cut of 0 falls back to the full
            // size, so something is always taken.
            lines << pending.left(cut > 0 ? cut : pending.size());
            pending.remove(0, cut > 0 ? cut : pending.size());
        }
        return lines;
    }

    // The last line of a stream that did not end with a newline. Meant for after the driver has
    // finished; output that ended with a newline gives nothing, so no blank line is added.
    std::optional<QByteArray> rest()
    {
        if (pending.isEmpty())
            return std::nullopt;
        return std::exchange(pending, {});
    }
};

// The steps of a run by how they ended, for its last audit event.
struct StepCounts {
    qint64 ok = 0;
    qint64 failed = 0;
    qint64 skipped = 0;
    qint64 cancelled = 0;
    std::optional<QString> errorMessage;

    static StepCounts of(const QList<RunbookTargetResult> &targets)
    {
        // Counts step results and not steps of the pipeline: one step that succeeded on three
        // targets adds 3. Rollback steps are included, since runTarget() appends them to the same
        // list.
        StepCounts c;
        for (const RunbookTargetResult &target : targets) {
            for (const RunbookStepResultV2 &step : target.stepResults) {
                // The comparisons add 0 or 1. A status outside these four groups is not counted
                // anywhere.
                c.ok += step.status == RunbookStepStatus::success || step.status == RunbookStepStatus::warning;
                c.failed += step.status == RunbookStepStatus::failed;
                c.skipped += step.status == RunbookStepStatus::skipped;
                c.cancelled += step.status == RunbookStepStatus::cancelled;
            }
        }
        return c;
    }
};

// Shared by the dry run and the real rejection, so that both show the same heading above the
// reason.
const QString rejectedHead = QStringLiteral("PREFLIGHT LINT — rejected before dispatch");

QString lintSummary(qsizetype rejected)
{
    return QStringLiteral("preflight lint failed — %1 step(s) rejected before dispatch").arg(rejected);
}

// A run the lint rejected: every target failed without being contacted; each rejected step
// failed with the first reason found for it, every other step cancelled.
QList<RunbookTargetResult> preflightRejection(const RunbookPipeline &pipeline,
                                              const QList<RunbookResolvedTarget> &targets,
                                              const QList<RunbookPreflightLint::Finding> &findings,
                                              const QDateTime &startedAt)
{
    // One instant for all the results, so that targets and steps of a rejected run end at the same
    // time.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<RunbookTargetResult> results;
    for (const RunbookResolvedTarget &target : targets) {
        RunbookTargetResult result = targetResult(target, RunbookRunStatus::failed);
        result.startedAt = startedAt;
        result.endedAt = now;
        result.errorMessage = findings.isEmpty() ? QStringLiteral("preflight lint failed") : findings.first().reason;
        for (qsizetype i = 0; i < pipeline.steps.size(); ++i) {
            const RunbookPipelineStep &step = pipeline.steps.at(i);
            RunbookStepResultV2 stepResult = RunbookStepResultV2::of(step, RunbookStepStatus::cancelled);
            // Numbered from one for the reader: an untitled step at index 2 becomes "Untitled step
            // 3".
            if (step.title.isEmpty())
                stepResult.title = QStringLiteral("Untitled step %1").arg(i + 1);
            stepResult.startedAt = now;
            stepResult.endedAt = now;
            // The findings are sorted by step and stable within one, so this picks the same first
            // reason on every target.
            const auto finding = std::find_if(findings.cbegin(), findings.cend(),
                                              [&](const auto &f) { return f.stepId == step.id; });
            if (finding != findings.cend()) {
                stepResult.status = RunbookStepStatus::failed;
                stepResult.stderrHead = rejectedHead + u'\n' + finding->reason;
                stepResult.stderrBytes = finding->reason.toUtf8().size();
            }
            result.stepResults << stepResult;
        }
        results << result;
    }
    return results;
}

// What the preflight rejects before any step is sent: the lint of every step and the
// values placeholders can't take, in step order. A dry run passes the same check.
QCoro::Task<QList<RunbookPreflightLint::Finding>> preflightFindings(const RunbookRunRequest &request,
                                                                   RunbookPreflightLint::Checkers checkers)
{
    // The request is a reference held across this wait, so the caller must keep it alive until the
    // task is done; run() does by awaiting the task directly.
    QList<RunbookPreflightLint::Finding> findings =
        co_await RunbookPreflightLint::lint(request.pipeline, {}, std::move(checkers));
    for (const RunbookPreflightLint::Finding &finding :
         RunbookPreflightLint::valueFindings(request.pipeline, request.targets, request.inputValues)) {
        // The same finding can come from both checks and is then listed once, which keeps the
        // count in the summary right.
        if (!findings.contains(finding))
            findings << finding;
    }
    // Stable, so within one step the lint's findings stay ahead of those about values. Code that
    // takes the first finding relies on this order.
    std::stable_sort(findings.begin(), findings.end(),
                     [](const auto &a, const auto &b) { return a.stepIndex < b.stepIndex; });
    co_return findings;
}

// A null step id makes a line that belongs to no step, as used for a missing input.
RunbookStreamLine dryRunLine(const QUuid &stepId, RunbookStreamLine::Stream stream, const QString &text)
{
    RunbookStreamLine line;
    line.stepId = stepId;
    line.stream = stream;
    line.line = text;
    return line;
}

} // namespace

RunbookExecutorV2::RunbookExecutorV2(const RunbookDriverRegistry &drivers, Settings settings, QObject *parent)
    : QObject(parent)
    , m_driverRegistry(drivers)
    , m_settings(std::move(settings))
{
}

void RunbookExecutorV2::cancel()
{
    // Raised before any driver is told, so a coroutine that wakes because its driver stopped
    // already sees the run as cancelled.
    m_cancelled = true;
    // A copy, because finished runs are removed from m_running and a cancel may lead to that while
    // the loop is going on.
    const auto running = m_running;
    for (const auto &run : running)
        run->cancel();
    // Also needed when no driver is running: it wakes coroutines that sit in a pause or wait for a
    // confirmation.
    notify();
}

// From the event loop, so a waiting coroutine never resumes inside the one that woke it.
void RunbookExecutorV2::notify()
{
    // Many calls before the loop gets to it share a single queued wake, so a talkative driver does
    // not flood the event loop.
    if (std::exchange(m_wakeQueued, true))
        return;
    QMetaObject::invokeMethod(this, &RunbookExecutorV2::resumeWaiters, Qt::QueuedConnection);
}

void RunbookExecutorV2::resumeWaiters()
{
    // Lowered before the waiters resume. A waiter that calls notify() while it runs then queues
    // another pass; lowered afterwards, that wake would be lost.
    m_wakeQueued = false;
    // The list is taken out first. A coroutine that waits again while the loop runs goes into the
    // new list, so it neither disturbs this loop nor resumes twice in one pass.
    for (std::coroutine_handle<> waiter : std::exchange(m_waiters, {}))
        waiter.resume();
}

// A sink from the settings replaces the default audit record; it does not get a copy beside it.
void RunbookExecutorV2::report(const AuditEventInput &input) const
{
    if (m_settings.audit)
        m_settings.audit(input);
    else
        RunbookAudit::record(input);
}

// Copies the frame that run() fills once the revision is known. An event made before then would
// lack the run's id and project.
AuditEventInput RunbookExecutorV2::runEvent(const QString &action) const
{
    AuditEventInput input = m_runFrame;
    input.action = action;
    return input;
}

// The request is taken by value so that it lives in this coroutine's frame. The children hold
// references into it, and run() waits for each child it started before it returns.
QCoro::Task<RunbookExecution> RunbookExecutorV2::run(RunbookRunRequest request,
                                                     std::shared_ptr<RunbookExecutionState> state)
{
    RunbookExecution execution;
    execution.id = state->executionId;
    execution.projectId = request.project.id;
    execution.projectName = request.project.metadata.name;
    execution.pipelineSnapshot = request.pipeline;
    execution.strategy = request.pipeline.runPolicy;
    execution.startedAt = state->startedAt;
    execution.triggeredBy = request.trigger;
    execution.initiator = request.initiator;
    // Has to come before the masking and the list of secrets, as both must see values filled in
    // from defaults. The missing input itself is dealt with further down, once the start event has
    // been recorded.
    const std::optional<QString> missingInput = completeInputs(request.inputValues, request.pipeline.inputs);
    // The record gets masked values only; the steps work with the real ones in
    // request.inputValues.
    execution.inputValues = maskInputValues(request.inputValues, request.pipeline.inputs);
    m_secretInputValues = secretInputValues(request.inputValues, request.pipeline.inputs);

    execution.gitCommit = co_await RunbookGitRevisionProbe::commit(request.project);

    m_runFrame.executionId = execution.id;
    m_runFrame.projectId = execution.projectId;
    m_runFrame.runbookName = execution.projectName;
    // Run events are tied together by the execution id. runStep() puts a new id in its place for
    // each attempt.
    m_runFrame.correlationId = execution.id;
    m_runFrame.gitCommit = execution.gitCommit;
    m_runFrame.dryRun = request.dryRun;

    AuditEventInput started = runEvent(QStringLiteral("runbook_started"));
    started.trigger = runbookTriggers.toRaw(request.trigger);
    started.targetsCount = request.targets.size();
    started.stepsCount = request.pipeline.steps.size();
    started.runPolicy = strategyText(request.pipeline.runPolicy);
    report(started);

    // The run's last audit event; `counts` stand in for counting the record's steps.
    const auto conclude = [&](std::optional<StepCounts> counts = std::nullopt) {
        AuditEventInput finished = runEvent(finalAction(execution.status));
        finished.finalStatus = execution.status;
        // Without an end time the start stands in for it, which gives a duration of 0.
        finished.durationMs = execution.startedAt.msecsTo(execution.endedAt.value_or(execution.startedAt));
        const StepCounts c = counts.value_or(StepCounts::of(execution.targetResults));
        finished.stepsOk = c.ok;
        finished.stepsFailed = c.failed;
        finished.stepsSkipped = c.skipped;
        finished.stepsCancelled = c.cancelled;
        finished.errorMessage = c.errorMessage;
        report(finished);
        return execution;
    };
    // Finishes the record, sets the state the views follow and then writes the last audit event.
    // `why` becomes that event's error message; a run whose steps were dispatched passes none,
    // since each step's own events say what went wrong.
    const auto end = [&](RunbookRunStatus status, QString summary, std::optional<QString> why = std::nullopt) {
        execution.status = status;
        execution.summary = std::move(summary);
        execution.endedAt = QDateTime::currentDateTimeUtc();
        state->setStatus(status);
        std::optional<StepCounts> counts;
        if (why) {
            counts = StepCounts::of(execution.targetResults);
            counts->errorMessage = why;
        }
        return conclude(counts);
    };

    if (request.dryRun) {
        // Audited like any run (the events carry "dryRun"), so a rehearsal is on the record too.
        state->setStatus(RunbookRunStatus::running);
        QList<RunbookTargetResult> planned =
            RunbookDryRunPlanner::planTargetResults(request.pipeline, request.targets, &m_driverRegistry);
        // What a real run would be refused for, in the order it would say it.
        QStringList refusals;
        // A missing input does not stop the rehearsal. It is noted here and the plan is still
        // built and shown.
        if (missingInput)
            refusals << *missingInput;
        // The preflight a real run passes: each rejected step says why under its plan.
        const QList<RunbookPreflightLint::Finding> findings =
            co_await preflightFindings(request, m_settings.checkers);
        // Returns a pointer into `findings`, which stays unchanged to the end of this block, or
        // null for a step without one. Several findings on one step give the first.
        const auto findingOf = [&](const QUuid &stepId) -> const RunbookPreflightLint::Finding * {
            for (const RunbookPreflightLint::Finding &finding : findings)
                if (finding.stepId == stepId)
                    return &finding;
            return nullptr;
        };
        for (RunbookTargetResult &target : planned) {
            for (RunbookStepResultV2 &step : target.stepResults) {
                const RunbookPreflightLint::Finding *finding = findingOf(step.stepId);
                if (!finding)
                    continue;
                step.status = RunbookStepStatus::failed;
                // The planned exit code goes, since a step that would be rejected never gets to
                // exit.
                step.exitCode.reset();
                const QString head = rejectedHead + u'\n' + finding->reason;
                // Added below what the planner already wrote there, so an earlier message is not
                // lost.
                step.stderrHead = step.stderrHead.isEmpty() ? head : step.stderrHead + u'\n' + head;
                step.stderrBytes = step.stderrHead.toUtf8().size();
                target.status = RunbookRunStatus::failed;
                // The target keeps its first error, in step order; later rejected steps only
                // explain themselves.
                if (!target.errorMessage)
                    target.errorMessage = finding->reason;
            }
        }
        // The plan is the dry run's output: each target's whole plan stays on screen.
        for (const RunbookTargetResult &target : planned) {
            qsizetype lineCount = 1;
            for (const RunbookStepResultV2 &step : target.stepResults)
                lineCount += step.stdoutHead.count(u'\n') + 2;
            // The cap is raised when the plan is longer than the default allows. A step whose text
            // holds 4 newlines adds 6: its 5 lines and room for one more.
            const qsizetype cap = std::max(RunbookExecutionState::defaultLineCap, lineCount);
            state->beginTarget(target.targetId, target.targetName, request.pipeline.steps.size());
            if (missingInput)
                state->appendLine(target.targetId,
                                  dryRunLine({}, RunbookStreamLine::Stream::stdErr,
                                             QStringLiteral("Run refused: ") + *missingInput),
                                  cap);
            for (const RunbookStepResultV2 &step : target.stepResults) {
                for (const QString &text : step.stdoutHead.split(u'\n'))
                    state->appendLine(target.targetId, dryRunLine(step.stepId, RunbookStreamLine::Stream::stdOut, text),
                                      cap);
                if (step.failure) {
                    state->appendLine(target.targetId,
                                      dryRunLine(step.stepId, RunbookStreamLine::Stream::stdErr, *step.failure), cap);
                    // Cut by the length of the prefix and not by a match, so the planner's failure
                    // texts have to begin with these same words.
                    const QString refusal = step.failure->mid(QStringLiteral("Run refused: ").size());
                    // The same refusal can come up on many targets; it is named once in the
                    // verdict.
                    if (!refusals.contains(refusal))
                        refusals << refusal;
                }
                if (const RunbookPreflightLint::Finding *finding = findingOf(step.stepId)) {
                    for (const QString &text : {rejectedHead, finding->reason})
                        state->appendLine(target.targetId,
                                          dryRunLine(step.stepId, RunbookStreamLine::Stream::stdErr, text), cap);
                }
            }
        }
        state->dryRunFill(request.targets, request.pipeline.steps.size());
        // After dryRunFill(), so a target whose plan did not complete ends with its own status.
        for (const RunbookTargetResult &target : planned)
            if (target.status != RunbookRunStatus::completed)
                state->endTarget(target.targetId, target.status);
        // Replaces the whole record; the old one's values are read as arguments before the
        // assignment. The trigger is not among them, so it is set again right after.
        execution = RunbookDryRunPlanner::makeDryRunExecution(execution.id, request.project, request.pipeline,
                                                              execution.inputValues, request.initiator,
                                                              execution.gitCommit, planned, execution.startedAt);
        execution.triggeredBy = request.trigger;
        // A rehearsal of a run that would be refused must not read as a success.
        QStringList verdict;
        if (!refusals.isEmpty())
            verdict << QStringLiteral("Run refused: ") + refusals.join(QStringLiteral("; "));
        if (!findings.isEmpty())
            verdict << lintSummary(findings.size());
        // Refusals and findings can both be present; the summary then names the refusals first and
        // the lint count second.
        if (!verdict.isEmpty()) {
            execution.status = RunbookRunStatus::failed;
            execution.summary = QStringLiteral("DRY RUN — ") + verdict.join(QStringLiteral("; "));
            // findings.first() is reached only when there are no refusals. The verdict is not
            // empty, so there must then be at least one finding.
            state->setRefusal(!refusals.isEmpty()
                                  ? RunbookRunRefusal{QStringLiteral("Run refused"), refusals.join(QStringLiteral("; "))}
                                  : RunbookRunRefusal{QStringLiteral("Rejected before dispatch"),
                                                      findings.first().stepTitle + QStringLiteral(": ")
                                                          + findings.first().reason});
        }
        state->setStatus(execution.status);
        StepCounts counts = StepCounts::of(execution.targetResults);
        if (execution.status != RunbookRunStatus::completed)
            counts.errorMessage = execution.summary;
        co_return conclude(counts);
    }

    // Refused before dispatch: the views say why, never that a step exited non-zero.
    const auto refuse = [&](const QString &reason) {
        state->setRefusal({QStringLiteral("Run refused"), reason});
        const QString summary = QStringLiteral("Run refused: ") + reason;
        return end(RunbookRunStatus::failed, summary, summary);
    };
    // Refused only here and not where it was found, so the run has its start event and a dry run
    // could still show its plan.
    if (missingInput)
        co_return refuse(*missingInput);
    // One target without a driver refuses the whole run, before any login is opened or any step
    // sent.
    const QStringList missing = RunbookDriverRegistry::missingDrivers(request.pipeline, request.targets,
                                                                      &m_driverRegistry);
    if (!missing.isEmpty())
        co_return refuse(missing.join(QStringLiteral("; ")));

    // The logins take longer than the lint: they begin at once, and the steps wait for it.
    openLoginsEarly(request, window(request.pipeline.runPolicy));
    // Runs on every way out from here, a lint rejection included. runTarget() takes the logins it
    // uses out of the map, so only unused ones are dropped.
    const auto dropEarlyLogins = qScopeGuard([this] { m_earlyLogins.clear(); });
    const QList<RunbookPreflightLint::Finding> findings = co_await preflightFindings(request, m_settings.checkers);
    if (!findings.isEmpty()) {
        state->setRefusal({QStringLiteral("Rejected before dispatch"),
                           findings.first().stepTitle + QStringLiteral(": ") + findings.first().reason});
        state->setStatus(RunbookRunStatus::failed);
        execution.targetResults = preflightRejection(request.pipeline, request.targets, findings, execution.startedAt);
        execution.status = RunbookRunStatus::failed;
        execution.endedAt = QDateTime::currentDateTimeUtc();
        execution.summary = lintSummary(findings.size());
        const qint64 stepCount = request.pipeline.steps.size();
        co_return conclude(StepCounts{0, findings.size(),
                                      std::max<qint64>(0, stepCount - findings.size()) * request.targets.size(), 0,
                                      QStringLiteral("preflight lint failed: ") + findings.first().reason});
    }
    state->setStatus(RunbookRunStatus::running);

    const RunbookRunPolicy &policy = request.pipeline.runPolicy;
    const qsizetype width = window(policy);
    const qsizetype count = request.targets.size();
    // Shared with the children, which add their result and raise the finished count. It is the one
    // place where run() learns of their progress.
    auto schedule = std::make_shared<Schedule>();
    // Keeps the tasks while their coroutines run. A QCoro task starts as soon as it is created, so
    // a child may already be done when push_back() returns.
    std::list<QCoro::Task<>> children;
    qsizetype next = 0;
    qsizetype notStartedCount = 0;
    // At least 1, so a policy with maxFailures 0 stops after the first batch that has a failure.
    const qint64 failureLimit = std::max<qint64>(1, policy.maxFailures);
    if (policy.kind == RunbookRunPolicy::Kind::rolling) {
        // Batch after batch: each waits for the one before, its pause, and the failure count.
        // The pause and the failure limit the user set are kept for safety: a rollout that
        // goes on to every host past its failure limit, with no pause to see the failures,
        // can take the whole fleet down with it.
        while (next < count) {
            // With 10 targets and a batch of 4 the batches end at 4, 8 and 10.
            const qsizetype batchEnd = std::min(count, next + width);
            while (next < batchEnd)
                children.push_back(runTargetInto(request, request.targets.at(next++), state, schedule));
            // Wakes are shared by all the waiters, so one may come from another target's output.
            // Only the count tells that everything started so far has finished.
            while (schedule->finished < next)
                co_await nextWake();
            // Counted over all batches so far. With a limit of 2, one failure in each of the first
            // two batches keeps the third from starting.
            const qint64 failures = std::count_if(schedule->results.cbegin(), schedule->results.cend(),
                                                  [](const auto &t) { return t.status == RunbookRunStatus::failed; });
            // When the limit is reached in the last batch nothing is held back, so no target is
            // listed as not started.
            if (failures >= failureLimit && next < count) {
                notStartedCount = count - next;
                break;
            }
            // No pause after the last batch or once cancelled. After a cancel the remaining
            // targets still pass through runTarget(), which ends them before their first step, so
            // each has a result.
            if (next < count && policy.batchDelaySec > 0 && !m_cancelled)
                co_await pause(std::chrono::seconds(std::min(policy.batchDelaySec, longestBackoffSeconds)));
        }
        // Targets held back get a result too, so the record accounts for each target of the
        // request.
        for (qsizetype i = count - notStartedCount; i < count; ++i)
            schedule->results << notStarted(request.targets.at(i), failureLimit);
    } else {
        // A sliding window: a finished target frees its place for the next at once.
        while (schedule->finished < count) {
            // With a width of 3, three targets start; when one finishes, 3 - 1 is below 3 and the
            // fourth starts. The count is read again for each start, since a child may finish at
            // once.
            while (next < count && next - schedule->finished < width)
                children.push_back(runTargetInto(request, request.targets.at(next++), state, schedule));
            // Waits only while something is running. If all the started children have finished
            // already, the loop goes straight on to start more.
            if (schedule->finished < next)
                co_await nextWake();
        }
    }
    // By now each child has raised the count and returned: its wake is queued, so run() cannot
    // resume while a child is still in its last lines.
    children.clear();

    RunbookRunStatus status = RunbookRunStatus::completed;
    // The results lie in the order in which targets finished, not that of the request, and
    // foldTarget() gives the same status for any order.
    for (const RunbookTargetResult &target : std::as_const(schedule->results))
        foldTarget(status, target.status);
    execution.targetResults = schedule->results;
    co_return end(status, runSummary(schedule->results.size(), status, notStartedCount, failureLimit));
}

// Takes the target by value so that it stays valid in this frame for as long as runTarget() refers
// to it.
QCoro::Task<> RunbookExecutorV2::runTargetInto(const RunbookRunRequest &request, RunbookResolvedTarget target,
                                               std::shared_ptr<RunbookExecutionState> state,
                                               std::shared_ptr<Schedule> schedule)
{
    RunbookTargetResult result = co_await runTarget(request, target, *state);
    schedule->results << result;
    // Raised after the result is stored, and before the wake: whoever sees the new count finds the
    // result in place.
    ++schedule->finished;
    notify();
}

QCoro::Task<RunbookTargetResult> RunbookExecutorV2::runTarget(const RunbookRunRequest &request,
                                                              const RunbookResolvedTarget &target,
                                                              RunbookExecutionState &state)
{
    RunbookTargetResult result = targetResult(target, RunbookRunStatus::running);
    const QList<RunbookPipelineStep> &steps = request.pipeline.steps;
    state.beginTarget(target.id, target.displayName, steps.size());
    RunbookRunStatus status = RunbookRunStatus::completed;
    QMap<QString, QString> outputs;
    // Lives as long as this target's run, so its driver sessions are shared by the target's steps
    // and by no other target.
    Lane lane;
    lane.steps = &steps;
    // take() moves the login out of the shared map, so the lane keeps it and the cleanup in run()
    // no longer finds it.
    if (const EarlyLogin early = m_earlyLogins.take(target.id); early.session)
        lane.sessions.insert(early.runtime, early.session);
    for (qsizetype index = 0; index < steps.size(); ++index) {
        const RunbookPipelineStep &step = steps.at(index);
        // Checked before each step. The steps not reached get no result, and a target that had
        // already failed stays failed.
        if (m_cancelled) {
            if (status != RunbookRunStatus::failed)
                status = RunbookRunStatus::cancelled;
            break;
        }
        // Comes before the confirmation, so nobody is asked about a step that will not run. The
        // skipped result is kept for the record, and previousStatus() looks past it.
        if (!shouldRunStep(step.condition, result.stepResults, outputs)) {
            result.stepResults << endedAs(step, RunbookStepStatus::skipped);
            continue;
        }
        // A destructive step on a PROD target is asked about even without its confirmation flag,
        // and its answer needs the target's name typed: a flag left off in a pipeline must not
        // be all that stands between a run and a production host.
        const bool prodDestructive = step.riskLevel == RunbookRiskLevel::destructive
                                     && target.environment == EnvironmentID::prod;
        if (step.requiresConfirmation || prodDestructive) {
            const ConfirmationOutcome outcome = co_await requestConfirmation(step, target, state);
            if (outcome == ConfirmationOutcome::cancelled) {
                result.stepResults << endedAs(step, RunbookStepStatus::cancelled, QStringLiteral("cancelled by operator"));
                // The operator's "Cancel" names how the target ended, even after an earlier failure.
                status = RunbookRunStatus::cancelled;
                // With the status at cancelled the rollback below does not run, even if an earlier
                // step had failed.
                break;
            }
        }
        // New for each step, so one step's captured output cannot be taken for the next one's.
        StepOutput output;
        lane.current = index;
        const RunbookStepResultV2 stepResult =
            co_await runStep(request, target, step, index, outputs, state, output, lane);
        result.stepResults << stepResult;
        state.stepHandled(target.id, step.id);
        // Before the fold, so the outputs of a failed step are there for later steps when
        // stopOnFailure is off.
        captureOutputs(outputs, request.pipeline, step, stepResult, output.stdoutCapture, output.lastStdoutLine);
        if (!foldStep(status, stepResult, step.stopOnFailure))
            break;
    }
    // lane.steps lists the main steps only, so none of them is current while the rollback runs.
    lane.current.reset();
    // Steps sent ahead that the target no longer reaches: the host skips them.
    for (const Lane::Sent &sent : std::as_const(lane.ahead))
        m_running.removeAll(sent.handle);
    lane.ahead.clear();
    // The rollback the pipeline asks for runs on a failed target, for safety: a host left
    // half changed is worse than one the user's own rollback steps restored.
    const QList<RunbookPipelineStep> rollback = request.pipeline.rollback.value_or(QList<RunbookPipelineStep>{});
    if (status == RunbookRunStatus::failed && request.pipeline.rollbackOnFailure && !m_cancelled) {
        // The results are not folded: a failed rollback step does not keep the next from running,
        // and the target stays failed even if all of them succeed. Their indexes follow the main
        // steps, so after 5 main steps the first is 5.
        for (qsizetype index = 0; index < rollback.size() && !m_cancelled; ++index) {
            StepOutput output;
            result.stepResults << co_await runStep(request, target, rollback.at(index), steps.size() + index, outputs,
                                                   state, output, lane);
        }
    }
    result.status = status;
    result.endedAt = QDateTime::currentDateTimeUtc();
    state.endTarget(target.id, status);
    co_return result;
}

QCoro::Task<RunbookStepResultV2> RunbookExecutorV2::runStep(const RunbookRunRequest &request,
                                                          const RunbookResolvedTarget &target,
                                                          const RunbookPipelineStep &step, qsizetype index,
                                                          const QMap<QString, QString> &outputs,
                                                          RunbookExecutionState &state, StepOutput &output, Lane &lane)
{
    // Retries of 2 give 3 attempts, -1 gives 1, and 1000 gives 101.
    const qint64 maxAttempts = std::clamp<qint64>(step.retries, 0, mostRetries) + 1;
    // The same wait before each retry; it does not grow with the attempts.
    const auto backoff = std::chrono::seconds(std::clamp<qint64>(step.retryBackoffSeconds, 0, longestBackoffSeconds));
    // One event is reused for the start and the end of each attempt. What stays the same is filled
    // in once, here.
    AuditEventInput event = runEvent(QString());
    event.stepId = step.id;
    event.stepIndex = index;
    event.stepTitle = step.title;
    event.runtime = step.runtime;
    event.maxAttempts = maxAttempts;
    event.targetId = target.id;
    event.targetName = target.displayName;
    event.targetHost = hostOf(target);
    event.environment = toRaw(target.environment);
    RunbookStepResultV2 result;
    for (qint64 attempt = 1;; ++attempt) {
        event.attempt = attempt;
        // A new id per attempt ties its start event to its end event and sets it apart from the
        // other attempts.
        event.correlationId = QUuid::createUuid();
        event.action = QStringLiteral("runbook_step_started");
        // Without these resets the start event of attempt 2 would carry the outcome, exit code and
        // error of attempt 1.
        event.outcome.reset();
        event.exitCode.reset();
        event.durationMs.reset();
        event.errorMessage.reset();
        report(event);
        // Cleared before each attempt, so captureOutputs() sees the output of the last attempt
        // alone.
        output = {};
        result = co_await runAttempt(request, target, step, outputs, state, output, lane);
        result.retriesUsed = attempt - 1;
        event.action = stepEndAction(result.status);
        event.outcome = result.status;
        event.exitCode = result.exitCode;
        event.durationMs = result.durationMs;
        // Why it failed, as the step said it on its standard error (redacted); a step that said
        // nothing there is described by how it ended ("exit code 3", "timed out").
        if (result.status == RunbookStepStatus::failed) {
            const QString said = redactSensitiveOutput(result.stderrHead).trimmed();
            event.errorMessage = said.isEmpty() ? redactSensitiveOutput(result.failure.value_or(QString())) : said;
        }
        report(event);
        // Repeats only a failure that has one of the listed exit codes. With 2 retries a step that
        // keeps exiting with 255 runs three times and one that exits with 1 runs once. A cancel,
        // or "timed out" in the error output, ends it too.
        const bool retry = result.status == RunbookStepStatus::failed && attempt < maxAttempts && result.exitCode
                           && isRetriedExitCode(*result.exitCode) && !result.stderrHead.contains(u"timed out")
                           && !m_cancelled;
        if (!retry)
            break;
        co_await pause(backoff);
        // A cancel cuts the pause short and turns the failed result into a cancelled one, so
        // foldStep() does not see a failure and no rollback follows from this step. The attempt's
        // own end event was already recorded as failed.
        if (m_cancelled) {
            result = cancelledStepResult(step, result.startedAt, attempt - 1);
            break;
        }
    }
    co_return result;
}

QCoro::Task<RunbookStepResultV2> RunbookExecutorV2::runAttempt(const RunbookRunRequest &request,
                                                             const RunbookResolvedTarget &target,
                                                             const RunbookPipelineStep &step,
                                                             const QMap<QString, QString> &outputs,
                                                             RunbookExecutionState &state, StepOutput &output,
                                                             Lane &lane)
{
    RunbookStepResultV2 result = RunbookStepResultV2::of(step, RunbookStepStatus::running);
    const auto publishLine = [&](RunbookStreamLine::Stream stream, const QString &text) {
        RunbookStreamLine line;
        line.stepId = step.id;
        line.stream = stream;
        line.line = text;
        state.appendLine(target.id, line, m_settings.streamingLineCap);
    };
    // Starts with the secret inputs, which are known from the beginning, so failures before the
    // credentials are resolved are masked as well.
    QStringList secrets = longestFirst(m_secretInputValues);
    const auto fail = [&](const QString &why) {
        result = failedStepResult(step, result.startedAt, masked(why, secrets), 0);
        result.failure = result.stderrHead;
        publishLine(RunbookStreamLine::Stream::echo, step.title + QStringLiteral(": ") + *result.failure);
        return result;
    };
    // Stopped before the driver ran: the attempt's start stays, its end is now.
    const auto stopped = [&] { return result = cancelledStepResult(step, result.startedAt, 0); };

    // Sent ahead while an earlier step ran: its output may already be waiting.
    std::optional<Lane::Sent> sentAhead;
    // Taken out of lane.ahead, because the step has now been reached and runTarget() must not
    // treat it as one left over.
    if (auto found = lane.ahead.find(step.id); found != lane.ahead.end()) {
        sentAhead = *found;
        lane.ahead.erase(found);
    }
    // Driver, then secrets, then the request built and checked by the driver.
    auto driver = m_driverRegistry.driver(step.runtime, target);
    if (!driver)
        co_return fail(RunbookDriverRegistry::missingDriverText(step.runtime, target));

    RunbookSecrets resolvedSecrets;
    if (request.resolver) {
        auto resolved = co_await request.resolver->resolve(step.credentialRefs, [this] { return m_cancelled; });
        if (!resolved) {
            // A cancel during the resolution ends the step as cancelled and not as failed, so it
            // does not set off a rollback.
            if (resolved.error().cancelled || m_cancelled)
                co_return stopped();
            co_return fail(QStringLiteral("secret resolution failed: ") + resolved.error().error.description());
        }
        resolvedSecrets = *resolved;
    } else if (!step.credentialRefs.isEmpty()) {
        // Without a resolver only steps that name no credentials can go on.
        co_return fail(VaultError::notConfigured().description());
    }
    // Resolving may have waited a long time, so the flag is read again before a driver is started.
    if (m_cancelled)
        co_return stopped();

    // A step sent ahead keeps the request it was sent with. Its correlation id is what the session
    // is asked about later, and the driver checks the same request that went out.
    auto prepared = sentAhead ? std::expected<RunbookDriverRequest, QString>(sentAhead->request)
                              : driverRequestFor(request, target, step, outputs);
    if (!prepared)
        co_return fail(prepared.error());
    RunbookDriverRequest driverRequest = *prepared;
    driverRequest.resolvedSecrets = resolvedSecrets;
    if (auto refused = driver->validate(driverRequest))
        co_return fail(refused->description());
    for (const ResolvedCredential &credential : std::as_const(driverRequest.resolvedSecrets))
        secrets << credential.value;
    // The credentials were added at the end, so the list has to be sorted again for masked().
    secrets = longestFirst(secrets);
    // Kept raw a little past the caps, so a secret across a cap is masked before the cut.
    const qsizetype secretSpan = longestUtf8(secrets);

    QPointer<RunbookExecutorV2> self(this);
    std::shared_ptr<RunbookDriverEventQueue> queue;
    std::shared_ptr<RunbookDriverRun> handle;
    std::shared_ptr<RunbookDriverSession> session;
    if (sentAhead) {
        queue = sentAhead->queue;
        handle = sentAhead->handle;
        session = lane.sessions.value(step.runtime);
    } else {
        queue = std::make_shared<RunbookDriverEventQueue>();
        session = lane.sessionFor(*driver, driverRequest);
        // A session may turn a request down. The step then runs on its own, and the empty session
        // pointer also switches off sending ahead and the fallback for a lost login further down.
        if (session && session->accepts(driverRequest)) {
            handle = session->send(driverRequest, false, queueSink(queue, self, &RunbookExecutorV2::notify));
        } else {
            session.reset();
            handle = driver->run(driverRequest, queueSink(queue, self, &RunbookExecutorV2::notify));
        }
        // From here on cancel() reaches this run. A step sent ahead skips this, as its handle was
        // taken over with its queue.
        m_running << handle;
    }
    // cancel() tells only the runs listed at that moment, so one that came too late for it is
    // stopped here. The loop below still waits for its finished event.
    if (m_cancelled)
        handle->cancel();
    else if (session)
        sendAhead(request, target, outputs, lane);

    // The raw start of each stream, for the heads in the result. The text shown while the step
    // runs goes through the line assemblers instead.
    QByteArray rawOut, rawErr;
    LineAssembler outLines, errLines;
    // Output that is not text is counted but never published.
    const auto publish = [&](const QByteArray &line, bool isStdout) {
        const std::optional<QString> text = utf8Line(line);
        if (!text)
            return;
        publishLine(isStdout ? RunbookStreamLine::Stream::stdOut : RunbookStreamLine::Stream::stdErr,
                    masked(*text, secrets));
        // Blank lines do not count: after "ok\n\n" the last line is still "ok". The value is
        // trimmed, which also removes a carriage return at the end.
        if (isStdout && !line.trimmed().isEmpty())
            output.lastStdoutLine = QString::fromUtf8(line).trimmed();
    };
    // Events taken from the driver and not handled yet, and of the output being handled the
    // bytes not yet split and the lines not yet published: all of it waits for the next pass
    // once this pass has published its share.
    QList<RunbookDriverEvent> events;
    qsizetype nextEvent = 0;
    QByteArray unsplit;
    QList<QByteArray> unpublished;
    qsizetype nextLine = 0;
    bool handlingStdout = true;
    std::optional<RunbookDriverEvent> finished;
    while (!finished) {
        // The queue is emptied only when all that was taken before has been handled, which keeps
        // the events in order. The lock covers just a swap with an empty list, so a driver thread
        // is hardly held up.
        if (nextEvent >= events.size() && unsplit.isEmpty() && nextLine >= unpublished.size()) {
            events.clear();
            nextEvent = 0;
            std::lock_guard guard(queue->lock);
            events.swap(queue->events);
        }
        // At least 1: with a budget of 0 no pass would handle anything and the step would never
        // finish.
        qsizetype budget = std::max<qsizetype>(1, m_settings.streamingLinesPerTurn);
        while (budget > 0 && !finished) {
            // Finished lines first, then bytes not yet split, then the next event. This keeps the
            // order the driver sent, and the finished event is read only after the complete lines
            // before it are published.
            if (nextLine < unpublished.size()) {
                publish(unpublished.at(nextLine++), handlingStdout);
                --budget;
                continue;
            }
            if (!unsplit.isEmpty()) {
                // Split a slice at a time: one chunk may hold a great many lines.
                const QByteArray slice = unsplit.left(outputSliceBytes);
                unsplit.remove(0, slice.size());
                if (handlingStdout) {
                    // Keeps up to the cap plus the longest secret. With a cap of 1000 and a span
                    // of 20, and 1010 bytes held already, at most 10 more are taken.
                    if (rawOut.size() < m_settings.stdoutHeadCap + secretSpan)
                        rawOut += slice.left(m_settings.stdoutHeadCap + secretSpan - rawOut.size());
                    // Has its own limit, apart from the head's, because declared outputs may need
                    // more text than is shown.
                    if (output.stdoutCapture.size() < outputCaptureCap)
                        output.stdoutCapture += slice.left(outputCaptureCap - output.stdoutCapture.size());
                    // Overwriting the list loses nothing: this branch is reached only when all its
                    // lines have been published.
                    unpublished = outLines.take(slice);
                } else {
                    if (rawErr.size() < m_settings.stderrHeadCap + secretSpan)
                        rawErr += slice.left(m_settings.stderrHeadCap + secretSpan - rawErr.size());
                    unpublished = errLines.take(slice);
                }
                nextLine = 0;
                continue;
            }
            // Nothing is left to do in this pass, so it ends before the budget is used up.
            if (nextEvent >= events.size())
                break;
            const RunbookDriverEvent &event = events.at(nextEvent++);
            switch (event.kind) {
            case RunbookDriverEvent::Kind::command:
                publishLine(RunbookStreamLine::Stream::echo, masked(event.text, secrets));
                --budget;
                break;
            case RunbookDriverEvent::Kind::stdOut:
                // Counts all the bytes the step wrote, including those beyond the caps and those
                // that are not text.
                result.stdoutBytes += event.bytes.size();
                unsplit = event.bytes;
                handlingStdout = true;
                break;
            case RunbookDriverEvent::Kind::stdErr:
                result.stderrBytes += event.bytes.size();
                unsplit = event.bytes;
                handlingStdout = false;
                break;
            case RunbookDriverEvent::Kind::waitingForInput:
                state.waitingForInput(target.id);
                if (!event.text.isEmpty())
                    publishLine(RunbookStreamLine::Stream::echo,
                                QStringLiteral("▶ waiting for input in SSH pane: ") + masked(event.text, secrets));
                break;
            case RunbookDriverEvent::Kind::finished:
                // Only a request the session says it never began is run again, so no step is
                // carried out twice. After a cancel the event is taken as the end instead.
                if (session && session->neverBegan(driverRequest.correlationId) && !m_cancelled) {
                    // The shared login ended before this step's turn: it runs on its own.
                    m_running.removeAll(handle);
                    // With the session gone, the next finished event is final, so this restart
                    // happens at most once.
                    session.reset();
                    // `event` refers into this list and must not be read after the clear. Anything
                    // still in it belongs to the run that was given up.
                    events.clear();
                    nextEvent = 0;
                    // A new queue, so that late events of the abandoned run cannot mix with those
                    // of the new one.
                    queue = std::make_shared<RunbookDriverEventQueue>();
                    handle = driver->run(driverRequest, queueSink(queue, self, &RunbookExecutorV2::notify));
                    m_running << handle;
                    break;
                }
                finished = event;
                break;
            }
        }
        if (finished)
            break;
        // What is left of a backlog goes on in the next pass, after what else waits for the loop.
        if (nextEvent < events.size() || !unsplit.isEmpty() || nextLine < unpublished.size())
            notify();
        // The wake may have been meant for another waiter; the pass then finds nothing and waits
        // again. An event queued after the swap is not missed, since its wake comes through the
        // event loop, which runs only once this coroutine waits.
        co_await nextWake();
    }
    m_running.removeAll(handle);
    // A last line without a newline is still held in the assembler and would otherwise never be
    // shown or become the last stdout line.
    if (auto rest = outLines.rest())
        publish(*rest, true);
    if (auto rest = errLines.rest())
        publish(*rest, false);

    // Masked first and cut second. Cut first, a secret lying across the cap would lose its end, no
    // longer match, and leave its beginning readable.
    result.stdoutHead = cutToBytes(masked(headText(rawOut), secrets), m_settings.stdoutHeadCap);
    result.stderrHead = cutToBytes(masked(headText(rawErr), secrets), m_settings.stderrHeadCap);
    result.exitCode = finished->exitCode;
    // A failure from the driver decides first, then a cancel, and only then the exit code. A step
    // that exits with 0 after a cancel is therefore recorded as cancelled, not as a success.
    if (finished->failure) {
        result.status = RunbookStepStatus::failed;
        if (finished->failure->kind == RunbookDriverFailure::Case::cancelled)
            result.status = RunbookStepStatus::cancelled;
        result.failure = masked(finished->failure->description(), secrets);
    } else if (m_cancelled) {
        result.status = RunbookStepStatus::cancelled;
    } else if (finished->exitCode && exitCodeExpected(step, *finished->exitCode)) {
        result.status = RunbookStepStatus::success;
    } else {
        result.status = RunbookStepStatus::failed;
        result.failure = exitFailure(finished->exitCode);
    }
    // After the status is known but before the line below, so publishing is not part of the step's
    // duration.
    finishTimes(result);
    // The output says which step failed and how, beside the step's own stderr.
    if (result.status == RunbookStepStatus::failed && result.failure)
        publishLine(RunbookStreamLine::Stream::echo, step.title + QStringLiteral(": ") + *result.failure);
    co_return result;
}

// Keeps the start time it is given, so a step stopped midway shows the time it really took. The
// start is set before finishTimes() because the duration comes from it.
RunbookStepResultV2 RunbookExecutorV2::cancelledStepResult(const RunbookPipelineStep &step, const QDateTime &startedAt,
                                                           qint64 retriesUsed)
{
    RunbookStepResultV2 result = RunbookStepResultV2::of(step, RunbookStepStatus::cancelled);
    result.stdoutHead = QStringLiteral("cancelled");
    result.startedAt = startedAt;
    result.retriesUsed = retriesUsed;
    finishTimes(result);
    return result;
}

// Stores the message as it is, so the caller has to mask it first, as runAttempt() does. Its size
// is given in UTF-8 bytes, like that of real output.
RunbookStepResultV2 RunbookExecutorV2::failedStepResult(const RunbookPipelineStep &step, const QDateTime &startedAt,
                                                        const QString &message, qint64 retriesUsed)
{
    RunbookStepResultV2 result = RunbookStepResultV2::of(step, RunbookStepStatus::failed);
    result.stderrHead = message;
    result.stderrBytes = message.toUtf8().size();
    result.startedAt = startedAt;
    result.retriesUsed = retriesUsed;
    finishTimes(result);
    return result;
}

QCoro::Task<RunbookExecutorV2::ConfirmationOutcome>
RunbookExecutorV2::requestConfirmation(const RunbookPipelineStep &step, const RunbookResolvedTarget &target,
                                       RunbookExecutionState &state)
{
    RunbookConfirmationRequest request;
    request.id = QUuid::createUuid();
    request.stepId = step.id;
    request.stepTitle = step.title;
    request.targetName = target.displayName;
    request.message = QStringLiteral("This step requires confirmation before it runs on %1.").arg(target.displayName);
    // The same test as in runTarget(). The name set here is what resolveConfirmation() compares
    // the typed text with.
    if (step.riskLevel == RunbookRiskLevel::destructive && target.environment == EnvironmentID::prod)
        request.requiresTypedPhrase = target.displayName;
    const QUuid id = request.id;
    m_confirmationQueue << id;
    // First come, first served: one request of the run on screen at a time.
    while (!m_cancelled && (m_confirmationInFlight || m_confirmationQueue.first() != id))
        co_await nextWake();
    // Cancelled while still queued: only its own place is given up. The in-flight flag may belong
    // to another target's request and must stay as it is.
    if (m_cancelled) {
        m_confirmationQueue.removeAll(id);
        co_return ConfirmationOutcome::cancelled;
    }
    m_confirmationInFlight = true;
    // Registered before the question is shown, so an answer that comes at once finds its entry.
    m_pendingConfirmationContinuations.insert(id, PendingConfirmation{request, std::nullopt});
    state.ask(request);
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, this, &RunbookExecutorV2::notify);
    limit.start(m_settings.confirmationTimeLimit);
    // Ends on an answer, on the time limit or on a cancel. A single-shot timer is no longer active
    // once it has fired, and its timeout also sends the wake that lets this be noticed.
    while (!m_cancelled && limit.isActive() && !m_pendingConfirmationContinuations.value(id).answer)
        co_await nextWake();
    // No answer in time counts as a no, and a cancel outweighs a yes that came just before it.
    const bool approved = m_pendingConfirmationContinuations.value(id).answer.value_or(false) && !m_cancelled;
    // Cancelled or out of time it is withdrawn; an answered one leaves the screen the same way
    // once its answer is read.
    withdrawConfirmation(id, state);
    co_return approved ? ConfirmationOutcome::approved : ConfirmationOutcome::cancelled;
}

// Called only by the request that is in flight, which is why it may lower the flag. Entry, place
// in the queue and flag go before the wake, so the next request finds the way free.
void RunbookExecutorV2::withdrawConfirmation(const QUuid &requestId, RunbookExecutionState &state)
{
    m_pendingConfirmationContinuations.remove(requestId);
    m_confirmationQueue.removeAll(requestId);
    m_confirmationInFlight = false;
    state.clearConfirmation(requestId);
    notify(); // the next request's turn
}

bool RunbookExecutorV2::resolveConfirmation(const QUuid &requestId, bool approved, const QString &typedPhrase)
{
    auto it = m_pendingConfirmationContinuations.find(requestId);
    // Refuses an unknown or withdrawn request and a second answer: the first one counts.
    if (it == m_pendingConfirmationContinuations.end() || it->answer)
        return false;
    // The typed text must match exactly, upper and lower case included. A wrong one leaves the
    // request open for another try, and saying no needs no text.
    if (approved && it->request.requiresTypedPhrase && typedPhrase != *it->request.requiresTypedPhrase)
        return false;
    // Only records the answer. The waiting coroutine reads it after its wake and then removes the
    // entry.
    it->answer = approved;
    notify();
    return true;
}

QCoro::Task<> RunbookExecutorV2::pause(std::chrono::milliseconds duration)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer); // a coarse timer may end a batch pause early
    connect(&timer, &QTimer::timeout, this, &RunbookExecutorV2::notify);
    timer.start(duration);
    // Waits in a loop because other events wake it too. A cancel ends the pause early without
    // saying so, and callers that must know read m_cancelled afterwards.
    while (!m_cancelled && timer.isActive())
        co_await nextWake();
}

} // namespace obre

#include "moc_RunbookExecutorV2.cpp"
