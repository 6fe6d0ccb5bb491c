/*
 * Fills the details pane for one record, held as a variant of an SSH tunnel or a Kubernetes
 * port-forward. The constructor builds a lasting scroll area and subscribes to the stores and
 * managers; refresh() compares the live state with the one last shown and, if it differs, rebuilds
 * everything under m_live: header, topology, runtime rows and action buttons. The buttons call the
 * managers, whose change signals lead back to refresh(). Starting and stopping are free functions
 * that need only the window model and a record, so they can outlive the pane.
 */
#include "tunnels/ui/TunnelDetailsView.h"

#include "window/Inventory.h"
#include "window/WindowModel.h"
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/workspace/KubernetesPortForwardManager.h"
#include "logging/AuditLogStore.h"
#include "model/TunnelsStore.h"
#include "monitoring/health/HealthCheckService.h"
#include "monitoring/ui/HealthCheckSheet.h"
#include "platform/ui/HairlineOutline.h"
#include "platform/ui/SymbolTextButton.h"
#include "platform/ui/Symbols.h"
#include "model/ConnectivitySelection.h"
#include "tunnels/TopologyHealth.h"
#include "tunnels/TunnelCardRules.h"
#include "tunnels/TunnelManager.h"
#include "tunnels/TunnelWizardForm.h"
#include "tunnels/TunnelWizardSave.h"
#include "tunnels/ui/ConnectivityCard.h"
#include "tunnels/ui/TunnelHealthCheck.h"
#include "tunnels/ui/TunnelTopologyRow.h"
#include "tunnels/ui/TunnelTopologyRows.h"
#include "tunnels/ui/WizardStyle.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <optional>

namespace obre {

namespace {

using namespace wizardStyle;
using C = TunnelLifecycleState::Case;

const QColor actionRed(0xF8, 0x71, 0x71);

// Tests for a truly empty string. Text made of spaces is returned unchanged, so callers that want
// it shown as a dash must trim it first.
QString dashIfEmpty(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("\u2014") : text;
}

QLabel *sectionTitle(const QString &title, QWidget *parent)
{
    auto *label = new QLabel(title.toUpper(), parent);
    QFont font = pixelFont(11, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: #6E6E6E;"));
    return label;
}

// A capsule's text; the state capsule leads with a 7-point dot of its colour, 5 points before
// the text.
class Capsule : public QLabel {
public:
    Capsule(const QString &text, const QColor &colour, int size, QFont::Weight weight, bool dot, QWidget *parent)
        : QLabel(text, parent)
        , m_colour(colour)
        , m_dot(dot)
    {
        // Without this QLabel guesses the format, and a kind or state text that looks like markup
        // would be rendered as rich text.
        setTextFormat(Qt::PlainText);
        setFont(pixelFont(size, weight));
        // The left padding makes room for the dot: 8 + 7 + 5 = 20 pixels with it, 8 without. The
        // number goes in through a second arg() call because the multi-string form takes strings
        // only.
        setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 9px; padding: 3px 8px 3px %3px;")
                          .arg(colour.name(), withAlpha(colour, 0.12).name(QColor::HexArgb))
                          .arg(dot ? dotLeft + dotSize + 5 : dotLeft));
    }

protected:
    // The label paints its background and text first and the dot goes on top, inside the left
    // padding. It is centred by height: in a capsule 21 pixels high it starts at (21 - 7) / 2 = 7.
    void paintEvent(QPaintEvent *event) override
    {
        QLabel::paintEvent(event);
        if (!m_dot)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_colour);
        painter.drawEllipse(QRectF(dotLeft, (height() - dotSize) / 2.0, dotSize, dotSize));
    }

private:
    static constexpr int dotLeft = 8;
    static constexpr int dotSize = 7;
    QColor m_colour;
    bool m_dot;
};

QLabel *capsule(const QString &text, const QColor &colour, int size, QFont::Weight weight, QWidget *parent,
                bool dot = false)
{
    return new Capsule(text, colour, size, weight, dot, parent);
}

// A button of the actions bar: its symbol and title 6 apart in its colour, outlined in it at
// half strength (or in `outline` when given); both grey when disabled, the symbol as fully as
// the title.
QPushButton *actionButton(const QString &symbol, const QString &title, const QColor &colour, bool disabled,
                          QWidget *parent, const std::optional<QColor> &outline = std::nullopt, int symbolSize = 11)
{
    const QColor tint = disabled ? mutedGrey : colour;
    auto *button = new SymbolTextButton(title, 6, parent);
    button->setIcon(Symbols::icon(symbol, tint, tint));
    button->setLabelColor(tint);
    button->setIconSize(QSize(symbolSize, symbolSize));
    button->setFont(pixelFont(12, QFont::DemiBold));
    button->setEnabled(!disabled);
    button->setCursor(disabled ? Qt::ArrowCursor : Qt::PointingHandCursor);
    // The border colour is chosen in order: disabled wins over everything, then a given outline,
    // then the button's own colour at half strength. On focus the border takes the full text
    // colour, so keyboard focus stays visible whichever outline was chosen.
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: 7px; "
                       "padding: 7px 12px; } QPushButton:focus { border: 1px solid %1; }")
            .arg(tint.name(), withAlpha(backing, disabled ? 0.5 : 1.0).name(QColor::HexArgb),
                 disabled  ? withAlpha(QColor(0x34, 0x37, 0x3F), 0.5).name(QColor::HexArgb)
                 : outline ? outline->name(QColor::HexArgb)
                           : withAlpha(colour, 0.5).name(QColor::HexArgb)));
    return button;
}

