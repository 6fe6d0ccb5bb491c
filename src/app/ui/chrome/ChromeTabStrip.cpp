/*
 * Keeps a row of tab chips in step with the tabs model, and scrolls, reorders and closes tabs from
 * it. Model signals lead to refresh(), which compares a snapshot and, if something differs, calls
 * rebuild() to make new chips and relayout() to place them. Chip signals and menu commands go the
 * other way, into the model, whose change then comes back through refresh(). What chips show but
 * the snapshot does not hold needs m_hasSnapshot cleared first. The chip list runs parallel to the
 * item list, with a null entry for a split's right pane.
 */
#include "app/ui/chrome/ChromeTabStrip.h"

#include "modules/TabKinds.h"
#include "app/TerminalStackLayout.h"
#include "app/ui/chrome/ChromeTabChip.h"
#include "app/ui/chrome/WindowDrag.h"
#include "appstate/AppState.h"
#include "appstate/TabTitles.h"
#include "core/Diagnostics.h"
#include "kubernetes/store/KubernetesStore.h"
#include "model/TunnelsStore.h"
#include "monitoring/HostInventoryService.h"
#include "monitoring/SessionFingerprintService.h"
#include "platform/ui/MenuText.h"
#include "platform/ui/Motion.h"
#include "platform/ui/PlainTextMessageBox.h"
#include "platform/ui/Symbols.h"

#include <QAbstractButton>
#include <QDrag>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleHints>
#include <QTimer>

#include <cmath>

namespace obre {

namespace {

// Fixed whatever the strip's height; relayout() centres the chips in the row.
constexpr int chipHeight = 40;

// The arrow at either end of an overflowing strip. relayout() casts both arrows back to this type
// to set their state, so they must be created as this class.
class ScrollButton : public QAbstractButton {
public:
    ScrollButton(const QString &symbol, QString tooltip, QWidget *parent)
        : QAbstractButton(parent)
        , m_symbol(symbol)
        , m_tooltip(std::move(tooltip))
    {
        setFixedWidth(TabStripSizing::scrollButtonWidth);
    }
    // Switches the button and its look together; a disabled arrow loses its tooltip, since there
    // is nothing to scroll to on that side.
    void setEnabledLook(bool enabled)
    {
        setEnabled(enabled);
        setToolTip(enabled ? m_tooltip : QString());
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QColor tint(Qt::white);
        tint.setAlphaF(isEnabled() ? 0.65 : 0.2);
        Symbols::icon(m_symbol, tint).paint(&painter, QRect(width() / 2 - 5, height() / 2 - 5, 10, 10));
    }

private:
    QString m_symbol;
    QString m_tooltip;
};

// The round plus button. One animated number from 0 at rest to 1 hovered drives the size, the
// fill, the ring and the symbol's colour, so they change together and can turn back halfway.
class NewSessionButton : public QAbstractButton {
public:
    explicit NewSessionButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("NewSessionButton"));
        setToolTip(QStringLiteral("New Session…"));
        setAccessibleName(QStringLiteral("New Session…"));
        setFixedWidth(28 + 2 * overhang);
        setCursor(Qt::PointingHandCursor);
        // Set before the connection below, so the starting value causes no repaint through it.
        m_hoverMotion.jumpTo(0.0);
        connect(&m_hoverMotion, &MotionValue::changed, this, [this] {
            m_hover = m_hoverMotion.number();
            update();
        });
    }

    // The hovered face grows to 1.1 times 28 points around its centre; the widget reaches this
    // far into the space on either side so that the grown ring is not cut off at its edges.
    static constexpr int overhang = 2;

protected:
    // The widget is 28 + 2 * 2 = 32 wide, but only x from 2 to 29 counts, so the overhang on
    // either side takes no clicks.
    bool hitButton(const QPoint &pos) const override { return pos.x() >= overhang && pos.x() < width() - overhang; }
    void enterEvent(QEnterEvent *) override { animateHover(1); }
    void leaveEvent(QEvent *) override { animateHover(0); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal t = m_hover; // 0 at rest, 1 hovered
        // At full hover the side is 30.8, which still fits the 32 points of the widget.
        const qreal side = 28 * (1 + 0.1 * t);
        const QRectF circle(width() / 2.0 - side / 2, height() / 2.0 - side / 2, side, side);
        const QColor accent(QStringLiteral("#F59E0B"));
        if (t > 0) {
            QColor fill = accent;
            fill.setAlphaF(0.28 * t);
            QColor ring = accent;
            ring.setAlphaF(0.65 * t);
            painter.setBrush(fill);
            painter.setPen(QPen(ring, 1.5));
            // Inset by half the 1.5-point pen, so that the ring's outer edge stays on the circle.
            painter.drawEllipse(circle.adjusted(0.75, 0.75, -0.75, -0.75));
        }
        // Blends each channel from white to the accent. Halfway, red goes from 255 towards 245 and
        // gives 250, blue from 255 towards 11 and gives 133.
        const auto mix = [t](int rest, int hovered) { return int(rest + (hovered - rest) * t); };
        QColor symbol(mix(255, accent.red()), mix(255, accent.green()), mix(255, accent.blue()));
        symbol.setAlphaF(0.35 + 0.65 * t);
        const qreal icon = 18 * (1 + 0.1 * t);
        Symbols::icon(QStringLiteral("plus"), symbol)
            .paint(&painter, QRectF(circle.center() - QPointF(icon / 2, icon / 2), QSizeF(icon, icon)).toAlignedRect());
    }

private:
    void animateHover(qreal to) { m_hoverMotion.setTarget(to); }

