#pragma once

#include "kubernetes/client/KubernetesAPIClient.h"
#include "kubernetes/client/KubernetesWatchEngine.h"
#include "kubernetes/models/K8sSection.h"
#include "kubernetes/models/KubeList.h"
#include "kubernetes/store/K8sKindTable.h"
#include "kubernetes/store/KubernetesStore.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <functional>
#include <memory>
#include <optional>
#include <typeindex>

namespace obre {

// Where a kind's objects live on the API server: "/api/v1/pods", "/apis/apps/v1/deployments".
struct K8sApiResource {
    QString group{}; // empty for the core group
    QString version{};
    QString plural{}; // empty for a kind the API does not list (applications, Helm releases)
    bool namespaced = true;

    QString groupVersion() const { return group.isEmpty() ? version : group + QLatin1Char('/') + version; }
    // Every object of the kind, cluster-wide.
    QString listPath() const;
    // One object ("" namespace for a cluster-scoped kind).
    QString objectPath(const QString &namespaceName, const QString &name) const;
};

// When a refresh lists a kind.
enum class K8sRefreshTier {
    core,      // requested at once, first; the refresh fails when not one of them could be read
    further,   // one after another once the core kinds are in
    metrics,   // last, like `further`
    grouped,   // made from other kinds' lists, not listed (applications)
    notListed, // kept only where something else puts it
};

// One listing of a kind, its element type erased (a `kube::ListItems<T>` behind `items`).
struct K8sFetchedList {
    std::shared_ptr<void> items;
    // The table rows of the items decoded (not those the store held), in their order, made with
    // the decode; empty when not made.
    QList<K8sRow> rows;
    qsizetype size = 0;
    std::optional<KubernetesError> error;
    QString resourceVersion; // the list's, where a watch of the kind starts from
};

// One page of a list, decoded on a worker thread into the list its fetch collects.
struct K8sListPage {
    std::optional<QString> error; // the page did not decode
    QString resourceVersion;
    QString continueToken;
};
using K8sPageDecoder = std::function<K8sListPage(QByteArray body, void *items, QList<K8sRow> *rows)>;

// A cluster-wide list read in pages as kubectl reads it (a continue token that expired
// meanwhile starts it again in one piece), each page decoded off the UI thread. A page that
// does not decode is reported as `typeName` ("KubeList<Pod>").
QCoro::Task<K8sFetchedList> fetchK8sPages(std::shared_ptr<KubernetesAPIClient> client, QString path,
                                          QString typeName, std::function<std::shared_ptr<void>()> newList,
                                          std::function<qsizetype(const void *items)> sizeOf, K8sPageDecoder decode);

// The name a list of the API kind `kind` ("Pod") goes by in a decode-failure report.
QString k8sListTypeName(const QString &kind);

// Everything the program knows of one Kubernetes kind. The store's lists, refresh and watches,
// the API paths, the identity of an object path, the navigation and the workspace's tables read
// it from `K8sKindRegistry`; a kind file fills in the first part and `describeKind<T>` the rest.
struct K8sKindDescriptor {
    // The key. A built-in page names its case; a kind without one is given a new value when it
    // is registered, with `title`, `icon` and `section` (no section: no page of its own).
    std::optional<K8sResource> resource{};
    K8sApiResource api{};
    // The word of the refresh's log lines ("pods", "deps", "pvcs").
    QString logName{};
    K8sRefreshTier tier = K8sRefreshTier::further;
    // Kept current between refreshes by a cluster-wide watch stream.
    bool watched = false;
    // The YAML panel reads and writes its objects.
    bool editsInYaml = false;
    // The workspace table of its page, if it has one.
    std::optional<K8sKindTable> table{};
    // The starting manifest of a new object; a built-in page's comes from K8sSampleManifests.
    std::function<std::optional<QString>()> sample{};
    // For a kind without a built-in case; read from the page vocabulary otherwise.
    QString title{};
    QString icon{};
    std::optional<K8sSection> section{};
    // The API's kind name ("Pod"); the model's `kind` when empty.
    QString kind{};
    // A listing other than the API list of `api` (Helm releases).
    // `held` is what `heldObjects` gave as the listing began (may be null); `withRows`: a table
    // of the kind is open, and the listing makes its rows with the decode.
    std::function<QCoro::Task<K8sFetchedList>(std::shared_ptr<KubernetesAPIClient>, std::shared_ptr<void> held,
                                              bool withRows)>
        fetch{};

