/*
 * Shows one web-UI session and offers the single action that fits its state. The card works from
 * its own copy of the list entry and subscribes to no service: present takes a newer entry and
 * derives every text, colour and visibility from it. A click goes to the web-UI service, and the
 * card's look stays as it is until the next present.
 */
#include "tunnels/ui/KubernetesWebUICardView.h"

#include "window/WindowModel.h"
#include "kubernetes/webui/KubernetesWebUIService.h"
#include "platform/ui/ProgressArc.h"
#include "model/ConnectivitySelection.h"
#include "tunnels/ui/WizardStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace obre {

namespace {

using namespace wizardStyle;

const QColor webGreen(0x10, 0xB9, 0x81);

} // namespace

QString KubernetesWebUICardView::routeText(const UnifiedTunnel &unified)
{
    // Only the stopped state hides the port; a starting session already shows it. Without web-UI
    // metadata the text ends after this first half, for example ":43127".
    QString text = unified.state.state == TunnelLifecycleState::Case::stopped
        ? QStringLiteral("\u2014")
        : QLatin1Char(':') + QString::number(unified.localPort);
    if (const auto *web = std::get_if<KubernetesWebUIMetadata>(&unified.metadata))
        text += QStringLiteral(" \u2192 ") + web->resourceKind.toLower() + QLatin1Char('/') + web->resourceName;
    return text;
}

QString KubernetesWebUICardView::subtitleText(const UnifiedTunnel &unified)
{
    if (const auto *web = std::get_if<KubernetesWebUIMetadata>(&unified.metadata))
        return web->clusterName + QStringLiteral(" \u00B7 ") + web->namespaceName + QStringLiteral(" \u00B7 via ")
            + web->strategyLabel;
    return unified.label;
}

KubernetesWebUICardView::KubernetesWebUICardView(const UnifiedTunnel &unified, WindowModel &appState, QWidget *parent)
    : ConnectivityCard(appState.navigation(), parent)
    , m_unified(unified)
    , m_appState(appState)
{
    const TaggedCardLines lines = taggedCardLines(this, QStringLiteral("Web UI"), webGreen);
    QHBoxLayout *row = lines.row;
    m_tile = lines.tile;
    m_title = lines.title;
    m_route = lines.route;
    m_subtitle = lines.detail;
    m_status = lines.status;

    // The button and the spinner share the row's end. present shows at most one of them, as their
    // states don't overlap.
    m_action = new QPushButton(this);
    m_action->setFont(pixelFont(11, QFont::DemiBold));
    m_action->setCursor(Qt::PointingHandCursor);
    connect(m_action, &QPushButton::clicked, this, &KubernetesWebUICardView::triggerAction);
    row->addWidget(m_action);
    m_spinner = new ProgressArc(22, 10, QColor(0xA0, 0xA0, 0xA0), 80, this);
    row->addWidget(m_spinner);

    present(unified);
}

void KubernetesWebUICardView::present(const UnifiedTunnel &unified)
{
    using C = TunnelLifecycleState::Case;
    // Stored before isRunning is called below, which reads m_unified and not the argument.
    m_unified = unified;
    const auto *web = std::get_if<KubernetesWebUIMetadata>(&unified.metadata);
    const QString title = web ? web->displayName : unified.label;
    setAccessibleName(title);
    const C state = unified.state.state;
    const bool running = isRunning();
    const bool transitioning = state == C::starting || state == C::reconnecting;

    // The tile's square follows running, but the symbol turns green only when active. A
    // reconnecting session thus has the running square with the look of an inactive symbol.
    m_tile->setLook(webGreen, running, transitioning,
                    state == C::active ? QStringLiteral("globe") : QStringLiteral("globe.badge.chevron.backward"),
                    state == C::active ? webGreen : mutedGrey);
    m_title->setFullText(title);
    m_route->setFullText(routeText(unified));
    m_subtitle->setFullText(subtitleText(unified));
    m_status->present(unified.state, webGreen);

    const QColor tint = running ? QColor(0xFC, 0x81, 0x81) : webGreen;
    // The background is written as "#AARRGGBB" because the plain name() drops the alpha. For
    // "Start", green at 0.2 becomes "#3310b981", since 0.2 of 255 is 51, or hex 33.
    m_action->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 9px; "
                                           "padding: 3px 8px; } QPushButton:focus { border: 1px solid %1; }")
                                .arg(tint.name(), withAlpha(tint, running ? 0.18 : 0.2).name(QColor::HexArgb)));
    if (running) {
        m_action->setText(QStringLiteral("Stop"));
        m_action->setToolTip(QStringLiteral("Stop this Web UI port-forward (keeps the tab open)"));
    } else {
        m_action->setText(QStringLiteral("Start"));
        m_action->setToolTip(QStringLiteral("Re-bind a local port and resume this Web UI session"));
    }
    // Starting shows the spinner instead of the button. A failed session shows neither, leaving
    // the status line to give the reason.
    m_action->setVisible(running || state == C::stopped);
    m_spinner->setVisible(state == C::starting);
    update();
}

bool KubernetesWebUICardView::isRunning() const
{
    return isCarrying(m_unified.state.state);
}

ConnectivitySelection KubernetesWebUICardView::selection() const
{
    return ConnectivitySelection::kubernetesWebUI(m_unified.id);
}

QString KubernetesWebUICardView::actionTitle() const
{
    // isHidden tells whether the button itself was hidden, so the answer is right even before the
    // card's window is shown, when isVisible would be false.
    return m_action->isHidden() ? QString() : m_action->text();
}

QString KubernetesWebUICardView::statusText() const
{
    return m_status->text();
}

void KubernetesWebUICardView::triggerAction()
{
    KubernetesWebUIService *service = m_appState.services().webUIService;
    // This method is public and can run without a click, so the hidden button is tested here too:
    // a starting session is neither stopped nor bound again.
    if (!service || m_action->isHidden())
        return;
    if (isRunning())
        service->stop(m_unified.id, QStringLiteral("user stopped"));
    else
        service->rebind(m_unified.id); // its outcome reaches the card through the list
}

QColor KubernetesWebUICardView::statusBorderColor() const
{
    // Uses the last presented entry, so the border and the button's label agree on the state.
    return cardBorderColour(m_unified.state.state, webGreen);
}

} // namespace obre

#include "moc_KubernetesWebUICardView.cpp"