// Takes the model and the record instead of being a method, because restartRecord() calls it from
// a timer when the pane may already be gone.
void startItem(WindowModel &appState, const TunnelRecord &record)
{
    if (const auto *tunnel = std::get_if<TunnelConfig>(&record)) {
        if (TunnelManager *manager = appState.services().tunnelManager)
            manager->start(*tunnel, sessionForTunnel(*tunnel, appState.inventory().sessions()));
        return;
    }
    // std::get cannot throw here: the SSH case has returned above, which leaves the port-forward
    // as the held alternative.
    const auto &forward = std::get<kube::KubernetesPortForward>(record);
    KubernetesPortForwardManager *manager = appState.services().kubernetesPortForwards;
    const KubernetesStore *store = appState.services().kubernetesStore;
    if (!manager || !store)
        return;
    // The forward stores its cluster's id, but the manager wants the context name, so the cluster
    // is looked up on each start. If no cluster has that id, the loop ends and nothing is started.
    for (const KubernetesClusterRecord &cluster : store->clusters())
        if (cluster.id == forward.clusterId) {
            (void)manager->start(forward.id, cluster.contextName); // a refusal shows as its failed state
            return;
        }
}

// The counterpart of startItem(). A port-forward is stopped by its id alone, so no cluster lookup
// is needed and a forward can be stopped even after its cluster has left the store.
void stopItem(WindowModel &appState, const TunnelRecord &record)
{
    if (const auto *tunnel = std::get_if<TunnelConfig>(&record)) {
        if (TunnelManager *manager = appState.services().tunnelManager)
            manager->stop(tunnel->id, true);
    } else if (KubernetesPortForwardManager *manager = appState.services().kubernetesPortForwards) {
        manager->stop(std::get<kube::KubernetesPortForward>(record).id);
    }
}

} // namespace

