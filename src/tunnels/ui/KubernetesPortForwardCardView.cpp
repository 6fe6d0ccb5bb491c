/*
 * Shows one saved port forward and carries its switch and delete actions to the port-forward
 * manager. The card keeps a copy of the record, while the live state stays in the manager and is
 * looked up by the record's id whenever it is needed. The manager's changed signal calls refresh,
 * which sets the route, tile, status line and switch from what it then reads. A newer record
 * enters through present, which ends in the same refresh. Without a manager the card shows no live
 * state, and its actions do nothing.
 */
#include "tunnels/ui/KubernetesPortForwardCardView.h"

#include "window/WindowModel.h"
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/workspace/KubernetesPortForwardManager.h"
#include "platform/ui/DestructiveMenuItem.h"
#include "platform/ui/Symbols.h"
#include "model/ConnectivitySelection.h"
#include "platform/ui/SwitchToggle.h"
#include "tunnels/ui/WizardStyle.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

namespace obre {

namespace {

using namespace wizardStyle;

const QColor forwardBlue(0x3B, 0x82, 0xF6);

} // namespace

QString KubernetesPortForwardCardView::routeText(const kube::KubernetesPortForward &forward,
                                                std::optional<int> listeningPort)
{
    // All four values go in with one arg call, so a "%1" inside a target name stays plain text. A
    // forward saved on port 8080 but listening on 9090, to service "web" at port 80, reads ":9090
    // → service/web:80".
    return QStringLiteral(":%1 \u2192 %2/%3:%4")
        .arg(QString::number(listeningPort.value_or(forward.localPort)), forward.targetKind.toLower(), forward.targetName,
             QString::number(forward.remotePort));
}

KubernetesPortForwardCardView::KubernetesPortForwardCardView(const kube::KubernetesPortForward &forward,
                                                             WindowModel &appState, QWidget *parent)
    : ConnectivityCard(appState.navigation(), parent)
    , m_forward(forward)
    , m_appState(appState)
{
    const TaggedCardLines lines = taggedCardLines(this, QStringLiteral("K8s"), forwardBlue);
    QHBoxLayout *row = lines.row;
    m_tile = lines.tile;
    m_label = lines.title;
    m_route = lines.route;
    m_cluster = lines.detail;
    m_status = lines.status;

    m_delete = cardSymbolButton(QStringLiteral("trash"), QColor(0xF8, 0x71, 0x71), QStringLiteral("Delete port forward"),
                                this);
    connect(m_delete, &QToolButton::clicked, this, &KubernetesPortForwardCardView::confirmDelete);
    row->addWidget(m_delete);
    showOnHover({m_delete});
    m_switch = new SwitchToggle(this);
    m_switch->setTint(forwardBlue);
    connect(m_switch, &SwitchToggle::switched, this, &KubernetesPortForwardCardView::setForwardRunning);
    row->addWidget(m_switch);

    if (KubernetesPortForwardManager *manager = m_appState.services().kubernetesPortForwards)
        connect(manager, &KubernetesPortForwardManager::changed, this, &KubernetesPortForwardCardView::refresh);
    // Must follow the creation of the widgets, since present writes to them. The switch gets its
    // motion only afterwards, so its first position is set before that motion applies.
    present(forward);
    m_switch->setMotion(Motion::easeInOut(0.15));
}

void KubernetesPortForwardCardView::present(const kube::KubernetesPortForward &forward)
{
    // Stored first, because refresh finds the live state through m_forward.id.
    m_forward = forward;
    setAccessibleName(forward.label);
    m_switch->setAccessibleName(QStringLiteral("Run port forward %1").arg(forward.label));
    m_label->setFullText(forward.label);
    m_cluster->setFullText(forward.clusterName + QStringLiteral(" \u00B7 ") + forward.namespaceName);
    refresh();
}

ConnectivitySelection KubernetesPortForwardCardView::selection() const
{
    return {ConnectivitySelection::Kind::kubernetes, m_forward.id};
}

std::optional<TunnelLifecycleState> KubernetesPortForwardCardView::state() const
{
    const KubernetesPortForwardManager *manager = m_appState.services().kubernetesPortForwards;
    // The membership test keeps "no state known" apart from the default that value() would give
    // for a missing id.
    if (!manager || !manager->lifecycleStates().contains(m_forward.id))
        return std::nullopt;
    return manager->lifecycleStates().value(m_forward.id);
}

bool KubernetesPortForwardCardView::isForwardRunning() const
{
    const auto s = state();
    return s && isCarrying(s->state);
}

QString KubernetesPortForwardCardView::statusText() const
{
    return m_status->text();
}

QColor KubernetesPortForwardCardView::statusBorderColor() const
{
    const auto s = state();
    // A forward without a known state is treated as stopped, so its border takes the plain line
    // colour.
    return cardBorderColour(s ? s->state : TunnelLifecycleState::Case::stopped, forwardBlue);
}

void KubernetesPortForwardCardView::refresh()
{
    using C = TunnelLifecycleState::Case;
    const auto s = state();
    const bool running = isForwardRunning();
    // Starting and reconnecting both spin and lock the switch, but only reconnecting counts as
    // running. During a reconnect the switch is therefore on and locked, during a start off and
    // locked.
    const bool transitioning = s && (s->state == C::starting || s->state == C::reconnecting);
    const bool active = s && s->state == C::active;
    // A forward whose saved port was taken listens elsewhere: the route names where.
    const KubernetesPortForwardManager *manager = m_appState.services().kubernetesPortForwards;
    m_route->setFullText(routeText(m_forward, manager ? manager->listeningPort(m_forward.id) : std::nullopt));
    m_tile->setLook(forwardBlue, running, transitioning, active ? QStringLiteral("bolt.fill") : QStringLiteral("bolt.slash"),
                    running ? forwardBlue : mutedGrey);
    m_status->present(s, forwardBlue);
    m_switch->setChecked(running);
    m_switch->setEnabled(!transitioning);
    // The status border belongs to the card itself and not to a child widget, so a new state needs
    // a repaint here besides the setters above.
    update();
}

void KubernetesPortForwardCardView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    connect(addDestructiveAction(menu, QStringLiteral("Delete Port Forward"), QStringLiteral("trash")),
            &QAction::triggered, this, &KubernetesPortForwardCardView::confirmDelete);
    menu.exec(event->globalPos());
}

