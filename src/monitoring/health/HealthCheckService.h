#pragma once

#include "model/Session.h"
#include "model/TunnelConfig.h"
#include "model/WorkspaceTab.h"
#include "monitoring/AppIssue.h"
#include "monitoring/health/DiagnosticsSources.h"

#include <QDateTime>
#include <QList>

#include <functional>

namespace obre {

// Whether one SSH host or one saved tunnel is healthy now, from the state other parts
// already keep: it probes, connects and starts nothing. A check whose state is missing or
// was never checked says unknown, never healthy. UI thread only; keeps nothing between calls.
class HealthCheckService {
public:
    static constexpr double staleAfterSeconds = 300;

    explicit HealthCheckService(DiagnosticsSources sources, std::function<QDateTime()> now = {});

    // "SSH Reachable", "SFTP Reachable", the resource findings, then the authentication check.
    HealthCheckReport checkSession(const Session &session, const QList<WorkspaceTab> &activeTabs) const;
    // "Local Port Listening", "SSH Process", "Destination Reachable", "Owner Valid", "Port Unique".
    HealthCheckReport checkTunnel(const TunnelConfig &tunnel) const;

    // Critical before warning; all unknown (or none) is unknown; else healthy.
    static HealthStatus overallStatus(const QList<HealthCheckItem> &checks);
    // "All checks passed.", "2 check(s) could not be determined.", "2 critical, 1 warning(s) detected."
    static QString summary(const QList<HealthCheckItem> &checks);

private:
    HealthCheckReport report(HealthTargetType type, const QUuid &id, const QString &name,
                             QList<HealthCheckItem> checks) const;
    HealthCheckItem sshReachable(const Session &session) const;
    QList<HealthCheckItem> resourceUsage(const Session &session) const;
    HealthCheckItem authentication(const Session &session) const;
    HealthCheckItem portUnique(const TunnelConfig &tunnel) const;

    DiagnosticsSources m_sources;
    std::function<QDateTime()> m_now;
};

} // namespace obre
