#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace obre {

// Where OBRE keeps its files on this machine.
namespace AppPaths {

// The application-support folder "OBRE" (~/.local/share/OBRE), created with mode 0700.
QString dataDirectory();

// A file by name inside dataDirectory().
QString dataFile(const QString &name);

// The private per-user runtime folder ($XDG_RUNTIME_DIR/obre, else ~/.cache/obre), mode 0700.
QString runtimeDirectory();

// The SSH control-socket path inside runtimeDirectory() for a connection: `prefix` and the
// fields joined by "-", every character outside [A-Za-z0-9._-] made "_", cut to fit, then "-"
// and a short hash of the prefix and the exact fields, each with its length in front, so that
// two connections never share a socket and the path stays under the socket-address limit.
// Every caller that names a control socket uses this.
QString controlSocketPath(const QString &prefix, const QStringList &fields);

// Makes a folder (and its parents) and sets its mode to 0700. False when it can't.
bool ensurePrivateDirectory(const QString &path);

} // namespace AppPaths
} // namespace obre
