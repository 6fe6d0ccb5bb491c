/*
 * Puts the consent question in a modal message box and returns the answer as a coroutine result;
 * the box runs its own event loop, so the coroutine itself never suspends.
 */
#include "kubernetes/ui/sheets/ExecPluginConfirmation.h"

#include "kubernetes/connection/KubeConfig.h"
#include "kubernetes/connection/KubeconfigContexts.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace obre {

QCoro::Task<bool> confirmExecPlugin(QString command, QStringList args)
{
    KubeExecConfig exec;
    exec.command = command;
    exec.args = args;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Run a credential plug-in?"),
                    QStringLiteral("Run a credential plug-in?"), QMessageBox::NoButton, QApplication::activeWindow());
    box.setInformativeText(QStringLiteral("Connecting to this cluster runs \"%1\" on this computer to get credentials. "
                                          "Allow it only if you trust this kubeconfig.")
                               .arg(execPluginCommandLine(exec)));
    box.setTextFormat(Qt::PlainText);
    QPushButton *allow = box.addButton(QStringLiteral("Allow"), QMessageBox::AcceptRole);
    box.addButton(QMessageBox::Cancel);
    // Return picks Cancel, so consent takes a deliberate move to Allow.
    box.setDefaultButton(QMessageBox::Cancel);
    box.exec();
    // Compared by button identity, so Cancel, Escape and closing the box all come out as false.
    const bool allowed = box.clickedButton() == allow;
    co_return allowed;
}

} // namespace obre