TunnelDetailsView::TunnelDetailsView(TunnelRecord record, WindowModel &appState, std::function<void()> onEdit,
                                     QWidget *parent)
    : QWidget(parent)
    , m_record(std::move(record))
    , m_appState(appState)
    , m_onEdit(std::move(onEdit))
{
    setObjectName(QStringLiteral("TunnelDetailsView"));
    // A QWidget subclass does not paint a style sheet background by itself; this attribute makes
    // it do so.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#TunnelDetailsView, #TunnelDetailsPage { background: #191A1B; }"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    m_page = new QWidget(scroll);
    m_page->setObjectName(QStringLiteral("TunnelDetailsPage"));
    m_column = new QVBoxLayout(m_page);
    m_column->setContentsMargins(28, 28, 28, 28);
    // The stretch stays last in the column for the pane's whole life. refresh() inserts its
    // content at index 0, above it, which keeps short content at the top.
    m_column->addStretch(1);
    scroll->setWidget(m_page);
    outer->addWidget(scroll);

    const auto later = [this] { refresh(); };
    if (isSsh()) {
        // The texts show the saved values: an edit saved meanwhile shows at once.
        if (TunnelsStore *store = m_appState.services().tunnelsStore)
            connect(store, &TunnelsStore::tunnelsChanged, this, [this, store] {
                // tunnelsChanged does not say which tunnel changed, so the own record is searched
                // by id and compared. Edits to other tunnels, or a save that changes nothing here,
                // cause no rebuild.
                for (const TunnelConfig &tunnel : store->tunnels())
                    if (tunnel.id == id() && !(tunnel == std::get<TunnelConfig>(m_record))) {
                        m_record = tunnel;
                        // refresh() returns early while the state is the same, and an edit need
                        // not change the state. Forgetting the shown state forces the rebuild that
                        // brings in the new texts.
                        m_shownState.reset();
                        refresh();
                    }
            });
        if (TunnelManager *manager = m_appState.services().tunnelManager)
            connect(manager, &TunnelManager::lifecycleStatesChanged, this, later);
        // The topology's host colour follows its session's group, subgroup and own colour.
        Inventory &inventory = m_appState.inventory();
        // The braced list works only because these signals share one member-pointer type; a signal
        // with other parameters would not compile here and needs its own connect.
        for (auto signal : {&Inventory::sessionsChanged, &Inventory::groupColorsChanged,
                            &Inventory::subgroupColorsChanged, &Inventory::customSubgroupsChanged})
            connect(&inventory, signal, this, [this] {
                if (!m_topology)
                    return;
                // A colour change leaves the lifecycle state alone, so refresh() would skip it.
                // The existing row is recoloured in place instead, and only when the colour really
                // differs.
                const QColor colour = tunnelHostColor(std::get<TunnelConfig>(m_record), &m_appState);
                if (m_topology->hostColor() != colour) {
                    m_topology->setHostColor(colour);
                    m_topology->update();
                }
            });
    } else if (KubernetesPortForwardManager *manager = m_appState.services().kubernetesPortForwards) {
        connect(manager, &KubernetesPortForwardManager::changed, this, later);
    }
    refresh();
}

// The explicit reference return type matters: with a deduced type the lambda would return a copy,
// and id() would hand out a reference to a temporary. The result points into m_record, so it is
// valid only while the pane lives and the record is not replaced.
const QUuid &TunnelDetailsView::id() const
{
    return std::visit([](const auto &item) -> const QUuid & { return item.id; }, m_record);
}

QString TunnelDetailsView::label() const
{
    return std::visit([](const auto &item) { return item.label; }, m_record);
}

// Answers from the manager in charge of the record's kind. Without that manager, or for an SSH id
// missing from its map, the result is a default-constructed state, so callers need no empty case.
TunnelLifecycleState TunnelDetailsView::currentState() const
{
    if (isSsh()) {
        const TunnelManager *manager = m_appState.services().tunnelManager;
        return manager ? manager->lifecycleStates.value(id()) : TunnelLifecycleState{};
    }
    const KubernetesPortForwardManager *manager = m_appState.services().kubernetesPortForwards;
    return manager ? manager->state(id()) : TunnelLifecycleState{};
}

