#include "runbooks/execution/RunbookPreflightLint.h"

#include "platform/ProcessRunner.h"
#include "runbooks/drivers/RunbookDriverRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace obre::RunbookPreflightLint {

namespace {

const QString pythonChecker = QStringLiteral("import sys\n"
                                             "src = sys.stdin.read()\n"
                                             "try:\n"
                                             "    compile(src, '<runbook-step>', 'exec')\n"
                                             "except SyntaxError as e:\n"
                                             "    sys.stderr.write(str(e))\n"
                                             "    sys.exit(1)");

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

QString stepTitle(const RunbookPipelineStep &step, qsizetype index)
{
    if (step.title.isEmpty())
        return QStringLiteral("Untitled step %1").arg(index + 1);
    return step.title;
}

// Nothing when the checker passed the script (or could not run).
QCoro::Task<std::optional<QString>> check(ProcessSpec spec, QString label)
{
    const ProcessResult result = co_await ProcessRunner::run(std::move(spec));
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
        co_return label + QStringLiteral(": did not finish in time");
    }
    co_return failureReason(result.standardError, label, result.exitCode);
}

QCoro::Task<std::optional<QString>> bashCheck(QString script, Checkers checkers)
{
    if (!QFileInfo(checkers.bash).isExecutable())
        co_return std::nullopt;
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
    auto reason = co_await check(std::move(spec), QStringLiteral("bash: syntax error"));
    QFile::remove(path);
    co_return reason;
}

QCoro::Task<std::optional<QString>> pythonCheck(QString script, Checkers checkers)
{
    QString python;
    for (const QString &candidate : std::as_const(checkers.pythonCandidates)) {
        const QFileInfo info(candidate);
        if (info.exists() && !info.isDir() && info.isExecutable()) {
            python = candidate;
            break;
        }
    }
    if (python.isEmpty())
        co_return std::nullopt;
    ProcessSpec spec;
    spec.program = python;
    spec.arguments = {QStringLiteral("-c"), pythonChecker};
    spec.input = script.toUtf8();
    spec.timeout = checkers.timeout;
    spec.killGrace = std::chrono::milliseconds(500);
    co_return co_await check(std::move(spec), QStringLiteral("python: syntax error"));
}

} // namespace

QCoro::Task<QList<Finding>> lint(RunbookPipeline pipeline, QList<RunbookResolvedTarget> targets, Checkers checkers)
{
    QList<Finding> findings;
    for (qsizetype i = 0; i < pipeline.steps.size(); ++i) {
        const RunbookPipelineStep step = pipeline.steps.at(i);
        const QString title = stepTitle(step, i);
        const auto add = [&](const QString &reason) { findings << Finding{step.id, i, title, reason}; };
        for (const RunbookResolvedTarget &target : std::as_const(targets)) {
            if (!RunbookDriverRegistry::hasDriver(step.runtime, target.kind))
                add(RunbookDriverRegistry::missingDriverText(step.runtime, target));
        }
        std::optional<QString> reason;
        switch (step.runtime) {
        case RunbookRuntime::bash:
        case RunbookRuntime::local:
            reason = co_await bashCheck(step.script, checkers);
            break;
        case RunbookRuntime::python:
            reason = co_await pythonCheck(step.script, checkers);
            break;
        default:
            break;
        }
        if (reason)
            add(*reason);
    }
    co_return findings;
}

} // namespace obre::RunbookPreflightLint
