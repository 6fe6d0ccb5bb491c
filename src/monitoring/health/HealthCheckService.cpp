/*
 * Builds health reports for a host session or a tunnel out of state that other services already
 * hold; no probe is requested here. Each check turns part of that state into one or more rows with
 * a status, a message, a source and sometimes a suggested fix. report() then folds the rows into
 * one overall status and a summary line. Where no reading or probe outcome exists for a host, its
 * row is unknown rather than healthy or critical. Ages are measured against m_now, the same clock
 * that stamps the report.
 */
#include "monitoring/health/HealthCheckService.h"

#include "model/TunnelsStore.h"
#include "monitoring/HostInventoryService.h"
#include "monitoring/HostMetricsService.h"
#include "monitoring/MonitoringTimeText.h"
#include "monitoring/health/DiagnosticsDetector.h"
#include "monitoring/health/LocalPortClaims.h"
#include "terminal/ReachabilityCoordinator.h"
#include "model/TunnelStates.h"

#include <algorithm>

namespace obre {

namespace {

// Fills the fields every row has. The details and issueCode stay at their defaults, and
// resourceUsage sets them afterwards for rows made from a finding.
HealthCheckItem item(const QString &title, HealthStatus status, const QString &message, const QString &source,
                     std::optional<HealthSuggestedFix> fix = std::nullopt)
{
    HealthCheckItem i;
    i.title = title;
    i.status = status;
    i.message = message;
    i.source = source;
    i.suggestedFix = fix;
    return i;
}

// An info finding becomes unknown, not healthy, so it neither raises the overall status nor counts
// as a passed check.
HealthStatus statusOf(IssueSeverity severity)
{
    switch (severity) {
    case IssueSeverity::critical:
        return HealthStatus::critical;
    case IssueSeverity::warning:
        return HealthStatus::warning;
    case IssueSeverity::info:
        break;
    }
    return HealthStatus::unknown;
}

// No recorded cause means no authentication failure; the cause is read only once it is known to be
// there.
bool isAuthenticationFailure(std::optional<ConnectivityFailureCause> cause)
{
    return cause && isAuthenticationCause(*cause);
}

const QString notProbed = QStringLiteral("Session type does not support SSH probing.");

} // namespace

// An empty now falls back to the system clock in UTC. A clock that is passed in decides both the
// age limits and the creation time of the reports.
HealthCheckService::HealthCheckService(DiagnosticsSources sources, std::function<QDateTime()> now)
    : m_sources(std::move(sources))
    , m_now(now ? std::move(now) : [] { return QDateTime::currentDateTimeUtc(); })
{
}

// Rows appear in the order they are appended: SSH, SFTP, resource usage, authentication. Resource
// usage may add several rows, one per finding. The session must come with m_sources.metrics set,
// because the last two checks read it directly, and a production session also needs
// isProdUnlocked.
HealthCheckReport HealthCheckService::checkSession(const Session &session, const QList<WorkspaceTab> &activeTabs) const
{
    QList<HealthCheckItem> checks{sshReachable(session)};

    // An open SFTP tab is the whole evidence: the tab is matched by session id and its connection
    // is not queried. Without one the row is unknown, so an otherwise healthy host gets the
    // summary "1 check(s) could not be determined."
    const bool sftpOpen = std::any_of(activeTabs.begin(), activeTabs.end(), [&](const WorkspaceTab &tab) {
        return tab.kind() == TabKind::sftp && tab.session.id == session.id;
    });
    checks.append(sftpOpen ? item(QStringLiteral("SFTP Reachable"), HealthStatus::healthy,
                                  QStringLiteral("An SFTP tab is currently open for this session."),
                                  QStringLiteral("WorkspaceTab"))
                           : item(QStringLiteral("SFTP Reachable"), HealthStatus::unknown,
                                  QStringLiteral("No open SFTP tab — open an SFTP tab to verify file access."),
                                  QStringLiteral("WorkspaceTab"), HealthSuggestedFix::openSFTP));
    checks.append(resourceUsage(session));
    checks.append(authentication(session));
    return report(HealthTargetType::host, session.id, session.name, std::move(checks));
}

// Takes the first source that gives a verdict, so the order of the branches is the rule. A healthy
// reachability state wins over everything, then come metrics, a disconnected reachability state
// and the inventory. Only when none of them decides do the rows for a running probe, a PROD lock,
// an old record or no data apply. For example, a host that reachability calls disconnected is
// still healthy if its metrics were collected recently.
HealthCheckItem HealthCheckService::sshReachable(const Session &session) const
{
    const QString title = QStringLiteral("SSH Reachable");
    const QString source = QStringLiteral("ReachabilityCoordinator");
    // What no probe has answered yet is the inventory's to tell, as the probe states say it.
    const QString inventorySource = QStringLiteral("HostInventoryService");
    if (session.type != SessionType::ssh)
        return item(title, HealthStatus::unknown, notProbed, inventorySource);
    // Both helpers take the name of the service whose verdict was used, so the row's source shows
    // where the answer came from.
    const auto reachable = [&](const QString &from) {
        return item(title, HealthStatus::healthy, QStringLiteral("Host is reachable via SSH."), from);
    };
    const auto unreachable = [&](const QString &reason, const QString &from) {
        return item(title, HealthStatus::critical, reason, from, HealthSuggestedFix::reconnectSSH);
    };
    const QDateTime now = m_now();
    // The isValid test is needed because secsTo returns 0 for an invalid date, which would pass as
    // brand new. A time ahead of now gives a negative age and counts as recent.
    const auto recent = [&](const QDateTime &at) { return at.isValid() && at.secsTo(now) <= staleAfterSeconds; };

    // The presentation is set only when there is a record, so a branch that has found a
    // presentation may read the record without testing it again.
    std::optional<ReachabilityCoordinator::Presentation> presentation;
    std::optional<Reachability> record;
    if (m_sources.reachability) {
        record = m_sources.reachability->state(session.id);
        if (record)
            presentation = ReachabilityCoordinator::describe(m_sources.reachability->networkUp(), record, now);
    }
    if (presentation && presentation->state == ClusterConnectionVisualState::healthy)
        return reachable(source);

    // The metrics and inventory probes log in over SSH too: their last outcome is as good a
    // verdict as the reachability probe's, which only runs for hosts with an open terminal.
    if (m_sources.metrics) {
        const QString from = QStringLiteral("HostMetricsService");
        const MetricsProbeState state = m_sources.metrics->state(session.id);
        if (const HostRuntimeMetrics *metrics = state.metrics(); metrics && recent(metrics->collectedAt))
            return reachable(from);
        // A failed state is taken without an age test, unlike a reading. It is looked at only
        // after a recent reading has been ruled out.
        if (const auto *failed = std::get_if<MetricsProbeState::Failed>(&state.value))
            return unreachable(failed->message, from);
    }
    // The reason of the last failure is more exact than the general text, which serves only when
    // no failure was recorded.
    if (presentation && presentation->state == ClusterConnectionVisualState::disconnected)
        return unreachable(record->lastFailure ? record->lastFailure->reason : presentation->text, source);
    if (m_sources.inventory) {
        const QString from = QStringLiteral("HostInventoryService");
        const InventoryProbeState state = m_sources.inventory->state(session.id);
        if (const HostInventory *inventory = state.inventory(); inventory && recent(inventory->probedAt))
            return reachable(from);
        if (const auto *failed = std::get_if<InventoryProbeState::Failed>(&state.value))
            return unreachable(failed->message, from);
    }
    // Tested after the verdicts above, so a host with a recent reading stays healthy while its
    // next probe runs instead of flickering to unknown.
    const bool probing = (m_sources.metrics && m_sources.metrics->inFlight().contains(session.id))
        || (m_sources.inventory && m_sources.inventory->state(session.id).is(InventoryProbeState::Plain::probing));
    if (probing || (presentation && presentation->state == ClusterConnectionVisualState::connecting))
        return item(title, HealthStatus::unknown, QStringLiteral("Probe in progress…"), inventorySource);
    // Either service being blocked is enough to offer the unlock, as no earlier branch has found a
    // verdict to show instead.
    if ((m_sources.metrics && m_sources.metrics->state(session.id).is(MetricsProbeState::Plain::blockedProdAuth))
        || (m_sources.inventory
            && m_sources.inventory->state(session.id).is(InventoryProbeState::Plain::blockedProdAuth)))
        return item(title, HealthStatus::unknown, QStringLiteral("PROD authentication required before probe can run."),
                    inventorySource, HealthSuggestedFix::authenticateProd);
    if (presentation && record)
        // An old success or failure is no verdict on now.
        return item(title, HealthStatus::unknown, presentation->text, source);
    return item(title, HealthStatus::unknown,
                QStringLiteral("No probe data available — trigger a probe to check connectivity."), inventorySource);
}

// Findings come first, then the reasons to doubt the reading, and healthy is what remains. A
// finding is therefore shown without the age test below, while a clean result counts only if the
// reading has figures and is fresh enough.
QList<HealthCheckItem> HealthCheckService::resourceUsage(const Session &session) const
{
    const QString title = QStringLiteral("Resource Usage");
    const QString source = QStringLiteral("HostMetricsService");
    const HostRuntimeMetrics *metrics = m_sources.metrics->metrics(session.id);
    if (!metrics)
        return {item(title, HealthStatus::unknown,
                     QStringLiteral("No metrics data available — open the Metrics panel to collect resource data."), source,
                     HealthSuggestedFix::openMetrics)};

    QList<HealthCheckItem> out;
    for (const DiagnosticFinding &finding : DiagnosticsDetector(m_sources).hostMetricFindings(session)) {
        // The finding's id goes into issueCode, which ties the row to the same problem reported by
        // the detector.
        HealthCheckItem i = item(finding.title, statusOf(finding.severity), finding.message, finding.source);
        i.details = finding.details;
        i.issueCode = finding.issueId;
        out.append(std::move(i));
    }
    if (!out.isEmpty())
        return out;
    // A reading without figures yields no findings to show either, so without this test it would
    // pass as being within the thresholds.
    if (metrics->hasNoFigures())
        return {item(title, HealthStatus::unknown,
                     QStringLiteral("The last probe reported no CPU, memory or disk figures."), source,
                     HealthSuggestedFix::openMetrics)};
    // Dividing by 1000.0 keeps the fraction: 1500 ms becomes 1.5 s, so a reading is stale as soon
    // as it is any part of a second over the limit.
    const double age = double(metrics->collectedAt.msecsTo(m_now())) / 1000.0;
    if (age > staleAfterSeconds)
        return {item(title, HealthStatus::unknown,
                     QStringLiteral("Metrics are %1 old — refresh them to check resource usage.")
                         .arg(compactDurationText(age)),
                     source, HealthSuggestedFix::openMetrics)};
    return {item(title, HealthStatus::healthy, QStringLiteral("Disk, RAM, and CPU are all within normal thresholds."),
                 source)};
}

// A production session is judged only by the PROD unlock, whatever its type, and returns before
// the SSH key evidence is looked at. For other sessions any reading held, even an old one, proves
// that a login worked, so it is tested before the failure.
HealthCheckItem HealthCheckService::authentication(const Session &session) const
{
    if (session.isProduction()) {
        if (m_sources.isProdUnlocked())
            return item(QStringLiteral("PROD Auth"), HealthStatus::healthy,
                        QStringLiteral("PROD authentication window is open."), QStringLiteral("ProdAccessState"));
        return item(QStringLiteral("PROD Auth"), HealthStatus::warning,
                    QStringLiteral("PROD authentication required — unlock to allow connections."),
                    QStringLiteral("ProdAccessState"), HealthSuggestedFix::authenticateProd);
    }
    const QString title = QStringLiteral("Authentication");
    const QString source = QStringLiteral("SSH");
    if (session.type != SessionType::ssh)
        return item(title, HealthStatus::unknown, notProbed, source);
    // The metrics probe logs in with keys only, so its outcome is the evidence.
    const HostMetricsService &metrics = *m_sources.metrics;
    if (metrics.metrics(session.id))
        return item(title, HealthStatus::healthy,
                    QStringLiteral("SSH key authentication (ssh-agent / ~/.ssh/config). OBRE does not store SSH passwords."),
                    source);
    // Only a failure with an authentication cause is critical here. Any other failure, such as a
    // host that does not answer, says nothing about the keys and falls through to unknown;
    // sshReachable is the check that reports it.
    if (const auto failure = metrics.state(session.id).failure(); failure && isAuthenticationFailure(metrics.failureCause(session.id)))
        return item(title, HealthStatus::critical, *failure, source, HealthSuggestedFix::reconnectSSH);
    return item(title, HealthStatus::unknown,
                QStringLiteral("SSH key authentication (ssh-agent / ~/.ssh/config) has not been tried yet — collect "
                               "metrics to check it. OBRE does not store SSH passwords."),
                source, HealthSuggestedFix::openMetrics);
}

// Needs tunnelStates and tunnels to be set. The state is read once, so the port and process rows
// describe the same moment. For a failed tunnel the port row is unknown and the process row
// critical, which makes the whole report critical.
HealthCheckReport HealthCheckService::checkTunnel(const TunnelConfig &tunnel) const
{
    using Case = TunnelLifecycleState::Case;
    const TunnelLifecycleState state = m_sources.tunnelStates->state(tunnel.id);
    const QString manager = QStringLiteral("TunnelManager");
    const QString port = tunnel.localPort;
    QList<HealthCheckItem> checks;

    // Active means the child runs and listens on the port; nothing else says it does.
    checks.append(state.state == Case::active
                      ? item(QStringLiteral("Local Port Listening"), HealthStatus::healthy,
                             QStringLiteral("Port %1 is actively forwarded.").arg(port), manager)
                      : item(QStringLiteral("Local Port Listening"), HealthStatus::unknown,
                             QStringLiteral("Tunnel is not running — port %1 is not forwarded.").arg(port), manager,
                             HealthSuggestedFix::startTunnel));

    const QString process = QStringLiteral("SSH Process");
    // Each case adds exactly one row and there is no default, so a new lifecycle case needs its
    // own branch to appear in the report.
    switch (state.state) {
    case Case::active:
        checks.append(item(process, HealthStatus::healthy, QStringLiteral("SSH tunnel process is running."), manager));
        break;
    case Case::starting:
        checks.append(item(process, HealthStatus::unknown, QStringLiteral("SSH tunnel is starting…"), manager));
        break;
    case Case::reconnecting:
        checks.append(item(process, HealthStatus::unknown, QStringLiteral("SSH tunnel is reconnecting…"), manager));
        break;
    case Case::failed:
        checks.append(item(process, HealthStatus::critical, QStringLiteral("Tunnel failed: ") + state.reason, manager));
        break;
    case Case::stopped:
        checks.append(item(process, HealthStatus::unknown, QStringLiteral("SSH tunnel is not running."), manager));
        break;
    }

    // This row is always unknown, since the destination is not contacted. A tunnel report thus
    // never reads "All checks passed."; at best it says that 1 check could not be determined.
    checks.append(item(QStringLiteral("Destination Reachable"), HealthStatus::unknown,
                       QStringLiteral("Manual check required — use SSH to verify nc -z ") + tunnel.destinationAddress
                           + u' ' + tunnel.destinationPort,
                       QStringLiteral("HealthCheckService")));
    checks.append(item(QStringLiteral("Owner Valid"), HealthStatus::healthy,
                       QStringLiteral("Manually created tunnel — no ownership constraint."), QStringLiteral("TunnelConfig")));
    checks.append(portUnique(tunnel));
    return report(HealthTargetType::tunnel, tunnel.id, tunnel.label, std::move(checks));
}

HealthCheckItem HealthCheckService::portUnique(const TunnelConfig &tunnel) const
{
    const QString title = QStringLiteral("Port Unique");
    const QString source = QStringLiteral("TunnelStore");
    const QString bind = tunnel.bindAddress.isEmpty() ? QStringLiteral("127.0.0.1") : tunnel.bindAddress;
    const auto mine = LocalPortClaim::ofTunnel(tunnel.id, tunnel.label, tunnel.localPort, tunnel.bindAddress);
    if (!mine)
        return item(title, HealthStatus::unknown,
                    QStringLiteral("Local port \"%1\" is not a port number (1–65535).").arg(tunnel.localPort), source);

    QStringList conflicts;
    for (const TunnelConfig &other : m_sources.tunnels->tunnels()) {
        const auto claim = LocalPortClaim::ofTunnel(other.id, other.label, other.localPort, other.bindAddress);
        // The id test keeps the tunnel from clashing with its own saved entry. A saved tunnel
        // whose port gives no claim cannot collide and is passed over.
        if (other.id != tunnel.id && claim && claim->collidesWith(*mine))
            conflicts.append(other.label);
    }
    // The source of port forwards is optional, and calling an empty std::function would throw.
    if (m_sources.portForwards) {
        for (const kube::KubernetesPortForward &forward : m_sources.portForwards()) {
            const auto claim = LocalPortClaim::ofPortForward(forward.id, forward.label, forward.localPort);
            if (claim && claim->collidesWith(*mine))
                conflicts.append(forward.label + QStringLiteral(" [K8s]"));
        }
    }
    if (conflicts.isEmpty())
        return item(title, HealthStatus::healthy,
                    QStringLiteral("Local port %1 on %2 is unique.").arg(tunnel.localPort, bind), source);
    // The three texts are filled in with one arg call, so a "%1" inside a tunnel label is left as
    // it is. Labels "db" and "web [K8s]" end the message with "db, web [K8s]".
    return item(title, HealthStatus::warning,
                QStringLiteral("Port %1 on %2 is also used by: %3")
                    .arg(tunnel.localPort, bind, conflicts.join(QStringLiteral(", "))),
                source);
}

// The status and summary must be worked out before the rows are moved into the report; after the
// move the list no longer holds them.
HealthCheckReport HealthCheckService::report(HealthTargetType type, const QUuid &id, const QString &name,
                                             QList<HealthCheckItem> checks) const
{
    HealthCheckReport r;
    r.createdAt = m_now();
    r.targetType = type;
    r.targetId = id;
    r.targetName = name;
    r.overallStatus = overallStatus(checks);
    r.summary = summary(checks);
    r.checks = std::move(checks);
    return r;
}

// The worst known status wins, and unknown counts only when there is nothing else. Three unknown
// rows and one healthy row give healthy; an empty list gives unknown.
HealthStatus HealthCheckService::overallStatus(const QList<HealthCheckItem> &checks)
{
    const auto any = [&](HealthStatus s) {
        return std::any_of(checks.begin(), checks.end(), [s](const HealthCheckItem &i) { return i.status == s; });
    };
    if (any(HealthStatus::critical))
        return HealthStatus::critical;
    if (any(HealthStatus::warning))
        return HealthStatus::warning;
    if (any(HealthStatus::healthy))
        return HealthStatus::healthy;
    return HealthStatus::unknown;
}

// Unknown rows are mentioned only when nothing is critical or a warning. One critical, two warning
// and one unknown row give "1 critical, 2 warning(s) detected."
QString HealthCheckService::summary(const QList<HealthCheckItem> &checks)
{
    const auto count = [&](HealthStatus s) {
        return std::count_if(checks.begin(), checks.end(), [s](const HealthCheckItem &i) { return i.status == s; });
    };
    const auto critical = count(HealthStatus::critical);
    const auto warning = count(HealthStatus::warning);
    if (critical == 0 && warning == 0) {
        const auto unknown = count(HealthStatus::unknown);
        return unknown > 0 ? QStringLiteral("%1 check(s) could not be determined.").arg(unknown)
                           : QStringLiteral("All checks passed.");
    }
    QStringList parts;
    if (critical > 0)
        parts.append(QStringLiteral("%1 critical").arg(critical));
    if (warning > 0)
        parts.append(QStringLiteral("%1 warning(s)").arg(warning));
    return parts.join(QStringLiteral(", ")) + QStringLiteral(" detected.");
}

} // namespace obre
