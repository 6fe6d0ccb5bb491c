#include "platform/ExternalOpener.h"

#include "platform/ProcessRunner.h"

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
    ProcessSpec spec;
    spec.program = program;
    spec.arguments = {address.toString(QUrl::FullyEncoded)};
    spec.output = ProcessOutput::none;
    auto *runner = new ProcessRunner(spec);
    QObject::connect(runner, &ProcessRunner::finished, runner, [runner, done](const ProcessResult &result) {
        done(result.succeeded());
        runner->deleteLater();
    });
    runner->start();
}

} // namespace obre