    qreal m_hover = 0;
    MotionValue m_hoverMotion{Motion::easeInOut(0.12)};
};

// Handed to the icon rules as a test, so that they can pick a mark only where there is an image
// for it.
bool hasMark(const QString &name)
{
    return !Symbols::markPath(name).isEmpty();
}

// Gathers what one chip draws from the tab, the inventory and the services. The width matters only
// through its density, which decides the badge text, so a look is good only for the density it was
// made at.
ChipLook lookOf(const AppState &state, const WorkspaceTab &tab, double width, bool splitHalf)
{
    ChipLook look;
    const AppStateServices &services = state.services();
    const std::optional<QUuid> clusterId = chipClusterId(tab);
    // Tabs without a cluster, and a state without a cluster store, count as the generic provider.
    const auto provider = clusterId && services.kubernetesStore ? services.kubernetesStore->providerName(*clusterId)
                                                                : KubernetesClusterRecord::CloudProvider::generic;
    const QString groupColor = state.inventory().groupColorHex(tab.session);
    if (splitHalf) {
        // A split half gets its icon and tint from the tab, provider and group colour alone; the
        // fingerprint and host inventory are looked up only for full chips.
        look.icon = splitChipIcon(tab, provider, hasMark);
        look.tint = tabTint(tab, groupColor);
    } else {
        std::optional<SessionFingerprint> fingerprint;
        const HostInventory *inventory = nullptr;
        // Only terminal tabs are looked up. Each service may be absent, and a missing result
        // leaves the value empty for the icon rules to deal with.
        if (tab.kind() == TabKind::terminal) {
            if (services.fingerprints)
                fingerprint = services.fingerprints->fingerprint(tab.session);
            if (services.hostInventory) {
                const auto &inventories = services.hostInventory->inventories();
                if (const auto found = inventories.constFind(tab.session.id); found != inventories.cend())
                    inventory = &*found;
            }
        }
        // Points into the local optional above, so it must not be kept beyond this call.
        const SessionFingerprint *guess = fingerprint ? &*fingerprint : nullptr;
        look.icon = chipIcon(tab, provider, guess, inventory, hasMark);
        look.tint = chipTint(tab, groupColor, guess);
    }
    const TabKindDescriptor &kind = TabKindRegistry::builtIn().of(tab.kind());
    const bool showsPage = kind.showsPageInChip();
    // A split pair's halves name their sessions; only a web tab names its page there.
    const bool titled = splitHalf ? showsPage : showsPage || kind.chipShowsTabTitle;
    // Three sources: the tab's own title where its kind shows one, else the session's display name
    // in a split half, else the plain session name.
    look.title = titled ? tabTitle(tab, state.inventory(), state.services().tunnelsStore->tunnels())
        : splitHalf     ? tab.session.displayName()
                        : tab.session.name;
    look.envColor = chipEnvironmentColorHex(tab);
    look.showsEnvironment = !showsPage;
    look.badge = chipBadgeText(tab, chipDensity(width));
    // Chips that show a page leave this empty, and the chip then draws neither path nor slash.
    if (!showsPage)
        look.subgroup = tab.session.subgroup;
    return look;
}

} // namespace

