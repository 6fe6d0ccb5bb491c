#include "kubernetes/webui/access/KubernetesWebUISessions.h"

#include "core/BackgroundPool.h"
#include "core/Diagnostics.h"
#include "kubernetes/models/IngressForward.h"
#include "kubernetes/webui/access/K8sWebUIResolver.h"
#include "kubernetes/webui/access/WebUIAnswerProbe.h"
#include "kubernetes/webui/access/WebUIPortForward.h"
#include "console/AppLogger.h"
#include "logging/AuditLogStore.h"
#include "platform/ProcessRunner.h"
#include "security/CheckedArguments.h"
#include "platform/LocalPortAllocator.h"

#include <QDateTime>
#include <QFutureWatcher>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>
#include <QTimer>

namespace obre {

namespace {

QString shortId(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper().left(8);
}

void info(const QString &text)
{
    AppLogger::shared().info(text, LogSource::kubernetes);
}

void warning(const QString &text)
{
    AppLogger::shared().warning(text, LogSource::kubernetes);
}

void error(const QString &text)
{
    AppLogger::shared().error(text, LogSource::kubernetes);
}

QString namespaceOf(const kube::Ingress &ingress)
{
    return ingress.metadata && ingress.metadata->namespaceName ? *ingress.metadata->namespaceName
                                                               : QStringLiteral("default");
}

QString nameOf(const kube::Ingress &ingress)
{
    return ingress.metadata ? ingress.metadata->name.value_or(QString()) : QString();
}

KubernetesWebUIContext contextFor(const QUuid &sessionId, const QUuid &clusterId, const KubernetesClusterRecord &cluster,
                                  const kube::Ingress &ingress, const QString &displayName,
                                  const WebUIAccessStrategy &strategy)
{
    return {sessionId,         clusterId, cluster.contextName, KubernetesWebUIResourceKind::ingress,
            namespaceOf(ingress), nameOf(ingress), displayName, strategy, QDateTime::currentDateTimeUtc()};
}

bool isCase(const WebUIReadiness &readiness, WebUIReadiness::Case state)
{
    return readiness.state == state;
}

WebUIReadiness failed(const QString &reason)
{
    return {WebUIReadiness::Case::failed, {}, reason};
}

} // namespace

KubernetesWebUISessions::KubernetesWebUISessions(Environment environment, QObject *parent)
    : QObject(parent)
    , m_environment(std::move(environment))
{
    if (!m_environment.ports) {
        m_ownPorts = std::make_unique<LocalPortAllocator>();
        m_environment.ports = m_ownPorts.get();
    }
}

KubernetesWebUISessions::~KubernetesWebUISessions()
{
    for (Session &session : m_sessions) {
        session.userTerminated = true;
        endChild(session);
        releasePort(session);
    }
}

LocalPortAllocator &KubernetesWebUISessions::ports() const
{
    return *m_environment.ports;
}

bool KubernetesWebUISessions::windowBound() const
{
    return !m_environment.windowBound || m_environment.windowBound();
}

const KubernetesWebUISessions::Session *KubernetesWebUISessions::session(const QUuid &sessionId) const
{
    const auto found = m_sessions.constFind(sessionId);
    return found == m_sessions.constEnd() ? nullptr : &*found;
}

std::optional<QUuid> KubernetesWebUISessions::open(const kube::Ingress &ingress, const QUuid &clusterId,
                                                   bool preferFallback, const std::optional<QUuid> &tabId)
{
    // A forward launched now would run with no tab to show it or to close it.
    if (!windowBound()) {
        error(QStringLiteral("[webui.open] AppState not bound \u2014 call KubernetesWebUIService.shared.bind(appState:) at "
                             "startup"));
        return std::nullopt;
    }
    const std::optional<KubernetesClusterRecord> cluster = m_environment.cluster(clusterId);
    if (!cluster) {
        error(QStringLiteral("[webui.open] cluster not found id=") + shortId(clusterId));
        return std::nullopt;
    }
    // The cluster's saved exposure is what the address is derived from, as it is stored: it is
    // the operator's own setting, and a fixed HTTPS port 30443 put in its place would send every
    // cluster whose ingress does not listen there to an address that never answers.
    info(QStringLiteral("[webui.resolve] ingress=%1/%2 cluster=%3 preferFallback=%4")
             .arg(namespaceOf(ingress), nameOf(ingress), cluster->contextName,
                  preferFallback ? QStringLiteral("true") : QStringLiteral("false")));
    diagnostic(u"webui.debug", QStringLiteral("(orchestrator entry)\nclusterId               = ")
                                   + clusterId.toString(QUuid::WithoutBraces).toUpper()
                                   + QStringLiteral("\ncluster.displayName     = ") + cluster->contextName
                                   + QStringLiteral("\ncluster.contextName     = ") + cluster->contextName
                                   + QStringLiteral("\ncluster.ingressExposure = ")
                                   + K8sWebUIResolver::describeExposure(cluster->ingressExposure));
    const QUuid sessionId = tabId.value_or(QUuid::createUuid());
    if (preferFallback) {
        info(QStringLiteral("[webui.resolve] operator engaged port-forward fallback"));
        return startPortForward(sessionId, ingress, *cluster, tabId);
    }
    const std::optional<ResolvedOperationalURL> resolved = K8sWebUIResolver::resolve(ingress, *cluster);
    if (!resolved) {
        info(QStringLiteral("[webui.resolve] no direct URL derivable — falling back to kubectl port-forward"));
        return startPortForward(sessionId, ingress, *cluster, tabId);
    }

    Session session;
    session.context = contextFor(sessionId, clusterId, *cluster, ingress, resolved->displayName,
                                 WebUIAccessStrategy::direct(resolved->url));
    m_sessions.insert(sessionId, session);
    setReadiness(sessionId, {WebUIReadiness::Case::ready, resolved->url, {}});
    for (const QString &line : K8sWebUIResolver::directRoadLines(*resolved))
        info(line);
    if (tabId) {
        m_environment.repointTab(*tabId, resolved->url, session.context);
        return tabId;
    }
    return m_environment.openTab(sessionId, resolved->url, session.context);
}

std::optional<QUuid> KubernetesWebUISessions::startPortForward(const QUuid &sessionId, const kube::Ingress &ingress,
                                                               const KubernetesClusterRecord &cluster,
                                                               const std::optional<QUuid> &tabId)
{
    const std::optional<QString> snapshot = m_environment.snapshotPath(cluster.id);
    if (!snapshot) {
        error(QStringLiteral("[webui.open] kubeconfig missing for cluster ") + cluster.contextName);
        return std::nullopt;
    }
    if (cluster.contextName.isEmpty()) {
        error(QStringLiteral("[webui.open] context name empty for cluster ") + cluster.contextName);
        return std::nullopt;
    }
    const std::optional<QString> kubectl = m_environment.kubectl();
    if (!kubectl) {
        error(QStringLiteral("[webui.open] kubectl not found in PATH or standard locations"));
        return std::nullopt;
    }
    const kube::IngressBackendRef backend = kube::resolveIngressBackend(ingress);
    if (!backend.serviceName) {
        error(QStringLiteral("[webui.resolve] fallback failed sync: ")
              + WebUIError{WebUIError::Case::ingressHasNoBackend, {}, 0}.description());
        return std::nullopt;
    }
    ForwardStart start{sessionId, ingress, cluster, tabId, *snapshot, *kubectl};
    if (backend.portNumber)
        return forwardTo(start, kube::makeForwardTarget(ingress, backend, *backend.portNumber), false);
    // A port given by name needs the Service, which only a live connection reads.
    std::optional<Environment::ForwardLookup> lookup =
        m_environment.forwardLookup ? m_environment.forwardLookup(cluster.id) : std::nullopt;
    if (!lookup) {
        error(QStringLiteral("[webui.resolve] no live API client \u2014 fallback needs Service lookup"));
        return std::nullopt;
    }
    (void)lookUpThenForward(std::move(start), std::move(*lookup));
    return tabId.value_or(sessionId);
}

QCoro::Task<> KubernetesWebUISessions::lookUpThenForward(ForwardStart start, Environment::ForwardLookup lookup)
{
    const QPointer<KubernetesWebUISessions> self(this);
    const std::expected<kube::IngressForwardTarget, kube::WebUIError> resolved = co_await lookup(start.ingress);
    if (self)
        forwardTo(start, resolved, true);
}

std::optional<QUuid> KubernetesWebUISessions::forwardTo(
    const ForwardStart &start, const std::expected<kube::IngressForwardTarget, kube::WebUIError> &resolved, bool looked)
{
    const QUuid &sessionId = start.sessionId;
    const kube::Ingress &ingress = start.ingress;
    const KubernetesClusterRecord &cluster = start.cluster;
    const std::optional<QUuid> &tabId = start.tabId;
    if (!resolved) {
        error((looked ? QStringLiteral("[webui.resolve] fallback failed async: ")
                      : QStringLiteral("[webui.resolve] fallback failed sync: "))
              + resolved.error().description());
        return std::nullopt;
    }
    const kube::IngressForwardTarget &target = *resolved;
    // Names from the cluster reach kubectl as arguments: none may pass for an option.
    const auto servicePort = PortNumber::of(target.servicePort);
    if (!ArgumentValidator::optionValue(cluster.contextName, QStringLiteral("context"))
        || !ArgumentValidator::value(namespaceOf(ingress), QStringLiteral("namespace"))
        || !ArgumentValidator::value(target.serviceName, QStringLiteral("service")) || !servicePort) {
        error(QStringLiteral("[webui.resolve] fallback failed sync: ")
              + WebUIError{WebUIError::Case::ingressBackendUnresolvable, QStringLiteral("unusable backend name or port"), 0}
                    .description());
        return std::nullopt;
    }
    const std::optional<int> localPort = ports().allocate();
    if (!localPort) {
        error(QStringLiteral("[webui.open] could not allocate local port from pool"));
        return std::nullopt;
    }
    const WebUIScheme scheme = target.useTLS ? WebUIScheme::https : WebUIScheme::http;
    const WebUIAccessStrategy strategy =
        WebUIAccessStrategy::portForward(target.serviceName, servicePort->value(), *localPort, scheme, target.path);
    Session session;
    session.context = contextFor(sessionId, cluster.id, cluster, ingress, target.displayName, strategy);
    session.localPort = localPort;
    m_sessions.insert(sessionId, session);
    const QUrl url = localURL(scheme, *localPort, target.path);
    QUuid shownIn = sessionId;
    if (tabId)
        m_environment.repointTab(*tabId, url, session.context);
    else
        shownIn = m_environment.openTab(sessionId, url, session.context);
    info(QStringLiteral("[webui.resolve] strategy=%1 display='%2' tabId=%3")
             .arg(strategy.label(), target.displayName, shortId(shownIn)));
    setReadiness(sessionId, {WebUIReadiness::Case::forwarding, {}, {}});
    spawnPortForward(sessionId, start.kubectl,
           webUIPortForwardArguments(start.snapshot, cluster.contextName, namespaceOf(ingress), target.serviceName,
                                     *localPort, *servicePort),
           Launch::opening);
    return shownIn;
}

bool KubernetesWebUISessions::spawnPortForward(const QUuid &sessionId, const QString &kubectl, const QStringList &arguments,
                                      Launch how)
{
    Session &session = m_sessions[sessionId];
    QStringList shown;
    for (const QString &argument : arguments)
        shown.append(u'\u300C' + argument + u'\u300D');
    info(QStringLiteral("[webui.forward] argv=%1 localPort=%2 target=svc/%3:%4")
             .arg(shown.join(u' '), QString::number(session.localPort.value_or(0)), session.context.strategy.serviceName,
                  QString::number(session.context.strategy.servicePort)));
    ProcessSpec spec;
    spec.program = kubectl;
    spec.arguments = arguments;
    spec.output = ProcessOutput::separate;
    spec.keepOutput = false;
    spec.killGrace = m_environment.killGrace;
    auto *child = new ProcessRunner(spec, this);
    session.process = child;
    session.userTerminated = false;
    const quint64 generation = ++session.probeGeneration;
    connect(child, &ProcessRunner::standardOutputReady, this,
            [this, sessionId](const QByteArray &chunk) { handleStdout(sessionId, chunk); });
    connect(child, &ProcessRunner::standardErrorReady, this,
            [this, sessionId](const QByteArray &chunk) { handleStderr(sessionId, chunk); });
    connect(child, &ProcessRunner::finished, this,
            [this, sessionId, child, how](const ProcessResult &result) { handleExit(sessionId, child, result, how); });
    if (how == Launch::restart)
        // A restart is reported once kubectl runs: one that cannot be executed only fails.
        connect(child, &ProcessRunner::started, this, [this, sessionId, child] {
            const Session *restarted = this->session(sessionId);
            if (restarted && restarted->process == child)
                info(QStringLiteral("[webui.start] sessionId=%1 localPort=%2")
                         .arg(shortId(sessionId))
                         .arg(restarted->localPort.value_or(0)));
        });
    child->start();
    if (m_sessions.contains(sessionId) && m_sessions[sessionId].process == child)
        probe(sessionId, generation, std::chrono::steady_clock::now() + m_environment.probeWindow);
    publish(sessionId);
    return true;
}

namespace {

// kubectl's output as it was read; a piece that is not UTF-8 is dropped.
std::optional<QString> utf8Chunk(const QByteArray &chunk)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(chunk);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

void KubernetesWebUISessions::handleStdout(const QUuid &sessionId, const QByteArray &chunk)
{
    const auto found = m_sessions.find(sessionId);
    if (found == m_sessions.end())
        return;
    const auto text = utf8Chunk(chunk);
    if (!text || !text->contains(u"Forwarding from 127.0.0.1"))
        return;
    info(QStringLiteral("[webui.forward] kubectl confirmed forwarding on localPort=")
         + QString::number(found->localPort.value_or(0)));
    if (!isCase(found->readiness, WebUIReadiness::Case::forwarding))
        return;
    audit(QStringLiteral("tunnel.started"), sessionId, *found,
          QStringLiteral("Started Web UI port forward '%1' :%2 \u2192 svc/%3:%4")
              .arg(found->context.displayName, QString::number(found->localPort.value_or(0)),
                   found->context.strategy.serviceName, QString::number(found->context.strategy.servicePort)));
    setReadiness(sessionId, {WebUIReadiness::Case::probing, {}, {}});
}

void KubernetesWebUISessions::handleStderr(const QUuid &sessionId, const QByteArray &chunk)
{
    const auto found = m_sessions.find(sessionId);
    if (found == m_sessions.end())
        return;
    const auto decoded = utf8Chunk(chunk);
    if (!decoded)
        return;
    const QString text = decoded->trimmed();
    if (text.isEmpty())
        return;
    warning(QStringLiteral("[webui.forward] kubectl stderr (sessionId=%1): %2").arg(shortId(sessionId), text.left(200)));
    // A stopped forward stays stopped; a ready one is not failed by a late complaint.
    if (isCase(found->readiness, WebUIReadiness::Case::ready) || isCase(found->readiness, WebUIReadiness::Case::stopped))
        return;
    if (const auto reason = classifyStderr(text))
        setReadiness(sessionId, failed(*reason));
}

void KubernetesWebUISessions::handleExit(const QUuid &sessionId, ProcessRunner *child, const ProcessResult &result,
                                          Launch how)
{
    child->deleteLater();
    const auto found = m_sessions.find(sessionId);
    if (found == m_sessions.end() || found->process != child)
        return; // forgotten, or an older child of a restarted session
    if (result.exit == ProcessExit::failedToStart) {
        const QString description = WebUIError{WebUIError::Case::portForwardSpawnFailed, result.errorText, 0}.description();
        if (how == Launch::restart) {
            // The stopped forward stays in its tab, failed, so Start can be tried again.
            found->process = nullptr;
            releasePort(*found);
            setReadiness(sessionId, failed(description));
            return;
        }
        error(QStringLiteral("[webui.forward] spawn failed: ") + description);
        setReadiness(sessionId, failed(description));
        cleanup(sessionId, QStringLiteral("spawn failed"));
        return;
    }
    const bool intentional = found->userTerminated;
    const QString line = QStringLiteral("[webui.cleanup] process exited exitCode=%1 intentional=%2 localPort=%3 sessionId=%4")
                             .arg(QString::number(result.exitCode), intentional ? QStringLiteral("true") : QStringLiteral("false"),
                                  QString::number(found->localPort.value_or(0)), shortId(sessionId));
    found->process = nullptr;
    if (intentional) {
        info(line);
        publish(sessionId);
        return;
    }
    warning(line);
    setReadiness(sessionId, failed(QStringLiteral("kubectl exited unexpectedly (code %1)").arg(result.exitCode)));
    releasePort(m_sessions[sessionId]);
    m_ended.insert(sessionId, m_sessions.value(sessionId).context);
    m_sessions.remove(sessionId);
    publish(sessionId);
}

bool KubernetesWebUISessions::isProbing(const QUuid &sessionId, quint64 generation) const
{
    const auto found = m_sessions.constFind(sessionId);
    // A stopped, failed, forgotten or relaunched session ends its probe.
    return found != m_sessions.constEnd() && found->probeGeneration == generation && found->localPort
        && !isCase(found->readiness, WebUIReadiness::Case::failed)
        && !isCase(found->readiness, WebUIReadiness::Case::stopped);
}

void KubernetesWebUISessions::probe(const QUuid &sessionId, quint64 generation,
                                    std::chrono::steady_clock::time_point deadline)
{
    if (!isProbing(sessionId, generation))
        return;
    const Session &session = m_sessions[sessionId];
    const int port = *session.localPort;
    const QUrl url = localURL(session.context.strategy.scheme, port, session.context.strategy.path);
    // First whether the local end listens at all, off the UI thread; then whether the web
    // server behind it answers (kubectl listens before the pod takes a connection).
    auto *listening = new QFutureWatcher<bool>(this);
    connect(listening, &QFutureWatcher<bool>::finished, this, [this, listening, sessionId, generation, deadline, url] {
        listening->deleteLater();
        if (!listening->result()) {
            probeAnswered(sessionId, generation, deadline, false);
            return;
        }
        if (!isProbing(sessionId, generation))
            return;
        probeWebUIAnswer(url, m_environment.attemptTimeout, this, [this, sessionId, generation, deadline](bool answered) {
            probeAnswered(sessionId, generation, deadline, answered);
        });
    });
    listening->setFuture(QtConcurrent::run(backgroundPool(), [port, timeout = int(m_environment.portTimeout.count())] {
        return LocalPortAllocator::isPortOpen(port, timeout);
    }));
}

void KubernetesWebUISessions::probeAnswered(const QUuid &sessionId, quint64 generation,
                                            std::chrono::steady_clock::time_point deadline, bool answered)
{
    if (answered) {
        completeReadiness(sessionId, generation, true);
        return;
    }
    // The pause comes before the deadline is looked at: the last attempt is followed by it too.
    QTimer::singleShot(m_environment.attemptPause, this, [this, sessionId, generation, deadline] {
        if (std::chrono::steady_clock::now() < deadline)
            probe(sessionId, generation, deadline);
        else
            completeReadiness(sessionId, generation, false);
    });
}

void KubernetesWebUISessions::completeReadiness(const QUuid &sessionId, quint64 generation, bool answered)
{
    if (!isProbing(sessionId, generation))
        return;
    const auto found = m_sessions.constFind(sessionId);
    const int port = *found->localPort;
    if (answered) {
        const QUrl url = localURL(found->context.strategy.scheme, port, found->context.strategy.path);
        setReadiness(sessionId, {WebUIReadiness::Case::ready, url, {}});
        info(QStringLiteral("[webui.ready] sessionId=%1 localURL=%2").arg(shortId(sessionId), url.toString()));
        return;
    }
    const QString reason = QStringLiteral("Readiness probe timed out (port %1 not accepting connections)").arg(port);
    setReadiness(sessionId, failed(reason));
    warning(QStringLiteral("[webui.ready] sessionId=%1 FAILED — %2").arg(shortId(sessionId), reason));
}

bool KubernetesWebUISessions::switchToPortForward(const QUuid &sessionId)
{
    if (!windowBound()) {
        error(QStringLiteral("[webui.switch] AppState not bound"));
        return false;
    }
    const auto found = m_sessions.constFind(sessionId);
    if (found == m_sessions.constEnd() || found->context.strategy.kind == WebUIAccessStrategy::Kind::kubectlPortForward)
        return false;
    const KubernetesWebUIContext context = found->context;
    cleanup(sessionId, QStringLiteral("switching to port-forward"));
    const std::optional<KubernetesClusterRecord> cluster = m_environment.cluster(context.clusterId);
    if (!cluster) {
        error(QStringLiteral("[webui.switch] cluster vanished mid-switch"));
        return false;
    }
    const std::optional<kube::Ingress> ingress = findIngress(context);
    if (!ingress) {
        error(QStringLiteral("[webui.switch] ingress %1/%2 no longer in cluster state")
                  .arg(context.namespace_, context.resourceName));
        return false;
    }
    info(QStringLiteral("[webui.switch] direct → port-forward for %1/%2").arg(context.namespace_, context.resourceName));
    return startPortForward(sessionId, *ingress, *cluster, sessionId).has_value();
}

bool KubernetesWebUISessions::reconnect(const QUuid &sessionId)
{
    const auto found = m_sessions.constFind(sessionId);
    if (found == m_sessions.constEnd() && !m_ended.contains(sessionId))
        return false;
    const KubernetesWebUIContext context = found != m_sessions.constEnd() ? found->context : m_ended.take(sessionId);
    const bool forwarded = context.strategy.kind == WebUIAccessStrategy::Kind::kubectlPortForward;
    cleanup(sessionId, QStringLiteral("reconnect"));
    const std::optional<kube::Ingress> ingress = findIngress(context);
    if (!ingress) {
        error(QStringLiteral("[webui.reconnect] ingress %1/%2 no longer present in cluster")
                  .arg(context.namespace_, context.resourceName));
        return false;
    }
    // The same tab takes the session again, over the road it had: a new tab would leave this
    // one showing a session that is gone (one more such tab on every click of Retry), and a
    // forward the operator chose because the direct address failed would be sent back to it.
    // A session its kubectl's exit ended is found in m_ended, so Retry works after that too.
    return open(*ingress, context.clusterId, forwarded, sessionId).has_value();
}

bool KubernetesWebUISessions::start(const QUuid &sessionId)
{
    const auto found = m_sessions.find(sessionId);
    if (found == m_sessions.end() || !isCase(found->readiness, WebUIReadiness::Case::stopped))
        return false;
    if (!windowBound()) {
        error(QStringLiteral("[webui.start] AppState not bound"));
        return false;
    }
    const KubernetesWebUIContext &context = found->context;
    if (context.strategy.kind != WebUIAccessStrategy::Kind::kubectlPortForward) {
        error(QStringLiteral("[webui.start] non-port-forward strategy — unsupported"));
        return false;
    }
    const std::optional<KubernetesClusterRecord> cluster = m_environment.cluster(context.clusterId);
    const std::optional<QString> snapshot = cluster ? m_environment.snapshotPath(context.clusterId) : std::nullopt;
    if (!snapshot) {
        setReadiness(sessionId, failed(QStringLiteral("Cluster no longer available")));
        return false;
    }
    const std::optional<QString> kubectl = m_environment.kubectl();
    if (cluster->contextName.isEmpty() || !kubectl) {
        setReadiness(sessionId, failed(QStringLiteral("kubectl unavailable")));
        return false;
    }
    const auto servicePort = PortNumber::of(context.strategy.servicePort);
    if (!servicePort) {
        setReadiness(sessionId, failed(servicePort.error().description()));
        return false;
    }
    const std::optional<int> localPort = ports().allocate();
    if (!localPort) {
        setReadiness(sessionId, failed(QStringLiteral("Could not allocate local port")));
        return false;
    }
    // The context stays as the session was opened, its strategy naming the first port; the
    // session's own port and the address the tab is pointed at are the new ones.
    found->localPort = localPort;
    const KubernetesWebUIContext updated = found->context;
    m_environment.repointTab(sessionId, localURL(updated.strategy.scheme, *localPort, updated.strategy.path),
                             updated);
    setReadiness(sessionId, {WebUIReadiness::Case::forwarding, {}, {}});
    spawnPortForward(sessionId, *kubectl,
           webUIPortForwardArguments(*snapshot, cluster->contextName, updated.namespace_, updated.strategy.serviceName,
                                     *localPort, *servicePort),
           Launch::restart);
    const Session *started = session(sessionId);
    return started && started->process; // false when it could not launch: the session is failed
}

void KubernetesWebUISessions::stopForward(const QUuid &sessionId)
{
    const auto found = m_sessions.find(sessionId);
    if (found == m_sessions.end() || isCase(found->readiness, WebUIReadiness::Case::stopped))
        return;
    const bool forwarding = !found->process.isNull();
    const Session before = *found;
    const QString ended = endForward(sessionId, *found);
    setReadiness(sessionId, {WebUIReadiness::Case::stopped, {}, {}});
    info(QStringLiteral("[webui.stop] ") + ended);
    if (forwarding)
        audit(QStringLiteral("tunnel.stopped"), sessionId, before,
              QStringLiteral("Stopped Web UI port forward '%1'").arg(before.context.displayName));
}

void KubernetesWebUISessions::stop(const QUuid &sessionId, const QString &)
{
    stopForward(sessionId);
}

void KubernetesWebUISessions::cleanup(const QUuid &sessionId, const QString &reason)
{
    m_ended.remove(sessionId);
    const auto found = m_sessions.find(sessionId);
    if (found == m_sessions.end()) {
        m_readiness.remove(sessionId); // a session its kubectl's exit ended
        return;
    }
    const bool forwarding = !found->process.isNull();
    const Session before = *found;
    const QString ended = endForward(sessionId, *found);
    m_sessions.erase(found);
    m_readiness.remove(sessionId);
    info(QStringLiteral("[webui.cleanup] ") + ended + QStringLiteral(" reason=") + reason);
    if (forwarding)
        audit(QStringLiteral("tunnel.stopped"), sessionId, before,
              QStringLiteral("Stopped Web UI port forward '%1' (%2)").arg(before.context.displayName, reason));
    publish(sessionId);
}

void KubernetesWebUISessions::clusterDisconnected(const QUuid &clusterId, const QString &reason)
{
    QList<QUuid> ofCluster;
    for (auto it = m_sessions.cbegin(); it != m_sessions.cend(); ++it)
        if (it->context.clusterId == clusterId)
            ofCluster.append(it.key());
    for (const QUuid &id : ofCluster) {
        setReadiness(id, failed(QStringLiteral("Cluster disconnected: ") + reason));
        cleanup(id, QStringLiteral("cluster disconnect: ") + reason);
    }
}

void KubernetesWebUISessions::directLoadFailed(const QUuid &sessionId, const QString &reason)
{
    const auto found = m_sessions.constFind(sessionId);
    if (found == m_sessions.constEnd() || found->context.strategy.kind != WebUIAccessStrategy::Kind::directURL)
        return;
    warning(QStringLiteral("[webui.resolve] direct ingress failed (no auto-fallback) sessionId=%1 reason=%2")
                .arg(shortId(sessionId), reason));
    setReadiness(sessionId, failed(reason));
}

void KubernetesWebUISessions::setReadiness(const QUuid &sessionId, WebUIReadiness readiness)
{
    const auto found = m_sessions.find(sessionId);
    if (found == m_sessions.end())
        return;
    found->readiness = readiness;
    m_readiness.insert(sessionId, readiness);
    publish(sessionId);
}

QString KubernetesWebUISessions::endForward(const QUuid &sessionId, Session &session)
{
    const QString ended = QStringLiteral("sessionId=%1 pid=%2 localPort=%3")
                              .arg(shortId(sessionId))
                              .arg(session.process ? session.process->processId() : 0)
                              .arg(session.localPort.value_or(0));
    session.userTerminated = true;
    endChild(session);
    releasePort(session);
    return ended;
}

void KubernetesWebUISessions::audit(const QString &action, const QUuid &sessionId, const Session &session,
                                    const QString &message)
{
    AuditLogStore &log = m_environment.audit ? *m_environment.audit : AuditLogStore::shared();
    const KubernetesWebUIContext &context = session.context;
    QMap<QString, QString> details{
        {QStringLiteral("source"), QStringLiteral("kubernetesWebUI")},
        {QStringLiteral("cluster"), context.clusterName},
        {QStringLiteral("namespace"), context.namespace_},
        {QStringLiteral("target"), kubernetesWebUIResourceKinds.toRaw(context.resourceKind) + u'/' + context.resourceName},
        {QStringLiteral("remotePort"), QString::number(context.strategy.servicePort)}};
    if (session.localPort)
        details.insert(QStringLiteral("localPort"), QString::number(*session.localPort));
    log.log(AuditCategory::tunnel, action, AuditSeverity::info, AuditTargetType::tunnel, sessionId, context.displayName,
            std::nullopt, std::nullopt, std::nullopt, message, details, AuditResult::success);
}

void KubernetesWebUISessions::endChild(Session &session)
{
    if (ProcessRunner *child = session.process.data()) {
        session.process = nullptr;
        // Its group gets SIGTERM, SIGKILL after the grace; the exit it reports is forgotten.
        child->cancel();
    }
}

void KubernetesWebUISessions::releasePort(Session &session)
{
    if (session.localPort)
        ports().release(*std::exchange(session.localPort, std::nullopt));
}

std::optional<kube::Ingress> KubernetesWebUISessions::findIngress(const KubernetesWebUIContext &context) const
{
    for (const kube::Ingress &ingress : m_environment.ingresses(context.clusterId))
        if (namespaceOf(ingress) == context.namespace_ && nameOf(ingress) == context.resourceName)
            return ingress;
    return std::nullopt;
}

QList<UnifiedTunnel> KubernetesWebUISessions::unifiedTunnels() const
{
    QList<UnifiedTunnel> rows;
    for (auto it = m_sessions.cbegin(); it != m_sessions.cend(); ++it) {
        const KubernetesWebUIContext &context = it->context;
        if (context.strategy.kind != WebUIAccessStrategy::Kind::kubectlPortForward)
            continue;
        TunnelLifecycleState state = TunnelLifecycleState::starting();
        if (isCase(it->readiness, WebUIReadiness::Case::ready))
            state = TunnelLifecycleState::active();
        else if (isCase(it->readiness, WebUIReadiness::Case::failed))
            state = TunnelLifecycleState::failed(it->readiness.reason);
        else if (isCase(it->readiness, WebUIReadiness::Case::stopped))
            state = TunnelLifecycleState::stopped();
        rows.append(UnifiedTunnel{it.key(), context.displayName, it->localPort.value_or(context.strategy.localPort),
                                  QStringLiteral("127.0.0.1"), state, context.openedAt,
                                  KubernetesWebUIMetadata{it.key(), context.clusterId, context.clusterName,
                                                          kubernetesWebUIResourceKinds.toRaw(context.resourceKind),
                                                          context.namespace_, context.resourceName, context.displayName,
                                                          QStringLiteral("port-forward")}});
    }
    return rows;
}

void KubernetesWebUISessions::publish(const QUuid &sessionId)
{
    if (const Session *found = session(sessionId))
        sessions.insert(sessionId, {found->process ? found->process->processId() : 0, found->localPort.value_or(0)});
    else
        sessions.remove(sessionId);
    emit changed();
}

} // namespace obre

#include "moc_KubernetesWebUISessions.cpp"
