#pragma once

#include "model/Session.h"
#include "model/TunnelConfig.h"
#include "model/WorkspaceTab.h"
#include "model/TunnelLifecycleState.h"

#include <QList>
#include <QUrl>

#include <optional>

namespace obre {

// What the web dashboard shows of a web tab, worked out from the tab, the saved tunnels and
// sessions, and the address the tab's page shows now.
struct WebColumnInputs {
    WebTabData web;
    std::optional<QUrl> currentURL; // the tab's page now; none: the tab's saved address
    QList<TunnelConfig> tunnels;
    QList<Session> sessions;
};

std::optional<TunnelConfig> webLinkedTunnel(const WebColumnInputs &in);
// The tunnel's target session, else the tab's own target session.
std::optional<Session> webLinkedSession(const WebColumnInputs &in);
std::optional<QUrl> webPageURL(const WebColumnInputs &in);
// The page address without user name and password; empty without one.
QString webURLText(const WebColumnInputs &in);
// "HTTPS"; "—" without a scheme.
QString webSchemeText(const WebColumnInputs &in);
// The tunnel's bind address and local port, else the page's host and explicit port.
QString webLocalAddressText(const WebColumnInputs &in);
std::optional<QString> webDestinationText(const WebColumnInputs &in);

// The address "Open in Browser" may hand to the desktop: the page's own http or https address
// with a host, its user name and password removed. Any other scheme the page navigated to
// (file:, javascript:, a custom handler) is refused, so the page cannot make the desktop open
// it.
std::optional<QUrl> webBrowserAddress(const WebColumnInputs &in);

// How a linked tunnel's state reads in the header pill and on the tunnel card.
struct WebTunnelLook {
    QString colorHex;
    QString pillText;
    QString cardText;
    bool dimmedCard = false; // the card's colour at half opacity
};
WebTunnelLook webTunnelLook(const std::optional<TunnelLifecycleState> &state);

} // namespace obre