ChromeTabStrip::ChromeTabStrip(AppState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("ChromeTabStrip"));
    m_scrollLeft = new ScrollButton(QStringLiteral("chevron.left"), QStringLiteral("Scroll tabs left"), this);
    m_scrollRight = new ScrollButton(QStringLiteral("chevron.right"), QStringLiteral("Scroll tabs right"), this);
    m_scrollLeft->setObjectName(QStringLiteral("scrollTabsLeft"));
    m_scrollRight->setObjectName(QStringLiteral("scrollTabsRight"));
    connect(m_scrollLeft, &QAbstractButton::clicked, this, [this] { scrollTabs(-1); });
    connect(m_scrollRight, &QAbstractButton::clicked, this, [this] { scrollTabs(+1); });
    m_plus = new NewSessionButton(this);
    connect(m_plus, &QAbstractButton::clicked, this, [this] { m_state.navigation().setAddingSession(true); });
    m_scroller = new QScrollArea(this);
    m_scroller->setFrameShape(QFrame::NoFrame);
    m_scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // relayout() sizes the row itself from the content width; a resizable widget would be
    // stretched by the scroll area instead.
    m_scroller->setWidgetResizable(false);
    m_scroller->setStyleSheet(QStringLiteral("background: transparent;"));
    m_row = new QWidget;
    m_row->setObjectName(QStringLiteral("ChromeTabRow"));
    m_row->setAcceptDrops(true);
    // The row is a plain widget, so its drag and drop events are handled in eventFilter(). It has
    // to be in place before any drag enters the row.
    m_row->installEventFilter(this);
    m_scroller->setWidget(m_row);
    // Which arrows are enabled and which tab is the first visible one depend on the offset, so
    // each scroll step works the sizing out again.
    connect(m_scroller->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { relayout(); });
    // Asks before live PROD shells are ended and returns true only if the action button was
    // clicked. Cancel is the default button, so pressing Enter ends nothing. One name gives "1
    // live PROD shell", three give "3 live PROD shells".
    m_confirm = [this](const QStringList &names, const QString &verb) {
        const QString title = QStringLiteral("End PROD sessions?");
        QMessageBox box(QMessageBox::Warning, title, title, QMessageBox::NoButton, window());
        box.setInformativeText(QStringLiteral("This ends %1 live PROD shell%2.")
                                   .arg(names.size())
                                   .arg(QLatin1String(names.size() == 1 ? "" : "s"))
                               + QStringLiteral("\n\n") + names.join(QStringLiteral(", ")));
        showAsPlainText(box);
        QPushButton *go = box.addButton(verb, QMessageBox::DestructiveRole);
        box.setDefaultButton(box.addButton(QMessageBox::Cancel));
        box.exec();
        return box.clickedButton() == go;
    };

    const AppState *model = &state;
    Navigation &navigation = state.navigation();
    WorkspaceTabs &tabs = state.tabs();
    // One change in the model may raise several of these signals. The snapshot comparison in
    // refresh() makes the repeats cheap, so each can be connected without thought for the others.
    for (auto signal : {&WorkspaceTabs::activeTabsChanged, &WorkspaceTabs::selectedTabIdChanged,
                        &WorkspaceTabs::splitStateChanged, &WorkspaceTabs::pinnedTabIdsChanged})
        connect(&tabs, signal, this, &ChromeTabStrip::refresh);
    connect(&navigation, &Navigation::isAddingSessionChanged, this, [this, model] {
        // The sheet closed: a "New Tab to the Right" position does not carry over.
        if (!model->navigation().isAddingSession())
            m_state.tabs().setNewTabInsertIndex(std::nullopt);
        refresh();
    });
    connect(&navigation, &Navigation::sidebarSectionChanged, this, &ChromeTabStrip::refresh);
    connect(&state.terminals(), &TerminalTabs::contextStacksChanged, this, &ChromeTabStrip::refresh);
    // Group colours are not part of the snapshot; without clearing the flag refresh() would find
    // nothing changed and keep the old tints.
    connect(&state.inventory(), &Inventory::groupColorsChanged, this, [this] {
        m_hasSnapshot = false;
        refresh();
    });
    // A chip's icon follows its session's guessed device, its host's inventory and its
    // cluster's provider. Later, and once for a burst of changes: building the chips asks for
    // fingerprints, which publishes new ones.
    auto *iconsChanged = new QTimer(this);
    // Starting a running timer restarts it, so a burst of changes ends in a single redraw on a
    // later pass of the event loop.
    iconsChanged->setSingleShot(true);
    iconsChanged->setInterval(0);
    connect(iconsChanged, &QTimer::timeout, this, [this] {
        m_hasSnapshot = false;
        refresh();
    });
    const auto redraw = [iconsChanged] { iconsChanged->start(); };
    const AppStateServices &services = state.services();
    // The services are optional. The timer is the receiver, so these connections end with it.
    if (services.fingerprints)
        connect(services.fingerprints, &SessionFingerprintService::fingerprintsChanged, iconsChanged, redraw);
    if (services.hostInventory)
        connect(services.hostInventory, &HostInventoryService::inventoriesChanged, iconsChanged, redraw);
    if (services.kubernetesStore)
        connect(services.kubernetesStore, &KubernetesStore::clustersChanged, iconsChanged, redraw);
    // Comes last because it builds chips in the row and places the buttons, all of which must
    // exist by now.
    refresh();
}

// Collects the state whose change redraws the row. A new model value that chips depend on belongs
// here, or its signal must clear m_hasSnapshot as the colour and icon handlers do.
ChromeTabStrip::Snapshot ChromeTabStrip::snapshotOf(const AppState &state)
{
    Snapshot s;
    s.tabs = state.tabs().activeTabs();
    s.selectedTabId = state.tabs().selectedTabId();
    s.splitState = state.tabs().splitState();
    s.pinnedTabIds = state.tabs().pinnedTabIds();
    s.sidebarSection = state.navigation().sidebarSection();
    s.isAddingSession = state.navigation().isAddingSession();
    QHash<QUuid, TerminalContextStack> stacks;
    for (const WorkspaceTab &tab : s.tabs)
        if (const std::optional<TerminalContextStack> stack = state.terminals().contextStack(tab.id))
            stacks.insert(tab.id, *stack);
    s.nestedRuntimeHosts = nestedRuntimeHosts(stacks);
    return s;
}

