/*
 * Starts the watches of a cluster and checks whether the tools and sign-in its cloud provider
 * needs are present. The checks are coroutines: the diagnosis runs on the background pool, and the
 * code after co_await writes the outcome to the runtime state and, in checkProvider, to the
 * diagnostics log. The store or the cluster can be gone by then, so both coroutines look again
 * before they touch either. recheckProvider goes on to connect once the report blocks nothing.
 */
#include "kubernetes/store/KubernetesStore.h"

#include "core/BackgroundPool.h"
#include "kubernetes/client/K8sDebugLog.h"
#include "kubernetes/client/KubernetesWatchEngine.h"
#include "kubernetes/connection/CloudProviderDetection.h"
#include "kubernetes/runtime/ClusterRuntime.h"
#include "kubernetes/runtime/K8sConnectionDiagnostics.h"
#include "kubernetes/store/K8sKindRegistry.h"

#include <QCoroFuture>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace obre {

// The caller owns the returned handles. There can be fewer of them than kinds, because a kind that
// sets no startWatch adds none, so a position in the result does not identify a kind.
std::vector<std::unique_ptr<K8sWatchHandle>> KubernetesStore::startWatches(const QUuid &clusterId,
                                                                           KubernetesWatchEngine *engine)
{
    std::vector<std::unique_ptr<K8sWatchHandle>> handles;
    for (const K8sKindDescriptor *kind : K8sKindRegistry::shared().kinds()) {
        if (kind->startWatch)
            handles.push_back(kind->startWatch(this, clusterId, engine));
    }
    return handles;
}

// ---- Providers ----

namespace {
using Provider = KubernetesClusterRecord::CloudProvider;
} // namespace

// An id that is not saved counts as generic, so the caller cannot tell the two apart.
KubernetesClusterRecord::CloudProvider KubernetesStore::providerName(const QUuid &clusterId) const
{
    const auto record = cluster(clusterId);
    return record ? resolvedCloudProvider(*record) : Provider::generic;
}

void KubernetesStore::validateProviderDependencies(const QUuid &clusterId, Provider provider)
{
    // A provider without a display name has nothing to check, and no log entry is made for it.
    if (!providerDisplayName(provider))
        return;
    diagnostics().record(clusterId, K8sConnectionEventSeverity::info, QStringLiteral("Dependencies"),
                         QStringLiteral("Validating provider dependencies…"));
    // The task is not awaited. It runs up to its first wait here and finishes by itself later, so
    // this method returns before there is a report.
    checkProvider(clusterId, provider);
}

// Returns a function and not a finished search, so the search is made where the function is
// called, on the pool thread. One set in the environment wins; otherwise PATH is read anew at each
// call. The fallback captures nothing and so does not need the store.
std::function<K8sToolSearch()> KubernetesStore::toolSearch() const
{
    if (m_environment.toolSearch)
        return m_environment.toolSearch;
    return [] { return K8sToolSearch::standard(qEnvironmentVariable("PATH")); };
}

// The id is taken by value because the coroutine goes on after its caller has returned, when a
// reference could dangle.
QCoro::Task<> KubernetesStore::checkProvider(QUuid clusterId, Provider provider)
{
    // The log outlives the store when its owner gives it one; the store's own goes with the store.
    QPointer<K8sConnectionDiagnostics> log(&diagnostics());
    QPointer<KubernetesStore> self(this);
    // Noted before the wait to tell a cluster deleted meanwhile from one that was never saved: the
    // first loses its report, the second still gets it.
    const bool saved = cluster(clusterId).has_value();
    // The lambda holds copies and no this, so the work on the pool can outlast the store.
    QFuture<std::optional<K8sProviderDiagnosticReport>> checking =
        QtConcurrent::run(backgroundPool(), [provider, search = toolSearch()] { return diagnoseProvider(provider, search()); });
    const std::optional<K8sProviderDiagnosticReport> report = co_await checking;
    if (!report)
        co_return;
    if (log) {
        using S = K8sConnectionEventSeverity;
        // A missing tool is an error if required and a warning if not; the install hint appears
        // only when there is a command to go with it.
        for (const K8sDepCheck &c : report->depChecks) {
            if (c.isFound()) {
                log->record(clusterId, S::info, QStringLiteral("Dependencies"),
                            QStringLiteral("Resolved %1").arg(c.name), std::nullopt, c.foundPath);
                continue;
            }
            log->record(clusterId, c.required ? S::error : S::warning, QStringLiteral("Dependencies"),
                        QStringLiteral("%1 not installed — %2").arg(c.name, c.description),
                        c.installCmd ? std::optional(QStringLiteral("Install it, then Retry:")) : std::nullopt,
                        c.installCmd, c.docsURL);
        }
        // The account and the application default credentials are judged apart: an active account
        // without the credentials gives one info entry and one warning.
        if (const auto &gcp = report->gcpAuthState) {
            if (gcp->activeAccount)
                log->record(clusterId, S::info, QStringLiteral("Auth"),
                            QStringLiteral("Signed in to Google Cloud as %1").arg(*gcp->activeAccount));
            else
                log->record(clusterId, S::error, QStringLiteral("Auth"),
                            QStringLiteral("No active Google Cloud account"),
                            QStringLiteral("Authenticate, then Retry:"), QStringLiteral("gcloud auth login"));
            if (!gcp->hasADC)
                log->record(clusterId, S::warning, QStringLiteral("Auth"),
                            QStringLiteral("Application Default Credentials not configured"), std::nullopt,
                            QStringLiteral("gcloud auth application-default login"));
        }
    }
    // A cluster deleted meanwhile keeps no state.
    if (self && (!saved || self->cluster(clusterId)))
        self->updateState(clusterId, [&](KubernetesClusterRuntimeState &s) { s.providerDiagnostic = report; });
}

// Waits for the diagnosis and then connects, whereas checkProvider only reports. A cluster that is
// not saved, or whose provider has no display name, goes straight to connectCluster.
QCoro::Task<> KubernetesStore::recheckProvider(QUuid clusterId)
{
    const auto record = cluster(clusterId);
    if (!record || !providerDisplayName(record->cloudProvider)) {
        co_await connectCluster(clusterId, true);
        co_return;
    }
    const Provider provider = record->cloudProvider;
    // After the wait this may be gone, so self has to be tested before any member is used.
    QPointer<KubernetesStore> self(this);
    QFuture<std::optional<K8sProviderDiagnosticReport>> checking =
        QtConcurrent::run(backgroundPool(), [provider, search = toolSearch()] { return diagnoseProvider(provider, search()); });
    const auto report = co_await checking;
    // Deleted meanwhile: nothing to keep the report for, nothing to connect.
    if (!self || !report || !self->cluster(clusterId))
        co_return;
    // Stored before the blocking test, so a cluster that is not connected still keeps the report
    // that says why.
    updateState(clusterId, [&](KubernetesClusterRuntimeState &s) { s.providerDiagnostic = report; });
    if (report->isBlocking())
        co_return;
    co_await connectCluster(clusterId, true);
}

} // namespace obre
