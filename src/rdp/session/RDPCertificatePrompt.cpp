/*
 * Turns a failed connection attempt into a trust question, or into none, by passing through three
 * filters: the error kind, the presence of a certificate, and the trust store's verdict for its
 * host and port.
 */
#include "rdp/session/RDPCertificatePrompt.h"

#include "rdp/RDPTrustStore.h"

namespace obre {

std::optional<RDPCertificatePrompt> rdpCertificatePrompt(const RDPError &error,
                                                         const std::optional<RDPCertificateInfo> &presented,
                                                         const RDPTrustStore &trust)
{
    if (error.kind != RDPError::Case::tlsSecurityFailure && error.kind != RDPError::Case::certificateRejected)
        return std::nullopt;
    if (!presented)
        return std::nullopt;
    switch (trust.check(presented->host, presented->port, presented->fingerprint)) {
    case RDPTrustStore::Verdict::unknown:
        return RDPCertificatePrompt{*presented, RDPCertificatePrompt::Kind::firstConnection};
    case RDPTrustStore::Verdict::changed:
        return RDPCertificatePrompt{*presented, RDPCertificatePrompt::Kind::changed};
    // Neither verdict leaves a first or changed pin to ask about, so the failure stays a plain
    // error.
    case RDPTrustStore::Verdict::trusted:
    case RDPTrustStore::Verdict::noFingerprint:
        break;
    }
    return std::nullopt;
}

} // namespace obre
