/*
 * Looks at host metrics, tunnels, production access, web tabs and RDP connections and writes a
 * finding for each problem it recognises. The methods do not depend on one another: each reads the
 * present values through m_sources, fills a local list and returns it, so a problem that has gone
 * simply yields nothing on the next call. Issue ids are put together from fixed texts and the
 * target's id, or the address and port, never from the time or a measured value, which keeps them
 * equal from run to run. The portForwards and liveRDPSessions callbacks may be empty; the other
 * sources must be set before the method that uses them is called.
 */
#include "monitoring/health/DiagnosticsDetector.h"

#include "model/TunnelsStore.h"
#include "monitoring/HostMetricsService.h"
#include "monitoring/MonitoringThresholds.h"
#include "monitoring/health/LocalPortClaims.h"
#include "model/TunnelStates.h"

#include <QSet>
#include <QUrl>

#include <algorithm>

namespace obre {

namespace {

// Rounds for display only, while the thresholds are compared with the unrounded value: 89.6 reads
// "90%" and is still below a limit of 90.
QString percentText(double value)
{
    return QString::asprintf("%.0f%%", value);
}

// The first eight hexadecimal digits, enough to recognise a tunnel in a message; the full id goes
// into the details.
QString shortId(const QUuid &id)
{
    return DiagnosticsDetector::idText(id).left(8);
}

// Collected afresh on each call, so a tunnel removed since the last run is no longer counted as
// configured.
QSet<QUuid> configuredTunnelIds(const TunnelsStore &store)
{
    QSet<QUuid> ids;
    for (const TunnelConfig &tunnel : store.tunnels())
        ids.insert(tunnel.id);
    return ids;
}

// The one finding of a resource whose use crossed a threshold, or nothing.
struct Crossing {
    IssueSeverity severity;
    // The limit that was reached, kept beside the severity so that the message quotes the one that
    // applies.
    double threshold;
};
// Critical is tested first, because a value beyond it is normally beyond the warning limit too and
// must give one result, not two. Both limits are inclusive: with 80 and 90, a use of 90 is
// critical, 89.9 a warning and 79.9 nothing.
std::optional<Crossing> crossing(double percent, const MonitoringThreshold &t)
{
    if (percent >= t.critical)
        return Crossing{IssueSeverity::critical, t.critical};
    if (percent >= t.warning)
        return Crossing{IssueSeverity::warning, t.warning};
    return std::nullopt;
}

std::optional<double> percentOf(std::optional<double> used, std::optional<double> total)
{
    // Written as a negated comparison so that a total that is not a number is refused along with
    // zero and negative ones. For 12 of 16 the result is 75.
    if (!used || !total || !(*total > 0))
        return std::nullopt;
    return *used / *total * 100.0;
}

// 127.0.0.1 stands for the loopback names in texts and ids.
QString bindText(const QString &bind)
{
    // Without this the same port would get another issue id depending on which of the two
    // spellings comes first in its group.
    return bind == u"localhost" ? QStringLiteral("127.0.0.1") : bind;
}

} // namespace

DiagnosticsDetector::DiagnosticsDetector(DiagnosticsSources sources)
    : m_sources(std::move(sources))
{
}

QString DiagnosticsDetector::idText(const QUuid &id)
{
    // The one spelling of an id for issue ids, details and sorting; changing it would change the
    // issue ids built from it.
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QList<DiagnosticFinding> DiagnosticsDetector::hostMetricFindings(const Session &session) const
{
    QList<DiagnosticFinding> out;
    const HostRuntimeMetrics *metrics = m_sources.metrics->metrics(session.id);
    // Without metrics nothing is known about the host, so nothing is reported.
    if (!metrics)
        return out;
    const MonitoringThresholds &thresholds = m_sources.thresholds->thresholds();
    const QString id = idText(session.id);

    // Fills in what the findings of this host have in common; the calls below supply only what
    // differs. The details come by value so that they can be moved into the finding.
    const auto finding = [&](IssueSeverity severity, const QString &title, const QString &message,
                             QMap<QString, QString> details, const QString &suffix, DashboardSection section,
                             const QString &source) {
        DiagnosticFinding f;
        f.title = title;
        f.severity = severity;
        f.message = message;
        f.source = source;
        f.details = std::move(details);
        // Gives "host:", the id and then, for example, ":disk-warning". Warning and critical have
        // suffixes of their own, so a disk that climbs from one to the other shows up under a new
        // id.
        f.issueId = QStringLiteral("host:") + id + suffix;
        f.category = IssueCategory::metrics;
        f.targetType = HealthTargetType::host;
        f.targetId = session.id;
        f.targetName = session.name;
        f.navigationTarget = IssueNavigationTarget{IssueNavigationTarget::HostDashboard{session.id, section}};
        out.append(std::move(f));
    };
    const QString name = session.name;

    // Disk, RAM and CPU are checked one by one, so a host can have a finding for each, but not a
    // warning and a critical one for the same resource.
    if (const auto pct = metrics->diskPercent()) {
        if (const auto c = crossing(*pct, thresholds.disk)) {
            const bool critical = c->severity == IssueSeverity::critical;
            finding(c->severity, critical ? QStringLiteral("Critical Disk Usage") : QStringLiteral("High Disk Usage"),
                    QStringLiteral("Root filesystem is %1 used on '%2'. Above %3 threshold.")
                        .arg(percentText(*pct), name, percentText(c->threshold)),
                    {{QStringLiteral("used"), percentText(*pct)},
                     {QStringLiteral("threshold"), percentText(c->threshold)},
                     {QStringLiteral("mount"), QStringLiteral("/")}},
                    critical ? QStringLiteral(":disk-critical") : QStringLiteral(":disk-warning"),
                    DashboardSection::disk, QStringLiteral("HostMetricsService (df)"));
        }
    }
    // Both figures are in the same unit, which cancels out; if either is absent the check is
    // passed over.
    if (const auto pct = percentOf(metrics->ramUsedGB, metrics->ramTotalGB)) {
        if (const auto c = crossing(*pct, thresholds.ram)) {
            const bool critical = c->severity == IssueSeverity::critical;
            finding(c->severity, critical ? QStringLiteral("Critical RAM Usage") : QStringLiteral("High RAM Usage"),
                    QStringLiteral("RAM usage is %1 on '%2'. Above %3 threshold.")
                        .arg(percentText(*pct), name, percentText(c->threshold)),
                    {{QStringLiteral("used"), percentText(*pct)}, {QStringLiteral("threshold"), percentText(c->threshold)}},
                    critical ? QStringLiteral(":ram-critical") : QStringLiteral(":ram-warning"), DashboardSection::ram,
                    QStringLiteral("HostMetricsService"));
        }
    }
    if (const auto cpu = metrics->cpuUsagePercent) {
        if (const auto c = crossing(*cpu, thresholds.cpu)) {
            const bool critical = c->severity == IssueSeverity::critical;
            finding(c->severity, critical ? QStringLiteral("Critical CPU Usage") : QStringLiteral("High CPU Usage"),
                    QStringLiteral("CPU usage is %1 on '%2'. Above %3 threshold.")
                        .arg(percentText(*cpu), name, percentText(c->threshold)),
                    {{QStringLiteral("usage"), percentText(*cpu)}, {QStringLiteral("threshold"), percentText(c->threshold)}},
                    critical ? QStringLiteral(":cpu-critical") : QStringLiteral(":cpu-warning"), DashboardSection::cpu,
                    QStringLiteral("HostMetricsService"));
        }
    }
    // The variant holds one state at a time, so at most one of the two branches runs. They share
    // the suffix ":gpu-no-tools", so going from one state to the other keeps the same issue id.
    if (const auto *hw = std::get_if<GpuInfo::HardwareOnly>(&metrics->gpuInfo.value)) {
        finding(IssueSeverity::warning, QStringLiteral("GPU Driver Tools Missing"),
                QStringLiteral("Host '%1': GPU hardware (%2) detected, but driver tools (nvidia-smi) are unavailable.")
                    .arg(name, hw->model),
                {{QStringLiteral("model"), hw->model}}, QStringLiteral(":gpu-no-tools"), DashboardSection::gpu,
                QStringLiteral("HostMetricsService"));
    } else if (const auto *driver = std::get_if<GpuInfo::DriverNoTools>(&metrics->gpuInfo.value)) {
        finding(IssueSeverity::warning, QStringLiteral("nvidia-smi Not Available"),
                QStringLiteral("Host '%1': GPU driver detected for %2, but nvidia-smi is unavailable.").arg(name, driver->model),
                {{QStringLiteral("model"), driver->model},
                 {QStringLiteral("driverVersion"), driver->driverVersion.value_or(QStringLiteral("unknown"))}},
                QStringLiteral(":gpu-no-tools"), DashboardSection::gpu, QStringLiteral("HostMetricsService"));
    }
    return out;
}

QList<DiagnosticFinding> DiagnosticsDetector::tunnelFindings() const
{
    QList<DiagnosticFinding> out;
    // Two separate checks follow: tunnels that run without a configuration, and local ports
    // claimed more than once.
    const QSet<QUuid> configured = configuredTunnelIds(*m_sources.tunnels);

    QList<QUuid> zombies;
    for (const QUuid &id : m_sources.tunnelStates->runningTunnelIds())
        if (!configured.contains(id))
            zombies.append(id);
    // Sorted by id text so that the findings come in a fixed order, whatever order the running ids
    // arrive in.
    std::sort(zombies.begin(), zombies.end(), [](const QUuid &a, const QUuid &b) { return idText(a) < idText(b); });
    for (const QUuid &id : zombies) {
        DiagnosticFinding f;
        f.title = QStringLiteral("Zombie Tunnel Process");
        f.severity = IssueSeverity::critical;
        f.message = QStringLiteral("A tunnel process (%1\u2026) is running but its configuration no longer exists.")
                        .arg(shortId(id));
        f.source = QStringLiteral("TunnelManager");
        f.details = {{QStringLiteral("tunnelId"), idText(id)}};
        f.issueId = QStringLiteral("tunnel:") + idText(id) + QStringLiteral(":zombie-process");
        f.category = IssueCategory::tunnel;
        f.targetType = HealthTargetType::tunnel;
        // There is no target name to give, because the configuration that held the label is gone.
        f.targetId = id;
        f.fix = IssueFix::stopZombieTunnel;
        out.append(std::move(f));
    }

    // Tunnels and port forwards are brought into one list of claims, so that a tunnel can also
    // collide with a forward, not only with another tunnel. An endpoint for which no claim can be
    // made is left out.
    QList<LocalPortClaim> claims;
    for (const TunnelConfig &tunnel : m_sources.tunnels->tunnels()) {
        if (auto claim = LocalPortClaim::ofTunnel(tunnel.id, tunnel.label, tunnel.localPort, tunnel.bindAddress))
            claims.append(*claim);
    }
    // The callback is optional; without it only the tunnels are compared.
    if (m_sources.portForwards) {
        for (const kube::KubernetesPortForward &forward : m_sources.portForwards()) {
            if (auto claim = LocalPortClaim::ofPortForward(forward.id, forward.label, forward.localPort))
                claims.append(*claim);
        }
    }
    for (const QList<LocalPortClaim> &group : collidingPortClaims(claims)) {
        const bool anyAddress = std::any_of(group.begin(), group.end(),
                                            [](const LocalPortClaim &c) { return c.bindAddress == u"0.0.0.0"; });
        const QString bind = anyAddress ? QStringLiteral("0.0.0.0") : bindText(group.first().bindAddress);
        const QString port = QString::number(group.first().port);
        QStringList endpoints;
        for (const LocalPortClaim &claim : group)
            endpoints.append(claim.label + QStringLiteral(" [") + claim.sourceTag + u']');
        DiagnosticFinding f;
        f.title = QStringLiteral("Duplicate Local Port");
        f.severity = IssueSeverity::warning;
        f.message = QStringLiteral("Local port %1 on %2 is claimed by %3 endpoints: %4.")
                        .arg(port, bind, QString::number(group.size()), endpoints.join(QStringLiteral(", ")));
        f.source = QStringLiteral("ConnectivityDiagnostics");
        // Names the address and the port but not the claimants, so a third endpoint joining on the
        // same address changes the message and keeps the id. No target is set either, as the
        // problem belongs to several endpoints at once.
        f.issueId = QStringLiteral("port:") + bind + u':' + port + QStringLiteral(":duplicate");
        f.category = IssueCategory::tunnel;
        out.append(std::move(f));
    }
    return out;
}

QList<DiagnosticFinding> DiagnosticsDetector::prodAuthFindings(const QList<Session> &sessions) const
{
    const auto prod = std::find_if(sessions.begin(), sessions.end(),
                                   [](const Session &s) { return s.environment == EnvironmentID::prod; });
    // Access is asked about only when there is a production host; without one a locked state is no
    // problem.
    if (prod == sessions.end() || m_sources.isProdUnlocked())
        return {};
    DiagnosticFinding f;
    f.title = QStringLiteral("PROD Auth Required");
    f.severity = IssueSeverity::warning;
    f.message = QStringLiteral("At least one PROD host exists but PROD authentication has not been unlocked.");
    f.source = QStringLiteral("ProdAccessState");
    // One id for the whole application, however many production hosts there are. The first one in
    // the list serves as the target, and the id stays the same if another takes its place.
    f.issueId = QStringLiteral("global:prod-auth-stale");
    f.category = IssueCategory::auth;
    f.targetType = HealthTargetType::host;
    f.targetId = prod->id;
    f.targetName = prod->name;
    f.fix = IssueFix::authenticateProd;
    return {f};
}

QList<DiagnosticFinding> DiagnosticsDetector::webTabFindings(const QList<WorkspaceTab> &activeTabs) const
{
    QList<DiagnosticFinding> out;
    // Looked up once before the loop, so that all tabs are judged against the same set of tunnels.
    const QSet<QUuid> configured = configuredTunnelIds(*m_sources.tunnels);
    for (const WorkspaceTab &tab : activeTabs) {
        const WebTabData *web = tab.web();
        if (!web)
            continue;
        // The address as it is written, escapes kept ("%20" stays "%20").
        const QString label = web->pageTitle ? *web->pageTitle
                              : web->url     ? web->url->toString(QUrl::FullyEncoded)
                                             : QStringLiteral("Web Tab");
        DiagnosticFinding f;
        // The flag is tested before the link, so a tab gets one finding at most. Only the second
        // case adds the tunnel id, because only there is the link known to be set.
        if (web->tunnelWasDeleted) {
            f.title = QStringLiteral("Web Tab Tunnel Deleted");
            f.message = QStringLiteral("Web tab '%1' was linked to a tunnel that has since been deleted.").arg(label);
        } else if (web->linkedTunnelId && !configured.contains(*web->linkedTunnelId)) {
            f.title = QStringLiteral("Web Tab Tunnel Missing");
            f.message = QStringLiteral("Web tab '%1' references tunnel %2\u2026 which no longer exists.")
                            .arg(label, shortId(*web->linkedTunnelId));
            f.details = {{QStringLiteral("tunnelId"), idText(*web->linkedTunnelId)}};
        } else {
            // Reached by a tab without a linked tunnel or with one that is still configured; the
            // finding begun above is dropped.
            continue;
        }
        f.severity = IssueSeverity::info;
        f.source = QStringLiteral("WorkspaceTab");
        // Both cases use the same suffix, so a tab that passes from missing to deleted keeps its
        // issue.
        f.issueId = QStringLiteral("web-tab:") + idText(tab.id) + QStringLiteral(":deleted-tunnel");
        f.category = IssueCategory::web;
        f.targetId = tab.id;
        f.targetName = label;
        out.append(std::move(f));
    }
    return out;
}

std::pair<QString, QString> DiagnosticsDetector::rdpFailureTitleAndCode(const RDPError &error)
{
    using C = RDPError::Case;
    // There is no default branch, which lets compiler warnings point to an error kind added later.
    // The second text of each pair ends up in the issue id, so renaming a code changes the ids of
    // those failures.
    switch (error.kind) {
    case C::invalidConfiguration:
        return {QStringLiteral("RDP Configuration Invalid"), QStringLiteral("invalid-config")};
    // These two take the general text at the end. rdpFindings passes over a local cancellation
    // before it calls here, but the case is still listed to keep the switch complete.
    case C::unknown:
    case C::localCancellation:
        break;
    case C::dnsResolutionFailure:
        return {QStringLiteral("RDP Host Unresolvable"), QStringLiteral("dns")};
    case C::tcpConnectionFailure:
        return {QStringLiteral("RDP Server Unreachable"), QStringLiteral("unreachable")};
    case C::authenticationFailure:
        return {QStringLiteral("RDP Authentication Failed"), QStringLiteral("auth")};
    case C::tlsSecurityFailure:
        return {QStringLiteral("RDP TLS/Security Failed"), QStringLiteral("tls")};
    case C::certificateRejected:
        return {QStringLiteral("RDP Certificate Not Trusted"), QStringLiteral("cert")};
    case C::protocolFailure:
        return {QStringLiteral("RDP Protocol Error"), QStringLiteral("protocol")};
    case C::remoteDisconnect:
        return {QStringLiteral("RDP Disconnected by Server"), QStringLiteral("remote-disconnect")};
    }
    return {QStringLiteral("RDP Connection Failed"), QStringLiteral("unknown")};
}

QList<DiagnosticFinding> DiagnosticsDetector::rdpFindings(const QList<Session> &sessions) const
{
    // Filled in two passes: first the stored connections, for faults in their settings and
    // tunnels, then the live sessions, for their present state. A connection with trouble in both
    // appears more than once, each time with its own suffix.
    QList<DiagnosticFinding> out;
    // The place to open is a parameter because it is not always the session: a stopped tunnel
    // leads to the tunnel.
    const auto finding = [&](const Session &session, IssueSeverity severity, const QString &title,
                             const QString &message, QMap<QString, QString> details, const QString &suffix,
                             IssueNavigationTarget navigation) {
        DiagnosticFinding f;
        f.title = title;
        f.severity = severity;
        f.message = message;
        f.source = QStringLiteral("RDP");
        f.details = std::move(details);
        f.issueId = QStringLiteral("rdp:") + idText(session.id) + suffix;
        f.category = IssueCategory::rdp;
        f.targetType = HealthTargetType::rdp;
        f.targetId = session.id;
        f.targetName = session.name;
        f.navigationTarget = std::move(navigation);
        out.append(std::move(f));
    };
    const auto toSession = [](const Session &s) { return IssueNavigationTarget{IssueNavigationTarget::RdpSession{s.id}}; };

    for (const Session &session : sessions) {
        if (session.type != SessionType::rdp)
            continue;
        const QString name = session.name;
        const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
        // An empty host passes this test as well, since all_of is true for an empty range. The
        // loop goes on afterwards, so a connection without a host still has its tunnel checked.
        if (std::all_of(session.host.begin(), session.host.end(), blank)) {
            finding(session, IssueSeverity::warning, QStringLiteral("RDP Connection Misconfigured"),
                    QStringLiteral("RDP connection '%1' has no hostname/IP set and cannot connect.").arg(name),
                    {{QStringLiteral("reason"), QStringLiteral("missing host")}}, QStringLiteral(":invalid-config"),
                    toSession(session));
        }
        // A connection without a tunnel has nothing further to check in this pass.
        if (!session.tunnelId)
            continue;
        // Held in one variable so that the begin and end used by the search belong to the same
        // list.
        const QList<TunnelConfig> &tunnels = m_sources.tunnels->tunnels();
        const auto tunnel = std::find_if(tunnels.begin(), tunnels.end(),
                                         [&](const TunnelConfig &t) { return t.id == *session.tunnelId; });
        // This has to come before the state is asked for, because the next branch reads the tunnel
        // through the iterator.
        if (tunnel == tunnels.end()) {
            finding(session, IssueSeverity::warning, QStringLiteral("RDP Tunnel Missing"),
                    QStringLiteral("RDP connection '%1' references a tunnel that no longer exists.").arg(name),
                    {{QStringLiteral("tunnelId"), idText(*session.tunnelId)}}, QStringLiteral(":tunnel-missing"),
                    toSession(session));
        } else if (m_sources.tunnelStates->state(tunnel->id).state != TunnelLifecycleState::Case::active) {
            // A tunnel without a label is named by its port, as in "Tunnel :8080"; the details
            // below keep the empty label as it is.
            const QString tunnelName =
                tunnel->label.isEmpty() ? QStringLiteral("Tunnel :") + tunnel->localPort : tunnel->label;
            // Only information, since the connection is set up correctly and just needs its tunnel
            // started.
            finding(session, IssueSeverity::info, QStringLiteral("RDP Tunnel Not Running"),
                    QStringLiteral("RDP connection '%1' is routed through tunnel '%2', which is not running. "
                                   "Start it to connect.")
                        .arg(name, tunnelName),
                    {{QStringLiteral("tunnel"), tunnel->label}, {QStringLiteral("localPort"), tunnel->localPort}},
                    QStringLiteral(":tunnel-down"), IssueNavigationTarget{IssueNavigationTarget::Tunnel{tunnel->id}});
        }
    }

    // Without the callback the findings about the stored connections are still returned.
    if (!m_sources.liveRDPSessions)
        return out;
    for (const LiveRDPSession &live : m_sources.liveRDPSessions()) {
        const Session &session = live.session;
        // A port of 0 means that none was set, and the standard RDP port is shown instead, as in
        // "host:3389".
        const QString endpoint =
            session.host + u':' + QString::number(session.port == 0 ? 3389 : session.port);
        const QString name = session.name;
        // Only a session that is reconnecting or has failed is reported; other states give
        // nothing, nor does a failure that was a local cancellation.
        if (live.state.state == RDPConnectionState::Case::reconnecting) {
            finding(session, IssueSeverity::warning, QStringLiteral("RDP Session Reconnecting"),
                    QStringLiteral("RDP connection '%1' to %2 dropped and is reconnecting (attempt %3 of %4).")
                        .arg(name, endpoint, QString::number(live.state.attempt), QString::number(live.state.max)),
                    {{QStringLiteral("host"), session.host},
                     {QStringLiteral("attempt"), QString::number(live.state.attempt)},
                     {QStringLiteral("maxAttempts"), QString::number(live.state.max)}},
                    QStringLiteral(":reconnecting"), toSession(session));
        } else if (live.state.state == RDPConnectionState::Case::failed
                   && live.state.error.kind != RDPError::Case::localCancellation) {
            // The code goes into both the details and the id, so a failed sign-in (":failed-auth")
            // and a later name lookup failure (":failed-dns") are two different issues of the same
            // connection.
            const auto [title, code] = rdpFailureTitleAndCode(live.state.error);
            QMap<QString, QString> details{{QStringLiteral("host"), session.host}, {QStringLiteral("reason"), code}};
            // Added only when there is one, so that the details do not show an empty entry.
            if (!session.domain.isEmpty())
                details.insert(QStringLiteral("domain"), session.domain);
            finding(session, IssueSeverity::warning, title,
                    QStringLiteral("RDP connection '%1' to %2 failed \u2014 %3.")
                        .arg(name, endpoint, live.state.error.description()),
                    std::move(details), QStringLiteral(":failed-") + code, toSession(session));
        }
    }
    return out;
}

} // namespace obre