// The switch has no default, so a compiler can warn when a new case is added. Stopped breaks out
// to the final return, and a second reconnect attempt reads "Reconnecting (2)".
QString TunnelDetailsView::stateText() const
{
    const TunnelLifecycleState s = currentState();
    switch (s.state) {
    case C::starting:
        return QStringLiteral("Starting");
    case C::active:
        return QStringLiteral("Running");
    case C::reconnecting:
        return QStringLiteral("Reconnecting (%1)").arg(s.attempt);
    case C::failed:
        return QStringLiteral("Failed");
    case C::stopped:
        break;
    }
    return QStringLiteral("Stopped");
}

// An SSH tunnel may have no web address, and addActions() then leaves out the browser button. A
// port-forward has one even while stopped. With 8080 saved and kubectl listening on 8081 the
// address ends in :8081; with no listening port known it ends in :8080.
std::optional<QUrl> TunnelDetailsView::browserURL() const
{
    if (const auto *tunnel = std::get_if<TunnelConfig>(&m_record))
        return tunnel->webURL();
    // Where kubectl listens: another port when the saved one was taken.
    const auto &forward = std::get<kube::KubernetesPortForward>(m_record);
    return QUrl(QStringLiteral("http://127.0.0.1:") + QString::number(forwardListeningPort().value_or(forward.localPort)));
}

// Empty without a manager or when the manager reports no port; browserURL() then falls back to the
// saved one.
std::optional<int> TunnelDetailsView::forwardListeningPort() const
{
    const KubernetesPortForwardManager *manager = m_appState.services().kubernetesPortForwards;
    return manager ? manager->listeningPort(id()) : std::nullopt;
}

// Returns the rows made by the last rebuild, the same ones the grid displays, and does not compute
// them afresh.
QList<QPair<QString, QString>> TunnelDetailsView::runtimeRows() const
{
    return m_rows;
}

// Lists the buttons in the order they were added to the bar. While the record is starting, for
// example, the list begins with "Stop (disabled)", "Restart (disabled)".
QStringList TunnelDetailsView::actionTitles() const
{
    QStringList titles;
    for (const QPushButton *button : m_actions)
        titles << (button->isEnabled() ? button->text() : button->text() + QStringLiteral(" (disabled)"));
    return titles;
}

// Runs on every manager signal, including those about other items, so the comparison with
// m_shownState keeps the pane from being rebuilt for nothing. Anything else that alters the
// content must reset m_shownState first, as the tunnelsChanged handler does.
void TunnelDetailsView::refresh()
{
    const TunnelLifecycleState state = currentState();
    if (m_shownState == state)
        return;
    m_shownState = state;

    // A button of the old content may be the one being clicked: it goes once its click is done.
    if (m_live) {
        // Deletion waits for the event loop, so the old content is hidden and taken out of the
        // layout now; otherwise it would share the column with its replacement until then.
        m_live->hide();
        m_column->removeWidget(m_live);
        m_live->deleteLater();
    }
    m_live = new QWidget(m_page);
    m_column->insertWidget(0, m_live);
    auto *column = new QVBoxLayout(m_live);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    m_live->setMaximumWidth(980);
    addHeader(*column, state);
    addTopology(*column, state);
    // Must come before addRuntimeGrid(), which reads m_rows instead of taking the rows as an
    // argument.
    m_rows = makeRuntimeRows(state);
    addRuntimeGrid(*column);
    addActions(*column, state);
}