// The normal way from a model change to a redrawn row. Clearing m_hasSnapshot forces the redraw
// but keeps the old snapshot for the comparisons below.
void ChromeTabStrip::refresh()
{
    Snapshot next = snapshotOf(m_state);
    if (m_hasSnapshot && next == m_snapshot)
        return;
    // A forced redraw (new icons, a drag) compares with the row last drawn too: only a new
    // selection or a new number of tabs scrolls.
    const bool drawn = m_rebuilds > 0;
    // Both comparisons need the old snapshot, so they come before it is replaced. Closing the
    // selected one of five tabs makes both true, and the selection is centred twice: at once after
    // pending events, and again after 50 ms.
    const bool countChanged = drawn && next.tabs.size() != m_snapshot.tabs.size();
    const bool selectionMoved = !drawn || next.selectedTabId != m_snapshot.selectedTabId;
    m_snapshot = std::move(next);
    m_hasSnapshot = true;
    rebuild();
    if (selectionMoved && m_snapshot.selectedTabId)
        QTimer::singleShot(0, this, &ChromeTabStrip::ensureSelectedVisible);
    // A tab opened or closed centres the selection again once the row has settled.
    if (countChanged)
        QTimer::singleShot(50, this, &ChromeTabStrip::ensureSelectedVisible);
}

// Throws all chips away and makes new ones from the stored snapshot, without asking whether
// anything changed. refresh() does the asking; resizeEvent() comes here directly because a new
// width changes the chips though the model is the same.
void ChromeTabStrip::rebuild()
{
    ++m_rebuilds;
    // A chip may be the sender of the change that rebuilds the row (its close button): it
    // goes once its event is handled.
    for (QWidget *chip : std::as_const(m_chips))
        if (chip) {
            // Hidden at once, because until the deferred delete runs the old chip would still show
            // among the new ones.
            chip->hide();
            chip->deleteLater();
        }
    m_chips.clear();
    m_items = stripItems(m_snapshot.tabs, m_snapshot.selectedTabId, m_snapshot.splitState);
    const bool splitHasRight = m_snapshot.splitState && m_snapshot.splitState->rightSessionId;
    // Has to come before the chips are made: makeChip() takes the tab width from it to choose each
    // badge text.
    m_sizing = tabStripSizing(int(m_snapshot.tabs.size()), splitHasRight, width(), scrollOffset());
    // Each item appends one entry, null included, so that an index into the items finds the right
    // chip everywhere else.
    for (const StripItem &item : std::as_const(m_items))
        m_chips.append(makeChip(item));
    relayout();
}

// Makes and connects the widget for one item. The row is the parent, and as it may be on screen
// already, each chip has to be shown explicitly.
QWidget *ChromeTabStrip::makeChip(const StripItem &item)
{
    // The pair is drawn by the split group's chip, so its right pane gets a null entry in the
    // list.
    if (item.kind == StripItem::Kind::hiddenRightPane)
        return nullptr;
    const WorkspaceTab &tab = m_snapshot.tabs.at(item.index);
    const double width = m_sizing.tabWidth;
    if (item.kind == StripItem::Kind::splitGroup) {
        std::optional<ChipLook> right;
        // The right tab is looked up in the model; if there is none, the look stays empty and the
        // chip offers to choose a second pane.
        if (item.rightTabId)
            if (const WorkspaceTab *other = m_state.tabs().tab(*item.rightTabId))
                right = lookOf(m_state, *other, width, true);
        auto *chip = new SplitGroupTabChip(lookOf(m_state, tab, width, true), right, tab.id, item.rightTabId,
                                           item.isActive, item.prevIsActive, int(item.index), m_row);
        connect(chip, &SplitGroupTabChip::selectRequested, this,
                [this](const QUuid &id) { m_state.tabs().setSelectedTabId(id); });
        connect(chip, &SplitGroupTabChip::exitSplitRequested, this,
                [this] { m_state.tabs().setSplitState(std::nullopt); });
        chip->show();
        return chip;
    }
    ChromeTabChip::State state;
    state.isActive = item.isActive;
    state.isPinned = m_snapshot.pinnedTabIds.contains(tab.id);
    state.prevIsActive = item.prevIsActive;
    // False for each chip while no drag is running, as an empty optional equals no id.
    state.isDragged = m_draggedTabId == tab.id;
    state.index = int(item.index);
    auto *chip = new ChromeTabChip(tab, lookOf(m_state, tab, width, false), state, m_row);
    connect(chip, &ChromeTabChip::selectRequested, this,
            [this](const QUuid &id) { m_state.tabs().setSelectedTabId(id); });
    connect(chip, &ChromeTabChip::closeRequested, this, [this](const QUuid &id) { m_state.closeTab(id); });
    connect(chip, &ChromeTabChip::menuRequested, this, &ChromeTabStrip::showMenu);
    // Queued so that the chip's move handler has returned before startDrag() rebuilds the row and
    // blocks in the drag.
    connect(chip, &ChromeTabChip::dragStarted, this, &ChromeTabStrip::startDrag, Qt::QueuedConnection);
    chip->show();
    return chip;
}