    // Filled in by `describeKind<T>`.
    std::type_index modelType = typeid(void);
    int listSlot = -1;
    std::function<QCoro::Task<bool>(KubernetesStore &, QUuid, std::shared_ptr<void> items, QList<K8sRow> rows,
                                    KubernetesStore::K8sKeep, std::function<bool()> stale)>
        publish{};
    std::function<std::unique_ptr<K8sWatchHandle>(KubernetesStore *, QUuid, KubernetesWatchEngine *)> startWatch{};
    // What the store holds of the kind in a cluster, for `fetch` to take unchanged objects from
    // rather than decoding them again; null for kinds not listed from the API.
    std::function<std::shared_ptr<void>(const KubernetesStore &, const QUuid &)> heldObjects{};
};

namespace detail {

// The table rows of `items` after those `rows` holds, their ages read at one moment.
template<typename T>
void appendK8sRows(const std::function<K8sRow(const void *, const QDateTime &)> &row, const QList<T> &items,
                   QList<K8sRow> &rows)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (rows.isEmpty())
        rows.reserve(items.size());
    for (const T &item : items)
        rows.append(row(&item, now));
}

// What the store holds of `T` in a cluster, for a list to take its unchanged items from (see
// kube::decodeList); nothing when it holds none.
template<typename T>
kube::HeldObjects<T> heldObjects(const KubernetesStore &store, const QUuid &clusterId)
{
    if (!store.hasState(clusterId) || store.state(clusterId).template list<T>().isEmpty())
        return {};
    // A copy sharing the objects, read on the workers that decode the list while the store's
    // own list goes on changing.
    auto objects = std::make_shared<const K8sObjectList<T>>(store.state(clusterId).template list<T>());
    return [objects](const QString &uid, const QString &version) -> std::shared_ptr<const T> {
        std::shared_ptr<const T> held = objects->findShared(uid);
        return held && k8sResourceVersion(*held) == version ? held : nullptr;
    };
}

// The rows of a kind's table are made with the decode, on the worker, so that publishing a
// large list leaves the UI thread only the inserts (`row` null: the kind has no table).
template<typename T>
QCoro::Task<K8sFetchedList> fetchK8sList(std::shared_ptr<KubernetesAPIClient> client, QString path,
                                         QString typeName, std::function<K8sRow(const void *, const QDateTime &)> row,
                                         kube::HeldObjects<T> held)
{
    return fetchK8sPages(
        std::move(client), std::move(path), std::move(typeName), [] { return std::make_shared<kube::ListItems<T>>(); },
        [](const void *items) { return static_cast<const kube::ListItems<T> *>(items)->size(); },
        [row = std::move(row), held = std::move(held)](QByteArray body, void *items, QList<K8sRow> *rows) {
            auto list = kube::decodeList<T>(std::move(body), held);
            if (!list)
                return K8sListPage{list.error().description(), {}, {}};
            kube::ListItems<T> page = list->takeListed();
            if (row)
                appendK8sRows(row, page.decoded(), *rows);
            static_cast<kube::ListItems<T> *>(items)->append(std::move(page));
            const auto &meta = list->metadata;
            return K8sListPage{std::nullopt, meta && meta->resourceVersion ? *meta->resourceVersion : QString(),
                               meta && meta->continueToken ? *meta->continueToken : QString()};
        });
}

// A relist's rows are made beside the decode of its pages too, as a listing's are.
template<typename T>
std::unique_ptr<K8sWatchHandle> watchK8sKind(KubernetesStore *store, const QUuid &clusterId,
                                             KubernetesWatchEngine *engine, const QString &path, K8sResource kind,
                                             std::function<K8sRow(const void *, const QDateTime &)> row)
{
    QPointer<KubernetesStore> self(store);
    std::function<QList<K8sRow>(const QList<T> &)> prepare;
    if (row) {
        // A table opened or closed while a relist decodes leaves some pages without rows: the
        // store then makes none of them (their count no longer matches the objects').
        prepare = [row = std::move(row), readers = store->rowReaders().count(clusterId, kind)](const QList<T> &page) {
            QList<K8sRow> rows;
            if (readers->load() > 0)
                appendK8sRows(row, page, rows);
            return rows;
        };
    }
    // The refresh lists the kind and gives the watch its list's version.
    return engine->watch<T, K8sRow>(
        path, std::nullopt, std::nullopt,
        [self, clusterId, kind](K8sWatchBatch<T, K8sRow> &&batch) {
            if (!self || !self->hasState(clusterId))
                return;
            if (batch.relisted)
                self->mergeRelisted<T>(clusterId, std::move(*batch.relisted), std::move(batch.prepared));
            for (K8sWatchEvent<T> &event : batch.events) {
                switch (event.type) {
                case K8sWatchEventType::added:
                case K8sWatchEventType::modified:
                    self->queueUpsert<T>(clusterId, std::move(event.object));
                    break;
                case K8sWatchEventType::deleted:
                    self->queueRemoval(clusterId, kind, k8sObjectId(event.object));
                    break;
                case K8sWatchEventType::bookmark:
                case K8sWatchEventType::error:
                    break;
                }
            }
        },
        K8sWatchStart::givenVersion, std::move(prepare), [self, clusterId]() -> kube::HeldObjects<T> {
            return self ? heldObjects<T>(*self, clusterId) : kube::HeldObjects<T>();
        });
}

} // namespace detail