// The symbol, name, state and kind, and the edit button of a saved tunnel.
void TunnelDetailsView::addHeader(QVBoxLayout &column, const TunnelLifecycleState &state)
{
    // The accent colour is what remains for starting and reconnecting; the other three cases
    // override it.
    QColor stateColour = accentColor();
    if (state.state == C::active)
        stateColour = runningGreen;
    else if (state.state == C::failed)
        stateColour = actionRed;
    else if (state.state == C::stopped)
        stateColour = mutedGrey;
    const bool bolt = state.isUp();
    auto *header = new QHBoxLayout;
    header->setSpacing(14);
    auto *icon = new QLabel(m_live);
    icon->setFixedSize(44, 44);
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;")
                            .arg(withAlpha(accentColor(), 0.18).name(QColor::HexArgb)));
    icon->setPixmap(Symbols::icon(bolt ? QStringLiteral("bolt.fill") : QStringLiteral("bolt.slash"),
                                  bolt ? accentColor() : mutedGrey)
                        .pixmap(18, 18));
    header->addWidget(icon);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    auto *name = new QLabel(label(), m_live);
    name->setTextFormat(Qt::PlainText);
    name->setFont(pixelFont(20, QFont::Bold));
    name->setStyleSheet(QStringLiteral("color: #E8E8E8;"));
    titles->addWidget(name);
    auto *capsules = new QHBoxLayout;
    capsules->setSpacing(8);
    m_stateLabel = capsule(stateText(), stateColour, 11, QFont::DemiBold, m_live, true);
    m_stateLabel->setObjectName(QStringLiteral("stateCapsule"));
    capsules->addWidget(m_stateLabel);
    const QString kind = isSsh() ? toRaw(std::get<TunnelConfig>(m_record).type)
                                 : std::get<kube::KubernetesPortForward>(m_record).targetKind;
    QLabel *kindCapsule = capsule(kind, secondaryGrey, 10, QFont::Bold, m_live);
    kindCapsule->setObjectName(QStringLiteral("kindCapsule"));
    capsules->addWidget(kindCapsule);
    capsules->addStretch(1);
    titles->addLayout(capsules);
    header->addLayout(titles);
    header->addStretch(1);
    // Only SSH tunnels get the button; a port-forward's header ends with the stretch.
    if (isSsh()) {
        // The header's button has the page's hairline round it, not its own colour's.
        auto *edit = actionButton(QStringLiteral("pencil"), QStringLiteral("Edit"), QColor(0xE8, 0xE8, 0xE8), false,
                                  m_live, QColor(0x34, 0x37, 0x3F), 12);
        edit->setObjectName(QStringLiteral("editButton"));
        edit->setToolTip(QStringLiteral("Edit tunnel configuration"));
        // Calling an empty std::function throws, so a pane created without an edit callback
        // ignores the click.
        connect(edit, &QPushButton::clicked, this, [this] {
            if (m_onEdit)
                m_onEdit();
        });
        header->addWidget(edit);
    }
    column.addLayout(header);
}

// Each rebuild makes a new row and points m_topology at it, so the inventory handlers set up in
// the constructor recolour the row now on show. The port-forward's row also gets the listening
// port, which can differ from the saved one.
void TunnelDetailsView::addTopology(QVBoxLayout &column, const TunnelLifecycleState &state)
{
    const TopologyHealth health = TopologyHealth::forState(state);
    auto *topology = new QVBoxLayout;
    topology->setSpacing(12);
    topology->addWidget(sectionTitle(QStringLiteral("Topology"), m_live));
    if (const auto *tunnel = std::get_if<TunnelConfig>(&m_record)) {
        m_topology = makeSshTopologyRow(*tunnel, health, &m_appState, m_onEdit, m_live);
    } else {
        m_topology = makePortForwardTopologyRow(std::get<kube::KubernetesPortForward>(m_record), health, m_live,
                                                forwardListeningPort());
    }
    topology->addWidget(m_topology);
    column.addLayout(topology);
}