// Leaves the null entries out, so positions in this list do not match the items once a split pair
// is in the row.
QList<QWidget *> ChromeTabStrip::chips() const
{
    QList<QWidget *> shown;
    for (QWidget *chip : m_chips)
        if (chip)
            shown << chip;
    return shown;
}

double ChromeTabStrip::scrollOffset() const
{
    return m_scroller->horizontalScrollBar()->value();
}

// Places existing widgets and makes none, so it can run for each scroll step and each step of the
// reorder motion. From left to right come the left arrow, the scroller, the plus button and the
// right arrow, the arrows only on overflow.
void ChromeTabStrip::relayout()
{
    const bool splitHasRight = m_snapshot.splitState && m_snapshot.splitState->rightSessionId;
    m_sizing = tabStripSizing(int(m_snapshot.tabs.size()), splitHasRight, width(), scrollOffset());
    const int h = height();
    const int tabWidth = int(m_sizing.tabWidth);
    int x = 0;
    m_scrollLeft->setVisible(m_sizing.isOverflowing);
    m_scrollRight->setVisible(m_sizing.isOverflowing);
    if (m_sizing.isOverflowing) {
        m_scrollLeft->setGeometry(x, 0, int(TabStripSizing::scrollButtonWidth), h);
        x += int(TabStripSizing::scrollButtonWidth);
    }
    m_scroller->setGeometry(x, 0, int(m_sizing.scrollerWidth), h);
    x += int(m_sizing.scrollerWidth) + 4;
    // The widget starts 2 before its visible face. With x at 300 it covers 298 to 330, the face is
    // 300 to 328, and the right arrow follows 8 further on at 336.
    m_plus->setGeometry(x - NewSessionButton::overhang, 0, 28 + 2 * NewSessionButton::overhang, h);
    x += 28 + 8;
    if (m_sizing.isOverflowing)
        m_scrollRight->setGeometry(x, 0, int(TabStripSizing::scrollButtonWidth), h);
    static_cast<ScrollButton *>(m_scrollLeft)->setEnabledLook(m_sizing.canScrollLeft);
    static_cast<ScrollButton *>(m_scrollRight)->setEnabledLook(m_sizing.canScrollRight);

    // Share of the reorder's way already covered, 1 when none has ever run. A chip going from 0 to
    // 200 stands at 50 when this is 0.25; from 1 on, chips simply take their final places.
    const double moved = m_reorderMotion ? m_reorderMotion->number() : 1.0;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        QWidget *chip = m_chips.value(i);
        if (!chip)
            continue; // the split's right pane has no chip of its own
        int cx = leadingEdgeOf(i);
        // A reordered chip travels from where it stood before the move.
        if (const auto from = m_reorderFrom.constFind(m_items[i].tabId); moved < 1.0 && from != m_reorderFrom.cend())
            cx = int(std::lround(*from + (cx - *from) * moved));
        chip->setGeometry(cx, (h - chipHeight) / 2, tabWidth, chipHeight);
    }
    // Last, since a shorter row can pull the scroll bar back, and its signal then runs this method
    // again with the chips already placed. The width is kept at 1 or more for an empty row.
    m_row->resize(std::max(int(m_sizing.contentWidth), 1), h);
}

void ChromeTabStrip::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Chip densities follow the width; the row stays where it was scrolled.
    if (m_hasSnapshot)
        rebuild();
    else
        refresh();
}

void ChromeTabStrip::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The selected tab is centred once the strip has its first width.
    if (!m_shownOnce)
        QTimer::singleShot(0, this, &ChromeTabStrip::ensureSelectedVisible);
}

// Final x of an item within the row, without any reorder motion. At a tab width of 120, position 3
// starts at 3 * 121 = 363, or at 242 if a split's right pane stands before it. A position past the
// end gives the full length.
int ChromeTabStrip::leadingEdgeOf(qsizetype position) const
{
    // The split's right pane stands in the row without width.
    int x = 0;
    for (qsizetype i = 0; i < position && i < m_items.size(); ++i)
        if (m_items[i].kind != StripItem::Kind::hiddenRightPane)
            x += int(m_sizing.tabWidth) + 1;
    return x;
}

