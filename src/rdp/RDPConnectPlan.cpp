#include "rdp/RDPConnectPlan.h"

#include "model/Session.h"
#include "model/TunnelConfig.h"

#include <QDir>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>

namespace obre {

namespace {

// A tunnel's local port as typed: a decimal 0...65535 with an optional sign, blanks around.
std::optional<int> portText(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok || value < 0 || value > 65535)
        return std::nullopt;
    return value;
}

} // namespace

QString rdpShareFolder()
{
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        documents = QDir::homePath();
    const QString folder = QDir(documents).filePath(QStringLiteral("OBRE RDP Share"));
    QDir().mkpath(folder);
    return folder;
}

quint16 rdpPort(qint64 stored)
{
    if (stored == 0)
        return 3389;
    return quint16(std::clamp<qint64>(stored, 1, 65535));
}

QSize rdpDesktopSize(std::optional<QSizeF> screen)
{
    const QSizeF points = screen.value_or(QSizeF(1920, 1080));
    const int width = int(std::lround(points.width()));
    const int height = int(std::lround(points.height()));
    return {std::clamp(width, 1024, 4096), std::clamp(height, 768, 4096)};
}

RDPConnectionConfig rdpConnectionConfig(const Session &session, const QList<TunnelConfig> &tunnels, QSize desktop,
                                        std::optional<QString> shareFolder)
{
    RDPConnectionConfig config;
    config.host = session.host;
    config.port = rdpPort(session.port);
    if (session.tunnelId) {
        const auto tunnel = std::ranges::find(tunnels, *session.tunnelId, &TunnelConfig::id);
        const std::optional<int> local = tunnel == tunnels.end() ? std::nullopt : portText(tunnel->localPort);
        if (local && *local != 0) {
            const std::optional<int> remote = portText(tunnel->destinationPort);
            config.trustHost = tunnel->destinationAddress.trimmed().isEmpty() ? session.host
                                                                              : tunnel->destinationAddress.trimmed();
            config.trustPort = remote && *remote > 0 ? quint16(*remote) : config.port;
            config.host = tunnel->bindAddress.isEmpty() ? QStringLiteral("127.0.0.1") : tunnel->bindAddress;
            config.port = quint16(*local);
        }
    }
    if (!session.username.isEmpty())
        config.username = session.username;
    if (!session.domain.isEmpty())
        config.domain = session.domain;
    config.securityMode = 0;
    config.allowStandardSecurity = session.allowStandardRDPSecurity;
    config.width = desktop.width();
    config.height = desktop.height();
    if (shareFolder) {
        config.drivePath = shareFolder;
        config.driveName = QStringLiteral("OBRE");
    }
    return config;
}

} // namespace obre
