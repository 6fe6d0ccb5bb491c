#include "tunnels/ui/TunnelCardView.h"

#include "appstate/AppState.h"
#include "logging/AppLogger.h"
#include "logging/AuditLogStore.h"
#include "model/TunnelsStore.h"
#include "platform/ui/PlainTextMessageBox.h"
#include "platform/ui/Symbols.h"
#include "tunnels/ConnectivitySelection.h"
#include "tunnels/TunnelCardRules.h"
#include "tunnels/TunnelManager.h"
#include "tunnels/TunnelWizardSave.h"
#include "tunnels/ui/SwitchToggle.h"
#include "tunnels/ui/WizardStyle.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>

namespace obre {

namespace {

using namespace wizardStyle;

const QColor green(0x34, 0xC7, 0x59);
const QColor secondary(0xA0, 0xA0, 0xA0);
const QColor muted(0x6E, 0x6E, 0x6E);
const QColor red(0xFC, 0x81, 0x81);

QToolButton *hoverButton(const QString &symbol, const QColor &tint, const QString &tip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setIcon(Symbols::icon(symbol, tint));
    button->setIconSize(QSize(11, 11));
    button->setFixedSize(22, 22);
    button->setAutoRaise(true);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    return button;
}

// One line that gives way to the card's width, ending in "…" when it must.
class ElidedLabel : public QLabel {
public:
    using QLabel::QLabel;
    void setFullText(const QString &text)
    {
        m_full = text;
        setToolTip(text);
        elide();
    }
    QSize minimumSizeHint() const override { return {20, QLabel::minimumSizeHint().height()}; }
    QSize sizeHint() const override
    {
        return {fontMetrics().horizontalAdvance(m_full) + 2, QLabel::sizeHint().height()};
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        elide();
    }

private:
    void elide() { setText(fontMetrics().elidedText(m_full, Qt::ElideRight, std::max(0, width()))); }
    QString m_full;
};

} // namespace

TunnelStatusTile::TunnelStatusTile(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(34, 34);
    m_spin.setInterval(80);
    connect(&m_spin, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

void TunnelStatusTile::setState(const std::optional<TunnelLifecycleState> &state)
{
    m_state = state;
    const bool changing = state
        && (state->state == TunnelLifecycleState::Case::starting
            || state->state == TunnelLifecycleState::Case::reconnecting);
    if (changing && !m_spin.isActive())
        m_spin.start();
    else if (!changing)
        m_spin.stop();
    update();
}

void TunnelStatusTile::paintEvent(QPaintEvent *)
{
    using C = TunnelLifecycleState::Case;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool running = m_state && (m_state->state == C::active || m_state->state == C::reconnecting);
    const QColor colour = running ? green : secondary;
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 8, 8);
    p.fillPath(path, withAlpha(colour, running ? 0.2 : 0.08));
    if (m_spin.isActive()) {
        p.setPen(QPen(withAlpha(Qt::white, 0.7), 1.5, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(QRectF(11, 11, 12, 12), -m_angle * 16, 270 * 16);
        return;
    }
    const bool active = m_state && m_state->state == C::active;
    Symbols::icon(active ? QStringLiteral("bolt.fill") : QStringLiteral("bolt.slash"), running ? green : muted)
        .paint(&p, QRect(10, 10, 14, 14));
}

TunnelCardView::TunnelCardView(const TunnelConfig &tunnel, AppState &appState, QWidget *parent)
    : QWidget(parent)
    , m_tunnel(tunnel)
    , m_appState(appState)
{
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(tunnel.label);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(11, 9, 11, 9);
    row->setSpacing(10);
    m_tile = new TunnelStatusTile(this);
    row->addWidget(m_tile);

    auto *text = new QVBoxLayout;
    text->setSpacing(3);
    auto *title = new QHBoxLayout;
    title->setSpacing(5);
    m_label = new ElidedLabel(this);
    m_label->setFont(pixelFont(13, QFont::Medium));
    m_label->setStyleSheet(QStringLiteral("color: #E8E8E8;"));
    m_label->setTextFormat(Qt::PlainText);
    title->addWidget(m_label, 0);
    m_badge = new QLabel(toRaw(tunnel.type).left(1), this);
    m_badge->setFont(pixelFont(9, QFont::Bold));
    title->addWidget(m_badge);
    title->addStretch(1);
    text->addLayout(title);
    m_route = new ElidedLabel(this);
    m_route->setFont(pixelFont(11));
    m_route->setTextFormat(Qt::PlainText);
    m_route->setStyleSheet(QStringLiteral("color: #A0A0A0;"));
    text->addWidget(m_route);
    m_statusRow = new QWidget(this);
    auto *status = new QHBoxLayout(m_statusRow);
    status->setContentsMargins(0, 0, 0, 0);
    status->setSpacing(4);
    m_statusIcon = new QLabel(m_statusRow);
    m_statusIcon->setPixmap(
        Symbols::icon(QStringLiteral("exclamationmark.triangle.fill"), QColor(0xFB, 0xBF, 0x24)).pixmap(9, 9));
    status->addWidget(m_statusIcon, 0, Qt::AlignTop);
    m_statusText = new QLabel(m_statusRow);
    m_statusText->setFont(pixelFont(10));
    m_statusText->setTextFormat(Qt::PlainText);
    m_statusText->setWordWrap(true);
    m_statusText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    status->addWidget(m_statusText, 1);
    text->addWidget(m_statusRow);
    row->addLayout(text, 1);
    row->addSpacing(4);

    m_edit = hoverButton(QStringLiteral("pencil"), secondary, QStringLiteral("Edit tunnel configuration"), this);
    m_delete = hoverButton(QStringLiteral("trash"), QColor(0xF8, 0x71, 0x71), QStringLiteral("Delete tunnel"), this);
    connect(m_edit, &QToolButton::clicked, this, &TunnelCardView::openEditor);
    connect(m_delete, &QToolButton::clicked, this, &TunnelCardView::confirmDelete);
    row->addWidget(m_edit);
    row->addWidget(m_delete);
    m_switch = new SwitchToggle(this);
    m_switch->setAccessibleName(QStringLiteral("Run tunnel %1").arg(tunnel.label));
    connect(m_switch, &SwitchToggle::switched, this, &TunnelCardView::setTunnelRunning);
    row->addWidget(m_switch);

    if (TunnelManager *manager = m_appState.services().tunnelManager)
        connect(manager, &TunnelManager::lifecycleStatesChanged, this, &TunnelCardView::refresh);
    connect(&m_appState.navigation(), &Navigation::selectedConnectivityChanged, this, [this] { update(); });
    refresh();
}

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
    return s
        && (s->state == TunnelLifecycleState::Case::active || s->state == TunnelLifecycleState::Case::reconnecting);
}

bool TunnelCardView::isSelected() const
{
    return m_appState.navigation().selectedConnectivity()
        == std::optional(ConnectivitySelection{ConnectivitySelection::Kind::ssh, m_tunnel.id});
}

QColor TunnelCardView::statusColor() const
{
    return isTunnelRunning() ? green : secondary;
}

void TunnelCardView::refresh()
{
    using C = TunnelLifecycleState::Case;
    const auto s = state();
    const QColor colour = statusColor();
    m_tile->setState(s);
    static_cast<ElidedLabel *>(m_label)->setFullText(m_tunnel.label);
    m_badge->setStyleSheet(QStringLiteral("color: #191A1B; background: %1; border-radius: 3px; padding: 2px 4px;")
                               .arg(withAlpha(colour, 0.85).name(QColor::HexArgb)));
    static_cast<ElidedLabel *>(m_route)->setFullText(tunnelRouteText(m_tunnel));
    const bool failed = s && s->state == C::failed;
    const bool starting = s && s->state == C::starting;
    m_statusRow->setVisible(failed || starting);
    m_statusIcon->setVisible(failed);
    m_statusText->setMaximumHeight(failed ? QFontMetrics(m_statusText->font()).lineSpacing() * 2 + 2 : QWIDGETSIZE_MAX);
    m_statusText->setText(failed ? s->reason : QStringLiteral("Connecting\u2026"));
    m_statusText->setStyleSheet(failed
                                    ? QStringLiteral("color: #FC8181;")
                                    : QStringLiteral("color: %1;").arg(withAlpha(colour, 0.8).name(QColor::HexArgb)));
    m_switch->setChecked(isTunnelRunning());
    m_switch->setTint(colour);
    m_switch->setEnabled(!(s && (s->state == C::starting || s->state == C::reconnecting)));
    m_edit->setVisible(m_hovered);
    m_delete->setVisible(m_hovered);
    update();
}

void TunnelCardView::paintEvent(QPaintEvent *)
{
    using C = TunnelLifecycleState::Case;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(frame, 8, 8);
    const bool selected = isSelected();
    p.fillPath(path, selected ? withAlpha(accent, 0.08) : withAlpha(backing, 0.5));
    const auto s = state();
    QColor border(0x34, 0x37, 0x3F);
    if (s && s->state == C::failed)
        border = withAlpha(red, 0.45);
    else if (isTunnelRunning())
        border = withAlpha(green, 0.35);
    p.setPen(QPen(border, 1));
    p.drawPath(path);
    if (selected) {
        QPainterPath marker;
        marker.addRoundedRect(QRectF(0, 0, 2, height()), 1, 1);
        p.fillPath(marker, accent);
    }
    if (hasFocus()) {
        p.setPen(QPen(withAlpha(accent, 0.8), 1, Qt::DotLine));
        p.drawRoundedRect(frame.adjusted(2, 2, -2, -2), 6, 6);
    }
}

void TunnelCardView::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    refresh();
    QWidget::enterEvent(event);
}

void TunnelCardView::leaveEvent(QEvent *event)
{
    m_hovered = false;
    refresh();
    QWidget::leaveEvent(event);
}

void TunnelCardView::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    emit clicked();
}

void TunnelCardView::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        emit clicked();
        return;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        confirmDelete();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void TunnelCardView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    menu.addAction(Symbols::icon(QStringLiteral("pencil")), QStringLiteral("Edit Tunnel"), this,
                   &TunnelCardView::openEditor);
    menu.addSeparator();
    menu.addAction(Symbols::icon(QStringLiteral("doc.on.doc")), QStringLiteral("Duplicate Tunnel"), this,
                   &TunnelCardView::duplicateTunnel);
    menu.addSeparator();
    menu.addAction(Symbols::icon(QStringLiteral("trash")), QStringLiteral("Delete Tunnel"), this,
                   &TunnelCardView::confirmDelete);
    menu.exec(event->globalPos());
}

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
    const TunnelConfig copy = obre::duplicateTunnel(m_tunnel, tunnels);
    tunnels.append(copy);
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

