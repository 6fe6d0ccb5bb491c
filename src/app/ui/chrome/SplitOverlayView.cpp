/*
 * Lays the split view over the workspace: two pane headers, a draggable divider, the panes' own
 * views and a chooser while the right side has no tab. The tabs model owns the split. Its signals
 * lead to refresh(), which copies the split into m_split, places the child widgets and sets the
 * mask; paintEvent() draws from that copy and the same geometry. During a drag m_liveFraction
 * overrides the stored fraction, and the model gets the result on release. Closing, choosing and
 * focusing write to the model and rely on its signals to come back here.
 */
#include "app/ui/chrome/SplitOverlayView.h"
#include "modules/ChipFill.h"

#include <QPalette>

#include "app/TerminalStackLayout.h"
#include "app/ui/AppPalette.h"
#include "app/ui/chrome/SplitCandidateRow.h"
#include "modules/ui/ViewRegistry.h"
#include "appstate/AppState.h"
#include "platform/ui/Color.h"
#include "platform/ui/FilledBackground.h"
#include "platform/ui/Symbols.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace obre {

namespace {

constexpr qreal headerHeight = SplitPaneState::paneHeaderHeight;

// A 14 by 14 square, 10 in from the header's right end and centred in its height. refresh() places
// the close button by it and paintHeader() ends the title before it, so a change here moves both.
QRectF headerCloseRect(const QRectF &header)
{
    return QRectF(header.right() - 10 - 14, header.top() + (headerHeight - 14) / 2, 14, 14);
}

} // namespace

SplitOverlayView::SplitOverlayView(AppState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_divider(new QWidget(this))
    , m_chooser(new QWidget(this))
{
    setObjectName(QStringLiteral("SplitOverlayView"));
    m_divider->setObjectName(QStringLiteral("SplitDivider"));
    m_divider->setCursor(Qt::SplitHCursor);
    // The divider is a plain widget without handlers; eventFilter() receives its mouse events and
    // runs the drag.
    m_divider->installEventFilter(this);
    for (QToolButton *&close : m_closeButtons) {
        close = new QToolButton(this);
        close->setObjectName(QStringLiteral("SplitPaneClose"));
        close->setToolTip(QStringLiteral("Exit Split View"));
        close->setIcon(Symbols::icon(QStringLiteral("xmark"), AppPalette::white(0.5)));
        close->setIconSize(QSize(7, 7));
        close->setFixedSize(14, 14);
        close->setCursor(Qt::PointingHandCursor);
        close->setStyleSheet(QStringLiteral("QToolButton { background: rgba(255,255,255,23); border: none;"
                                            " border-radius: 7px; padding: 0; }"));
        close->hide();
        connect(close, &QToolButton::clicked, this, &SplitOverlayView::exitSplit);
    }
    m_chooser->setObjectName(QStringLiteral("SplitChooser"));
    m_chooser->setAutoFillBackground(true);
    m_chooser->setStyleSheet(QStringLiteral("#SplitChooser { background: #111113; }"));
    auto *column = new QVBoxLayout(m_chooser);
    // The rows' own 28 points of padding are all there is at the sides.
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    column->addStretch();
    auto *symbol = new QLabel(m_chooser);
    symbol->setPixmap(Symbols::icon(QStringLiteral("rectangle.split.2x1"), AppPalette::white(0.13)).pixmap(32, 32));
    symbol->setAlignment(Qt::AlignCenter);
    column->addWidget(symbol);
    auto *title = new QLabel(QStringLiteral("Choose a Session"), m_chooser);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("color: rgba(255,255,255,97); font-size: 14px; font-weight: 500;"));
    column->addWidget(title);
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(6);
    m_rows->setContentsMargins(28, 0, 28, 0);
    column->addLayout(m_rows);
    auto *exit = new QPushButton(Symbols::icon(QStringLiteral("rectangle.on.rectangle.slash"), AppPalette::white(0.4)),
                                 QStringLiteral("Exit Split View"), m_chooser);
    exit->setObjectName(QStringLiteral("ChooserExitSplit"));
    exit->setIconSize(QSize(11, 11));
    exit->setCursor(Qt::PointingHandCursor);
    exit->setStyleSheet(QStringLiteral("QPushButton { color: rgba(255,255,255,102); background: rgba(255,255,255,15);"
                                       " border: none; border-radius: 6px; padding: 8px 14px; font-size: 12px; }"));
    connect(exit, &QPushButton::clicked, this, &SplitOverlayView::exitSplit);
    column->addWidget(exit, 0, Qt::AlignHCenter);
    column->addStretch();
    // Open tabs, selection and split each affect what is shown here, so the three signals share
    // one slot that works everything out again.
    WorkspaceTabs &tabs = state.tabs();
    for (auto signal :
         {&WorkspaceTabs::activeTabsChanged, &WorkspaceTabs::selectedTabIdChanged, &WorkspaceTabs::splitStateChanged})
        connect(&tabs, signal, this, &SplitOverlayView::refresh);
    // Comes last, because refresh() uses the close buttons, the chooser's layout and m_rows, which
    // have to exist by then.
    refresh();
}

