#include "rdp/RDPConnectionState.h"

namespace obre {

QString RDPError::description() const
{
    switch (kind) {
    case Case::invalidConfiguration:
        return QStringLiteral("Invalid configuration: ") + text;
    case Case::unknown:
        return QStringLiteral("RDP error (") + (name ? *name : QStringLiteral("code %1").arg(code)) + u')';
    case Case::dnsResolutionFailure:
        return QStringLiteral("Host could not be resolved");
    case Case::tcpConnectionFailure:
        return QStringLiteral("TCP connection failed");
    case Case::authenticationFailure:
        return QStringLiteral("Authentication failed");
    case Case::tlsSecurityFailure:
        return QStringLiteral("TLS / security negotiation failed");
    case Case::certificateRejected:
        return QStringLiteral("Server certificate was not trusted");
    case Case::protocolFailure:
        return QStringLiteral("RDP protocol error");
    case Case::remoteDisconnect:
        return QStringLiteral("Disconnected by remote host");
    case Case::localCancellation:
        return QStringLiteral("Cancelled");
    }
    return {};
}

} // namespace obre