// A kind whose objects decode as `T`.
template<typename T>
K8sKindDescriptor describeKind(K8sKindDescriptor descriptor)
{
    descriptor.modelType = typeid(T);
    descriptor.listSlot = k8sListSlot<T>();
    if constexpr (requires {
                      {
                          T::kind
                          } -> std::convertible_to<const char *>;
                  }) {
        if (descriptor.kind.isEmpty())
            descriptor.kind = QLatin1StringView(T::kind);
    }
    // Kinds the program makes itself (applications, Helm releases) do not decode from the API.
    constexpr bool decodable = json::FieldRecord<T> || requires(json::ObjectReader & reader)
    {
        T::read(reader);
    };
    if constexpr (decodable) {
        if (!descriptor.fetch && !descriptor.api.plural.isEmpty()) {
            descriptor.fetch = [path = descriptor.api.listPath(), typeName = k8sListTypeName(descriptor.kind),
                                row = descriptor.table ? descriptor.table->row : nullptr](
                                   std::shared_ptr<KubernetesAPIClient> client, std::shared_ptr<void> held,
                                   bool withRows) {
                return detail::fetchK8sList<T>(
                    std::move(client), path, typeName, withRows ? row : nullptr,
                    held ? *std::static_pointer_cast<kube::HeldObjects<T>>(held) : kube::HeldObjects<T>());
            };
            descriptor.heldObjects = [](const KubernetesStore &store, const QUuid &clusterId) -> std::shared_ptr<void> {
                kube::HeldObjects<T> objects = detail::heldObjects<T>(store, clusterId);
                return objects ? std::make_shared<kube::HeldObjects<T>>(std::move(objects)) : nullptr;
            };
        }
    }
    descriptor.publish = [](KubernetesStore &store, QUuid clusterId, std::shared_ptr<void> items, QList<K8sRow> rows,
                            KubernetesStore::K8sKeep keep, std::function<bool()> stale) {
        return store.mergeListingInSlices<T>(clusterId,
                                             std::move(*std::static_pointer_cast<kube::ListItems<T>>(items)),
                                             std::move(keep), std::move(stale), std::move(rows));
    };
    if constexpr (decodable) {
        if (descriptor.watched) {
            descriptor.startWatch = [path = descriptor.api.listPath(),
                                     row = descriptor.table ? descriptor.table->row : nullptr](
                                        KubernetesStore *store, QUuid clusterId, KubernetesWatchEngine *engine) {
                return detail::watchK8sKind<T>(store, clusterId, engine, path, k8sKindOf<T>(), row);
            };
        }
    }
    return descriptor;
}

} // namespace obre