// A running drag wins over the stored fraction, and 0.5 serves when there is no split. Layout,
// painting and hit testing get their rectangles here, so they agree with each other during a drag.
SplitPaneGeometry SplitOverlayView::geometry() const
{
    const double fraction = m_liveFraction.value_or(m_split ? m_split->dividerFraction : 0.5);
    return splitPaneGeometry(fraction, width(), height());
}

// Changes just the model; the pane views are dropped when refresh() next finds no split.
void SplitOverlayView::exitSplit()
{
    m_state.tabs().setSplitState(std::nullopt);
}

// Runs on model signals, on each resize and at each step of a drag, so it keeps what has not
// changed: the rows stay while the candidates do, and the pane views while their tabs do.
void SplitOverlayView::refresh()
{
    const std::optional<SplitPaneState> &split = m_state.tabs().splitState();
    // Worked out before m_split is overwritten below, since it compares the old mode with the new
    // one. A drag step changes neither mode nor candidates and so does not recreate the rows.
    const bool candidatesChanged = !split || !m_split || split->mode != m_split->mode
        || splitCandidates(m_state.tabs().activeTabs(), *split) != m_candidates;
    m_split = split;
    if (!m_split) {
        // The panes' views end with the split.
        placePaneView(0, nullptr, {});
        placePaneView(1, nullptr, {});
        return;
    }
    // A split whose left tab is gone ends the first time it is drawn.
    if (!m_state.tabs().tab(m_split->leftSessionId)) {
        // Queued, because refresh() may be answering a signal of the tabs model, and changing the
        // split from inside it would enter this method again. With `this` as context the call is
        // dropped if the overlay is deleted first.
        QMetaObject::invokeMethod(
            this, [this] { exitSplit(); }, Qt::QueuedConnection);
        return;
    }
    if (candidatesChanged)
        rebuildChooser();
    const SplitPaneGeometry g = geometry();
    // A right side whose tab has closed counts as not chosen, so the chooser comes back in place
    // of an empty pane.
    const bool choosing = !m_split->rightSessionId || !m_state.tabs().tab(*m_split->rightSessionId);
    m_chooser->setVisible(choosing);
    m_chooser->setGeometry(g.rightPane.toAlignedRect());
    // After setGeometry(), because the rows are fitted to the chooser's new width.
    fitCandidateRows();
    m_divider->setGeometry(g.divider.toAlignedRect());
    const WorkspaceTab *left = m_state.tabs().tab(m_split->leftSessionId);
    const WorkspaceTab *right = choosing ? nullptr : m_state.tabs().tab(*m_split->rightSessionId);
    // Only the headers, the divider, the chooser and the panes' own views take the pointer;
    // while the divider is dragged the whole overlay covers the panes, which are laid out
    // again once it ends.
    QRegion input = m_liveFraction
        ? QRegion(rect())
        : QRegion(QRectF(0, 0, width(), headerHeight).toAlignedRect()) + g.divider.toAlignedRect();
    // A pane without a view of its own returns an empty rectangle. Its area then stays out of the
    // mask, so the overlay neither draws nor takes the pointer there and the widget beneath shows
    // through.
    input += placePaneView(0, left, g.leftContent);
    input += placePaneView(1, right, g.rightContent);
    if (choosing)
        input += g.rightPane.toAlignedRect();
    const std::array<QRectF, 2> panes{g.leftPane, g.rightPane};
    for (int side = 0; side < 2; ++side) {
        QToolButton *close = m_closeButtons[std::size_t(side)];
        // The left button is there for the whole split, the right one just when a tab fills that
        // side; the chooser has an exit button of its own.
        close->setVisible(side == 0 || right);
        const QRectF &pane = panes[std::size_t(side)];
        close->move(headerCloseRect(QRectF(pane.left(), 0, pane.width(), headerHeight)).topLeft().toPoint());
        // Pane views are made later than the buttons and so lie above them as siblings; this
        // brings the button back on top.
        close->raise();
    }
    setMask(input);
    update();
}

