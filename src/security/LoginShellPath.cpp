/*
 * Asks the user's login shell for its PATH by running it as a blocking child process, and keeps
 * the answer for the life of this process. prewarm() starts that work on a pool thread, value()
 * holds the one result, and each failed step is logged and ends as nullopt.
 */
#include "LoginShellPath.h"

#include "console/AppLogger.h"
#include "core/BackgroundPool.h"
#include "core/Graphemes.h"
#include "platform/ProcessRunner.h"

#include <QFileInfo>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>

namespace obre::LoginShellPath {

namespace {

void pathLog(const QString &text)
{
    AppLogger::shared().info(text, LogSource::kubernetes);
}

} // namespace

std::optional<QString> resolve()
{
    const QString shell = qEnvironmentVariable("SHELL");
    const QFileInfo info(shell);
    // isFile() is needed because a directory can count as executable too.
    if (shell.isEmpty() || !info.isFile() || !info.isExecutable()) {
        pathLog(QStringLiteral(
            "[LoginShellPath] SHELL env var absent or not executable — login-shell PATH resolution skipped"));
        return std::nullopt;
    }

    ProcessSpec spec;
    spec.program = shell;
    spec.arguments = {QStringLiteral("-l"), QStringLiteral("-c"), QStringLiteral("echo $PATH")};
    spec.timeout = std::chrono::seconds(3);
    spec.killGrace = std::chrono::seconds(1);
    const ProcessResult process = ProcessRunner::runBlocking(spec);
    if (process.exit == ProcessExit::failedToStart) {
        pathLog(QLatin1String("[LoginShellPath] resolution failed: ") + process.errorText);
        return std::nullopt;
    }
    if (process.exit == ProcessExit::timedOut) {
        pathLog(QStringLiteral("[LoginShellPath] login-shell timed out — PATH injection skipped"));
        return std::nullopt;
    }

    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Assigning to a QString runs the conversion, so hasError() only means something after this
    // line. Bytes that aren't valid UTF-8 count as an empty answer.
    QString output = decoder.decode(process.standardOutput);
    if (decoder.hasError())
        output.clear();
    output = output.trimmed();
    if (output.isEmpty()) {
        pathLog(QStringLiteral("[LoginShellPath] login-shell returned empty PATH"));
        return std::nullopt;
    }
    // Only the log line is cut to 300 graphemes; the caller gets the whole PATH.
    pathLog(QLatin1String("[LoginShellPath] resolved via ") + shell + QLatin1String(": ")
            + firstGraphemes(output, 300));
    return output;
}

const std::optional<QString> &value()
{
    // A failure is kept as well: after one nullopt the shell isn't asked again.
    static const std::optional<QString> resolved = resolve();
    return resolved;
}

void prewarm()
{
    (void)QtConcurrent::run(backgroundPool(), [] { (void)value(); });
}

} // namespace obre::LoginShellPath
