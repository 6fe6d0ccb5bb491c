#include "runbooks/execution/RunbookPreflightLint.h"

#include "platform/ProcessRunner.h"
#include "runbooks/drivers/RunbookDriverRegistry.h"
#include "runbooks/drivers/RunbookPlaceholders.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QStringDecoder>

#include <QCoro/QCoroTimer>

#include <algorithm>
#include <csignal>
#include <mutex>

namespace obre::RunbookPreflightLint {

namespace {

// One bash checks every script: each in a subshell that turns on noexec before its first line,
// so bash parses the script and runs none of it, as `bash -n` does. The scripts come on
// standard input, each ended by a NUL; each answer is "<status>\n<messages>" ended by a NUL.
const QString bashChecker = QStringLiteral(
    "while IFS= read -r -d '' s; do e=$(eval \"set -n;$s\" 2>&1); printf '%d\\n%s\\0' \"$?\" \"$e\"; done");

// One python compiles every script: each is "<bytes>\n<source>" on standard input; the answers
// as above. A script compile gives up on for another reason (nested too deep) is rejected with
// that reason, and the checker goes on with the next.
const QString pythonChecker = QStringLiteral("import sys\n"
                                             "data = sys.stdin.buffer.read()\n"
                                             "at = 0\n"
                                             "while at < len(data):\n"
                                             "    nl = data.index(b'\\n', at)\n"
                                             "    end = nl + 1 + int(data[at:nl])\n"
                                             "    src, at = data[nl + 1:end], end\n"
                                             "    try:\n"
                                             "        compile(src, '<runbook-step>', 'exec')\n"
                                             "        sys.stdout.write('0\\n\\0')\n"
                                             "    except (SyntaxError, ValueError) as e:\n"
                                             "        sys.stdout.write('1\\n' + str(e).replace('\\0', '') + '\\0')\n"
                                             "    except Exception as e:\n"
                                             "        t = type(e).__name__ + (': ' + str(e) if str(e) else '')\n"
                                             "        sys.stdout.write('1\\n' + t.replace('\\0', '') + '\\0')\n"
                                             "    sys.stdout.flush()\n");

// Plain functions: coroutines here keep conditional expressions of temporaries out (GCC 12
// frees them early).
QString failureReason(const QByteArray &standardError, const QString &label, int exitCode)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString reason = decoder(standardError);
    if (decoder.hasError())
        reason.clear();
    reason = reason.trimmed();
    if (reason.isEmpty())
        reason = label + QStringLiteral(": non-zero exit (%1)").arg(exitCode);
    return reason;
}

// A checker stopped by its watchdog ends by the terminating signal, with nothing said; one
// that crashed, by the signal that ended it.
QString stoppedReason(const QString &label, const ProcessResult &result)
{
    return failureReason({}, label, result.exit == ProcessExit::crashed && result.signal > 0 ? result.signal : SIGTERM);
}

// Each script checked in a batch keeps its own time: a long pipeline is not rejected because
// its scripts together took longer than one may.
std::chrono::milliseconds batchTimeout(const Checkers &checkers, qsizetype scripts)
{
    return checkers.timeout * std::max<qsizetype>(1, scripts);
}

QString stepTitle(const RunbookPipelineStep &step, qsizetype index)
{
    if (step.title.isEmpty())
        return QStringLiteral("Untitled step %1").arg(index + 1);
    return step.title;
}

// The checker's messages without the name its shell gives them ("bash: eval: line 2: …").
QByteArray withoutEvalPrefix(QByteArray messages)
{
    static const QByteArray prefix = "bash: eval: ";
    QList<QByteArray> lines = messages.split('\n');
    for (QByteArray &line : lines) {
        if (line.startsWith(prefix))
            line.remove(0, prefix.size());
    }
    return lines.join('\n');
}

// The scripts bash has passed, by checker and text: a runbook run again is not parsed again.
// Only passes are kept (a rejected script is edited before it runs); cleared when full.
class PassedScripts {
public:
    static QByteArray key(const QString &checker, const QByteArray &script)
    {
        return QCryptographicHash::hash(checker.toUtf8() + '\0' + script, QCryptographicHash::Sha256);
    }
    bool contains(const QByteArray &key)
    {
        const std::lock_guard guard(m_lock);
        return m_keys.contains(key);
    }
    void insert(const QByteArray &key)
    {
        const std::lock_guard guard(m_lock);
        if (m_keys.size() >= capacity)
            m_keys.clear();
        m_keys.insert(key);
    }

private:
    static constexpr qsizetype capacity = 4096;
    std::mutex m_lock;
    QSet<QByteArray> m_keys;
};

PassedScripts &passedBashScripts()
{
    static PassedScripts passed;
    return passed;
}

// One checker run over many scripts: for each, nothing when it passed (or the checker could
// not run), else the reason. A checker that stops early leaves the scripts it did not answer
// for as stopped by the watchdog when it was stopped, and passed otherwise. `passed` (when
// given) tells, per script, whether the checker itself answered that it passed.
QCoro::Task<QList<std::optional<QString>>> checkAll(ProcessSpec spec, qsizetype count, QString label, bool fromEval,
                                                   QList<bool> *passed = nullptr)
{
    QList<std::optional<QString>> reasons(count);
    if (passed)
        *passed = QList<bool>(count, false);
    const ProcessResult result = co_await ProcessRunner::run(std::move(spec));
    if (result.exit == ProcessExit::failedToStart)
        co_return reasons;
    const QList<QByteArray> answers = result.standardOutput.split('\0');
    for (qsizetype i = 0; i < count; ++i) {
        if (i + 1 >= answers.size()) { // the last piece is what follows the last NUL
            // A checker that failed before it answered rejects with what it said.
            if (result.exit == ProcessExit::exited && result.exitCode != 0)
                reasons[i] = failureReason(result.standardError, label, result.exitCode);
            else if (result.exit != ProcessExit::exited)
                reasons[i] = stoppedReason(label, result);
            continue;
        }
        const QByteArray &answer = answers.at(i);
        const qsizetype newline = answer.indexOf('\n');
        const int status = answer.left(newline).toInt();
        if (status == 0) {
            if (passed && newline > 0)
                (*passed)[i] = true;
            continue;
        }
        const QByteArray messages = newline < 0 ? QByteArray() : answer.mid(newline + 1);
        reasons[i] = failureReason(fromEval ? withoutEvalPrefix(messages) : messages, label, status);
    }
    co_return reasons;
}

// A script with a NUL byte, which the batch's framing cannot carry, is checked from a file.
QCoro::Task<std::optional<QString>> bashFileCheck(QString script, Checkers checkers)
{
    const QString path = QDir::tempPath() + QStringLiteral("/obre-lint-")
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".sh");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)
            || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
            || file.write(script.toUtf8()) < 0 || !file.flush()) {
            file.remove();
            co_return std::nullopt;
        }
    }
    ProcessSpec spec;
    spec.program = checkers.bash;
    spec.arguments = {QStringLiteral("-n"), path};
    spec.timeout = checkers.timeout;
    spec.killGrace = std::chrono::milliseconds(500);
    const ProcessResult result = co_await ProcessRunner::run(std::move(spec));
    QFile::remove(path);
    switch (result.exit) {
    case ProcessExit::failedToStart:
        co_return std::nullopt;
    case ProcessExit::exited:
        if (result.exitCode == 0)
            co_return std::nullopt;
        break;
    case ProcessExit::timedOut:
    case ProcessExit::cancelled:
    case ProcessExit::crashed:
        co_return stoppedReason(QStringLiteral("bash: syntax error"), result);
    }
    co_return failureReason(result.standardError, QStringLiteral("bash: syntax error"), result.exitCode);
}