// Returns the area taken by the pane's own view, or an empty rectangle if it has none. The view is
// kept while its identity, the tab's id plus a suffix for the side, stays the same, so a tab that
// changes sides gets a new view. A null tab, or a kind whose body is not a tab view, gives an
// empty identity and removes the view that was there.
QRect SplitOverlayView::placePaneView(int side, const WorkspaceTab *tab, const QRectF &content)
{
    PaneView &pane = m_panes[std::size_t(side)];
    const bool ownView =
        tab && splitPaneBody(TabKindRegistry::builtIn().of(tab->kind()).placement) == SplitPaneBody::tabView;
    const QString suffix = side == 0 ? QStringLiteral("-SFL") : QStringLiteral("-SFR");
    const QString identity = ownView ? tab->id.toString(QUuid::WithoutBraces).toUpper() + suffix : QString();
    if (identity != pane.identity || !pane.view) {
        // The view may be the one whose signal brought this change: it goes once that returns.
        if (pane.view) {
            // Hidden at once, since deleteLater() leaves the old view alive until the event loop
            // runs and it would go on showing until then.
            pane.view->hide();
            pane.view->deleteLater();
            pane.view = nullptr;
        }
        pane.identity = identity;
        if (ownView) {
            pane.view = ViewRegistry::builtIn().makeTabView(*tab, this);
            pane.view->setProperty("splitPaneIdentity", identity);
        }
    }
    if (!pane.view) {
        if (pane.dragCover)
            pane.dragCover->hide();
        return {};
    }
    const QRect frame = content.toAlignedRect();
    // tab cannot be null here: a view exists only when ownView held, and that needs a tab.
    const bool covered = m_liveFraction && tab->kind() == TabKind::sftp;
    if (covered) {
        if (!pane.dragCover) {
            pane.dragCover = new QWidget(this);
            pane.dragCover->setObjectName(QStringLiteral("SplitDragCover"));
            pane.dragCover->setAttribute(Qt::WA_TransparentForMouseEvents);
            fillBackground(pane.dragCover, QColor(0x1A, 0x1A, 0x1C));
        }
        pane.dragCover->setGeometry(frame);
        pane.dragCover->show();
        pane.dragCover->raise();
        // Kept as it is (its listing, its selection) and not laid out at every step.
        pane.view->hide();
        return frame;
    }
    if (pane.dragCover)
        pane.dragCover->hide();
    pane.view->setGeometry(frame);
    pane.view->show();
    return frame;
}

void SplitOverlayView::rebuildChooser()
{
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Remembered as the list the rows were built from; refresh() compares the next one with it to
    // decide whether to rebuild.
    m_candidates = m_split ? splitCandidates(m_state.tabs().activeTabs(), *m_split) : QList<QUuid>();
    if (m_candidates.isEmpty()) {
        auto *none = new QLabel(QStringLiteral("Open another session to use split view"), m_chooser);
        none->setAlignment(Qt::AlignCenter);
        none->setStyleSheet(QStringLiteral("color: rgba(255,255,255,56); font-size: 11px; padding: 0 24px;"));
        m_rows->addWidget(none);
        return;
    }
    for (const QUuid &id : std::as_const(m_candidates)) {
        const WorkspaceTab *tab = m_state.tabs().tab(id);
        auto *row = new SplitCandidateRow({tabSymbol(*tab), Color::fromHex(m_state.inventory().groupColorHex(tab->session)),
                                           tab->session.subgroup, tab->session.displayName(),
                                           splitCandidateDetail(*tab)},
                                          m_chooser);
        row->setProperty("tabId", id);
        // The id is captured by value, because the list it comes from is replaced at the next
        // rebuild. The pane is set before the selection, so the chosen tab is already part of the
        // split when it becomes the selected one.
        connect(row, &QPushButton::clicked, this, [this, id] {
            m_state.tabs().setSplitRightPane(id);
            m_state.tabs().setSelectedTabId(id);
        });
        m_rows->addWidget(row, 0, Qt::AlignHCenter);
    }
}

