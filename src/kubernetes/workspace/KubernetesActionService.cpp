/*
 * Carries out the workspace's changes to a cluster and records how each one ended. An action
 * method describes its change in a Request and hands it to perform(), which has it admitted
 * (connection, confirmation, PROD approval), sends the write and concludes it. A drain is admitted
 * the same way but runs its own steps, as it takes a cordon, a pod listing and many evictions.
 * Outcomes go to the operations list, the log and the audit store, each of which the Environment
 * can replace, as it can the clock and the client lookup.
 */
#include "kubernetes/workspace/KubernetesActionService.h"

#include "kubernetes/models/KubeList.h"
#include "kubernetes/models/Pod.h"
#include "kubernetes/store/K8sKindRegistry.h"
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/workspace/K8sAudit.h"
#include "kubernetes/workspace/K8sOperations.h"
#include "console/AppLogger.h"
#include "logging/AuditLogStore.h"

#include <QPointer>

#include <memory>
#include <vector>

namespace obre {

using namespace Qt::StringLiterals;

QString K8sActionError::description() const
{
    switch (kind) {
    case Kind::notConnected:
        return u"The cluster is not connected."_s;
    case Kind::notConfirmed:
        return u"The action was not confirmed."_s;
    case Kind::prodDenied:
        return u"PROD authentication was not approved."_s;
    case Kind::drainRunning:
        return u"This node is already being drained."_s;
    case Kind::noShell:
        return u"No interactive shell found in container"_s;
    // The text of these two is put together where the failure happens, so detail must be filled
    // there; the kinds above have fixed texts and ignore it.
    case Kind::evictionsRefused:
    case Kind::request:
        return detail;
    }
    return detail;
}

namespace {

// The short names the workspace's menus use for a few kinds.
QString apiKindName(const QString &kind)
{
    if (kind == u"PVC")
        return u"PersistentVolumeClaim"_s;
    if (kind == u"PV")
        return u"PersistentVolume"_s;
    return kind;
}

// Wraps the value from the last key outwards: keys spec, replicas with value 3 first give
// {"replicas":3}, then {"spec":{"replicas":3}}. The patch bodies are built this way so that they
// name no other field of the object.
QJsonObject nested(const QStringList &keys, const QJsonValue &value)
{
    QJsonValue inner = value;
    for (qsizetype i = keys.size() - 1; i >= 0; --i)
        inner = QJsonObject{{keys.at(i), inner}};
    return inner.toObject();
}

// A pod a drain leaves alone: kept by its DaemonSet, a mirror of a static pod (only the
// kubelet can remove it), or one that has already finished.
bool drainSkips(const kube::Pod &pod)
{
    // A pod without metadata can be neither owned nor a mirror here, so its phase alone decides.
    if (pod.metadata) {
        for (const kube::OwnerReference &owner : pod.metadata->ownerReferences.value_or(QList<kube::OwnerReference>{}))
            if (owner.kind == u"DaemonSet")
                return true;
        if (pod.metadata->annotations && pod.metadata->annotations->contains(u"kubernetes.io/config.mirror"_s))
            return true;
    }
    // A missing status or phase becomes an empty text, which matches neither finished phase: such
    // a pod is evicted, not skipped.
    const QString phase = pod.status ? pod.status->phase.value_or(QString()) : QString();
    return phase == u"Succeeded" || phase == u"Failed";
}

// The queue and the tallies that all workers of one drain share. There is no lock because the
// workers are coroutines, not threads, and hand over to each other only at a co_await. Each worker
// holds a shared pointer, so the run lives until the last one ends.
struct DrainRun {
    QList<std::pair<QString, QString>> pods; // namespace, name
    qsizetype next = 0;
    int inFlight = 0;
    int maxInFlight = 0;
    int evicted = 0;
    int refused = 0;
    QString firstError;
    // The connection can be closed while evictions are under way; the pointer then turns null
    // instead of dangling.
    QPointer<KubernetesAPIClient> client;
};

// Takes pods from the shared queue until it is empty; several run side by side.
QCoro::Task<> evictWorker(std::shared_ptr<DrainRun> run)
{
    while (run->next < run->pods.size()) {
        // The index moves on before the worker suspends, so no two workers take the same pod. The
        // names are copied out of the queue and stay valid across the await.
        const auto [namespaceName, name] = run->pods.at(run->next++);
        // Without a client the rest of the queue is still walked and counted as refused, so
        // evicted and refused together add up to the number of queued pods.
        if (!run->client) {
            ++run->refused;
            if (run->firstError.isEmpty())
                run->firstError = K8sActionError{K8sActionError::Kind::notConnected, {}}.description();
            continue;
        }
        // Counted just before sending and taken back once the answer is in, so maxInFlight ends as
        // the largest number of evictions that waited at the same time.
        ++run->inFlight;
        run->maxInFlight = std::max(run->maxInFlight, run->inFlight);
        QCoro::Task<K8sResult<K8sBody>> eviction = run->client->evictPod(namespaceName, name);
        const K8sResult<K8sBody> answer = co_await eviction;
        --run->inFlight;
        // A pod that is gone already needs no eviction.
        if (answer || answer.error().kind == KubernetesError::Kind::notFound) {
            // Counts an eviction the API server has accepted; the worker does not wait for the pod
            // to end.
            ++run->evicted;
            continue;
        }
        // Every refusal is counted but only the first text is kept, which drain() quotes in its
        // summary.
        ++run->refused;
        if (run->firstError.isEmpty())
            run->firstError = namespaceName + u'/' + name + u": "_s + answer.error().description();
    }
}

// The decoder handed to the client's request in drain(). The list decoder works on JSON text, so
// the parsed document is written out again first, and its error is reduced to a text because the
// signature asks for one.
std::expected<kube::KubeList<kube::Pod>, QString> decodePods(const QJsonDocument &document)
{
    auto list = kube::decodeList<kube::Pod>(document.toJson(QJsonDocument::Compact));
    if (!list)
        return std::unexpected(list.error().description());
    return std::move(*list);
}

} // namespace

KubernetesActionService::KubernetesActionService(QObject *parent)
    : KubernetesActionService(Environment{}, parent)
{
}

// The service's own operations list is made even when the environment brings one; as a child it is
// deleted with the service.
KubernetesActionService::KubernetesActionService(Environment environment, QObject *parent)
    : QObject(parent)
    , m_environment(std::move(environment))
    , m_ownOperations(new K8sOperations(this))
{
}

// Everything that reports an operation must come through here, or it would miss a list given by
// the environment.
K8sOperations &KubernetesActionService::operations() const
{
    return m_environment.operations ? *m_environment.operations : *m_ownOperations;
}

// Builds the API server's path for an object, or for a whole collection when the name is empty. An
// unknown kind "Widget" named "a" in namespace "shop" gives /api/v1/namespaces/shop/widgets/a.
// With an empty namespace the part is left out, so a listing covers every namespace, which is how
// drain() asks for pods.
QString KubernetesActionService::apiPath(const QString &kind, const QString &namespaceName, const QString &name)
{
    // A kind the program does not describe is taken as a namespaced core kind with the usual plural.
    K8sApiResource api{{}, u"v1"_s, kind.toLower() + u's', true};
    const K8sKindDescriptor *descriptor = K8sKindRegistry::shared().findKind(apiKindName(kind));
    // A descriptor without a plural cannot form a path, so the assumed resource stays in use.
    if (descriptor && !descriptor->api.plural.isEmpty())
        api = descriptor->api;
    // Kubernetes serves the core group, whose group name is empty, under /api and every named
    // group under /apis.
    QString path = api.group.isEmpty() ? u"/api/"_s + api.version : u"/apis/"_s + api.groupVersion();
    if (api.namespaced && !namespaceName.isEmpty())
        path += u"/namespaces/"_s + namespaceName;
    path += u'/' + api.plural;
    if (!name.isEmpty())
        path += u'/' + name;
    return path;
}

QString KubernetesActionService::restartAction(const QString &)
{
    // One action word for every kind, so the audit log's filters find all rollout restarts.
    return u"deployment_restarted"_s;
}

QDateTime KubernetesActionService::now() const
{
    return m_environment.clock ? m_environment.clock() : QDateTime::currentDateTimeUtc();
}

// For a cluster that is not saved the Context keeps its defaults. They look like real values, so
// audit() asks savedCluster() again before it names an environment.
KubernetesActionService::Context KubernetesActionService::context(const QUuid &clusterId) const
{
    Context found;
    if (const auto record = savedCluster(clusterId)) {
        found.clusterName = record->contextName;
        found.environment = record->environmentId;
    }
    return found;
}

// The environment's own lookup wins over the store. The answer is null when there is neither, and
// callers check for it before each use; after a co_await they must ask again, since the connection
// may have changed.
KubernetesAPIClient *KubernetesActionService::client(const QUuid &clusterId) const
{
    if (m_environment.client)
        return m_environment.client(clusterId);
    return m_environment.store ? m_environment.store->apiClient(clusterId) : nullptr;
}

std::optional<KubernetesClusterRecord> KubernetesActionService::savedCluster(const QUuid &clusterId) const
{
    return m_environment.store ? m_environment.store->cluster(clusterId) : std::nullopt;
}

// Like the other coroutines here it takes its arguments by value: they must live in the
// coroutine's own frame, because the caller's objects may be gone by the time it resumes.
QCoro::Task<K8sActionResult> KubernetesActionService::scale(K8sActionTarget target, qint64 replicas)
{
    Request request;
    request.title = u"Scale %1 %2 → %3"_s.arg(target.kind, target.name).arg(replicas);
    request.verb = u"Scale"_s;
    request.auditAction = u"resource_scaled"_s;
    // The scale subresource takes the replica count alone, so the patch does not touch the rest of
    // the workload.
    request.path = apiPath(target.kind, target.namespaceName, target.name) + u"/scale"_s;
    request.body = nested({u"spec"_s, u"replicas"_s}, replicas);
    // Makes beginOperation() pass on the namespace and the cluster's name.
    request.placed = true;
    // Scaling to nothing stops the workload serving: asked like any destructive action.
    if (replicas == 0) {
        request.destructive = true;
        const Context where = context(target.clusterId);
        request.message = u"Scale %1 \"%2\" to 0 replicas on cluster \"%3\" (%4)? No traffic will be served until "
                          u"it is scaled up again."_s.arg(target.kind, target.name, where.clusterName,
                                                         displayName(where.environment));
    }
    // Moved last, because the title, the path and the message above still read the target.
    request.target = std::move(target);
    QCoro::Task<K8sActionResult> task = perform(std::move(request));
    const K8sActionResult result = co_await task;
    co_return result;
}

// Goes through deleteObject(), which picks the audit action for pods by the kind given here.
QCoro::Task<K8sActionResult> KubernetesActionService::deletePod(QUuid clusterId, QString namespaceName, QString name)
{
    QCoro::Task<K8sActionResult> task = deleteObject({clusterId, u"Pod"_s, namespaceName, name});
    const K8sActionResult result = co_await task;
    co_return result;
}

// Asks the API server for an eviction instead of deleting the pod, so a PodDisruptionBudget can
// refuse it. No path is set, because perform() addresses an eviction by namespace and name.
QCoro::Task<K8sActionResult> KubernetesActionService::evictPod(QUuid clusterId, QString namespaceName, QString name)
{
    Request request;
    request.target = {clusterId, u"Pod"_s, namespaceName, name};
    request.title = u"Evict Pod "_s + name;
    request.verb = u"Evict"_s;
    request.auditAction = u"pod_evicted"_s;
    request.destructive = true;
    request.write = Write::evict;
    QCoro::Task<K8sActionResult> task = perform(std::move(request));
    const K8sActionResult result = co_await task;
    co_return result;
}

// Restarts a workload by changing an annotation of its pod template: the controller sees a new
// template and replaces the pods under its usual rollout rules. This is the way kubectl's rollout
// restart works.
QCoro::Task<K8sActionResult> KubernetesActionService::restart(K8sActionTarget target)
{
    Request request;
    request.title = u"Restart %1 %2"_s.arg(target.kind, target.name);
    request.verb = u"Restart"_s;
    request.auditAction = restartAction(target.kind);
    request.write = Write::strategicPatch;
    request.path = apiPath(target.kind, target.namespaceName, target.name);
    // The time is written in whole seconds, so two restarts within the same second send the same
    // value and the second one changes nothing.
    request.body = nested({u"spec"_s, u"template"_s, u"metadata"_s, u"annotations"_s,
                           u"kubectl.kubernetes.io/restartedAt"_s},
                          now().toUTC().toString(Qt::ISODate));
    request.placed = true;
    request.target = std::move(target);
    QCoro::Task<K8sActionResult> task = perform(std::move(request));
    const K8sActionResult result = co_await task;
    co_return result;
}

QCoro::Task<K8sActionResult> KubernetesActionService::pause(K8sActionTarget target)
{
    Request request;
    request.title = u"Pause %1 %2"_s.arg(target.kind, target.name);
    request.verb = u"Pause"_s;
    request.auditAction = u"rollout_paused"_s;
    request.path = apiPath(target.kind, target.namespaceName, target.name);
    // Holds back the rollout of later template changes; the pods already running stay as they are.
    request.body = nested({u"spec"_s, u"paused"_s}, true);
    request.target = std::move(target);
    QCoro::Task<K8sActionResult> task = perform(std::move(request));
    const K8sActionResult result = co_await task;
    co_return result;
}

QCoro::Task<K8sActionResult> KubernetesActionService::resume(K8sActionTarget target)
{
    Request request;
    request.title = u"Resume %1 %2"_s.arg(target.kind, target.name);
    request.verb = u"Resume"_s;
    request.auditAction = u"rollout_resumed"_s;
    request.path = apiPath(target.kind, target.namespaceName, target.name);
    // Sends an explicit false, so the patch sets the field rather than leaving it as it was.
    request.body = nested({u"spec"_s, u"paused"_s}, false);
    request.target = std::move(target);
    QCoro::Task<K8sActionResult> task = perform(std::move(request));
    const K8sActionResult result = co_await task;
    co_return result;
}

QCoro::Task<K8sActionResult> KubernetesActionService::deleteObject(K8sActionTarget target)
{
    Request request;
    request.title = u"Delete %1 %2"_s.arg(target.kind, target.name);
    request.verb = u"Delete"_s;
    // Pods have an audit action of their own; every other kind shares the general one.
    request.auditAction = target.kind == u"Pod" ? u"pod_deleted"_s : u"resource_deleted"_s;
    request.destructive = true;
    request.write = Write::remove;
    request.path = apiPath(target.kind, target.namespaceName, target.name);
    request.placed = true;
    request.target = std::move(target);
    QCoro::Task<K8sActionResult> task = perform(std::move(request));
    const K8sActionResult result = co_await task;
    co_return result;
}

// Marks a node as unschedulable: the pods on it keep running, but the scheduler places no new ones
// there. Nodes belong to no namespace, so the target's namespace stays empty and the path has
// none.
QCoro::Task<K8sActionResult> KubernetesActionService::cordon(QUuid clusterId, QString node)
{
    Request request;
    request.target = {clusterId, u"Node"_s, {}, node};
    request.title = u"Cordon Node "_s + node;
    request.verb = u"Cordon"_s;
    request.auditAction = u"node_cordoned"_s;
    request.destructive = true; // confirmed (typed on STAGING and PROD) and gated on PROD
    request.path = apiPath(u"Node"_s, {}, node);
    request.body = nested({u"spec"_s, u"unschedulable"_s}, true);
    QCoro::Task<K8sActionResult> task = perform(std::move(request));
    const K8sActionResult result = co_await task;
    co_return result;
}

QCoro::Task<K8sActionResult> KubernetesActionService::uncordon(QUuid clusterId, QString node)
{
    Request request;
    request.target = {clusterId, u"Node"_s, {}, node};
    request.title = u"Uncordon Node "_s + node;
    request.verb = u"Uncordon"_s;
    request.auditAction = u"node_uncordoned"_s;
    // Runs through the same confirmation as cordon().
    request.destructive = true;
    request.path = apiPath(u"Node"_s, {}, node);
    request.body = nested({u"spec"_s, u"unschedulable"_s}, false);
    QCoro::Task<K8sActionResult> task = perform(std::move(request));
    const K8sActionResult result = co_await task;
    co_return result;
}

// Decides whether a request may go on; an empty optional means yes. The gates come in a fixed
// order: connection, then the user's confirmation for destructive requests, then the approval for
// PROD. A request turned down here is already recorded, so callers pass the error on without
// recording it again.
QCoro::Task<std::optional<K8sActionError>> KubernetesActionService::admit(Request request)
{
    // Checked before any question is put, so nobody confirms an action that could not be sent.
    if (request.needsClient && !client(request.target.clusterId)) {
        refuse(request, {K8sActionError::Kind::notConnected, {}});
        co_return std::optional<K8sActionError>(K8sActionError{K8sActionError::Kind::notConnected, {}});
    }
    const Context where = context(request.target.clusterId);
    // A namespaced object reads "shop/web" in the texts, a node just by its name.
    const QString object = request.target.namespaceName.isEmpty()
        ? request.target.name
        : request.target.namespaceName + u'/' + request.target.name;
    if (request.destructive) {
        SafeguardConfirmation asked;
        asked.title = u"%1 %2 \"%3\"?"_s.arg(request.verb, request.target.kind, request.target.name);
        asked.message = !request.message.isEmpty()
            ? request.message
            : u"%1 %2 \"%3\" on cluster \"%4\" (%5). This cannot be undone."_s.arg(
                  request.verb, request.target.kind, object, where.clusterName, displayName(where.environment));
        // A protected environment asks the user to type its name as well; elsewhere the phrase
        // stays unset.
        if (isProtected(where.environment))
            asked.phrase = displayName(where.environment);
        asked.buttonTitle = request.buttonTitle.isEmpty() ? request.verb : request.buttonTitle;
        bool confirmed = false;
        // With no way to ask, confirmed stays false, so a destructive action is turned down
        // instead of running unasked.
        if (m_environment.confirm) {
            QCoro::Task<bool> asking = m_environment.confirm(asked);
            confirmed = co_await asking;
        }
        if (!confirmed) {
            // A cancelled action leaves an audit record but no entry among the operations and no
            // log line, since the user chose it.
            audit(request, AuditResult::cancelled, std::nullopt);
            co_return std::optional<K8sActionError>(K8sActionError{K8sActionError::Kind::notConfirmed, {}});
        }
    }
    // Applies to every request on PROD, destructive or not: scaling to 3 asks no confirmation but
    // still needs this approval. A destructive one passes both, the confirmation first.
    if (where.environment == EnvironmentID::prod) {
        const QString reason = u"%1 %2 '%3' on PROD cluster '%4'"_s.arg(request.verb, request.target.kind, object,
                                                                         where.clusterName);
        QCoro::Task<bool> approving = m_environment.prodGate.approve(reason);
        const bool approved = co_await approving;
        if (!approved) {
            // Not sent through refuse(), because that would audit the action as a failure, while
            // this one has to be recorded as denied.
            const K8sActionError denied{K8sActionError::Kind::prodDenied, {}};
            AppLogger &logger = m_environment.logger ? *m_environment.logger : AppLogger::shared();
            logger.warning(u"K8s %1 '%2' — %3 failed: %4"_s.arg(request.target.kind, request.target.name,
                                                                 request.title, denied.description()),
                           LogSource::kubernetes);
            audit(request, AuditResult::denied, denied.description());
            // Shown where the workspace shows its operations: an action started from a menu
            // has no sheet of its own to tell that it did not happen.
            operations().finish(beginOperation(request),
                                denied.description());
            co_return std::optional<K8sActionError>(denied);
        }
    }
    co_return std::optional<K8sActionError>();
}

// The common path of all actions that consist of one write. Once the operation has begun, every
// branch has to reach conclude(), or the operations list would show it as running without end.
QCoro::Task<K8sActionResult> KubernetesActionService::perform(Request request)
{
    QCoro::Task<std::optional<K8sActionError>> admitting = admit(request);
    const std::optional<K8sActionError> refused = co_await admitting;
    if (refused)
        co_return K8sActionResult(std::unexpect, *refused);
    // The confirmation may have taken a while: the connection may be gone since.
    KubernetesAPIClient *client = this->client(request.target.clusterId);
    if (!client)
        co_return refuse(request, {K8sActionError::Kind::notConnected, {}});

    // Begun after admission, so an action still waiting for an answer from the user does not show
    // as running.
    const QUuid operation = beginOperation(request);
    const K8sWrite what{request.path, request.target.kind, request.target.namespaceName, request.target.name};
    std::optional<KubernetesError> failure;
    // The client's calls answer with different types, so each branch keeps only the error; an
    // empty failure afterwards means the write went through.
    switch (request.write) {
    case Write::mergePatch: {
        QCoro::Task<K8sResult<K8sBody>> sending = client->patchMerge(what, request.body);
        const K8sResult<K8sBody> answer = co_await sending;
        if (!answer)
            failure = answer.error();
        break;
    }
    case Write::strategicPatch: {
        QCoro::Task<K8sResult<K8sBody>> sending = client->patchStrategic(what, request.body);
        const K8sResult<K8sBody> answer = co_await sending;
        if (!answer)
            failure = answer.error();
        break;
    }
    case Write::remove: {
        QCoro::Task<K8sResult<void>> sending = client->deleteObject(what);
        const K8sResult<void> answer = co_await sending;
        if (!answer)
            failure = answer.error();
        break;
    }
    case Write::evict: {
        QCoro::Task<K8sResult<K8sBody>> sending =
            client->evictPod(request.target.namespaceName, request.target.name);
        // Only the namespace and name are used here; the path stays empty for evictions.
        const K8sResult<K8sBody> answer = co_await sending;
        if (!answer)
            failure = answer.error();
        break;
    }
    }
    std::optional<K8sActionError> error;
    if (failure)
        error = K8sActionError{K8sActionError::Kind::request, failure->description()};
    conclude(request, operation, error);
    if (error)
        co_return K8sActionResult(std::unexpect, *error);
    co_return K8sActionResult();
}

// Empties a node: cordons it, lists the pods on it, then evicts those that a drain may move,
// several at a time. A failed step skips the ones after it, and the outcome is concluded once for
// the whole drain. The cordon is not taken back when a later step fails.
QCoro::Task<K8sActionResult> KubernetesActionService::drain(QUuid clusterId, QString node)
{
    Request request;
    request.target = {clusterId, u"Node"_s, {}, node};
    request.title = u"Drain Node "_s + node;
    request.verb = u"Drain"_s;
    request.auditAction = u"node_drained"_s;
    request.destructive = true;
    request.path = apiPath(u"Node"_s, {}, node);
    request.body = nested({u"spec"_s, u"unschedulable"_s}, true);

    // The cluster is part of the key because nodes of different clusters can share a name.
    const QString key = clusterId.toString(QUuid::WithoutBraces) + u'/' + node;
    // Asked before admit(), so the user is not made to confirm a drain that is already running.
    if (m_draining.contains(key))
        co_return refuse(request, {K8sActionError::Kind::drainRunning, {}});
    QCoro::Task<std::optional<K8sActionError>> admitting = admit(request);
    const std::optional<K8sActionError> refused = co_await admitting;
    if (refused)
        co_return K8sActionResult(std::unexpect, *refused);
    if (m_draining.contains(key)) // another drain started while this one was being confirmed
        co_return refuse(request, {K8sActionError::Kind::drainRunning, {}});
    const QPointer<KubernetesAPIClient> client = this->client(clusterId);
    if (!client)
        co_return refuse(request, {K8sActionError::Kind::notConnected, {}});

    // Nothing suspends between the second check and this line, so two drains of one node cannot
    // both get past it. From here on there is no early return before the key is removed, unless
    // the service itself is gone.
    m_draining.insert(key);
    // A drain spans many requests and the service may be deleted meanwhile, so its members are
    // reached through this pointer after the awaits.
    const QPointer<KubernetesActionService> self = this;
    const QUuid operation = beginOperation(request);
    std::optional<K8sActionError> error;
    K8sDrainStats stats;

    // Cordoned before anything is evicted, or the scheduler could put the replacement pods
    // straight back on this node.
    QCoro::Task<K8sResult<K8sBody>> cordoning =
        client->patchMerge({request.path, request.target.kind, {}, node}, request.body);
    const K8sResult<K8sBody> cordoned = co_await cordoning;
    if (!cordoned)
        error = K8sActionError{K8sActionError::Kind::request, cordoned.error().description()};

    // The pods on the node now, not the table's possibly stale list.
    std::optional<QList<kube::Pod>> pods;
    // The client is looked at again, as it may have gone while the cordon was under way.
    if (!error && client) {
        QCoro::Task<K8sResult<kube::KubeList<kube::Pod>>> listing = client->request<kube::KubeList<kube::Pod>>(
            apiPath(u"Pod"_s, {}, {}), decodePods, u"KubeList<Pod>"_s, {{u"fieldSelector"_s, u"spec.nodeName="_s + node}});
        const K8sResult<kube::KubeList<kube::Pod>> listed = co_await listing;
        if (listed)
            pods = listed->items;
        else
            error = K8sActionError{K8sActionError::Kind::request, listed.error().description()};
    } else if (!error) {
        error = K8sActionError{K8sActionError::Kind::notConnected, {}};
    }

    if (pods) {
        auto run = std::make_shared<DrainRun>();
        run->client = client;
        for (const kube::Pod &pod : *pods) {
            // The node is compared again here, so that a pod listed for another node is never
            // evicted.
            const QString podNode = pod.spec ? pod.spec->nodeName.value_or(QString()) : QString();
            if (podNode != node)
                continue;
            if (drainSkips(pod)) {
                ++stats.skipped;
                continue;
            }
            run->pods.append({kube::namespaceOrDefault(pod.metadata), kube::nameOrEmpty(pod.metadata)});
        }
        // Skipped pods are counted apart and are not part of selected.
        stats.selected = int(run->pods.size());
        // At least one worker, even if the setting is 0 or negative; otherwise the queue would
        // never be worked off.
        const int parallel = std::max(1, self ? self->m_environment.drainParallelism : 1);
        std::vector<QCoro::Task<>> workers;
        // No more workers than pods: a parallelism of 4 with 2 pods starts 2. QCoro tasks run as
        // soon as they are called, so the workers are already side by side and the loop below
        // merely waits until each has ended.
        for (int i = 0; i < parallel && i < run->pods.size(); ++i)
            workers.push_back(evictWorker(run));
        for (QCoro::Task<> &worker : workers)
            co_await worker;
        stats.evicted = run->evicted;
        stats.refused = run->refused;
        stats.maxInFlight = run->maxInFlight;
        // One refusal is enough to fail the drain, though the other pods are gone: 2 refused out
        // of 7 reads "2 of 7 pods could not be evicted", followed by the first reason.
        if (run->refused > 0)
            error = K8sActionError{K8sActionError::Kind::evictionsRefused,
                                   u"%1 of %2 pods could not be evicted; first: %3"_s.arg(run->refused)
                                       .arg(run->pods.size())
                                       .arg(run->firstError)};
    }
    // With the service gone there is nothing left to record in, so the caller just gets the
    // outcome.
    if (!self) {
        if (error)
            co_return K8sActionResult(std::unexpect, *error);
        co_return K8sActionResult();
    }
    // Freed on failure as well, so the node can be drained again.
    self->m_draining.remove(key);
    self->m_lastDrain = stats;
    self->conclude(request, operation, error);
    if (error)
        co_return K8sActionResult(std::unexpect, *error);
    co_return K8sActionResult();
}

// Opens the entry in the operations list; the id it returns has to be handed to finish() later.
// Requests that are not marked as placed go in without namespace and cluster name.
QUuid KubernetesActionService::beginOperation(const Request &request)
{
    std::optional<QString> namespaceName;
    std::optional<QString> clusterName;
    if (request.placed) {
        namespaceName = request.target.namespaceName;
        if (const auto record = savedCluster(request.target.clusterId))
            clusterName = record->contextName;
    }
    return operations().begin(request.title, request.target.kind, request.target.name,
                              request.auditAction.isEmpty() ? std::nullopt : std::optional<QString>(request.auditAction),
                              std::move(namespaceName), std::move(clusterName));
}

// Begins an operation and ends it at once, so that an action which never reached the cluster still
// appears in the operations list, the log and the audit store like one that failed.
K8sActionResult KubernetesActionService::refuse(const Request &request, K8sActionError error)
{
    const QUuid operation = beginOperation(request);
    conclude(request, operation, error);
    // Moved only now, after conclude() has read it.
    return K8sActionResult(std::unexpect, std::move(error));
}

// Ends an operation in all three places with the same outcome. An empty error means success, which
// finish() is told by an empty text.
void KubernetesActionService::conclude(const Request &request, const QUuid &operation,
                                       const std::optional<K8sActionError> &error)
{
    operations().finish(operation, error ? error->description() : QString());
    AppLogger &logger = m_environment.logger ? *m_environment.logger : AppLogger::shared();
    const QString line = u"K8s %1 '%2' — %3"_s.arg(request.target.kind, request.target.name, request.title);
    if (error)
        logger.warning(line + u" failed: "_s + error->description(), LogSource::kubernetes);
    else
        logger.activity(line, LogSource::kubernetes);
    audit(request, error ? AuditResult::failure : AuditResult::success,
          error ? std::optional<QString>(error->description()) : std::nullopt);
}

// The usual record: the action's title serves as the message and there are no details.
void KubernetesActionService::audit(const Request &request, AuditResult result, const std::optional<QString> &error)
{
    audit(request, result, request.title, error, {});
}

void KubernetesActionService::audit(const Request &request, AuditResult result, const QString &message,
                                    const std::optional<QString> &error, QMap<QString, QString> details)
{
    // Looked up when the record is written, so a cluster removed during the action is recorded
    // without its name and environment.
    const Context where = context(request.target.clusterId);
    K8sAuditEvent event;
    event.action = request.auditAction;
    event.cluster = where.clusterName;
    event.namespaceName = request.target.namespaceName;
    event.kind = request.target.kind;
    // Left unset rather than empty when the action names no single object.
    if (!request.target.name.isEmpty())
        event.name = request.target.name;
    // A cluster no longer saved has no known environment: its record names none.
    if (savedCluster(request.target.clusterId))
        event.environment = displayName(where.environment);
    event.result = result;
    // Cancelled, denied and failed actions all count as warnings.
    event.severity = result == AuditResult::success || result == AuditResult::started ? AuditSeverity::info
                                                                                        : AuditSeverity::warning;
    event.message = message;
    event.error = error;
    event.details = std::move(details);
    recordK8sAudit(m_environment.audit ? *m_environment.audit : AuditLogStore::shared(), std::move(event));
}

} // namespace obre

#include "moc_KubernetesActionService.cpp"
