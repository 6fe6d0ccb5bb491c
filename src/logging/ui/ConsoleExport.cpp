#include "ConsoleExport.h"

#include "console/AppLogger.h"
#include "platform/ui/PlainTextMessageBox.h"

#include <QFileDialog>
#include <QMessageBox>

namespace obre::ConsoleExport {

namespace {
void save(QWidget *parent, const QString &text, const QString &prefix)
{
    auto *dialog = new QFileDialog(parent);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilter(QObject::tr("Plain text (*.log *.txt)"));
    dialog->selectFile(AppLogger::exportFileName(prefix));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QFileDialog::fileSelected, parent, [parent, text](const QString &path) {
        if (path.isEmpty())
            return;
        // The user asked for a file: one that could not be written is said, not passed over.
        if (const std::optional<QString> problem = AppLogger::writeExport(path, text))
            showPlainWarning(parent, QStringLiteral("Export Failed"),
                             QStringLiteral("The console log could not be written to %1: %2").arg(path, *problem),
                             QStringLiteral("consoleExportFailed"));
    });
    dialog->open();
}
} // namespace

void exportLogs(QWidget *parent, const AppLogger &logger)
{
    save(parent, AppLogger::exportText(logger.logs()), QStringLiteral("obre-"));
}

void exportSecurityLogs(QWidget *parent, const AppLogger &logger)
{
    const QList<LogMessage> security = logger.securityLogs();
    if (security.isEmpty()) {
        QMessageBox box(parent);
        box.setText(QStringLiteral("No Security Events"));
        box.setInformativeText(QStringLiteral("There are no security events in the current log buffer to export."));
        box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        box.exec();
        return;
    }
    save(parent, AppLogger::exportText(security), QStringLiteral("obre-security-"));
}

} // namespace obre::ConsoleExport
