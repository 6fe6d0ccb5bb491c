#pragma once

#include "model/Session.h"
#include "model/TunnelConfig.h"
#include "security/VaultClient.h"

#include <QList>
#include <QSizeF>

#include <functional>
#include <optional>

namespace obre {

class RDPSessionManager;

// What an RDP tab works with besides its session; the window fills it, tests hand their own.
struct RDPTabServices {
    RDPSessionManager *manager = nullptr;
    std::function<QList<TunnelConfig>()> tunnels;
    // Stores a changed session record (the per-host standard RDP security permission).
    std::function<void(const Session &)> saveSession;
    std::function<VaultContext()> vault;
    // The screen the first desktop size is taken from; none: 1920x1080.
    std::function<std::optional<QSizeF>()> screenSize;
    // The folder offered to the remote desktop as its drive, made anew when missing; asked
    // before each connection. None: no drive is offered.
    std::function<QString()> shareFolder;
};

} // namespace obre
