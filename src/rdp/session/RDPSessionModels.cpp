#include "rdp/session/RDPSessionModels.h"

namespace obre {

RDPError rdpErrorFromEngine(int category, quint32 code, const std::optional<QString> &name)
{
    using C = RDPError::Case;
    switch (category) {
    case 2:
        return RDPError::of(C::dnsResolutionFailure);
    case 3:
        return RDPError::of(C::tcpConnectionFailure);
    case 4:
        return RDPError::of(C::authenticationFailure);
    case 5:
        return RDPError::of(C::tlsSecurityFailure);
    case 6:
        return RDPError::of(C::certificateRejected);
    case 7:
        return RDPError::of(C::protocolFailure);
    case 8:
        return RDPError::of(C::remoteDisconnect);
    case 9:
        return RDPError::of(C::localCancellation);
    default:
        return RDPError::unknownCode(qint64(code), name);
    }
}

QString RDPFileTransferEvent::toRaw(Phase phase)
{
    switch (phase) {
    case Phase::started:
        return QStringLiteral("started");
    case Phase::completed:
        return QStringLiteral("completed");
    case Phase::failed:
        return QStringLiteral("failed");
    }
    return {};
}

QString RDPFileTransferEvent::toRaw(Direction direction)
{
    return direction == Direction::upload ? QStringLiteral("upload") : QStringLiteral("download");
}

std::optional<RDPFileTransferEvent::Phase> RDPFileTransferEvent::phaseFromRaw(const QString &raw)
{
    for (Phase phase : {Phase::started, Phase::completed, Phase::failed})
        if (toRaw(phase) == raw)
            return phase;
    return std::nullopt;
}

std::optional<RDPFileTransferEvent::Direction> RDPFileTransferEvent::directionFromRaw(const QString &raw)
{
    for (Direction direction : {Direction::upload, Direction::download})
        if (toRaw(direction) == raw)
            return direction;
    return std::nullopt;
}

std::optional<RDPError> RDPConnectionConfig::validationError() const
{
    if (host.trimmed().isEmpty())
        return RDPError::invalidConfiguration(QStringLiteral("Host is empty"));
    if (port == 0)
        return RDPError::invalidConfiguration(QStringLiteral("Port must be 1...65535"));
    if (securityMode == 3 && !allowStandardSecurity)
        return RDPError::invalidConfiguration(QStringLiteral("Standard RDP security is not allowed for this host"));
    return std::nullopt;
}

std::pair<QString, QString> RDPConnectionConfig::effectiveCredentials() const
{
    QString user = username.value_or(QString()).trimmed();
    const QString field = domain.value_or(QString()).trimmed();
    QString candidate;
    const qsizetype slash = user.indexOf(u'\\');
    if (slash > 0) {
        candidate = user.left(slash);
        user = user.mid(slash + 1);
    }
    return {user, field.isEmpty() ? candidate : field};
}

bool RDPFrameSnapshot::isValid() const
{
    return width > 0 && height > 0 && bytesPerRow >= 4 * width && pixels.size() == qsizetype(height) * bytesPerRow;
}

std::optional<RDPSessionEvent> rdpSessionEventFromBridge(quint32 code, int a, int b,
                                                         const std::optional<QString> &name)
{
    using K = RDPSessionEvent::Kind;
    switch (code) {
    case 1:
        return RDPSessionEvent::of(K::connecting);
    case 2:
        return RDPSessionEvent::of(K::connected);
    case 3:
        return RDPSessionEvent::of(K::disconnected);
    case 4:
        return RDPSessionEvent::failedWith(rdpErrorFromEngine(a, quint32(b), name));
    case 5:
        return RDPSessionEvent::stageOf(RDPConnectionStage::negotiating);
    case 6:
        return RDPSessionEvent::stageOf(RDPConnectionStage::authenticating);
    case 7:
        return RDPSessionEvent::stageOf(RDPConnectionStage::startingDesktop);
    case 8:
        return RDPSessionEvent::reconnectingAt(b, a);
    default:
        return std::nullopt;
    }
}

QString displayName(RDPNegotiatedSecurity security)
{
    switch (security) {
    case RDPNegotiatedSecurity::standardRDP:
        return QStringLiteral("Standard RDP security");
    case RDPNegotiatedSecurity::tls:
        return QStringLiteral("TLS");
    case RDPNegotiatedSecurity::nla:
        return QStringLiteral("NLA (CredSSP) over TLS");
    case RDPNegotiatedSecurity::nlaExtended:
        return QStringLiteral("NLA (CredSSP, extended) over TLS");
    }
    return {};
}

std::optional<RDPNegotiatedSecurity> rdpNegotiatedSecurityFromProtocol(qint64 protocol)
{
    if (protocol < 0)
        return std::nullopt;
    if (protocol & 0x8)
        return RDPNegotiatedSecurity::nlaExtended;
    if (protocol & 0x2)
        return RDPNegotiatedSecurity::nla;
    if (protocol & 0x1)
        return RDPNegotiatedSecurity::tls;
    if (protocol == 0)
        return RDPNegotiatedSecurity::standardRDP;
    return std::nullopt;
}

} // namespace obre
