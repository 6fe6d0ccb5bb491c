#pragma once

#include "model/Session.h"
#include "monitoring/HostInventoryService.h"
#include "monitoring/SessionFingerprint.h"

#include <QString>

#include <optional>

namespace obre {

// A known hypervisor, storage, firewall, router or network system read from an inventory.
struct HostPlatformBadge {
    QString assetName;
    QString symbolName;
    QString colourHex;
    QString displayName;

    bool operator==(const HostPlatformBadge &) const = default;
};

// From the inventory's lower-cased "distro" and "kernel"; nothing without an inventory or a match.
std::optional<HostPlatformBadge> hostPlatformBadge(const HostInventory *inventory);
// "distro_ubuntu" and the like from the inventory's "distro"; nothing without a match.
std::optional<QString> distroIconAssetName(const HostInventory *inventory);
// The colour of a distribution's logo; "#A0A0A0" for any other name.
QString distroIconTint(const QString &assetName);

// How a session's icon is drawn: the blue Windows logo for remote desktops, a platform badge
// or a distribution logo for SSH hosts whose inventory names one, else a grey symbol.
struct SessionIconLook {
    enum class Kind { windowsLogo, platformAsset, platformSymbol, distroAsset, symbol };

    Kind kind = Kind::symbol;
    QString name;      // asset or symbol name ("windowslogo" for the Windows logo)
    QString colourHex; // tint of symbols, template images and the Windows logo
    QString tooltip;   // the platform's display name
    // Symbols fill 0.85 of the icon's side; images fill all of it.
    double scale() const { return kind == Kind::symbol || kind == Kind::platformSymbol ? 0.85 : 1.0; }
    bool operator==(const SessionIconLook &) const = default;
};

// A symbol is always drawn grey: a caller's colour (a group's, an environment's, a guessed
// device's) never reaches the session icon.
SessionIconLook sessionIconLook(const Session &session, const SessionFingerprint *fingerprint,
                                const HostInventory *inventory);

} // namespace obre