// Draws from left to right with x as the running edge: 10 margin, 12 symbol and 6 gap put the
// first text 28 in. A subgroup and its slash come next if there is one. The name gets what is left
// up to 6 before the close button, and a width of 0 if the pane is too narrow for it.
void SplitOverlayView::paintHeader(QPainter &painter, const QRectF &rect, const WorkspaceTab &tab, bool focused)
{
    painter.fillRect(rect, QColor(focused ? QLatin1String(selectedChipFill) : QLatin1String("#252527")));
    painter.fillRect(QRectF(rect.left(), rect.bottom() - 1, rect.width(), 1), AppPalette::white(0.12));
    qreal x = rect.left() + 10;
    const qreal mid = rect.center().y();
    Symbols::icon(tabSymbol(tab), Color::fromHex(m_state.inventory().groupColorHex(tab.session)))
        .paint(&painter, QRectF(x, mid - 6, 12, 12).toAlignedRect());
    x += 12 + 6;
    QFont font = painter.font();
    font.setPixelSize(11);
    if (!tab.session.subgroup.isEmpty()) {
        painter.setFont(font);
        painter.setPen(AppPalette::white(focused ? 0.45 : 0.22));
        painter.drawText(QRectF(x, rect.top(), rect.width(), headerHeight), Qt::AlignVCenter | Qt::AlignLeft,
                         tab.session.subgroup);
        x += QFontMetricsF(font).horizontalAdvance(tab.session.subgroup) + 6;
        painter.setPen(AppPalette::white(0.18));
        painter.drawText(QRectF(x, rect.top(), 10, headerHeight), Qt::AlignVCenter | Qt::AlignLeft,
                         QStringLiteral("/"));
        x += 10;
    }
    font.setPixelSize(12);
    font.setWeight(focused ? QFont::DemiBold : QFont::Normal);
    painter.setFont(font);
    painter.setPen(AppPalette::white(focused ? 0.9 : 0.4));
    const QRectF close = headerCloseRect(rect);
    painter.drawText(QRectF(x, rect.top(), std::max(0.0, close.left() - 6 - x), headerHeight),
                     Qt::AlignVCenter | Qt::AlignLeft, tab.session.displayName());
}

void SplitOverlayView::paintEvent(QPaintEvent *)
{
    if (!m_split)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const SplitPaneGeometry g = geometry();
    const std::optional<QUuid> selected = m_state.tabs().selectedTabId();
    if (m_liveFraction) {
        // The terminals beneath are covered while the divider moves: they are laid out again
        // once it ends. The other kinds keep their own look (a file browser has a cover of its own).
        const auto coversTerminal = [&](const std::optional<QUuid> &id, const QRectF &content) {
            // In terminal mode a tab of either side is covered whatever its kind; in another mode
            // just a terminal tab is. A side with no id, or with a tab that has closed, is left
            // unpainted.
            const WorkspaceTab *tab = id ? m_state.tabs().tab(*id) : nullptr;
            if (tab && (m_split->mode == SplitPaneMode::terminal || tab->kind() == TabKind::terminal))
                painter.fillRect(content, QColor::fromRgbF(0.04, 0.05, 0.07));
        };
        coversTerminal(m_split->leftSessionId, g.leftContent);
        coversTerminal(m_split->rightSessionId, g.rightContent);
    }
    if (const WorkspaceTab *left = m_state.tabs().tab(m_split->leftSessionId))
        paintHeader(painter, QRectF(g.leftPane.left(), 0, g.leftPane.width(), headerHeight), *left,
                    selected == left->id);
    if (m_split->rightSessionId)
        if (const WorkspaceTab *right = m_state.tabs().tab(*m_split->rightSessionId))
            paintHeader(painter, QRectF(g.rightPane.left(), 0, g.rightPane.width(), headerHeight), *right,
                        selected == right->id);
    painter.fillRect(g.divider, QColor(0x191A1B));
    // On whole pixels: centred between two of them the line would blur into both.
    const qreal lineX = std::floor(g.divider.left() + (SplitPaneState::dividerWidth - 1) / 2);
    painter.fillRect(QRectF(lineX, 0, 1, height()), QColor(QStringLiteral("#34373F")));
}

