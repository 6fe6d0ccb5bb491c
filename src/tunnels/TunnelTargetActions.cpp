#include "tunnels/TunnelTargetActions.h"

#include <array>
#include <utility>

namespace obre {

namespace {

using S = TunnelServiceKind;

QString trimmed(const QString &text)
{
    return text.trimmed();
}

} // namespace

std::optional<TunnelServiceKind> tunnelServiceForPort(const QString &port)
{
    static constexpr std::array<std::pair<const char *, TunnelServiceKind>, 25> table{{
        {"80", S::http},        {"8000", S::http},      {"8080", S::http},      {"3000", S::http},
        {"5000", S::http},      {"443", S::https},      {"8443", S::https},     {"22", S::ssh},
        {"2222", S::ssh},       {"3389", S::rdp},       {"5900", S::vnc},       {"5901", S::vnc},
        {"5902", S::vnc},       {"5903", S::vnc},       {"554", S::rtsp},       {"8554", S::rtsp},
        {"3306", S::database},  {"5432", S::database},  {"1433", S::database},  {"1521", S::database},
        {"6379", S::database},  {"27017", S::database}, {"9042", S::database},  {"6443", S::kubernetes},
        {"8001", S::kubernetes},
    }};
    const QString text = trimmed(port);
    for (const auto &[value, kind] : table)
        if (text == QLatin1StringView(value))
            return kind;
    return std::nullopt;
}

QString TunnelTargetActions::localHost() const
{
    const QString host = trimmed(tunnel.bindAddress);
    return host.isEmpty() ? QStringLiteral("127.0.0.1") : host;
}

bool TunnelTargetActions::isWebService() const
{
    if (tunnel.type == TunnelForwardingType::dynamic)
        return false;
    const auto service = tunnelServiceForPort(tunnel.destinationPort);
    return service == S::http || service == S::https;
}

std::optional<QUrl> TunnelTargetActions::targetURL() const
{
    if (tunnel.type == TunnelForwardingType::dynamic)
        return std::nullopt;
    const auto service = tunnelServiceForPort(tunnel.destinationPort);
    if (!service)
        return std::nullopt;
    QString scheme;
    switch (*service) {
    case S::http:
        scheme = QStringLiteral("http");
        break;
    case S::https:
    case S::kubernetes:
        scheme = QStringLiteral("https");
        break;
    case S::ssh:
        scheme = QStringLiteral("ssh");
        break;
    case S::rdp:
        scheme = QStringLiteral("rdp");
        break;
    case S::vnc:
        scheme = QStringLiteral("vnc");
        break;
    case S::rtsp:
        scheme = QStringLiteral("rtsp");
        break;
    case S::database:
        return std::nullopt;
    }
    if (tunnel.localPort.isEmpty())
        return std::nullopt;
    const QUrl url(scheme + QStringLiteral("://") + localHost() + QLatin1Char(':') + tunnel.localPort, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || url.port() < 0)
        return std::nullopt;
    return url;
}

TunnelTargetOpen TunnelTargetActions::primaryAction() const
{
    const auto url = targetURL();
    if (!url)
        return {};
    if (canOpenWebTab && isWebService()) {
        const QString title = tunnel.label.isEmpty()
            ? tunnel.destinationAddress + QLatin1Char(':') + tunnel.destinationPort
            : tunnel.label;
        return {TunnelTargetOpen::Kind::webTab, *url, title};
    }
    // Every other service goes to the application the desktop registers for its scheme. The
    // address names only the tunnel's own local end, as saved and checked.
    return {TunnelTargetOpen::Kind::desktop, *url, {}};
}

std::optional<QUrl> TunnelTargetActions::browserURL() const
{
    if (isWebService())
        if (const auto url = targetURL())
            return url;
    if (tunnel.localPort.isEmpty())
        return std::nullopt;
    const QUrl url(QStringLiteral("http://") + localHost() + QLatin1Char(':') + tunnel.localPort, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || url.port() < 0)
        return std::nullopt;
    return url;
}

QString TunnelTargetActions::copiedURL() const
{
    if (const auto url = targetURL())
        return url->toString();
    return localHost() + QLatin1Char(':') + tunnel.localPort;
}

QString TunnelTargetActions::copiedEndpoint() const
{
    return tunnel.destinationAddress + QLatin1Char(':') + tunnel.destinationPort;
}

} // namespace obre