void KubernetesPortForwardCardView::setForwardRunning(bool on)
{
    KubernetesPortForwardManager *manager = m_appState.services().kubernetesPortForwards;
    KubernetesStore *store = m_appState.services().kubernetesStore;
    // Both services are required in either direction, although stopping uses only the manager.
    if (!manager || !store)
        return;
    if (!on) {
        manager->stop(m_forward.id);
        return;
    }
    // The forward holds only the cluster's id, so the context name is read from the store at the
    // moment of each start.
    const QList<KubernetesClusterRecord> &clusters = store->clusters();
    const auto cluster = std::find_if(clusters.cbegin(), clusters.cend(),
                                      [&](const KubernetesClusterRecord &c) { return c.id == m_forward.clusterId; });
    if (cluster == clusters.cend())
        return; // the cluster was deleted: nothing to start through
    // The manager refuses what cannot start (no kubeconfig snapshot, no kubectl, a busy port)
    // as a failed state with its reason, which the card shows.
    (void)manager->start(m_forward.id, cluster->contextName);
}

void KubernetesPortForwardCardView::confirmDelete()
{
    const QString title = QStringLiteral("Delete \"%1\"?").arg(m_forward.label);
    // The wording follows the state at the moment of asking; the manager's remove is the same call
    // in both cases.
    const QString message = isForwardRunning()
        ? QStringLiteral("The port forward is currently running. It will be stopped and then permanently removed.")
        : QStringLiteral("This will permanently remove the port forward.");
    if (!confirm(title, message))
        return;
    if (KubernetesPortForwardManager *manager = m_appState.services().kubernetesPortForwards)
        manager->remove(m_forward.id); // stops, forgets, then removes it from the store and saves
}

} // namespace obre

#include "moc_KubernetesPortForwardCardView.cpp"
