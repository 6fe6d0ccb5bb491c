/*
 * Builds the bottom panel of the runbook workbench from a resize handle, a scrolling tab strip and
 * one pane for the selected tab. Clicks and drags do not change the panel directly: they write to
 * the workspace or the layout, whose changed signals come back to refreshTabs, showPane and
 * followLayout. followLayout gives m_open a target, and as that value moves applyOpenness sets the
 * height, the visibility and whether a pane exists. m_paneTab holds the tab the present pane was
 * made for, so clearing it before showPane forces a new pane. Old buttons and panes are deleted
 * later, because the signal that replaces them can come from inside them.
 */
#include "runbooks/ui/RunbookBottomPanel.h"
#include "platform/ui/FilledBackground.h"
#include "runbooks/ui/RunbookPanelMotion.h"

#include "window/WindowModel.h"
#include "platform/ui/Symbols.h"
#include "rdp/ui/RDPSessionView.h"
#include "runbooks/execution/RunbookChangeCoordinator.h"
#include "runbooks/execution/RunbookExecutionRegistry.h"
#include "runbooks/ui/OutputPane.h"
#include "runbooks/ui/RunbookAuditPane.h"
#include "runbooks/ui/RunbookPipelineDiagramView.h"
#include "runbooks/ui/RunViewParts.h"
#include "runbooks/ui/ProblemsPane.h"
#include "runbooks/ui/RunbookRDPSessionPane.h"
#include "runbooks/ui/RunbookTimelinePane.h"
#include "runbooks/ui/RunsPane.h"
#include "runbooks/ui/TerminalPane.h"
#include "runbooks/ui/WorkbenchPalette.h"
#include "runbooks/workbench/RunbookBottomTabs.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace obre {

namespace P = WorkbenchPalette;
using Tab = RunbookWorkspaceState::BottomTab;