QCoro::Task<QList<std::optional<QString>>> bashCheck(QStringList scripts, Checkers checkers)
{
    QList<std::optional<QString>> reasons(scripts.size());
    if (scripts.isEmpty() || !QFileInfo(checkers.bash).isExecutable())
        co_return reasons;
    QByteArray input;
    QList<qsizetype> batched;
    QByteArrayList keys;
    for (qsizetype i = 0; i < scripts.size(); ++i) {
        const QByteArray bytes = scripts.at(i).toUtf8();
        if (bytes.contains('\0')) {
            reasons[i] = co_await bashFileCheck(scripts.at(i), checkers);
            continue;
        }
        QByteArray key = PassedScripts::key(checkers.bash, bytes);
        if (passedBashScripts().contains(key))
            continue;
        input += bytes + '\0';
        batched << i;
        keys << std::move(key);
    }
    if (batched.isEmpty()) {
        // Answered from memory: the run still goes on from the event loop, as after a check,
        // never inside the call that started it.
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        co_return reasons;
    }
    ProcessSpec spec;
    spec.program = checkers.bash;
    spec.arguments = {QStringLiteral("--norc"), QStringLiteral("--noprofile"), QStringLiteral("-c"), bashChecker,
                      QStringLiteral("bash")};
    spec.input = input;
    spec.timeout = batchTimeout(checkers, batched.size());
    spec.killGrace = std::chrono::milliseconds(500);
    QList<bool> passed;
    const auto answers =
        co_await checkAll(std::move(spec), batched.size(), QStringLiteral("bash: syntax error"), true, &passed);
    for (qsizetype k = 0; k < batched.size(); ++k) {
        reasons[batched.at(k)] = answers.at(k);
        if (passed.at(k))
            passedBashScripts().insert(keys.at(k));
    }
    co_return reasons;
}