void SplitOverlayView::fitCandidateRows()
{
    // The rows take the column's width, at most 340; a narrow pane shortens each line with an
    // ellipsis rather than cutting it.
    const QMargins outer = m_chooser->layout()->contentsMargins();
    // The two 28s are the side margins of m_rows. With no outer margins, a chooser 420 wide leaves
    // 364, which is cut to 340, and one 300 wide leaves 244.
    const int rowWidth = std::min(340, m_chooser->width() - outer.left() - outer.right() - 2 * 28);
    // A chooser 100 wide would leave 44, less than symbol, arrow and padding need, so the row's
    // minimum of 74 is used. Searching by row type skips the label shown when there are no
    // candidates.
    for (SplitCandidateRow *row : m_chooser->findChildren<SplitCandidateRow *>())
        row->fitTo(std::max(rowWidth, row->minimumSizeHint().width()));
}

// The pane rectangles and the mask are computed from the current size, so a new size needs a full
// layout.
void SplitOverlayView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    refresh();
}

// A press on a pane's header selects its tab; presses below the header are ignored. A point
// outside the left pane counts as the right one, and nothing is selected if that side has no open
// tab.
void SplitOverlayView::mousePressEvent(QMouseEvent *event)
{
    if (!m_split || event->button() != Qt::LeftButton)
        return;
    const SplitPaneGeometry g = geometry();
    const QPointF at = event->position();
    if (at.y() > headerHeight)
        return;
    const bool onLeft = g.leftPane.contains(at);
    const std::optional<QUuid> side = onLeft ? std::optional(m_split->leftSessionId) : m_split->rightSessionId;
    if (side && m_state.tabs().tab(*side))
        m_state.tabs().setSelectedTabId(*side);
}

// A drag cut short by hiding may get no release event, so it is dropped here without telling the
// model, and refresh() goes back to the stored fraction. Both values are tested because a press
// without a move sets just the start. Left in place, the live fraction would keep the covers up at
// the next show.
void SplitOverlayView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!m_liveFraction && !m_dragStartFraction)
        return;
    m_liveFraction.reset();
    m_dragStartFraction.reset();
    m_dragStartWidth = 0;
    refresh();
}

// Runs the divider drag: a press records the start, moves set the live fraction and the release
// hands it to the model. Those events return true, so the divider does not process them further;
// the rest pass through.
bool SplitOverlayView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_divider || !m_split)
        return false;
    // Only the mouse cases below read the event as a mouse event.
    const auto pointerX = [event] { return static_cast<QMouseEvent *>(event)->globalPosition().x(); };
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        m_dragStartFraction = m_split->dividerFraction;
        // Kept in global coordinates, because the divider moves along with the drag and positions
        // local to it would shift at each step.
        m_dragStartX = pointerX();
        m_dragStartWidth = width();
        return true;
    case QEvent::MouseMove:
        // A move without a recorded press, such as plain hovering, is not a drag.
        if (!m_dragStartFraction || m_dragStartWidth <= 0)
            return false;
        // Measured from the press and not from the previous move, so small errors do not add up:
        // pressed at 500 and now at 560, the offset is 60 whatever lay between.
        m_liveFraction = draggedDividerFraction(*m_dragStartFraction, pointerX() - m_dragStartX,
                                                m_dragStartWidth, width());
        refresh();
        return true;
    case QEvent::MouseButtonRelease: {
        // The model hears of the drag once, when it ends.
        const std::optional<double> fraction = m_liveFraction;
        // Cleared before setSplitState(), so that a refresh() it sets off already sees the drag as
        // over and shows the panes again.
        m_liveFraction.reset();
        m_dragStartFraction.reset();
        m_dragStartWidth = 0;
        // A press without a move has no live fraction and leaves the model alone. The split is
        // read afresh from the model, which may have ended it during the drag, and its other
        // values are handed back as they are.
        if (fraction && m_state.tabs().splitState()) {
            SplitPaneState split = *m_state.tabs().splitState();
            split.dividerFraction = *fraction;
            m_state.tabs().setSplitState(split);
        }
        // Called here as well, because a press without a move sends the model nothing, and the
        // mask and covers must return to their resting state in that case too.
        refresh();
        // The panes the cover hid are drawn again: a drag that ends where it began lays nothing
        // out anew, and taking the cover away alone repaints none of them.
        if (QWidget *host = parentWidget())
            for (QWidget *beneath : host->findChildren<QWidget *>())
                if (beneath != this && !isAncestorOf(beneath) && beneath->isVisible())
                    beneath->update();
        return true;
    }
    default:
        return false;
    }
}

} // namespace obre

#include "moc_SplitOverlayView.cpp"
