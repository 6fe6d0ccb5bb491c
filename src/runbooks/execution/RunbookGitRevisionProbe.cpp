/*
 * Asks git for a folder's short HEAD commit in a child process, awaited as a coroutine. commit
 * starts it only for projects with git enabled, and shortHead turns each failure into an empty
 * result, so callers get no reason.
 */
#include "runbooks/execution/RunbookGitRevisionProbe.h"

#include "platform/ProcessRunner.h"

#include <QDir>
#include <QProcessEnvironment>
#include <QStringDecoder>

namespace obre::RunbookGitRevisionProbe {

QCoro::Task<std::optional<QString>> commit(RunbookProject project)
{
    if (!project.metadata.gitEnabled)
        co_return std::nullopt;
    auto awaited = co_await shortHead(project.folderPath);
    co_return awaited;
}

QCoro::Task<std::optional<QString>> shortHead(QString folder, QString git, std::chrono::milliseconds limit)
{
    // Built up from an empty environment, so variables of this process such as GIT_DIR are not
    // copied in.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    environment.insert(QStringLiteral("HOME"), QDir::homePath());
    // With these two settings git fails instead of waiting for someone to type credentials.
    environment.insert(QStringLiteral("GIT_TERMINAL_PROMPT"), QStringLiteral("0"));
    environment.insert(QStringLiteral("GIT_ASKPASS"), QStringLiteral("/bin/true"));

    ProcessSpec spec;
    spec.program = git;
    spec.arguments = {QStringLiteral("-C"), folder, QStringLiteral("rev-parse"), QStringLiteral("--short=12"),
                      QStringLiteral("HEAD")};
    spec.environment = environment;
    spec.timeout = limit;
    spec.killGrace = std::chrono::milliseconds(500);
    spec.output = ProcessOutput::noErrors;
    const ProcessResult result = co_await ProcessRunner::run(spec);
    if (!result.succeeded())
        co_return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = QString(decoder(result.standardOutput)).trimmed();
    // hasError is meaningful only after the decoding above; trimming removes git's final newline.
    if (decoder.hasError() || text.isEmpty())
        co_return std::nullopt;
    co_return text;
}

} // namespace obre::RunbookGitRevisionProbe
