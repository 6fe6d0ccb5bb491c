#include "monitoring/ui/workspace/MonitoringTunnelContentView.h"

#include "window/WindowModel.h"
#include "kubernetes/workspace/KubernetesPortForwardManager.h"
#include "monitoring/MonitoringWidgetRules.h"
#include "monitoring/ui/workspace/MonitoringPageParts.h"
#include "monitoring/workspace/MonitoringTargetTexts.h"
#include "monitoring/workspace/MonitoringWorkspaceRules.h"
#include "model/TunnelStates.h"

#include <QLabel>
#include <QVBoxLayout>

namespace obre {

using namespace Qt::StringLiterals;

MonitoringTunnelContentView::MonitoringTunnelContentView(const TunnelConfig &tunnel, WindowModel &state,
                                                         MonitoringStores stores, QWidget *parent)
    : QWidget(parent)
    , m_forward(tunnel)
    , m_state(&state)
    , m_stores(stores)
{
    build(state);
}

MonitoringTunnelContentView::MonitoringTunnelContentView(const kube::KubernetesPortForward &forward, WindowModel &state,
                                                         MonitoringStores stores, QWidget *parent)
    : QWidget(parent)
    , m_forward(forward)
    , m_state(&state)
    , m_stores(stores)
{
    build(state);
}

void MonitoringTunnelContentView::build(WindowModel &state)
{
    QVBoxLayout *column = monitoringPageColumn(*this, u"MonitoringTunnelContentView"_s);
    m_header = new MonitoringPageHeader({}, {}, u"arrow.left.arrow.right"_s, MonitoringColors::mutedText, this);
    column->addWidget(m_header);
    const auto kind = std::holds_alternative<TunnelConfig>(m_forward) ? MonitoringTarget::Kind::tunnel
                                                                      : MonitoringTarget::Kind::kubernetesPortForward;
    m_tabs = addMonitoringSectionTabs(*column, state, kind, this);
    auto *content = new QWidget;
    m_body = new QVBoxLayout(content);
    m_body->setContentsMargins(20, 20, 20, 20);
    m_body->setSpacing(12);
    m_body->addWidget(monitoringSectionTitle(
        std::holds_alternative<TunnelConfig>(m_forward) ? u"Tunnel Details"_s : u"Port Forward Details"_s, content));
    m_body->addStretch(1);
    column->addWidget(monitoringScroll(content, this), 1);
    // The live state is the engine's, not the saved flag: it changes without the list.
    if (m_stores.tunnelStates)
        connect(m_stores.tunnelStates, &TunnelStates::lifecycleStatesChanged, this,
                &MonitoringTunnelContentView::redraw);
    if (m_stores.portForwards)
        connect(m_stores.portForwards, &KubernetesPortForwardManager::changed, this,
                &MonitoringTunnelContentView::redraw);
    redraw();
}

void MonitoringTunnelContentView::setTunnel(const TunnelConfig &tunnel)
{
    m_forward = tunnel;
    redraw();
}

void MonitoringTunnelContentView::setPortForward(const kube::KubernetesPortForward &forward)
{
    m_forward = forward;
    redraw();
}

QList<std::pair<QString, QString>> MonitoringTunnelContentView::detailRows() const
{
    return m_rows;
}

void MonitoringTunnelContentView::redraw()
{
    QString title;
    QString subtitle;
    TunnelLifecycleState state;
    if (const auto *tunnel = std::get_if<TunnelConfig>(&m_forward)) {
        state = m_stores.tunnelStates ? m_stores.tunnelStates->state(tunnel->id) : TunnelLifecycleState::stopped();
        title = monitoringTunnelTitle(*tunnel);
        subtitle = tunnelRouteLine(*tunnel);
        m_rows = tunnelDetailRows(*tunnel, state);
    } else {
        const auto &forward = std::get<kube::KubernetesPortForward>(m_forward);
        state = m_stores.portForwards ? m_stores.portForwards->state(forward.id) : TunnelLifecycleState::stopped();
        title = portForwardTitle(forward);
        subtitle = portForwardRouteLine(forward);
        m_rows = portForwardDetailRows(forward, state);
    }
    m_header->setContent(title, subtitle, u"arrow.left.arrow.right"_s, forwardStatusColor(state));
    QHash<QString, QString> colors;
    if (state.state != TunnelLifecycleState::Case::stopped)
        colors.insert(u"Status"_s, forwardStatusColor(state));
    QWidget *card = monitoringInfoCard(m_rows, 100, colors);
    if (m_card) {
        m_body->replaceWidget(m_card, card);
        delete m_card;
    } else {
        m_body->insertWidget(1, card);
    }
    m_card = card;
}

} // namespace obre

#include "moc_MonitoringTunnelContentView.cpp"
