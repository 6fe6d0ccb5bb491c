#include "LoginShellPath.h"

#include "logging/AppLogger.h"

#include <QFileInfo>
#include <QProcess>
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
    if (shell.isEmpty() || !info.isFile() || !info.isExecutable()) {
        pathLog(QStringLiteral(
            "[LoginShellPath] SHELL env var absent or not executable — login-shell PATH resolution skipped"));
        return std::nullopt;
    }

    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(shell, {QStringLiteral("-l"), QStringLiteral("-c"), QStringLiteral("echo $PATH")});
    if (!process.waitForStarted(3000)) {
        pathLog(QLatin1String("[LoginShellPath] resolution failed: ") + process.errorString());
        return std::nullopt;
    }
    if (!process.waitForFinished(3000)) {
        process.terminate();
        if (!process.waitForFinished(1000)) {
            process.kill();
            process.waitForFinished(1000);
        }
        pathLog(QStringLiteral("[LoginShellPath] login-shell timed out — PATH injection skipped"));
        return std::nullopt;
    }

    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString output = decoder.decode(process.readAllStandardOutput());
    if (decoder.hasError())
        output.clear();
    output = output.trimmed();
    if (output.isEmpty()) {
        pathLog(QStringLiteral("[LoginShellPath] login-shell returned empty PATH"));
        return std::nullopt;
    }
    pathLog(QLatin1String("[LoginShellPath] resolved via ") + shell + QLatin1String(": ") + output.left(300));
    return output;
}

const std::optional<QString> &value()
{
    static const std::optional<QString> resolved = resolve();
    return resolved;
}

void prewarm()
{
    (void)QtConcurrent::run([] { (void)value(); });
}

} // namespace obre::LoginShellPath
