#pragma once

#include "terminal/ReachabilityVerifier.h"

#include <QString>

#include <memory>

namespace obre {

struct Session;

// Whether something accepts TCP connections on a session's host and port: opens a plain
// connection and closes it as soon as the outcome is known. No byte is sent.
class SSHReachabilityVerifier final : public ReachabilityVerifier {
public:
    SSHReachabilityVerifier(const QUuid &targetId, const QString &host, int port);

    // The verifier of a saved session: its host trimmed, and its port (0 meaning ssh's 22).
    static std::shared_ptr<SSHReachabilityVerifier> forSession(const Session &session);

    QUuid targetId() const override { return m_targetId; }
    QString host() const { return m_host; }
    int port() const { return m_port; }

    void verify(std::stop_token stop, std::function<void(ProbeOutcome)> done) override;

private:
    const QUuid m_targetId;
    const QString m_host;
    const int m_port;
};

} // namespace obre