// Takes x in the row's coordinates and tests the final places, not the widgets' present geometry.
// The gap after a chip belongs to no chip and gives null.
QWidget *ChromeTabStrip::chipAt(double x) const
{
    for (qsizetype i = 0; i < m_items.size(); ++i)
        if (QWidget *chip = m_chips.value(i); chip && x >= leadingEdgeOf(i) && x < leadingEdgeOf(i) + m_sizing.tabWidth)
            return chip;
    return nullptr;
}

// Moves by one page of visible tabs. With tab 5 first and four visible, left goes to 1 and right
// to 9; from tab 2, left stops at 0.
void ChromeTabStrip::scrollTabs(int direction)
{
    // The targets are positions among the tabs, the split's right pane counted.
    const int target = direction < 0 ? std::max(m_sizing.firstVisibleIndex - m_sizing.visibleTabCount, 0)
                                     : m_sizing.firstVisibleIndex + m_sizing.visibleTabCount;
    QScrollBar *bar = m_scroller->horizontalScrollBar();
    // Past the last item there is no leading edge to aim for, so the row goes to its end.
    if (direction > 0 && target >= m_items.size())
        scrollTo(bar->maximum(), true);
    else
        scrollTo(leadingEdgeOf(target), true);
}

// Every scroll the strip starts itself goes through here. The offset is clamped first, so callers
// may pass one beyond either end; the motion then drives the scroll bar, whose signal runs
// relayout().
void ChromeTabStrip::scrollTo(int offset, bool animated)
{
    QScrollBar *bar = m_scroller->horizontalScrollBar();
    offset = std::clamp(offset, bar->minimum(), bar->maximum());
    if (!m_scrollMotion) {
        m_scrollMotion = new MotionValue(Motion::easeInOut(0.18), this);
        connect(m_scrollMotion, &MotionValue::changed, this, [this] {
            m_scroller->horizontalScrollBar()->setValue(int(m_scrollMotion->number() + 0.5));
        });
    }
    // From where the row stands now: the user may have scrolled it since the last move.
    m_scrollMotion->jumpTo(double(bar->value()));
    // Both branches end at the same offset; without animation the motion jumps there.
    if (animated)
        m_scrollMotion->setTarget(double(offset));
    else
        m_scrollMotion->jumpTo(double(offset));
}

void ChromeTabStrip::ensureSelectedVisible()
{
    // Runs from timers, so the selection may be gone or the strip hidden by now. Returning here
    // leaves m_shownOnce unset, and the first real centring still happens without animation.
    if (!m_snapshot.selectedTabId || !isVisible())
        return;
    // A split's right pane has no chip, so its left partner, which carries the pair's chip, is
    // centred in its place.
    QUuid target = *m_snapshot.selectedTabId;
    if (m_snapshot.splitState && m_snapshot.splitState->rightSessionId == target)
        target = m_snapshot.splitState->leftSessionId;
    for (qsizetype i = 0; i < m_items.size(); ++i)
        if (m_items[i].tabId == target && m_chips.value(i)) {
            // Centred, animated except when the strip first shows.
            const QRect chip = m_chips[i]->geometry();
            // A chip centred at 700 in a viewport 400 wide asks for offset 500; one centred at 60
            // asks for -140, which scrollTo() raises to 0.
            scrollTo(chip.center().x() - m_scroller->viewport()->width() / 2, m_shownOnce);
            m_shownOnce = true;
            return;
        }
}

void ChromeTabStrip::mousePressEvent(QMouseEvent *event)
{
    // The strip's empty stretch is part of the title area.
    if (event->button() != Qt::LeftButton)
        return;
    // Keeps the times of the last two left presses on the stretch. Chips accept their own left
    // presses, so those are not recorded, and mouseDoubleClickEvent() relies on that.
    m_stretchPressedBefore = std::exchange(m_stretchPressedAt, event->timestamp());
    // There may be no controller for this window; the press is then only recorded.
    if (WindowDragController *drag = WindowDragController::of(this))
        drag->pressed(this, event);
}

void ChromeTabStrip::mouseMoveEvent(QMouseEvent *event)
{
    if (WindowDragController *drag = WindowDragController::of(this))
        drag->dragged(this, event);
}

void ChromeTabStrip::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        if (WindowDragController *drag = WindowDragController::of(this))
            drag->released();
    QWidget::mouseReleaseEvent(event);
}

void ChromeTabStrip::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A tab opened or closed by the first click moves the chips: the second click of the pair
    // can land on the stretch a chip left, and must not resize the window.
    const quint64 interval = quint64(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    // Qt also delivers the second click's press before the double click, so a pair on the stretch
    // has set both times. Presses at 1000 and 1200 ms pass with an interval of 400; if the first
    // click hit a chip, the earlier time is missing or normally too old.
    const bool bothOnStretch = m_stretchPressedAt && m_stretchPressedBefore
        && *m_stretchPressedAt - *m_stretchPressedBefore <= interval;
    if (event->button() == Qt::LeftButton && bothOnStretch)
        WindowDragController::zoom(this);
}

