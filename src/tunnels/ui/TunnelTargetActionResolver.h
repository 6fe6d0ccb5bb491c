#pragma once

#include "model/TunnelConfig.h"
#include "tunnels/TunnelTargetActions.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace obre {

class WindowModel;

// What the target node of an SSH tunnel's topology row does: a click and "Open", "Open In
// Browser", "Copy URL" and "Copy Tunnel Endpoint". Made afresh for every use from the row's
// tunnel and the window's model (none where no window can hold a web tab). Main thread only.
struct TunnelTargetActionResolver {
    TunnelConfig tunnel;
    WindowModel *appState = nullptr;

    QString localHost() const { return rules().localHost(); }
    std::optional<QUrl> targetURL() const { return rules().targetURL(); }
    // A web service in a web tab bound to the tunnel; any other address to the desktop's
    // handler of its scheme; nothing without an address.
    void performPrimaryAction() const;
    void openInDefaultBrowser() const;
    void copyURL() const;
    void copyEndpoint() const;

private:
    TunnelTargetActions rules() const { return {tunnel, appState != nullptr}; }
};

} // namespace obre