// The saved addresses, then what runs now.
QList<QPair<QString, QString>> TunnelDetailsView::makeRuntimeRows(const TunnelLifecycleState &state) const
{
    QList<QPair<QString, QString>> rows;
    if (const auto *tunnel = std::get_if<TunnelConfig>(&m_record)) {
        // A tunnel through a saved session shows that session's name. With a direct host the text
        // is assembled: user "dev", host "db1" and port "2222" give "dev@db1:2222". Port "22" is
        // left off, and an empty user name drops the "@" too.
        QString source = tunnel->targetSessionName;
        if (tunnel->useDirectHost) {
            source = tunnel->directUsername.isEmpty() ? QString() : tunnel->directUsername + QLatin1Char('@');
            source += tunnel->directHost;
            if (tunnel->directSSHPort != u"22")
                source += QLatin1Char(':') + tunnel->directSSHPort;
        }
        rows << QPair{QStringLiteral("Source"), source};
        const QString address = tunnel->destinationAddress.trimmed();
        const QString port = tunnel->destinationPort.trimmed();
        const bool dynamic = tunnel->type == TunnelForwardingType::dynamic;
        // The dash appears only when address and port are both empty after trimming; a port of
        // "5432" alone shows as ":5432". A dynamic tunnel has no fixed destination, so it gets a
        // fixed text here and no Remote Port row below.
        rows << QPair{QStringLiteral("Destination"),
                        dynamic ? QStringLiteral("Dynamic SOCKS proxy")
                                : (address.isEmpty() && port.isEmpty() ? QStringLiteral("\u2014")
                                                                       : address + QLatin1Char(':') + port)};
        rows << QPair{QStringLiteral("Local Port"), QLatin1Char(':') + dashIfEmpty(tunnel->localPort)};
        if (!dynamic)
            rows << QPair{QStringLiteral("Remote Port"), dashIfEmpty(tunnel->destinationPort)};
        const QString bind = tunnel->bindAddress.trimmed();
        rows << QPair{QStringLiteral("Bind Address"), bind.isEmpty() ? QStringLiteral("127.0.0.1") : bind};
        rows << QPair{QStringLiteral("Auto-start"), tunnel->autoStart ? QStringLiteral("On") : QStringLiteral("Off")};
    } else {
        const auto &forward = std::get<kube::KubernetesPortForward>(m_record);
        rows << QPair{QStringLiteral("Source"), forward.clusterName + QStringLiteral(" \u00B7 ") + forward.namespaceName};
        rows << QPair{QStringLiteral("Destination"), forward.targetKind + QLatin1Char('/') + forward.targetName};
        // This is the saved port, even while kubectl listens on another one; the topology row and
        // the browser address use forwardListeningPort() instead.
        rows << QPair{QStringLiteral("Local Port"), QLatin1Char(':') + QString::number(forward.localPort)};
        rows << QPair{QStringLiteral("Remote Port"), QString::number(forward.remotePort)};
        rows << QPair{QStringLiteral("Bind Address"), QStringLiteral("127.0.0.1")};
    }
    // The reason is shown only while the state is failed, so the row disappears with the rebuild
    // that follows a new start.
    if (state.state == C::failed)
        rows << QPair{QStringLiteral("Last Error"), state.reason};

    return rows;
}

namespace {

// One label and value of the runtime card: the value selectable, on at most two lines.
QWidget *detailRow(const QString &key, const QString &value, const QColor &valueColour, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("RuntimeRow"));
    HairlineOutline::apply(row, withAlpha(QColor(0x34, 0x37, 0x3F), 0.5), 0, HairlineOutline::Edges::bottom);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(14, 10, 14, 10);
    line->setSpacing(16);
    auto *name = new QLabel(key, row);
    // The fixed width lines up the values, since each row is a separate widget with its own layout
    // and shares no column with the others.
    name->setFixedWidth(110);
    QFont font = pixelFont(11, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
    name->setFont(font);
    name->setStyleSheet(QStringLiteral("color: #6E6E6E;"));
    line->addWidget(name, 0, Qt::AlignTop);
    auto *text = new QLabel(value, row);
    // Names and error texts come from outside this view; as plain text, any angle brackets in them
    // show as typed.
    text->setTextFormat(Qt::PlainText);
    text->setFont(pixelFont(12));
    text->setWordWrap(true);
    // Two lines plus 2 pixels: a line spacing of 15 allows 32. The font has to be set before this,
    // because the limit is measured from it. Longer text is cut off on screen, though the label
    // still holds all of it.
    text->setMaximumHeight(QFontMetrics(text->font()).lineSpacing() * 2 + 2);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text->setStyleSheet(QStringLiteral("color: %1;").arg(valueColour.name()));
    line->addWidget(text, 1);
    return row;
}

} // namespace