// Carries a tab through one whole drag. The dragged id is not part of the snapshot, so the flag is
// cleared before both redraws: one to fade the chip, one to bring it back.
void ChromeTabStrip::startDrag(const QUuid &tabId)
{
    m_draggedTabId = tabId;
    m_hasSnapshot = false;
    refresh();
    auto *drag = new QDrag(this);
    auto *mime = new QMimeData;
    // The bare id as text is what eventFilter() compares with m_draggedTabId to tell a tab of this
    // strip from a session.
    mime->setText(tabId.toString(QUuid::WithoutBraces));
    drag->setMimeData(mime);
    // Returns only when the drag has ended. In the meantime the row's drag events reorder the
    // tabs, which is why the dragged id is cleared only afterwards.
    drag->exec(Qt::MoveAction);
    m_draggedTabId.reset();
    m_hasSnapshot = false;
    refresh();
}

// Moves the dragged tab to the target's place in the model and sets up the motion that shows it.
void ChromeTabStrip::dragOnto(const QUuid &dragged, const QUuid &target)
{
    QList<QUuid> ids;
    for (const WorkspaceTab &tab : m_state.tabs().activeTabs())
        ids << tab.id;
    const QList<QUuid> order = reorderedTabs(ids, dragged, target);
    // Drag events keep coming while the pointer rests; an unchanged order must not restart the
    // motion.
    if (order == ids)
        return;
    // The present positions have to be noted before the model changes, since that replaces the
    // chips. During a running motion these are the places in between, so a second move carries on
    // from there without a jump.
    m_reorderFrom.clear();
    for (qsizetype i = 0; i < m_items.size(); ++i)
        if (const QWidget *chip = m_chips.value(i))
            m_reorderFrom.insert(m_items[i].tabId, chip->x());
    if (!m_reorderMotion) {
        m_reorderMotion = new MotionValue(Motion::spring(0.25, 0.825), this);
        connect(m_reorderMotion, &MotionValue::changed, this, &ChromeTabStrip::relayout);
    }
    // Set to 0 before the new order goes in, so that the first layout of the new chips puts them
    // where the old ones stood.
    m_reorderMotion->jumpTo(0.0);
    m_reorderMotion->setTarget(1.0);
    QList<WorkspaceTab> tabs;
    // Dereferenced without a test: the order may hold only ids taken from the active tabs above.
    // The full list is copied before the model is given it.
    for (const QUuid &id : order)
        tabs << *m_state.tabs().tab(id);
    m_state.tabs().setActiveTabs(tabs);
}

// Opens the session whose id was dropped and tells whether it did. Text that is no id, the id of
// an open tab and an id unknown to the inventory are all refused.
bool ChromeTabStrip::dropText(const QString &text)
{
    // A session dragged from the sidebar carries its bare id; tabs dragged within the strip
    // have moved already.
    const QUuid id(text.trimmed());
    if (id.isNull() || m_state.tabs().tab(id) || !m_state.inventory().session(id))
        return false;
    m_state.openSession(id);
    return true;
}

bool ChromeTabStrip::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_row)
        return false;
    const auto textOf = [](const QMimeData *mime) { return mime ? mime->text().trimmed() : QString(); };
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // Enter and move events both derive from QDropEvent, so one cast serves the two.
        auto *drag = static_cast<QDropEvent *>(event);
        // Left unhandled, so a drag without text is not accepted here.
        if (!drag->mimeData()->hasText())
            return false;
        drag->acceptProposedAction();
        // A tab dragged over another plain chip takes that chip's place at once.
        const QUuid dragged(textOf(drag->mimeData()));
        // The chip is found where it ends up, not where a reorder's motion has it now, or the
        // chip passing under the pointer would swap straight back.
        if (m_draggedTabId && dragged == *m_draggedTabId)
            if (auto *chip = qobject_cast<ChromeTabChip *>(chipAt(drag->position().x())))
                if (chip->tab().id != dragged)
                    dragOnto(dragged, chip->tab().id);
        // Handled even where no tab moved, so that a session dragged over the row stays accepted
        // until it is dropped.
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        drop->acceptProposedAction();
        // A plain chip takes any text and does nothing with it: a tab has moved already on
        // entering it, and a session's id dropped there opens nothing.
        if (!qobject_cast<ChromeTabChip *>(chipAt(drop->position().x())))
            dropText(textOf(drop->mimeData()));
        return true;
    }
    default:
        return false;
    }
}