void TunnelCardView::confirmDelete()
{
    const QString title = QStringLiteral("Delete \"%1\"?").arg(m_tunnel.label);
    const QString message = isTunnelRunning()
        ? QStringLiteral("The tunnel is currently running. It will be stopped and then permanently removed.")
        : QStringLiteral("This will permanently remove the tunnel configuration. This cannot be undone.");
    QString answer;
    if (ask) {
        answer = ask(title, message, {QStringLiteral("Delete"), QStringLiteral("Cancel")});
    } else {
        QMessageBox box(QMessageBox::Warning, title, message, QMessageBox::NoButton, window());
        QPushButton *remove = box.addButton(QStringLiteral("Delete"), QMessageBox::AcceptRole);
        box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
        box.setDefaultButton(remove);
        showAsPlainText(box);
        box.exec();
        answer = box.clickedButton() == remove ? QStringLiteral("Delete") : QString();
    }
    if (answer != QLatin1StringView("Delete"))
        return;
    const TunnelConfig removed = m_tunnel;
    AppState &state = m_appState;
    state.deleteTunnel(removed.id);
    state.stopZombieTunnelRuntimes();
    state.inventory().save();
    if (AuditLogStore *audit = state.services().audit)
        auditTunnelChange(*audit, QStringLiteral("tunnel.deleted"), removed);
}

} // namespace obre

#include "moc_TunnelCardView.cpp"
