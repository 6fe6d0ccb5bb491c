#pragma once

#include <QString>

namespace obre {

// The control socket under which a terminal's ssh keeps its master connection to
// user@host:port; everything that reuses that connection asks here.
QString sshControlSocketPath(const QString &host, qint64 port, const QString &username);

} // namespace obre