// Builds and runs the tab's menu. The actions fire while it runs, so the local menu outlives them.
void ChromeTabStrip::showMenu(const QUuid &tabId, const QPoint &globalPos)
{
    const qsizetype index = m_state.tabs().indexOfTab(tabId);
    const WorkspaceTab *tab = m_state.tabs().tab(tabId);
    if (!tab)
        return;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("TabContextMenu"));
    for (const TabMenuItem &item : tabMenuItems(
             *tab, index, m_snapshot.tabs.size(), m_snapshot.pinnedTabIds.contains(tabId),
             m_snapshot.nestedRuntimeHosts.contains(tabId) ? std::optional(m_snapshot.nestedRuntimeHosts.value(tabId))
                                                           : std::nullopt)) {
        if (item.action == TabMenuAction::separator) {
            menu.addSeparator();
            continue;
        }
        // The closing items read as destructive: a red symbol.
        QAction *action = menu.addAction(item.destructive ? Symbols::icon(item.symbol, QColor(0xF8, 0x71, 0x71))
                                                          : Symbols::icon(item.symbol),
                                         menuText(item.title));
        action->setProperty("destructive", item.destructive);
        action->setEnabled(item.enabled);
        // Copied because the item belongs to the loop and the action is triggered long after its
        // turn has passed.
        const TabMenuAction command = item.action;
        connect(action, &QAction::triggered, this, [this, command, tabId] { runMenuCommand(command, tabId); });
    }
    menu.exec(globalPos);
}

// Carries out one menu command, after asking if it would end PROD shells. The tab is looked up
// again by id, since it may have been closed or moved while the menu was open.
void ChromeTabStrip::runMenuCommand(TabMenuAction action, const QUuid &tabId)
{
    using A = TabMenuAction;
    const qsizetype index = m_state.tabs().indexOfTab(tabId);
    if (index < 0)
        return;
    // A copy, because several commands below change the list of tabs while they still use this
    // one.
    const WorkspaceTab tab = m_state.tabs().activeTabs().at(index);
    const QStringList prod =
        prodShellsEndedBy(action, m_state.tabs().activeTabs(), index, m_state.tabs().pinnedTabIds());
    // An empty list means that the command ends no PROD shell and needs no question. A refusal
    // returns before anything has changed.
    if (!prod.isEmpty() && m_confirm
        && !m_confirm(prod, action == A::reload ? QStringLiteral("Reload") : QStringLiteral("Close Tabs")))
        return;
    // Describes the tab in the diagnostic lines of the two file commands; ids are shortened to
    // their first eight characters in upper case.
    const QString identity =
        QStringLiteral("tabId=%1 sessionId=%2 sessionName='%3' sessionHost='%4'")
            .arg(tab.id.toString(QUuid::WithoutBraces).toUpper().left(8),
                 tab.session.id.toString(QUuid::WithoutBraces).toUpper().left(8), tab.session.name, tab.session.host);
    switch (action) {
    case A::newTabToTheRight:
        // The position is set before the sheet opens. The constructor's handler drops it only once
        // the sheet has closed, so it is still there when a session is chosen.
        m_state.tabs().setNewTabInsertIndex(index + 1);
        m_state.navigation().setAddingSession(true);
        break;
    case A::splitView:
        m_state.tabs().startSplit(tab.id, SplitPaneMode::tab);
        break;
    case A::reload:
        m_state.reconnectSession(tab.session);
        break;
    case A::openFiles:
        diagnostic(u"SFTP-DIAG-ENTRY", QStringLiteral("menu='Open Files for This Host' ") + identity);
        m_state.openSFTPTab(tab.session);
        break;
    case A::attachFiles: {
        const QString host = m_snapshot.nestedRuntimeHosts.value(tab.id);
        diagnostic(u"SFTP-DIAG-ENTRY",
                   QStringLiteral("menu='Attach Files to ") + host + QStringLiteral("' ") + identity);
        // Holds either the new attachment's id or an error, and both outcomes are logged.
        const auto attached = m_state.attachSFTP(tab.id);
        if (attached)
            diagnostic(u"SFTP-DIAG-ENTRY-RESULT",
                       QStringLiteral("attach SUCCESS attachmentId=")
                           + attached->toString(QUuid::WithoutBraces).toUpper().left(8));
        else
            diagnostic(lcDiagnostics(), QtWarningMsg, u"SFTP-DIAG-ENTRY-RESULT",
                       QStringLiteral("attach FAILURE error=") + attached.error().caseText());
        break;
    }
    case A::openLocalFiles:
        m_state.openLocalFilesTab(tab.session);
        break;
    case A::openTerminal:
        m_state.openSession(tab.session);
        break;
    case A::duplicate:
        m_state.duplicateTab(tab);
        break;
    case A::togglePin:
        m_state.tabs().togglePin(tab.id);
        break;
    case A::close:
        m_state.closeTab(tab.id);
        break;
    case A::closeOthers:
        m_state.closeOtherTabs(tab.id);
        break;
    case A::closeToTheRight:
        m_state.closeTabsToTheRight(tab.id);
        break;
    // showMenu() makes no action for a separator; the case is here so that the switch covers it.
    case A::separator:
        break;
    }
}

} // namespace obre

#include "moc_ChromeTabStrip.cpp"