QCoro::Task<QList<std::optional<QString>>> pythonCheck(QStringList scripts, Checkers checkers)
{
    QString python;
    for (const QString &candidate : std::as_const(checkers.pythonCandidates)) {
        const QFileInfo info(candidate);
        if (info.exists() && !info.isDir() && info.isExecutable()) {
            python = candidate;
            break;
        }
    }
    if (python.isEmpty() || scripts.isEmpty())
        co_return QList<std::optional<QString>>(scripts.size());
    QByteArray input;
    for (const QString &script : std::as_const(scripts)) {
        const QByteArray bytes = script.toUtf8();
        input += QByteArray::number(bytes.size()) + '\n' + bytes;
    }
    ProcessSpec spec;
    spec.program = python;
    spec.arguments = {QStringLiteral("-c"), pythonChecker};
    spec.input = input;
    spec.timeout = batchTimeout(checkers, scripts.size());
    spec.killGrace = std::chrono::milliseconds(500);
    auto awaited = co_await checkAll(std::move(spec), scripts.size(), QStringLiteral("python: syntax error"), false);
    co_return awaited;
}

} // namespace

QCoro::Task<QList<Finding>> lint(RunbookPipeline pipeline, QList<RunbookResolvedTarget> targets, Checkers checkers)
{
    // Every script of a language in one checker process: a process per step cost more than
    // the checks themselves.
    QStringList bashScripts, pythonScripts;
    QList<qsizetype> bashSteps, pythonSteps;
    for (qsizetype i = 0; i < pipeline.steps.size(); ++i) {
        const RunbookPipelineStep &step = pipeline.steps.at(i);
        switch (step.runtime) {
        case RunbookRuntime::bash:
        case RunbookRuntime::local:
            bashScripts << step.script;
            bashSteps << i;
            break;
        case RunbookRuntime::python:
            pythonScripts << step.script;
            pythonSteps << i;
            break;
        default:
            break;
        }
    }
    QMap<qsizetype, QString> syntax;
    const QList<std::optional<QString>> bashReasons = co_await bashCheck(bashScripts, checkers);
    for (qsizetype k = 0; k < bashSteps.size(); ++k) {
        if (bashReasons.at(k))
            syntax.insert(bashSteps.at(k), *bashReasons.at(k));
    }
    const QList<std::optional<QString>> pythonReasons = co_await pythonCheck(pythonScripts, checkers);
    for (qsizetype k = 0; k < pythonSteps.size(); ++k) {
        if (pythonReasons.at(k))
            syntax.insert(pythonSteps.at(k), *pythonReasons.at(k));
    }

    QList<Finding> findings;
    for (qsizetype i = 0; i < pipeline.steps.size(); ++i) {
        const RunbookPipelineStep &step = pipeline.steps.at(i);
        const QString title = stepTitle(step, i);
        for (const RunbookResolvedTarget &target : std::as_const(targets)) {
            if (!RunbookDriverRegistry::hasDriver(step.runtime, target.kind))
                findings << Finding{step.id, i, title, RunbookDriverRegistry::missingDriverText(step.runtime, target)};
        }
        if (syntax.contains(i))
            findings << Finding{step.id, i, title, syntax.value(i)};
        if (step.runtime == RunbookRuntime::bash || step.runtime == RunbookRuntime::local) {
            if (const auto refused = refusedPlaceholder(step.script))
                findings << Finding{step.id, i, title, refused->located()};
        } else if (runbookScriptForm(step.runtime) == RunbookScriptForm::commandLine) {
            if (const auto refused = refusedCommandPlaceholder(step.script))
                findings << Finding{step.id, i, title, refused->located()};
        }
    }
    co_return findings;
}

QList<Finding> valueFindings(const RunbookPipeline &pipeline, const QList<RunbookResolvedTarget> &targets,
                             const QMap<QString, QString> &inputs)
{
    QList<Finding> findings;
    for (qsizetype i = 0; i < pipeline.steps.size(); ++i) {
        const RunbookPipelineStep &step = pipeline.steps.at(i);
        const auto check = [&](const RunbookResolvedTarget &target) -> std::optional<RunbookPlaceholderError> {
            if (runbookScriptForm(step.runtime) == RunbookScriptForm::commandLine) {
                if (auto words = fillCommandWords(step.script, target, inputs, {}); !words)
                    return words.error();
            } else if (auto script = fillScriptPlaceholders(step.script, target, inputs, {}); !script) {
                return script.error();
            }
            for (const QString &value : step.envVars) {
                if (auto filled = substituteTargetPlaceholders(value, target, inputs, {}); !filled)
                    return filled.error();
            }
            return std::nullopt;
        };
        for (const RunbookResolvedTarget &target : targets) {
            const auto refused = check(target);
            // A target's own refused host or user fails that target's step, not the run.
            if (!refused || refused->kind == RunbookPlaceholderError::Case::targetValueRefused)
                continue;
            findings << Finding{step.id, i, stepTitle(step, i), refused->located()};
            break;
        }
    }
    return findings;
}

} // namespace obre::RunbookPreflightLint
