#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

namespace obre {

// Asks the user whether a kubeconfig's credential plug-in may run on this computer, showing
// the command line it names. True when they allow it.
QCoro::Task<bool> confirmExecPlugin(QString command, QStringList args);

} // namespace obre
