#pragma once

#include "rdp/session/RDPSessionModels.h"

#include <optional>

namespace obre {

class RDPTrustStore;

// What the question to trust a server certificate shows.
struct RDPCertificatePrompt {
    enum class Kind { firstConnection, changed };

    RDPCertificateInfo certificate;
    Kind kind = Kind::firstConnection;
    bool operator==(const RDPCertificatePrompt &) const = default;
};

// The question a failed attempt asks: only for a TLS or certificate failure with a presented
// certificate that is not trusted yet for its server (an unknown or a changed pin).
std::optional<RDPCertificatePrompt> rdpCertificatePrompt(const RDPError &error,
                                                         const std::optional<RDPCertificateInfo> &presented,
                                                         const RDPTrustStore &trust);

} // namespace obre