void TunnelDetailsView::addRuntimeGrid(QVBoxLayout &column)
{
    auto *runtime = new QVBoxLayout;
    runtime->setSpacing(12);
    runtime->addWidget(sectionTitle(QStringLiteral("Runtime Information"), m_live));
    auto *grid = new QWidget(m_live);
    grid->setObjectName(QStringLiteral("RuntimeGrid"));
    grid->setAttribute(Qt::WA_StyledBackground);
    grid->setStyleSheet(QStringLiteral("#RuntimeGrid { background: #191A1B; border: 1px solid #34373F; "
                                       "border-radius: 8px; }"));
    auto *rows = new QVBoxLayout(grid);
    // The 1-pixel margin keeps the rows and their bottom hairlines off the grid's own 1-pixel
    // border.
    rows->setContentsMargins(1, 1, 1, 1);
    rows->setSpacing(0);
    // The red value colour is chosen by comparing the key's text, so "Last Error" has to be
    // spelled the same here and in makeRuntimeRows().
    for (const auto &[key, value] : std::as_const(m_rows))
        rows->addWidget(detailRow(key, value, key == u"Last Error" ? actionRed : QColor(0xE8, 0xE8, 0xE8), grid));
    runtime->addWidget(grid);
    column.addLayout(runtime);
}

// Decides which buttons exist and which are enabled for this state. They are not updated later: a
// new state rebuilds the bar, so the conditions only have to hold for the state passed in.
void TunnelDetailsView::addActions(QVBoxLayout &column, const TunnelLifecycleState &state)
{
    const bool running = state.isUp();
    const bool transitioning = state.state == C::starting || state.state == C::reconnecting;
    // The old buttons belong to the content that refresh() has scheduled for deletion; keeping
    // their pointers would leave actionTitles() reading destroyed widgets.
    m_actions.clear();
    auto *actions = new QVBoxLayout;
    actions->setSpacing(12);
    actions->addWidget(sectionTitle(QStringLiteral("Actions"), m_live));
    auto *bar = new QHBoxLayout;
    bar->setSpacing(10);
    // Creates the button, connects it and records it in m_actions in one step, so the list always
    // matches the bar. Capturing by reference is fine because the lambda is not used after this
    // method returns.
    const auto add = [&](const QString &symbol, const QString &title, const QColor &colour, bool disabled,
                         void (TunnelDetailsView::*action)()) {
        QPushButton *button = actionButton(symbol, title, colour, disabled, m_live);
        connect(button, &QPushButton::clicked, this, action);
        bar->addWidget(button);
        m_actions << button;
    };
    // Start and Stop share the first place. A failed record offers Start, so the user can try
    // again; starting and reconnecting show Stop, but disabled.
    if (state.state == C::failed || state.state == C::stopped)
        add(QStringLiteral("play.fill"), QStringLiteral("Start"), runningGreen, false, &TunnelDetailsView::startRecord);
    else
        add(QStringLiteral("stop.fill"), QStringLiteral("Stop"), actionRed, transitioning, &TunnelDetailsView::stopRecord);
    // Stays enabled for a stopped or failed record, where it amounts to a delayed start.
    add(QStringLiteral("arrow.clockwise"), QStringLiteral("Restart"), QColor(0xF5, 0x9E, 0x0B), transitioning,
        &TunnelDetailsView::restartRecord);
    // Two separate conditions: without an address the button is left out, and with one it is shown
    // but disabled until the record is up.
    if (browserURL())
        add(QStringLiteral("globe"), QStringLiteral("Open in Browser"), QColor(0x3B, 0x82, 0xF6), !running,
            &TunnelDetailsView::openInBrowser);
    bar->addStretch(1);
    // The health check exists only for SSH tunnels; runHealthCheck() does nothing for a
    // port-forward.
    if (isSsh())
        add(QStringLiteral("stethoscope"), QStringLiteral("Health"), secondaryGrey, false,
            &TunnelDetailsView::runHealthCheck);
    add(QStringLiteral("trash"), QStringLiteral("Delete"), actionRed, false, &TunnelDetailsView::confirmAndDelete);
    actions->addLayout(bar);
    column.addLayout(actions);
}

