#include "platform/ExternalOpener.h"

#include <QProcess>
#include <QStandardPaths>

namespace obre {

void openExternally(const QUrl &address, std::function<void(bool opened)> done)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (program.isEmpty()) {
        done(false);
        return;
    }
    // No parent: a browser that xdg-open runs in the foreground keeps it alive as long as it
    // runs, and the process must not be killed with any window or state.
    auto *process = new QProcess;
    process->setProgram(program);
    process->setArguments({address.toString(QUrl::FullyEncoded)});
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process, [process, done](int code, QProcess::ExitStatus status) {
        done(status == QProcess::NormalExit && code == 0);
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, done](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        done(false);
        process->deleteLater();
    });
    process->start();
}

} // namespace obre
