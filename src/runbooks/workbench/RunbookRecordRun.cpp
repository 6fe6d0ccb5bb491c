/*
 * Brings an ended run back from its JSON record. readRunRecord finds and decodes the file, and
 * runStateFromRecord replays the result into a fresh execution state: each target is begun, given
 * its lines step by step, and ended. The refusal, if refusalOfRecord finds one, and the run's
 * status are set after all targets. Views can then read the state as they would that of a live
 * run.
 */
#include "runbooks/workbench/RunbookRecordRun.h"

#include "runbooks/execution/RunbookExecutionState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace obre {

namespace {

// The record keeps whole heads; the view shows them all.
constexpr qsizetype recordLineCap = 100000;

// A closing newline ends the last line and does not start another: "a\n" gives one line, "a\n\n"
// gives "a" and an empty line, and an empty text gives none.
QStringList linesOf(const QString &text)
{
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// A file that does not open and one that does not decode both come back as nothing, so a search
// through a folder can simply go on to the next file.
std::optional<RunbookExecution> readRecordFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    auto decoded = RunbookExecution::decode(file.readAll());
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

} // namespace

QString failedStepLine(const RunbookStepResultV2 &step)
{
    QString text = step.title + QStringLiteral(": ") + runbookStepStatuses.toRaw(step.status);
    if (step.exitCode)
        text += QStringLiteral(" with exit status %1").arg(*step.exitCode);
    // The reason is left out when it only repeats the exit status: status 2 with the reason "exit
    // code 2" ends after "with exit status 2", while "timed out" would be added after a dash.
    if (step.failure && !step.failure->isEmpty()
        && (!step.exitCode || *step.failure != QStringLiteral("exit code %1").arg(*step.exitCode)))
        text += QStringLiteral(" — ") + *step.failure;
    return text;
}

std::optional<RunbookRunRefusal> refusalOfRecord(const RunbookExecution &record)
{
    if (record.status != RunbookRunStatus::failed)
        return std::nullopt;
    const QString refused = QStringLiteral("Run refused: ");
    QString summary = record.summary;
    // The dry-run mark comes off first, as it stands before the refusal: "DRY RUN — Run refused:
    // no targets" leaves "no targets" as the reason.
    if (summary.startsWith(QStringLiteral("DRY RUN — ")))
        summary = summary.mid(QStringLiteral("DRY RUN — ").size());
    if (summary.startsWith(refused))
        return RunbookRunRefusal{QStringLiteral("Run refused"), summary.mid(refused.size())};
    // The lint's rejection: the first rejected step and its reason.
    const QString rejected = QStringLiteral("PREFLIGHT LINT — rejected before dispatch\n");
    for (const RunbookTargetResult &target : record.targetResults)
        for (const RunbookStepResultV2 &step : target.stepResults) {
            // The marker may stand anywhere in the kept stderr; what precedes it is dropped and
            // what follows it becomes the reason. The step must have failed as well, so a step
            // that merely printed this text is no rejection.
            const qsizetype at = step.stderrHead.indexOf(rejected);
            if (step.status == RunbookStepStatus::failed && at >= 0)
                return RunbookRunRefusal{QStringLiteral("Rejected before dispatch"),
                                         step.title + QStringLiteral(": ") + step.stderrHead.mid(at + rejected.size())};
        }
    return std::nullopt;
}

std::shared_ptr<RunbookExecutionState> runStateFromRecord(const RunbookExecution &record)
{
    auto state = std::make_shared<RunbookExecutionState>(record.id, record.projectId, record.projectName,
                                                         record.startedAt);
    state->setStepCount(record.pipelineSnapshot.steps.size());
    // What ran, whatever the runbook's steps are now.
    state->setPipelineSnapshot(record.pipelineSnapshot);
    for (const RunbookTargetResult &target : record.targetResults) {
        // The step total comes from the snapshot and not from the target's results, which can be
        // fewer when the run stopped early.
        state->beginTarget(target.targetId, target.targetName, record.pipelineSnapshot.steps.size());
        const auto add = [&](RunbookStreamLine::Stream stream, const QUuid &stepId, const QString &text,
                             const QDateTime &at) {
            RunbookStreamLine line;
            line.stepId = stepId;
            line.stream = stream;
            line.line = text;
            line.timestamp = at;
            state->appendLine(target.targetId, line, recordLineCap);
        };
        for (const RunbookStepResultV2 &step : target.stepResults) {
            // All lines of a step up to its closing one carry this single time, so their order
            // rests on the order of the calls below: title, stdout, stderr. How the two streams
            // were mixed during the run is not restored.
            const QDateTime at = step.startedAt.isValid() ? step.startedAt : record.startedAt;
            add(RunbookStreamLine::Stream::echo, step.stepId, QStringLiteral("▸ ") + step.title, at);
            for (const QString &line : linesOf(step.stdoutHead))
                add(RunbookStreamLine::Stream::stdOut, step.stepId, line, at);
            // A step refused before it ran keeps only its reason, said by the line below.
            if (step.stderrHead != step.failure.value_or(QString()))
                for (const QString &line : linesOf(step.stderrHead))
                    add(RunbookStreamLine::Stream::stdErr, step.stepId, line, at);
            // The closing line takes the step's end time where there is one, else the time of its
            // other lines.
            if (step.status == RunbookStepStatus::failed || step.status == RunbookStepStatus::cancelled)
                add(RunbookStreamLine::Stream::echo, step.stepId, failedStepLine(step), step.endedAt.value_or(at));
            // Reported in the record's order, so the target's last recorded step is also the last
            // one handled.
            state->stepHandled(target.targetId, step.stepId);
        }
        // This message concerns the target as a whole, so its line carries a null step id.
        if (target.errorMessage && !target.errorMessage->isEmpty())
            add(RunbookStreamLine::Stream::echo, {}, *target.errorMessage, target.endedAt.value_or(record.startedAt));
        state->endTarget(target.targetId, target.status);
    }
    if (const auto refusal = refusalOfRecord(record))
        state->setRefusal(*refusal);
    state->setStatus(record.status);
    return state;
}

std::optional<RunbookExecution> readRunRecord(const QString &folder, const QUuid &id)
{
    // An empty folder must stop here: the path below would become "/<ID>.json" at the root, and
    // QDir takes an empty path for the current directory.
    if (folder.isEmpty())
        return std::nullopt;
    const QString named = folder + u'/' + id.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".json");
    // The id inside the file decides, not its name; a file with the right name but another run's
    // record is passed over and the scan below takes its turn.
    if (auto record = readRecordFile(named); record && record->id == id)
        return record;
    // The slow way: each JSON file is read and decoded until one has the id. The listing is
    // unsorted, so if two files hold the same id, which one is returned is not fixed.
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo &entry : entries) {
        if (entry.suffix().toLower() != u"json")
            continue;
        if (auto record = readRecordFile(entry.filePath()); record && record->id == id)
            return record;
    }
    return std::nullopt;
}

} // namespace obre