void TunnelDetailsView::startRecord()
{
    startItem(m_appState, m_record);
}

void TunnelDetailsView::stopRecord()
{
    stopItem(m_appState, m_record);
}

void TunnelDetailsView::restartRecord()
{
    // The start belongs to the window's model, not to this pane, which a change may replace.
    WindowModel &state = m_appState;
    // The timer works with this copy, so the start uses the record as it was at the click; an edit
    // saved within the 250 milliseconds is not picked up.
    const TunnelRecord record = m_record;
    stopItem(state, record);
    // The model's object is the timer's context: if it is destroyed first, Qt drops the call and
    // the captured reference is never used.
    QTimer::singleShot(250, &state.object(), [&state, record] { startItem(state, record); });
}

void TunnelDetailsView::openInBrowser()
{
    // Read again at the click, so a port that kubectl picked after the bar was built is the one
    // opened. The tunnel id goes along only for SSH records; a port-forward's tab is opened
    // without one.
    const auto url = browserURL();
    if (!url)
        return;
    m_appState.openWebTab(*url, label(), isSsh() ? std::optional<QUuid>(id()) : std::nullopt);
}

void TunnelDetailsView::runHealthCheck()
{
    if (const auto *tunnel = std::get_if<TunnelConfig>(&m_record))
        m_healthSheet = showTunnelHealthCheck(m_appState, tunnel->id, this);
}

// The wording depends on the record's kind and on whether it is up when the question is asked; the
// deletion itself takes the same path in both cases.
void TunnelDetailsView::confirmAndDelete()
{
    const bool running = currentState().isUp();
    const QString title = QStringLiteral("Delete \"%1\"?").arg(label());
    QString message;
    if (isSsh())
        message = running
            ? QStringLiteral("The tunnel is currently running. It will be stopped and then permanently removed.")
            : QStringLiteral("This will permanently remove the tunnel configuration. This cannot be undone.");
    else
        message = running
            ? QStringLiteral("The port forward is currently running. It will be stopped and then permanently removed.")
            : QStringLiteral("This will permanently remove the port forward configuration. This cannot be undone.");
    const bool confirmed = confirmDeletion(this, ask, title, message);
    if (!confirmed)
        return;
    // The window may replace this pane as soon as the selection or the list changes: only
    // copies are used from here on.
    WindowModel &state = m_appState;
    const TunnelRecord record = m_record;
    // id() returns a reference into m_record, so it is copied into a value here; a reference would
    // dangle once the pane is replaced.
    const QUuid itemId = id();
    const ConnectivitySelection mine{isSsh() ? ConnectivitySelection::Kind::ssh : ConnectivitySelection::Kind::kubernetes,
                                     itemId};
    // The selection is cleared before the record goes, so it does not name an item that no longer
    // exists. It is compared by kind and id, which leaves another item's selection alone.
    if (state.navigation().selectedConnectivity() == std::optional(mine))
        state.navigation().setSelectedConnectivity(std::nullopt);
    // Both branches read the local copy and not m_record, because clearing the selection may
    // already have replaced the pane. The tunnel is deleted before stopZombieTunnelRuntimes()
    // runs, and the audit entry comes last, from the copy.
    if (const auto *tunnel = std::get_if<TunnelConfig>(&record)) {
        state.deleteTunnel(tunnel->id);
        state.stopZombieTunnelRuntimes();
        state.inventory().save();
        if (AuditLogStore *audit = state.services().audit)
            auditTunnelChange(*audit, QStringLiteral("tunnel.deleted"), *tunnel);
    } else if (KubernetesPortForwardManager *manager = state.services().kubernetesPortForwards) {
        // For a port-forward this pane does no more than call the manager; it neither saves the
        // inventory nor writes an audit entry here.
        manager->remove(itemId);
    }
}

} // namespace obre

#include "moc_TunnelDetailsView.cpp"
