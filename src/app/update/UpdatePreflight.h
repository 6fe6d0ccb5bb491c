#pragma once

#include <QString>

#include <expected>
#include <optional>

namespace obre {

// The names of the two update settings (environment variable first, then OBRE.conf).
inline constexpr const char *updateFeedKey = "OBREUpdateFeedURL";
inline constexpr const char *updatePublicKeyKey = "OBREUpdatePublicEDKey";
inline constexpr const char *updaterName = "OBRE Updater";
inline constexpr const char *updateKeyScript = "scripts/appcast-keys";

struct UpdatePreflightFailure {
    QString reason;
    QString hint; // what the person who configures the program should do
    bool operator==(const UpdatePreflightFailure &) const = default;
};

// Checks the public key (base64 of exactly 32 bytes) and then the feed address (https with a
// host); the first failure wins. Succeeds with the feed's host name.
std::expected<QString, UpdatePreflightFailure> updatePreflight(const std::optional<QString> &publicKey,
                                                               const std::optional<QString> &feedAddress);

} // namespace obre
