/*
 * Shows one saved SSH tunnel as a card and keeps its look in step with the tunnel manager. Data
 * comes in two ways: present() takes a newer record and sets the texts, while the manager's
 * lifecycleStatesChanged leads to refresh(), which looks up this tunnel's state by id and hands it
 * to the tile, status line, switch and tint. Clicks go outward to the manager, the store or the
 * navigation and do not restyle the card themselves; a changed run state comes back through that
 * same signal.
 */
#include "tunnels/ui/TunnelCardView.h"

#include "window/WindowModel.h"
#include "console/AppLogger.h"
#include "logging/AuditLogStore.h"
#include "model/TunnelsStore.h"
#include "monitoring/health/HealthCheckService.h"
#include "monitoring/ui/HealthCheckSheet.h"
#include "platform/ui/DestructiveMenuItem.h"
#include "platform/ui/Symbols.h"
#include "model/ConnectivitySelection.h"
#include "tunnels/TunnelCardRules.h"
#include "tunnels/TunnelManager.h"
#include "tunnels/TunnelWizardSave.h"
#include "platform/ui/SwitchToggle.h"
#include "tunnels/ui/TunnelHealthCheck.h"
#include "tunnels/ui/WizardStyle.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolButton>

namespace obre {

namespace {

using namespace wizardStyle;

} // namespace

// Builds the widgets once; later changes only update them. Every child has to exist before
// present() runs at the end, because present() ends in refresh(), which uses the tile, status
// line, switch and badge without checking them.
TunnelCardView::TunnelCardView(const TunnelConfig &tunnel, WindowModel &appState, QWidget *parent)
    : ConnectivityCard(appState.navigation(), parent)
    , m_tunnel(tunnel)
    , m_appState(appState)
{
    setAccessibleName(tunnel.label);
    auto *card = new QVBoxLayout(this);
    card->setContentsMargins(11, 9, 11, 9);
    card->setSpacing(3);
    auto *row = new QHBoxLayout;
    card->addLayout(row);
    const CardRow parts = beginCardRow(row, this);
    m_tile = parts.tile;
    QVBoxLayout *text = parts.text;
    m_label = cardLine(13, QStringLiteral("#E8E8E8"), this, QFont::Medium);
    parts.title->addWidget(m_label, 0);
    m_badge = new QLabel(this);
    m_badge->setFont(pixelFont(9, QFont::Bold));
    parts.title->addWidget(m_badge);
    parts.title->addStretch(1);
    m_route = cardLine(11, QStringLiteral("#A0A0A0"), this);
    text->addWidget(m_route);
    row->addLayout(text, 1);
    row->addSpacing(4);

    m_edit = cardSymbolButton(QStringLiteral("pencil"), secondaryGrey, QStringLiteral("Edit tunnel configuration"), this);
    m_delete = cardSymbolButton(QStringLiteral("trash"), QColor(0xF8, 0x71, 0x71), QStringLiteral("Delete tunnel"), this);
    connect(m_edit, &QToolButton::clicked, this, &TunnelCardView::openEditor);
    connect(m_delete, &QToolButton::clicked, this, &TunnelCardView::confirmDelete);
    row->addWidget(m_edit);
    row->addWidget(m_delete);
    showOnHover({m_edit, m_delete});
    m_switch = new SwitchToggle(this);
    connect(m_switch, &SwitchToggle::switched, this, &TunnelCardView::setTunnelRunning);
    row->addWidget(m_switch);
    // Under the row, from the text's left edge to the card's right: the buttons shown on hover
    // never take its width, so a reason does not shrink to a word while the pointer is on it.
    m_status = new CardStatusLine(this);
    auto *statusRow = new QHBoxLayout;
    statusRow->setContentsMargins(m_tile->minimumWidth() + row->spacing(), 0, 0, 0);
    statusRow->addWidget(m_status, 1);
    card->addLayout(statusRow);

    // The signal names no tunnel, so the card refreshes whenever it fires and reads only its own
    // id. With no manager nothing is connected, and state() stays empty.
    if (TunnelManager *manager = m_appState.services().tunnelManager)
        connect(manager, &TunnelManager::lifecycleStatesChanged, this, &TunnelCardView::refresh);
    connect(&m_tint, &MotionValue::changed, this, &TunnelCardView::followTint);
    present(tunnel);
    // Set after the first present(), so the switch takes its initial position before this 0.15
    // easing is given to it.
    m_switch->setMotion(Motion::easeInOut(0.15));
}

// The record is stored first because refresh() finds the live state through m_tunnel.id;
// refreshing before the assignment would show the previous record's state.
void TunnelCardView::present(const TunnelConfig &tunnel)
{
    m_tunnel = tunnel;
    setAccessibleName(tunnel.label);
    m_switch->setAccessibleName(QStringLiteral("Run tunnel %1").arg(tunnel.label));
    m_badge->setText(toRaw(tunnel.type).left(1));
    // m_label and m_route are declared as plain QLabel pointers, but setFullText() belongs to
    // ElidedLabel. The unchecked casts hold only as long as cardLine() creates ElidedLabels.
    static_cast<ElidedLabel *>(m_label)->setFullText(tunnel.label);
    static_cast<ElidedLabel *>(m_route)->setFullText(tunnelRouteText(tunnel));
    refresh();
}

ConnectivitySelection TunnelCardView::selection() const
{
    return {ConnectivitySelection::Kind::ssh, m_tunnel.id};
}

// Empty when there is no manager or it holds no entry for this id. The contains() test keeps "no
// entry" apart from a stored state, since value() alone would return a default-constructed one.
std::optional<TunnelLifecycleState> TunnelCardView::state() const
{
    const TunnelManager *manager = m_appState.services().tunnelManager;
    if (!manager || !manager->lifecycleStates.contains(m_tunnel.id))
        return std::nullopt;
    return manager->lifecycleStates.value(m_tunnel.id);
}

bool TunnelCardView::isTunnelRunning() const
{
    const auto s = state();
    return s && isCarrying(s->state);
}

QColor TunnelCardView::statusColor() const
{
    return isTunnelRunning() ? runningGreen : secondaryGrey;
}

// The border needs a definite case, so a tunnel without an entry is drawn like a stopped one.
QColor TunnelCardView::statusBorderColor() const
{
    const auto s = state();
    return cardBorderColour(s ? s->state : TunnelLifecycleState::Case::stopped, runningGreen);
}

// Recomputes the whole look from the manager's current state and keeps nothing from the previous
// call, so repeated calls do no harm. While starting, for example, transitioning is true and
// active false: the tile gets bolt.slash and the switch is disabled until the next state arrives.
void TunnelCardView::refresh()
{
    using C = TunnelLifecycleState::Case;
    const auto s = state();
    const QColor colour = statusColor();
    const bool running = isTunnelRunning();
    const bool transitioning = s && (s->state == C::starting || s->state == C::reconnecting);
    const bool active = s && s->state == C::active;
    // The filled bolt needs exactly the active case, while the colour follows isTunnelRunning(). A
    // state that carries traffic without being active would therefore pair the running green with
    // bolt.slash.
    m_tile->setLook(colour, running, transitioning,
                    active ? QStringLiteral("bolt.fill") : QStringLiteral("bolt.slash"), running ? runningGreen : mutedGrey);
    m_status->present(s, colour);
    m_switch->setChecked(running);
    m_switch->setEnabled(!transitioning);
    m_tint.setTarget(colour);
    // Called directly as well as through m_tint's changed signal, so the badge and the switch have
    // a tint without waiting for the motion's next step.
    followTint();
    update();
}

void TunnelCardView::followTint()
{
    const QColor tint = m_tint.color();
    m_badge->setStyleSheet(QStringLiteral("color: #191A1B; background: %1; border-radius: 3px; padding: 2px 4px;")
                               .arg(withAlpha(tint, 0.85).name(QColor::HexArgb)));
    m_switch->setTint(tint);
}

void TunnelCardView::contextMenuEvent(QContextMenuEvent *event)
{
    // exec() blocks until the menu closes, so the menu can live on the stack while its actions
    // run.
    QMenu menu(this);
    menu.addAction(Symbols::icon(QStringLiteral("pencil")), QStringLiteral("Edit Tunnel"), this,
                   &TunnelCardView::openEditor);
    menu.addSeparator();
    menu.addAction(Symbols::icon(QStringLiteral("stethoscope")), QStringLiteral("Check Health"), this,
                   &TunnelCardView::runHealthCheck);
    menu.addAction(Symbols::icon(QStringLiteral("doc.on.doc")), QStringLiteral("Duplicate Tunnel"), this,
                   &TunnelCardView::duplicateTunnel);
    menu.addSeparator();
    connect(addDestructiveAction(menu, QStringLiteral("Delete Tunnel"), QStringLiteral("trash")), &QAction::triggered,
            this, &TunnelCardView::confirmDelete);
    menu.exec(event->globalPos());
}

// Passes on the user's wish only. The session is looked up at the moment of starting, so a changed
// session list is taken into account, whereas stopping needs just the id.
void TunnelCardView::setTunnelRunning(bool on)
{
    TunnelManager *manager = m_appState.services().tunnelManager;
    if (!manager)
        return;
    if (on)
        manager->start(m_tunnel, sessionForTunnel(m_tunnel, m_appState.inventory().sessions()));
    else
        manager->stop(m_tunnel.id, true);
}

void TunnelCardView::openEditor()
{
    m_appState.navigation().openTunnelWizard(m_tunnel.id);
}

void TunnelCardView::duplicateTunnel()
{
    TunnelsStore *store = m_appState.services().tunnelsStore;
    QList<TunnelConfig> tunnels = store->tunnels();
    // The obre:: qualifier is required: inside this method the plain name finds the member
    // function, which takes no arguments.
    const TunnelConfig copy = obre::duplicateTunnel(m_tunnel, tunnels);
    tunnels.append(copy);
    // The store takes the whole list, so the copy is appended to a local list and handed back.
    // This comes before the wizard opens, because the wizard receives only the copy's id.
    store->setTunnels(tunnels);
    m_appState.inventory().save();
    if (AppLogger *log = m_appState.services().logger)
        log->activity(
            QStringLiteral("Duplicated tunnel '%1' \u2192 '%2' (:%3)").arg(m_tunnel.label, copy.label, copy.localPort),
            LogSource::tunnels);
    if (AuditLogStore *audit = m_appState.services().audit)
        auditTunnelChange(*audit, QStringLiteral("tunnel.duplicated"), copy);
    m_appState.navigation().openTunnelWizard(copy.id);
}

// The message depends on whether the tunnel runs when the question is put. Declining leaves
// everything as it was.
void TunnelCardView::confirmDelete()
{
    const QString title = QStringLiteral("Delete \"%1\"?").arg(m_tunnel.label);
    const QString message = isTunnelRunning()
        ? QStringLiteral("The tunnel is currently running. It will be stopped and then permanently removed.")
        : QStringLiteral("This will permanently remove the tunnel configuration. This cannot be undone.");
    if (!confirm(title, message))
        return;
    // Deleting the record may remove this card, so the record is copied and the window model bound
    // to a local reference first; no member is used from here on. The audit entry needs the copy,
    // because it is written after the deletion.
    const TunnelConfig removed = m_tunnel;
    WindowModel &state = m_appState;
    state.deleteTunnel(removed.id);
    state.stopZombieTunnelRuntimes();
    state.inventory().save();
    if (AuditLogStore *audit = state.services().audit)
        auditTunnelChange(*audit, QStringLiteral("tunnel.deleted"), removed);
}

void TunnelCardView::runHealthCheck()
{
    m_healthSheet = showTunnelHealthCheck(m_appState, m_tunnel.id, this);
}

} // namespace obre

#include "moc_TunnelCardView.cpp"
