#pragma once

#include "security/CheckedArguments.h"
#include "terminal/ReachabilityVerifier.h"

#include <QString>

#include <memory>
#include <optional>

namespace obre {

struct Session;

// Whether something accepts TCP connections on a session's host and port: opens a plain
// connection and closes it as soon as the outcome is known. No byte is sent.
class SSHReachabilityVerifier final : public ReachabilityVerifier {
public:
    SSHReachabilityVerifier(const QUuid &targetId, const HostName &host, const PortNumber &port);

    // The verifier of a saved session: its host trimmed, and its port (0 meaning ssh's 22).
    // A session whose host or port ssh would refuse gets a verifier that never connects and
    // reports the host as not found.
    static std::shared_ptr<SSHReachabilityVerifier> forSession(const Session &session);

    QUuid targetId() const override { return m_targetId; }
    QString host() const { return m_shownHost; }
    // None when the session named no port ssh would take.
    std::optional<int> port() const;

    void verify(std::stop_token stop, std::function<void(ProbeOutcome)> done) override;

    // The error of a connection that failed with this system error code (errno).
    static ReachabilityError errorForConnectFailure(int code);

private:
    struct Endpoint {
        HostName host;
        PortNumber port;
    };
    SSHReachabilityVerifier(const QUuid &targetId, QString shownHost, std::optional<Endpoint> endpoint);

    const QUuid m_targetId;
    const QString m_shownHost;
    const std::optional<Endpoint> m_endpoint;
};

} // namespace obre
