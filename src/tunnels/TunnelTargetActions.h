#pragma once

#include "model/TunnelConfig.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace obre {

// The services recognised behind a destination port.
enum class TunnelServiceKind { http, https, ssh, rdp, vnc, rtsp, database, kubernetes };

// The port text trimmed and compared as text ("0443" is no https).
std::optional<TunnelServiceKind> tunnelServiceForPort(const QString &port);

// What opening a tunnel's target does.
struct TunnelTargetOpen {
    enum class Kind { nothing, webTab, desktop };
    Kind kind = Kind::nothing;
    QUrl url;
    QString title; // webTab

    bool operator==(const TunnelTargetOpen &) const = default;
};

// What the target node of a tunnel's topology row offers: the address of the tunnel's local
// end with the scheme of the service behind it, and what "Open", "Open In Browser", "Copy URL"
// and "Copy Tunnel Endpoint" do. Every address names the tunnel's local end, never the
// destination host.
struct TunnelTargetActions {
    TunnelConfig tunnel;
    bool canOpenWebTab = false; // a window model is there to hold a web tab

    // The bind address trimmed; "127.0.0.1" when blank.
    QString localHost() const;
    std::optional<QUrl> targetURL() const;
    // A web service in a web tab bound to the tunnel, else an http(s) address to the desktop.
    TunnelTargetOpen primaryAction() const;
    std::optional<QUrl> browserURL() const;
    QString copiedURL() const;
    QString copiedEndpoint() const;

private:
    bool isWebService() const;
};

} // namespace obre