RunbookBottomTabButton::RunbookBottomTabButton(Tab tab, QWidget *parent) : QAbstractButton(parent), m_tab(tab)
{
    setCursor(Qt::PointingHandCursor);
    // sizeHint measures and paintEvent draws this upper-case text; the accessible name keeps the
    // title's own case.
    setText(RunbookBottomTabs::title(tab).toUpper());
    setAccessibleName(RunbookBottomTabs::title(tab));
    setFont(P::font(11, QFont::DemiBold, 0.4));
    // The fixed horizontal policy holds the button at sizeHint's width, so a narrow strip
    // overflows and scrolls instead of shrinking titles.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

void RunbookBottomTabButton::setState(bool active, qint64 badgeCount)
{
    // refreshTabs calls this for each button on each workspace change, so an unchanged button must
    // not cost a new layout and repaint.
    if (active == m_active && badgeCount == m_badge)
        return;
    m_active = active;
    m_badge = badgeCount;
    // The badge is part of sizeHint, so a repaint alone is not enough: going from 9 to 10 needs
    // room for another digit.
    updateGeometry();
    update();
}

void RunbookBottomTabButton::setPartlyHidden(bool partlyHidden)
{
    if (partlyHidden == m_partlyHidden)
        return;
    m_partlyHidden = partlyHidden;
    // A tab drawn as nothing must not take clicks either, so it is disabled until it is wholly in
    // view again.
    setEnabled(!partlyHidden);
    update();
}

QSize RunbookBottomTabButton::sizeHint() const
{
    // Must agree with the offsets and fonts in paintEvent. A 60-wide title with a 7-wide badge
    // gives 10 + 60 + 10 + 4 + 7 = 91; the badge is painted from 74 to 81, which leaves the same
    // 10 at the right edge.
    int width = 10 + fontMetrics().horizontalAdvance(text()) + 10;
    if (m_badge >= 1)
        width += 4 + QFontMetrics(P::font(10, QFont::DemiBold)).horizontalAdvance(QString::number(m_badge));
    return {width, 24};
}

void RunbookBottomTabButton::paintEvent(QPaintEvent *)
{
    if (m_partlyHidden)
        return;
    QPainter painter(this);
    painter.setFont(font());
    // The selected tab keeps its colour under the pointer; hovering only lightens the others.
    painter.setPen(m_active ? P::primary : m_hovered ? P::secondary : P::muted);
    const int titleWidth = fontMetrics().horizontalAdvance(text());
    painter.drawText(QRect(10, 0, titleWidth, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    if (m_badge >= 1) {
        painter.setFont(P::font(10, QFont::DemiBold));
        painter.setPen(P::accent);
        painter.drawText(QRect(10 + titleWidth + 4, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft,
                         QString::number(m_badge));
    }
    if (m_active)
        painter.fillRect(QRectF(0, height() - 1.5, width(), 1.5), P::hex(QStringLiteral("#3B82F6")));
}

void RunbookBottomTabButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void RunbookBottomTabButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// The layout is kept by reference and must outlive the handle.
RunbookPanelResizeHandle::RunbookPanelResizeHandle(RunbookDrawerLayoutState &layout, QWidget *parent)
    : QWidget(parent), m_layout(layout)
{
    setObjectName(QStringLiteral("resizeHandle"));
    setFixedHeight(6);
    setCursor(Qt::SizeVerCursor);
}

void RunbookPanelResizeHandle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal middle = height() / 2.0;
    painter.fillRect(QRectF(0, middle - 0.5, width(), 1), P::withOpacity(P::line, 0.55));
    // Five dots 2 wide with four gaps of 3 make 22, and the loop's step of 5 is one dot plus one
    // gap. On a handle 200 wide the first dot starts at 89 and the last ends at 111, so the row is
    // centred.
    const qreal dotsWidth = 5 * 2 + 4 * 3;
    qreal x = (width() - dotsWidth) / 2.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(P::withOpacity(P::muted, 0.6));
    for (int i = 0; i < 5; ++i, x += 5)
        painter.drawEllipse(QRectF(x, middle - 1, 2, 2));
}

void RunbookPanelResizeHandle::mousePressEvent(QMouseEvent *event)
{
    // Global y, here and in the move handler: the handle moves with the panel it resizes, so a
    // local y would be measured from an origin that shifts during the drag.
    m_layout.dragResize(event->globalPosition().y());
}

void RunbookPanelResizeHandle::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton)
        m_layout.dragResize(event->globalPosition().y());
}

void RunbookPanelResizeHandle::mouseReleaseEvent(QMouseEvent *)
{
    m_layout.endDragResize();
}

RunbookBottomPanel::RunbookBottomPanel(Stores stores, std::optional<RunbookProject> project, RunbookPipeline pipeline,
                                       QWidget *parent)
    : QWidget(parent), m_stores(stores), m_project(std::move(project)), m_pipeline(std::move(pipeline))
{
    setObjectName(QStringLiteral("RunbookBottomPanel"));
    fillBackground(this, P::background);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_column->addWidget(new RunbookPanelResizeHandle(m_stores.layout, this));

    auto *tabBar = new QWidget(this);
    tabBar->setObjectName(QStringLiteral("tabBar"));
    tabBar->setFixedHeight(24);
    auto *barRow = new QHBoxLayout(tabBar);
    barRow->setContentsMargins(0, 0, 4, 0);
    barRow->setSpacing(0);
    // A panel narrower than its tabs scrolls them sideways (the wheel too) rather than
    // squeezing their titles; the selected one is scrolled into view.
    m_tabScroll = new QScrollArea(tabBar);
    m_tabScroll->setObjectName(QStringLiteral("tabStrip"));
    m_tabScroll->setFrameShape(QFrame::NoFrame);
    m_tabScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tabScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tabScroll->setWidgetResizable(true);
    m_tabScroll->setMinimumWidth(0);
    // The strip's own width is ignored in the row, so many tabs do not force a minimum width on
    // the whole panel.
    m_tabScroll->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    m_tabScroll->viewport()->setAutoFillBackground(false);
    // Resize and wheel events reach the viewport, not the scroll area object, so eventFilter has
    // to watch the viewport.
    m_tabScroll->viewport()->installEventFilter(this);
    auto *strip = new QWidget;
    strip->setAutoFillBackground(false);
    m_tabRow = new QHBoxLayout(strip);
    m_tabRow->setContentsMargins(0, 0, 0, 0);
    m_tabRow->setSpacing(0);
    // This stretch stays behind the tabs, since refreshTabs inserts its buttons from index 0; it
    // keeps them packed to the left.
    m_tabRow->addStretch(1);
    m_tabScroll->setWidget(strip);
    connect(m_tabScroll->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            &RunbookBottomPanel::hidePartlyShownTabs);
    barRow->addWidget(m_tabScroll, 1);
    m_close = new QToolButton(tabBar);
    m_close->setObjectName(QStringLiteral("closePanel"));
    m_close->setAutoRaise(true);
    m_close->setFixedSize(20, 20);
    m_close->setIcon(Symbols::icon(QStringLiteral("xmark"), P::muted));
    m_close->setIconSize(QSize(11, 11));
    m_close->setToolTip(QStringLiteral("Close Panel (Ctrl+J)"));
    // Only the layout is told. Its changed signal brings followLayout, which starts the closing
    // motion.
    connect(m_close, &QToolButton::clicked, this, [this] { m_stores.layout.setBottomPanelOpen(false); });
    barRow->addWidget(m_close);
    m_column->addWidget(tabBar);
    for (int i = 0; i < 2; ++i) // the strip's own bottom line, and the line under the strip
        m_column->addWidget(RunViewParts::hairline(Qt::Horizontal, this));

    // This signal also comes for changes that have nothing to do with the tab; showPane then keeps
    // the pane it has.
    connect(&m_stores.workspace, &RunbookWorkspaceState::changed, this, [this] {
        refreshTabs();
        showPane();
    });
    connect(&m_stores.appState.inventory(), &Inventory::sessionsChanged, this, &RunbookBottomPanel::refreshTabs);
    // The TIMELINE badge follows the live changes themselves: read only when something else lays
    // the strip out, it would go on counting a change that has ended.
    connect(&m_stores.changes, &RunbookChangeCoordinator::liveChangesChanged, this, &RunbookBottomPanel::refreshTabs);
    connect(&m_stores.layout, &RunbookDrawerLayoutState::changed, this, &RunbookBottomPanel::followLayout);
    connect(&m_open, &MotionValue::changed, this, &RunbookBottomPanel::applyOpenness);
    // followLayout comes last, as it gives m_open its target from the layout; the pane is then
    // made through applyOpenness once the panel has some height.
    refreshTabs();
    showPane();
    followLayout();
}

// A pane replaced just now goes with the panel: it refers to the stores the panel was given.
RunbookBottomPanel::~RunbookBottomPanel()
{
    // discardPane took these panes out of the widget tree, so the panel's own child deletion
    // misses them. Those that deleteLater has already removed read as null here, and deleting null
    // does nothing.
    for (const QPointer<QWidget> &pane : std::as_const(m_discarded))
        delete pane.data();
}

void RunbookBottomPanel::setProject(std::optional<RunbookProject> project, RunbookPipeline pipeline)
{
    m_project = std::move(project);
    m_pipeline = std::move(pipeline);
    // The tab may be unchanged, in which case showPane would keep a pane made for the previous
    // project.
    m_paneTab.reset();
    showPane();
}

void RunbookBottomPanel::followLayout()
{
    // The motion is set before the target, so that the move this target starts already uses it.
    m_open.setMotion(panelMotion(m_stores.layout.panelMotion()));
    m_open.setTarget(m_stores.layout.isBottomPanelOpen() ? 1.0 : 0.0);
    // A drag changes the layout's height but not the target, so m_open may have nothing to report;
    // the direct call applies the new height all the same.
    applyOpenness();
}

void RunbookBottomPanel::applyOpenness()
{
    // The title bar's spring swings a little past shut: never below it.
    const double open = std::max(0.0, m_open.number());
    // With a layout height of 300, an openness of 0.5 gives 150 pixels. A swing to -0.03 has been
    // raised to 0, which gives no height and hides the panel.
    setFixedHeight(int(std::lround(m_stores.layout.height() * open)));
    setVisible(open > 0);
    // Shut, the panel holds no pane: none follows a run or reads records unseen, and the
    // next opening starts its pane afresh.
    if (open > 0)
        showPane();
    else
        discardPane();
}

bool RunbookBottomPanel::isShut() const
{
    // Both values count. A panel about to open stands at 0 with a target of 1 and is not shut; one
    // that is closing, at 0.4 with a target of 0, is not shut yet and may keep its pane.
    return m_open.number() <= 0 && m_open.target().toDouble() <= 0;
}

void RunbookBottomPanel::discardPane()
{
    // Cleared even when there is no pane, so that m_paneTab does not name a tab whose pane is
    // gone.
    m_paneTab.reset();
    if (!m_pane)
        return;
    // The old pane may be the one whose click asked for this (a row in it): it goes later.
    m_column->removeWidget(m_pane);
    m_pane->hide();
    m_pane->setParent(nullptr);
    m_pane->deleteLater();
    // Drops the entries whose panes have been deleted meanwhile; otherwise the list would grow
    // with each switch of tabs.
    m_discarded.removeAll(nullptr);
    m_discarded << m_pane;
    m_pane = nullptr;
}

// Buttons are made again only when the list of visible tabs differs from the one on show.
// Otherwise the same buttons stay and just take a new selection and badge, which keeps hover and
// press states intact.
void RunbookBottomPanel::refreshTabs()
{
    const RunbookBottomTabs tabs =
        RunbookBottomTabs::of(m_stores.workspace, m_stores.appState.inventory().sessions());
    const QList<Tab> visible = tabs.visible();
    QList<Tab> shown;
    for (const RunbookBottomTabButton *button : std::as_const(m_buttons))
        shown << button->tab();
    if (shown != visible) {
        for (RunbookBottomTabButton *old : std::as_const(m_buttons)) {
            // A hidden button takes no room, though it stays in the row until it is deleted. The
            // new ones are inserted from index 0 and so stand in front of it.
            old->hide();
            old->deleteLater(); // may be the button being clicked
        }
        m_buttons.clear();
        for (qsizetype i = 0; i < visible.size(); ++i) {
            auto *button = new RunbookBottomTabButton(visible[i], this);
            // The tab is captured by value, as the loop index is gone by the time of a click. The
            // click writes to the workspace, whose signal then updates strip and pane.
            connect(button, &QAbstractButton::clicked, this,
                    [this, tab = visible[i]] { m_stores.workspace.setBottomPanelTab(tab); });
            m_tabRow->insertWidget(int(i), button);
            button->show();
            m_buttons << button;
        }
    }
    const qint64 problems = m_stores.workspace.problems().size();
    const qint64 changes = m_stores.changes.liveChanges().size();
    const Tab selected = m_stores.workspace.bottomPanelTab();
    for (RunbookBottomTabButton *button : std::as_const(m_buttons)) {
        // A count below 1 leaves the badge out.
        button->setState(button->tab() == selected, tabs.badge(button->tab(), problems, changes));
    }
    revealSelectedTab();
}

// Queued with the panel as context, so a call still waiting is dropped if the panel is destroyed
// first.
void RunbookBottomPanel::revealSelectedTab()
{
    // After the strip has its new buttons' geometry (and again when its width changes).
    QMetaObject::invokeMethod(
        this,
        [this] {
            for (RunbookBottomTabButton *button : std::as_const(m_buttons))
                if (button->isActive())
                    m_tabScroll->ensureWidgetVisible(button, 0, 0);
            // Called directly as well: if the scroll position did not change, valueChanged is not
            // sent, yet new or resized buttons may now cross an edge.
            hidePartlyShownTabs();
        },
        Qt::QueuedConnection);
}

// A scrolled strip shows whole titles only: a tab reaching past either edge is left blank.
void RunbookBottomPanel::hidePartlyShownTabs()
{
    const QRect shown = m_tabScroll->viewport()->rect();
    for (RunbookBottomTabButton *button : std::as_const(m_buttons)) {
        // Measured in viewport coordinates, so scrolling is accounted for. In a viewport 200 wide,
        // a button 80 wide at 150 reaches past the edge and is blanked; scrolled by 30 it starts
        // at 120, just fits and is drawn.
        const QRect inStrip(button->mapTo(m_tabScroll->viewport(), QPoint(0, 0)), button->size());
        button->setPartlyHidden(!shown.contains(inStrip));
    }
}

bool RunbookBottomPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_tabScroll->viewport() && event->type() == QEvent::Resize)
        revealSelectedTab();
    if (watched == m_tabScroll->viewport() && event->type() == QEvent::Wheel) {
        const auto *wheel = static_cast<QWheelEvent *>(event);
        const QPoint delta = wheel->angleDelta();
        QScrollBar *bar = m_tabScroll->horizontalScrollBar();
        // One usual wheel notch is 120, so it moves the strip by 30 pixels; turning up scrolls
        // left. A sideways delta wins over a vertical one, and setValue keeps the result inside
        // the bar's range.
        bar->setValue(bar->value() - (delta.x() != 0 ? delta.x() : delta.y()) / 4);
        // Consumed here, so the scroll area does not handle the same notch again.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Keeps the pane if it already fits, drops it if the panel is shut, and otherwise replaces it. It
// can be called at any time; callers that need a new pane for the same tab clear m_paneTab first.
void RunbookBottomPanel::showPane()
{
    const Tab tab = m_stores.workspace.bottomPanelTab();
    // The diagram marks the active step: it is drawn again when that changes.
    const std::optional<QUuid> active = m_stores.workspace.activeStepId();
    if (m_paneTab == tab && m_pane && (tab != Tab::diagram || m_diagramActiveStep == active))
        return;
    if (isShut()) {
        discardPane();
        return;
    }
    m_diagramActiveStep = active;
    discardPane();
    // Set after discardPane, which clears it.
    m_paneTab = tab;
    m_pane = makePane(tab);
    m_column->addWidget(m_pane, 1);
    m_pane->show();
}

void RunbookBottomPanel::setSessionPanes(SessionPanes panes)
{
    m_sessionPanes = std::move(panes);
    // The present pane may have been made with the earlier services, or be the notice that there
    // are none, so it is made again.
    m_paneTab.reset();
    showPane();
}

// makePane calls this only after checking that both the terminals and the view factory are set;
// sshTerminals is dereferenced without another check.
QWidget *RunbookBottomPanel::makeSSHPane()
{
    Navigation &navigation = m_stores.appState.navigation();
    auto *pane = new RunbookSSHSessionPane(m_stores.workspace, m_stores.appState.inventory(),
                                           *m_sessionPanes.sshTerminals, m_sessionPanes.terminalViews, this);
    // The signal below reports only later changes, so a retry already pending is handed over now.
    // The pane is the context of that connection, which therefore ends with the pane.
    pane->setPendingRetry(navigation.pendingRunbookSSHRetry());
    connect(&navigation, &Navigation::pendingRunbookSSHRetryChanged, pane,
            [pane, &navigation] { pane->setPendingRetry(navigation.pendingRunbookSSHRetry()); });
    connect(pane, &RunbookSSHSessionPane::retryCleared, this,
            [&navigation] { navigation.setPendingRunbookSSHRetry(std::nullopt); });
    connect(pane, &RunbookSSHSessionPane::retryRequested, this, [this](const RunbookSSHRetryContext &context) {
        if (m_sessionPanes.onRetry)
            m_sessionPanes.onRetry(context);
    });
    return pane;
}

QWidget *RunbookBottomPanel::makePane(Tab tab)
{
    // Each case returns its own pane; a case whose service is absent breaks out to the shared
    // notice after the switch. The result is never null, which showPane relies on.
    switch (tab) {
    case Tab::problems:
        return new ProblemsPane(m_stores.workspace, this);
    case Tab::output:
        return new OutputPane(m_stores.workspace, m_project, m_stores.registry, this);
    case Tab::terminal:
        return new TerminalPane(m_stores.workspace, this);
    case Tab::runs:
        if (m_project)
            return new RunsPane(*m_project, m_stores.appState, m_stores.registry, this);
        return P::emptyState(QStringLiteral("clock.arrow.circlepath"), P::muted, 22, QStringLiteral("No runbook open"),
                             P::secondary, QFont::DemiBold,
                             QStringLiteral("Open a runbook on the left to see its recent runs."), P::muted, this,
                             {12, 10.5, 8});
    case Tab::timeline:
        return new RunbookTimelinePane(m_project ? std::optional(m_project->id) : std::nullopt, m_stores.changes, {},
                                       this);
    case Tab::audit:
        if (AuditLogStore *audit = m_stores.appState.services().audit)
            return new RunbookAuditPane(m_project, *audit, this);
        break;
    case Tab::diagram:
        return new RunbookPipelineDiagramView(m_pipeline, &m_stores.workspace, this);
    case Tab::ssh:
        if (m_sessionPanes.sshTerminals && m_sessionPanes.terminalViews)
            return makeSSHPane();
        break;
    case Tab::rdp:
        if (m_sessionPanes.rdp)
            return new RunbookRDPSessionPane(m_stores.workspace, m_stores.appState.inventory(), *m_sessionPanes.rdp,
                                             this);
        break;
    }
    // A panel made without the window's session services (a test's).
    return P::emptyState(QStringLiteral("hammer"), P::muted, 22,
                         QStringLiteral("%1 is not available yet.").arg(RunbookBottomTabs::title(tab)), P::secondary,
                         QFont::DemiBold, QString(), P::muted, this);
}

} // namespace obre

#include "moc_RunbookBottomPanel.cpp"
