#include "globalsearch/GlobalSearch.h"

#include "sessionlist/SessionSearch.h"

#include <algorithm>

namespace obre {

namespace {

QString healthWord(HostHealthState state)
{
    switch (state) {
    case HostHealthState::healthy:
        return QStringLiteral("Healthy");
    case HostHealthState::warning:
        return QStringLiteral("Warning");
    case HostHealthState::critical:
        return QStringLiteral("Critical");
    case HostHealthState::unknown:
        break;
    case HostHealthState::offline:
        return QStringLiteral("Offline");
    }
    return QStringLiteral("Unknown");
}

QString categoryWord(GlobalSearchRunbook::Category category)
{
    using enum GlobalSearchRunbook::Category;
    switch (category) {
    case diagnostics:
        return QStringLiteral("Diagnostics");
    case recovery:
        return QStringLiteral("Recovery");
    case monitoring:
        return QStringLiteral("Monitoring");
    case security:
        return QStringLiteral("Security");
    case tunnel:
        return QStringLiteral("Tunnel");
    case disk:
        return QStringLiteral("Disk");
    case gpu:
        return QStringLiteral("GPU");
    case files:
        return QStringLiteral("Files");
    case custom:
        break;
    }
    return QStringLiteral("Custom");
}

struct SessionLook {
    const char *icon;
    const char *category;
};

SessionLook sessionLook(SessionType type)
{
    switch (type) {
    case SessionType::ssh:
    case SessionType::telnet:
        return {"server.rack", "SSH"};
    case SessionType::local:
        return {"applelogo", "Local"};
    case SessionType::web:
        return {"globe", "Web"};
    case SessionType::rdp:
        break;
    }
    return {"pc", "RDP"};
}

GlobalSearchResult hit(QString title, QString subtitle, const char *icon, const char *category,
                       GlobalSearchTarget target, std::optional<ClusterConnectionVisualState> status = std::nullopt)
{
    return {QUuid::createUuid(),           std::move(title), std::move(subtitle), QString::fromLatin1(icon),
            QString::fromLatin1(category), status,           std::move(target)};
}

} // namespace

const QStringList &searchCategoryOrder()
{
    using namespace Qt::StringLiterals;
    static const QStringList order{u"SSH"_s,     u"RDP"_s,      u"Web"_s,        u"Local"_s,   u"Kubernetes"_s,
                                   u"Tunnels"_s, u"Runbooks"_s, u"Monitoring"_s, u"Problems"_s};
    return order;
}

QList<GlobalSearchResult> buildGlobalSearchResults(const GlobalSearchSources &sources)
{
    using Kind = GlobalSearchTarget::Kind;
    QList<GlobalSearchResult> results;
    for (const Session &session : sources.sessions) {
        const SessionLook look = sessionLook(session.type);
        const QString subtitle =
            session.type == SessionType::web ? session.host : session.username + u'@' + session.host;
        std::optional<ClusterConnectionVisualState> status;
        if (session.type != SessionType::local) {
            status = ClusterConnectionVisualState::unknown;
            if (sources.sessionStatus)
                status = sources.sessionStatus(session.id).value_or(ClusterConnectionVisualState::unknown);
        }
        GlobalSearchTarget target{Kind::session};
        target.session = session;
        results.append(hit(session.name, subtitle, look.icon, look.category, std::move(target), status));
    }
    for (const KubernetesClusterRecord &cluster : sources.clusters) {
        GlobalSearchTarget target{Kind::cluster};
        target.cluster = cluster;
        results.append(hit(cluster.contextName, cluster.clusterName, "square.3.layers.3d", "Kubernetes", target));
    }
    for (const TunnelConfig &tunnel : sources.tunnels) {
        const QString title = tunnel.label.isEmpty() ? QStringLiteral("Tunnel :") + tunnel.localPort : tunnel.label;
        const QString subtitle = u':' + tunnel.localPort + QStringLiteral(" \u2192 ") + tunnel.destinationAddress + u':'
            + tunnel.destinationPort;
        results.append(
            hit(title, subtitle, "arrow.left.arrow.right", "Tunnels", {Kind::tunnels},
                tunnel.isRunning ? ClusterConnectionVisualState::healthy : ClusterConnectionVisualState::unknown));
    }
    results.append(hit(QStringLiteral("Global Overview"), QStringLiteral("Infrastructure health"),
                       "chart.bar.doc.horizontal", "Monitoring", {Kind::overview}));
    results.append(hit(QStringLiteral("Refresh Monitoring"), QStringLiteral("Collect metrics for monitored hosts now"),
                       "arrow.clockwise", "Monitoring", {Kind::refresh}));
    for (const Session &session : sources.sessions) {
        if (session.type != SessionType::ssh && session.type != SessionType::local)
            continue;
        const HostHealthState health = sources.hostHealth ? sources.hostHealth(session) : HostHealthState::unknown;
        GlobalSearchTarget target{Kind::monitor};
        target.session = session;
        results.append(hit(QStringLiteral("Monitor ") + session.name,
                           healthWord(health) + QStringLiteral(" \u00B7 ") + session.host, "waveform.path.ecg",
                           "Monitoring", std::move(target)));
    }
    for (const GlobalSearchRunbook &runbook : sources.runbooks) {
        QString subtitle = categoryWord(runbook.category);
        if (!runbook.description.isEmpty())
            subtitle += QStringLiteral(" \u00B7 ") + runbook.description;
        GlobalSearchTarget target{Kind::runbook};
        target.runbookId = runbook.id;
        results.append(
            hit(runbook.name, subtitle, "gearshape.arrow.trianglehead.2.clockwise.rotate.90", "Runbooks", target));
    }
    for (const GlobalSearchProblem &problem : sources.problems) {
        if (sources.ignoredProblemIds.contains(problem.id))
            continue;
        using Severity = GlobalSearchProblem::Severity;
        const auto [word, icon] = [&]() -> std::pair<QString, const char *> {
            switch (problem.severity) {
            case Severity::critical:
                return {QStringLiteral("Critical"), "xmark.circle.fill"};
            case Severity::warning:
                return {QStringLiteral("Warning"), "exclamationmark.triangle.fill"};
            case Severity::info:
                break;
            }
            return {QStringLiteral("Info"), "info.circle.fill"};
        }();
        QString subtitle = word;
        if (problem.targetName)
            subtitle += QStringLiteral(" \u00B7 ") + *problem.targetName;
        GlobalSearchTarget target{Kind::problem};
        target.problem = problem;
        results.append(hit(problem.title, subtitle, icon, "Problems", std::move(target)));
    }
    return results;
}

QList<std::pair<GlobalSearchResult, int>> scoredResults(const QList<GlobalSearchResult> &all, const QString &query)
{
    QList<std::pair<GlobalSearchResult, int>> scored;
    scored.reserve(all.size());
    for (const GlobalSearchResult &result : all)
        scored.append({result, searchScore(result.title, result.subtitle, result.category, query)});
    return scored;
}

QList<GlobalSearchResult> rankGlobalSearch(const QList<GlobalSearchResult> &all, const QString &query)
{
    if (query.isEmpty())
        return {};
    QList<std::pair<GlobalSearchResult, int>> scored = scoredResults(all, query.toLower());
    scored.removeIf([](const auto &pair) { return pair.second < 1; });
    std::stable_sort(scored.begin(), scored.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
    QList<GlobalSearchResult> ranked;
    ranked.reserve(scored.size());
    for (const auto &[result, score] : std::as_const(scored))
        ranked.append(result);
    return ranked;
}

QStringList visibleCategories(const QList<GlobalSearchResult> &ranked)
{
    QStringList visible;
    for (const QString &category : searchCategoryOrder()) {
        if (std::any_of(ranked.begin(), ranked.end(), [&](const auto &r) { return r.category == category; }))
            visible.append(category);
    }
    return visible;
}

QList<GlobalSearchResult> resultsInCategory(const QList<GlobalSearchResult> &ranked, const QString &category)
{
    QList<GlobalSearchResult> results;
    for (const GlobalSearchResult &result : ranked) {
        if (result.category == category)
            results.append(result);
    }
    return results;
}

GlobalSearchState::GlobalSearchState(Builder build)
    : m_build(std::move(build))
{
}

void GlobalSearchState::setQuery(const QString &query)
{
    m_query = query;
    if (!query.isEmpty() && !m_cache)
        m_cache = m_build();
    refilter();
}

void GlobalSearchState::refilter()
{
    const qsizetype before = m_filtered.size();
    m_filtered = m_query.isEmpty() ? QList<GlobalSearchResult>{} : rankGlobalSearch(*m_cache, m_query);
    if (m_filtered.size() != before)
        m_selectedIndex = 0;
}

void GlobalSearchState::moveUp()
{
    m_selectedIndex = std::max(m_selectedIndex - 1, 0);
}

void GlobalSearchState::moveDown()
{
    m_selectedIndex = std::max(std::min(m_selectedIndex + 1, int(m_filtered.size()) - 1), 0);
}

std::optional<GlobalSearchTarget> GlobalSearchState::selectedTarget() const
{
    if (m_selectedIndex < 0 || m_selectedIndex >= m_filtered.size())
        return std::nullopt;
    return m_filtered[m_selectedIndex].target;
}

void GlobalSearchState::reset()
{
    m_cache.reset();
    m_query.clear();
    m_selectedIndex = 0;
    m_filtered.clear();
}

} // namespace obre
