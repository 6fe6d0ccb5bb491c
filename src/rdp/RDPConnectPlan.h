#pragma once

#include "rdp/session/RDPSessionModels.h"

#include <QList>
#include <QSize>
#include <QSizeF>

#include <optional>

namespace obre {

struct Session;
struct TunnelConfig;

// The port a saved remote-desktop session connects to: 0 is 3389, the rest clamped to 1...65535.
quint16 rdpPort(qint64 stored);
// The desktop asked for first: the screen in points (1920x1080 without one), rounded, the width
// kept in 1024...4096 and the height in 768...4096.
QSize rdpDesktopSize(std::optional<QSizeF> screen);

// The local folder shared into every session: "OBRE RDP Share" in the Documents folder (the
// home folder without one), made when missing (a failure to make it is not an error).
QString rdpShareFolder();

// How one attempt connects a saved session. A session bound to a saved tunnel with a usable
// local port connects to the tunnel's local end, whether or not the tunnel is marked running
// (a stopped one shows as a refused connection); its certificate is then pinned by the server
// behind the tunnel, since the loopback port says nothing about it.
RDPConnectionConfig rdpConnectionConfig(const Session &session, const QList<TunnelConfig> &tunnels, QSize desktop,
                                        std::optional<QString> shareFolder);

} // namespace obre
