#pragma once

#include "core/ClusterConnectionVisualState.h"
#include "kubernetes/connection/KubernetesClusterRecord.h"
#include "model/Session.h"
#include "model/TunnelConfig.h"
#include "model/WorkspacePlaces.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>
#include <utility>

namespace obre {

// A runbook project as the search lists it.
struct GlobalSearchRunbook {
    enum class Category { diagnostics, recovery, monitoring, security, tunnel, disk, gpu, files, custom };
    QUuid id;
    QString name;
    QString description;
    Category category = Category::custom;
};

// A detected problem as the search lists it, with where running it leads.
struct GlobalSearchProblem {
    enum class Severity { critical, warning, info };
    struct Navigation {
        enum class Kind { hostDashboard, tunnel, kubernetesPortForward, kubernetesPod, kubernetesCluster, rdpSession };
        Kind kind = Kind::hostDashboard;
        QUuid id; // host, tunnel, port forward, cluster or RDP session
        DashboardSection section = DashboardSection::overview;
        bool operator==(const Navigation &) const = default;
    };
    QString id;
    QString title;
    Severity severity = Severity::info;
    std::optional<QString> targetName;
    std::optional<Navigation> navigation;
};

enum class HostHealthState { healthy, warning, critical, unknown, offline };

// Everything the search lists, read from the stores when the list is built.
struct GlobalSearchSources {
    QList<Session> sessions;
    // The live state of a session; none counts as unknown.
    std::function<std::optional<ClusterConnectionVisualState>(const QUuid &sessionId)> sessionStatus;
    QList<KubernetesClusterRecord> clusters;
    QList<TunnelConfig> tunnels;
    // The health of a monitored host now; none counts as unknown.
    std::function<HostHealthState(const Session &)> hostHealth;
    QList<GlobalSearchRunbook> runbooks;
    QList<GlobalSearchProblem> problems;
    QSet<QString> ignoredProblemIds;
};

// What running a hit does, with its own copy of the record it acts on.
struct GlobalSearchTarget {
    enum class Kind { session, cluster, tunnels, overview, refresh, monitor, runbook, problem };
    GlobalSearchTarget(Kind kind = Kind::overview)
        : kind(kind)
    {
    }
    Kind kind;
    Session session;                 // session, monitor
    KubernetesClusterRecord cluster; // cluster
    QUuid runbookId;                 // runbook
    GlobalSearchProblem problem;     // problem
};

// One hit. Every build gives its hits fresh ids.
struct GlobalSearchResult {
    QUuid id;
    QString title;
    QString subtitle;
    QString icon;
    QString category;
    std::optional<ClusterConnectionVisualState> status;
    GlobalSearchTarget target;
};

// "SSH", "RDP", "Web", "Local", "Kubernetes", "Tunnels", "Runbooks", "Monitoring", "Problems".
const QStringList &searchCategoryOrder();

// Every hit in build order: sessions, clusters, tunnels, the overview and refresh entries,
// monitors, runbooks, problems that are not ignored.
QList<GlobalSearchResult> buildGlobalSearchResults(const GlobalSearchSources &sources);

// Every hit paired with its score for the query (already lower-cased), in the list's order.
QList<std::pair<GlobalSearchResult, int>> scoredResults(const QList<GlobalSearchResult> &all, const QString &query);

// The hits for the query, best first; equal scores keep the list's order. The query is
// lower-cased but not trimmed; an empty one gives nothing.
QList<GlobalSearchResult> rankGlobalSearch(const QList<GlobalSearchResult> &all, const QString &query);

// The categories the hits carry, in display order, and the hits of one, in ranked order.
QStringList visibleCategories(const QList<GlobalSearchResult> &ranked);
QList<GlobalSearchResult> resultsInCategory(const QList<GlobalSearchResult> &ranked, const QString &category);

// The modal's state: the query, the selected position in ranked order and the snapshot of
// the hits taken at the first keystroke, kept until the modal closes.
class GlobalSearchState {
public:
    using Builder = std::function<QList<GlobalSearchResult>()>;
    explicit GlobalSearchState(Builder build);

    const QString &query() const { return m_query; }
    // Fills the snapshot on the first non-empty query; a new hit count selects the first hit.
    void setQuery(const QString &query);
    const QList<GlobalSearchResult> &filteredResults() const { return m_filtered; }
    bool hasSnapshot() const { return m_cache.has_value(); }

    int selectedIndex() const { return m_selectedIndex; }
    void setSelectedIndex(int index) { m_selectedIndex = index; }
    void moveUp();
    void moveDown();
    // The selected hit's target, none when nothing is selected.
    std::optional<GlobalSearchTarget> selectedTarget() const;
    // Empties the snapshot, the query and the selection.
    void reset();

private:
    void refilter();

    Builder m_build;
    QString m_query;
    int m_selectedIndex = 0;
    std::optional<QList<GlobalSearchResult>> m_cache;
    QList<GlobalSearchResult> m_filtered;
};

} // namespace obre
