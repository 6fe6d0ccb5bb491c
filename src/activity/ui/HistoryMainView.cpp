/*
 * Builds the activity page (cards, filter bar, progress strips, event list) and keeps it in step
 * with one ActivityLog taken from the store. A choice made on the page goes through setFilters or
 * setSort, which change the page's own state and then ask the log for a new query; the log answers
 * by signals, and refreshResult redraws from its result. m_shown keeps the filters and order of
 * the last settled result, so that a cancelled query can go back to them. Exports run on a
 * background pool and share two atomics with the page, one to stop them and one that a timer polls
 * for progress.
 */
#include "activity/ui/HistoryMainView.h"
#include "platform/ui/PlainTextMessageBox.h"

#include "activity/ActivityLog.h"
#include "activity/ui/ActivityStyle.h"
#include "activity/ui/AuditSettingsSheet.h"
#include "activity/ui/EventList.h"
#include "activity/ui/LogColumns.h"
#include "activity/ui/ProgressStrip.h"
#include "core/BackgroundPool.h"
#include "platform/ui/FilledBackground.h"
#include "platform/ui/PageLayouts.h"
#include "activity/ui/Sparkline.h"
#include "activity/HistoryFilters.h"
#include "logging/AuditLogStore.h"
#include "platform/ui/DismissableModal.h"
#include "platform/ui/Motion.h"
#include "platform/ui/Symbols.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QScrollArea>
#include <QShowEvent>
#include <QStandardPaths>
#include <QToolButton>
#include <QVariantAnimation>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace obre {

using namespace ActivityStyle;

// Room for the longest title ("Security Events", "Runbook Events") beside the card's padding.
constexpr int minCardWidth = 140;

// One summary card: badge, sparkline, value, title and the trend against yesterday.
class SummaryCard : public QAbstractButton {
public:
    // tallyOnly goes to trendText and trendColorHex and changes nothing else in the card. The
    // cards built with it are the ones refreshResult gives a yesterday of 0, since they have no
    // figure to compare with.
    SummaryCard(QString title, QString symbol, const char *tint, bool tallyOnly, QWidget *parent)
        : QAbstractButton(parent)
        , m_title(std::move(title))
        , m_symbol(std::move(symbol))
        , m_tint(hex(tint))
        , m_tallyOnly(tallyOnly)
    {
        // Named from the member, because the title parameter has already been moved from. The
        // "Today" card is thus found as "card.Today".
        setObjectName(QStringLiteral("card.") + m_title);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(130);
        setMinimumWidth(minCardWidth);
    }
    // Takes over one result's figures and derives the spoken text and the least width from them.
    // The texts are made again from the stored members when painting, so the members must be set
    // before anything below is measured.
    void setFigures(qint64 value, qint64 yesterday, const std::array<int, 12> &buckets, bool partial)
    {
        m_value = value;
        m_yesterday = yesterday;
        m_buckets = buckets;
        m_partial = partial;
        setAccessibleName(m_title);
        // The card paints its texts itself and has no button text, so a screen reader learns the
        // figures only from here.
        setAccessibleDescription(valueText() + QLatin1Char(' ') + trend());
        // Large figures need more room than the narrowest card: the card asks for it, and the
        // grid puts fewer cards on a line, rather than cut the texts at its edge.
        const int needed = 28 + std::max({QFontMetrics(textFont(26, QFont::Bold)).horizontalAdvance(valueText()),
                                          QFontMetrics(textFont(12, QFont::Medium)).horizontalAdvance(m_title),
                                          QFontMetrics(textFont(11)).horizontalAdvance(trend())});
        // The 28 in the needed width is the 14 of padding on both sides. A widest text of 100
        // needs 128, so the card stays at 140; one of 130 makes it 158. The minimum shrinks again
        // when the figures do, and an unchanged width leaves the layout alone.
        if (std::max(minCardWidth, needed) != minimumWidth()) {
            setMinimumWidth(std::max(minCardWidth, needed));
            updateGeometry();
        }
        update();
    }
    // The plus marks a count taken from only part of the log: 1200 reads "1200+" until the whole
    // log is covered.
    QString valueText() const { return QString::number(m_value) + (m_partial ? QStringLiteral("+") : QString()); }
    qint64 value() const { return m_value; }
    QString trend() const { return trendText(m_value, m_yesterday, m_tallyOnly); }

protected:
    // Paints at fixed offsets that fit the fixed height of 130. The three fonts here are the ones
    // setFigures measures with; a change of size or padding has to be made in both places, or long
    // figures get cut at the edge.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintRounded(p, rect(), 10, hex(background), hex(border));
        const QRect badge(14, 14, 28, 28);
        // A copy, so that the low alpha tints only the badge's ground, while the icon, sparkline
        // and value keep the full colour.
        QColor fill = m_tint;
        fill.setAlphaF(0.18f);
        paintRounded(p, badge, 6, fill);
        Symbols::icon(m_symbol, m_tint).paint(&p, badge.adjusted(7, 7, -7, -7));
        const QList<int> buckets(m_buckets.begin(), m_buckets.end());
        // Held to the right edge: on the narrowest card, 140 wide, it starts at 66, clear of the
        // badge that ends at 42.
        paintSparkline(p, QRectF(width() - 14 - 60, 19, 60, 18), buckets, m_tint);
        p.setFont(textFont(26, QFont::Bold));
        p.setPen(m_tint);
        p.drawText(QRect(14, 52, width() - 28, 32), Qt::AlignLeft | Qt::AlignVCenter, valueText());
        p.setFont(textFont(12, QFont::Medium));
        p.setPen(hex(secondary));
        p.drawText(QRect(14, 84, width() - 28, 16), Qt::AlignLeft | Qt::AlignVCenter, m_title);
        p.setFont(textFont(11));
        p.setPen(QColor(trendColorHex(m_value, m_yesterday, m_tallyOnly)));
        p.drawText(QRect(14, 104, width() - 28, 14), Qt::AlignLeft | Qt::AlignVCenter, trend());
    }

private:
    QString m_title;
    QString m_symbol;
    QColor m_tint;
    bool m_tallyOnly;
    qint64 m_value = 0;
    qint64 m_yesterday = 0;
    // Zeroed, so that a card painted before its first figures draws twelve empty buckets rather
    // than indeterminate numbers.
    std::array<int, 12> m_buckets{};
    bool m_partial = false;
};

namespace {

// The chevron's side and its gap to the text enter the style's padding, the width hint and the
// painting. All three must use these constants, or the chevron would run into the text.
constexpr int chevronSide = 8;
constexpr int chevronGap = 6;

// Style for a filter button. The right padding is 10 + 6 + 8 = 24, which keeps the text clear of
// the chevron painted there, and the style's own menu indicator is hidden so that there are not
// two arrows.
QString menuStyle(bool active)
{
    // The call of arg with three strings fills %1 to %3 in one go, so a percent sign in one of
    // them is not taken for a marker, and leaves %4 for the number.
    return QStringLiteral("QToolButton { color: %1; background: %2; border: 1px solid %3; border-radius: 8px; "
                          "padding: 7px %4px 7px 10px; font-size: 12px; } "
                          "QToolButton::menu-indicator { image: none; width: 0; }")
        .arg(QLatin1StringView(active ? accent : primary),
             active ? QStringLiteral("rgba(245, 158, 11, 26)") : QLatin1StringView(background),
             active ? QStringLiteral("rgba(245, 158, 11, 102)") : QLatin1StringView(border))
        .arg(10 + chevronGap + chevronSide);
}

// A filter menu's button: its symbol and text, then the grey chevron, which keeps its colour
// while the filter is active.
class FilterMenuButton : public QToolButton {
public:
    using QToolButton::QToolButton;

    // As wide as its content: the style's hint leaves room after the text, which would stand
    // between the text and the chevron.
    QSize sizeHint() const override
    {
        const QSize hint = QToolButton::sizeHint();
        // Border, padding, icon, gap, text, gap, chevron, padding, border, from left to right.
        // With an icon of 11 and a text of 60 that is 1 + 10 + 11 + 4 + 60 + 6 + 8 + 10 + 1 = 111.
        const int content = 1 + 10 + iconSize().width() + 4 + fontMetrics().horizontalAdvance(text()) + chevronGap
            + chevronSide + 10 + 1;
        // The smaller width wins, so this only ever trims the style's hint; the height stays the
        // style's.
        return {std::min(hint.width(), content), hint.height()};
    }
    // The least size is the full size, so that a layout short of room does not squeeze the button
    // until its text is cut.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // The button goes first: its background would otherwise cover the chevron.
        QToolButton::paintEvent(event);
        // Drawn as a stroke: the symbol's hairline at this size reads as dim, the chevron is semibold.
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Ends 10 short of the right edge, inside the padding that menuStyle reserves: on a button
        // 111 wide the box runs from 93 to 101. The halved height is kept as a fraction, which
        // antialiasing can draw.
        const QRectF at(width() - 10 - chevronSide, (height() - chevronSide) / 2.0, chevronSide, chevronSide);
        p.setPen(QPen(hex(secondary), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF stroke[] = {{at.left() + 1, at.top() + 2.5},
                                  {at.center().x(), at.bottom() - 2},
                                  {at.right() - 1, at.top() + 2.5}};
        p.drawPolyline(stroke, 3);
    }
};

// Makes a button that opens its menu at the first click; the caller adds the text, the style and
// the menu's actions. With chevron set it is the kind that paints its own arrow.
QToolButton *menuButton(const QString &objectName, QWidget *parent, bool chevron = false)
{
    auto *button = chevron ? new FilterMenuButton(parent) : new QToolButton(parent);
    button->setObjectName(objectName);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setIconSize(QSize(11, 11));
    // setMenu does not take ownership, so the menu gets the button as its parent and is deleted
    // with it.
    button->setMenu(new QMenu(button));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The month leaves the switch and is answered by the last return, so every path returns a text.
// Without a default case a compiler can warn when a new range is added and not handled.
QString timeRangeText(ActivityTimeRange range)
{
    switch (range) {
    case ActivityTimeRange::all:
        return QStringLiteral("All Time");
    case ActivityTimeRange::today:
        return QStringLiteral("Today");
    case ActivityTimeRange::week:
        return QStringLiteral("This Week");
    case ActivityTimeRange::month:
        break;
    }
    return QStringLiteral("This Month");
}

// The label has no parent yet: the caller must put it into a layout, which gives it one and with
// it an owner.
QLabel *label(const QString &text, qreal size, const char *colour, QFont::Weight weight = QFont::Normal)
{
    auto *l = new QLabel(text);
    l->setFont(textFont(size, weight));
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(QLatin1StringView(colour)));
    return l;
}

// The first day group's header, above the column titles.
class DayHeaderLine : public QWidget {
public:
    using QWidget::QWidget;
    // A copy of the group, not a reference into the result, so it stays valid when the log
    // replaces its result. Whoever sets it has to call update() as well.
    std::optional<ActivityDayGroup> group;

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Without a group nothing is drawn, and the list page's own ground shows through.
        if (!group)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The line is made 2 taller than the header's text, and those 2 are left out here as a gap
        // above the column titles. Passing this widget as the surface keeps the title and the
        // count in its visible part.
        EventRowDelegate::paintDayHeader(p, rect().adjusted(0, 0, 0, -2), *group, this);
    }
};

} // namespace

// Builds the page from top to bottom and connects it last. The log, the widths and the model come
// first because the list, its titles and its delegate are made from them.
HistoryMainView::HistoryMainView(HistoryFilters &filters, AuditLogStore &store, UserDefaults &defaults,
                                 AppLogger &logger, QWidget *parent)
    : QWidget(parent)
    , m_external(filters)
    , m_store(store)
    , m_defaults(defaults)
    , m_logger(logger)
{
    setObjectName(QStringLiteral("HistoryMainView"));
    fillBackground(this, hex(background));
    m_log = &ActivityLog::of(store);
    // One object for both the column titles and the row delegate, so that the titles stand over
    // the columns they name.
    m_widths = new LogColumnWidths(this);
    m_model = new EventListModel(*m_log, this);

    // The whole page scrolls when the window is too small for it; the event list keeps a
    // useful height of its own and scrolls its rows.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("pageScroll"));
    // The content follows the window's size and scrolls only once the window is smaller than the
    // content's least size.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: %1; border: none; }").arg(QLatin1StringView(background))
                          + thinScrollBarStyle(QLatin1StringView(border)));
    outer->addWidget(scroll);
    auto *content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("pageContent"));
    fillBackground(content, hex(background));
    scroll->setWidget(content);
    auto *page = new QVBoxLayout(content);
    page->setContentsMargins(28, 24, 28, 24);
    page->setSpacing(20);
    page->addWidget(buildHeader());
    page->addWidget(buildCards());
    page->addWidget(buildFilterBar());
    m_queryProgress = new ProgressStrip(QStringLiteral("queryProgress"), content);
    m_exportProgress = new ProgressStrip(QStringLiteral("exportProgress"), content);
    page->addWidget(m_queryProgress);
    page->addWidget(m_exportProgress);
    // The worker thread only writes its percentage into an atomic and touches no widget. This
    // timer, which runs during an export, carries the number to the strip ten times a second.
    m_exportPoll = new QTimer(this);
    m_exportPoll->setInterval(100);
    connect(m_exportPoll, &QTimer::timeout, this, &HistoryMainView::pollExport);
    connect(m_queryProgress, &ProgressStrip::cancelRequested, m_log, &ActivityLog::cancelQuery);
    connect(m_exportProgress, &ProgressStrip::cancelRequested, this, &HistoryMainView::cancelExport);

    auto *listSection = new QWidget(this);
    auto *listColumn = new QVBoxLayout(listSection);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(0);
    m_coverage = label(QString(), 11, muted);
    m_coverage->setObjectName(QStringLiteral("coverage"));
    m_coverage->setWordWrap(true);
    listColumn->addWidget(m_coverage);
    m_listOrEmpty = new QStackedWidget(listSection);
    auto *listPage = new QWidget;
    auto *listPageColumn = new QVBoxLayout(listPage);
    listPageColumn->setContentsMargins(0, 0, 0, 0);
    listPageColumn->setSpacing(0);
    auto *firstHeader = new DayHeaderLine(listPage);
    firstHeader->setObjectName(QStringLiteral("firstDayHeader"));
    firstHeader->setFixedHeight(EventRowDelegate::dayHeaderLineHeight() + 2);
    m_firstHeader = firstHeader;
    listPageColumn->addWidget(firstHeader);
    m_columns = new LogColumnHeaderRow(*m_widths, listPage);
    listPageColumn->addWidget(m_columns);
    m_list = new QListView(listPage);
    m_list->setObjectName(QStringLiteral("eventList"));
    m_list->setModel(m_model);
    auto *delegate = new EventRowDelegate(*m_model, *m_widths, m_list);
    m_list->setItemDelegate(delegate);
    // The selected event unfolds into a taller row and day headers have a height of their own, so
    // each row has to be asked for its size.
    m_list->setUniformItemSizes(false);
    // scrollToEvent adds row positions in pixels to the scroll bar's value, which is right only
    // while the bar counts pixels. Scrolling by item would make that value a row number.
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The unfolded event is kept by the model as an id; the view's own selection would be a second
    // one beside it.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setMouseTracking(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSpacing(0);
    m_list->setStyleSheet(QStringLiteral("QListView { background: %1; border: none; }"
                                         "QScrollBar:vertical { width: 8px; background: transparent; border: none; }"
                                         "QScrollBar::handle:vertical { background: %2; border-radius: 4px; }"
                                         "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }")
                              .arg(QLatin1StringView(background), QLatin1StringView(border)));
    // Needed for customContextMenuRequested to be emitted at all.
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // Three watched objects: the list receives the keys while it has the focus, its viewport
    // receives the resizes that show a scroll bar coming or going, and the stack receives the keys
    // while it holds the focus for an empty list.
    m_list->installEventFilter(this);
    m_list->viewport()->installEventFilter(this);
    m_listOrEmpty->installEventFilter(this);
    // One animation serves every jump, so that a new jump can stop the one still running instead
    // of pulling the bar against it.
    m_scrollMotion = new QVariantAnimation(this);
    connect(m_scrollMotion, &QVariantAnimation::valueChanged, m_list,
            [this](const QVariant &value) { m_list->verticalScrollBar()->setValue(value.toInt()); });
    listPageColumn->addWidget(m_list, 1);
    // Narrower than every column needs, the list scrolls sideways (with its headers) rather
    // than hide the subject; the rest of the page keeps to the window.
    listPage->setMinimumWidth(LogColumnWidths::minLineWidth);
    // The page's own dark ground, under the first day's header too (the scroll area's viewport
    // would show the light default one).
    fillBackground(listPage, hex(background));
    auto *sideways = new QScrollArea;
    sideways->setObjectName(QStringLiteral("listSideways"));
    sideways->setWidgetResizable(true);
    sideways->setFrameShape(QFrame::NoFrame);
    // The rows scroll up and down inside the list itself; a second vertical bar around them would
    // compete with the list's own.
    sideways->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sideways->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"
                                           "QScrollBar:horizontal { height: 8px; background: transparent; border: none; }"
                                           "QScrollBar::handle:horizontal { background: %1; border-radius: 4px; }"
                                           "QScrollBar::add-line, QScrollBar::sub-line { width: 0; }")
                                .arg(QLatin1StringView(border)));
    sideways->setWidget(listPage);
    // The day headers keep to the visible part: a sideways scroll draws them again there.
    connect(sideways->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        m_firstHeader->update();
        m_list->viewport()->update();
    });
    // The list must be added first and the empty state second: refreshResult picks them as index 0
    // and index 1.
    m_listOrEmpty->addWidget(sideways);
    m_listOrEmpty->addWidget(buildEmptyState());
    listColumn->addWidget(m_listOrEmpty, 1);
    listSection->setMinimumHeight(320);
    page->addWidget(listSection, 1);

    // Captures nothing, so it can be copied freely into the delegate's connection and the context
    // menu's; both ways of copying give the same text.
    const auto copyJson = [](const AuditEvent &e) { QApplication::clipboard()->setText(eventJson(e)); };
    const auto copySummary = [](const AuditEvent &e) { QApplication::clipboard()->setText(eventSummary(e)); };
    connect(delegate, &EventRowDelegate::copyJSONRequested, this, copyJson);
    connect(delegate, &EventRowDelegate::copySummaryRequested, this, copySummary);
    connect(m_list, &QListView::customContextMenuRequested, this, [this, copyJson, copySummary](const QPoint &at) {
        // For a scroll area the point arrives in the viewport's coordinates, which is what indexAt
        // expects and why the menu's place is mapped from the viewport further down.
        const QModelIndex index = m_list->indexAt(at);
        // The space below the last row has no valid index, and a row may have no event. In both
        // cases no menu opens.
        const auto e = index.isValid() ? m_model->event(index.row()) : std::nullopt;
        if (!e)
            return;
        QMenu menu(this);
        // With nothing selected the optional is empty and equals no id, so the entry reads "Expand
        // Details".
        const bool selected = m_model->selectedId() == e->id;
        const int row = index.row();
        menu.addAction(Symbols::icon(selected ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down")),
                       selected ? QStringLiteral("Collapse") : QStringLiteral("Expand Details"), this,
                       [this, row] { m_model->toggleSelection(row); });
        menu.addSeparator();
        // The action holds its own copy of the event, so it copies the one that was clicked even
        // if the list changes while the menu is open.
        menu.addAction(Symbols::icon(QStringLiteral("doc.on.doc")), QStringLiteral("Copy as JSON"), this,
                       [copyJson, event = *e] { copyJson(event); });
        menu.addAction(Symbols::icon(QStringLiteral("text.quote")), QStringLiteral("Copy Summary"), this,
                       [copySummary, event = *e] { copySummary(event); });
        // exec returns only when the menu has closed, so the menu can live on the stack.
        menu.exec(m_list->viewport()->mapToGlobal(at));
    });
    // QWidget has several update functions; the empty qOverload picks the slot without arguments.
    connect(m_widths, &LogColumnWidths::changed, m_list->viewport(), qOverload<>(&QWidget::update));
    connect(m_columns, &LogColumnHeaderRow::sortChanged, this,
            [this](ActivitySortColumn column, bool newestFirst) { setSort(column, newestFirst); });
    // Runs for every result the log delivers. While another query is still running, the page's
    // filters already belong to that later one, so they are not recorded as shown.
    connect(m_log, &ActivityLog::resultChanged, this, [this] {
        m_queryProgress->finish();
        if (!m_log->isQuerying()) {
            // The state that queryCancelled returns to. It is taken only here, once the result on
            // view matches the filters and order on the page.
            m_shown = {m_filters, m_column, m_newestFirst};
            // Emptied so that a later query that no filter or sort choice started is announced as
            // "Updating", not with the last choice's word.
            m_busyVerb.clear();
        }
        refreshResult();
    });
    connect(m_log, &ActivityLog::queryStarted, this, &HistoryMainView::queryStarted);
    connect(m_log, &ActivityLog::queryProgressChanged, m_queryProgress, &ProgressStrip::setPercent);
    connect(m_log, &ActivityLog::queryCancelled, this, &HistoryMainView::queryCancelled);
    // Coverage decides the plus signs and the note above the list, so a change of it redraws them
    // without a new query.
    connect(m_log, &ActivityLog::coverageChanged, this, &HistoryMainView::refreshResult);
    // Filters changed from outside the page go straight to the query: the page's own filters, and
    // so the bar, stay as they are.
    connect(&m_external, &HistoryFilters::changed, this, &HistoryMainView::requery);
    // Only now do all the widgets these calls write to exist, and the log's signals are connected,
    // so the answer to the first query is not missed.
    refreshFilterBar();
    refreshResult();
    requery();
}

HistoryMainView::~HistoryMainView()
{
    // Tells a running export to stop. The worker holds shared pointers to the flag, the percentage
    // and the source, so it can end after the page is gone; the watcher is a child of the page and
    // reports nothing more.
    if (m_exportCancel)
        m_exportCancel->store(true);
}

// Titles on the left take the spare width; the status text and the two menus keep to the right.
// The status label starts empty and is written through setStatus.
QWidget *HistoryMainView::buildHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(label(QStringLiteral("Activity Log"), 28, primary, QFont::Bold));
    QLabel *subtitle = label(QStringLiteral("Track and review all activities across your infrastructure"), 13, secondary);
    subtitle->setWordWrap(true);
    titles->addWidget(subtitle);
    row->addLayout(titles, 1);
    m_status = label(QString(), 11, secondary);
    m_status->setObjectName(QStringLiteral("status"));
    row->addWidget(m_status);

    auto *exportButton = menuButton(QStringLiteral("export"), header);
    exportButton->setText(QStringLiteral("Export"));
    exportButton->setIcon(Symbols::icon(QStringLiteral("square.and.arrow.up"), hex(primary)));
    exportButton->setIconSize(QSize(12, 12));
    exportButton->setStyleSheet(
        QStringLiteral("QToolButton { color: %1; background: %2; border: 1px solid %3; border-radius: 7px; "
                       "padding: 8px 12px; font-size: 12px; font-weight: 500; } "
                       "QToolButton::menu-indicator { image: none; width: 0; }")
            .arg(QLatin1StringView(primary), QLatin1StringView(background), QLatin1StringView(border)));
    QMenu *exports = exportButton->menu();
    exports->addAction(Symbols::icon(QStringLiteral("arrow.down.doc")), QStringLiteral("Export as JSON"), this,
                       [this] { chooseExport(ActivityExportFormat::json); });
    exports->addAction(Symbols::icon(QStringLiteral("tablecells")), QStringLiteral("Export as CSV"), this,
                       [this] { chooseExport(ActivityExportFormat::csv); });
    exports->addAction(Symbols::icon(QStringLiteral("doc.on.doc")), QStringLiteral("Copy All as JSON"), this,
                       &HistoryMainView::copyAllAsJSON);
    // The two menus: a row of their own, 10 apart and centred on each other.
    auto *menus = new QHBoxLayout;
    menus->setSpacing(10);
    menus->addWidget(exportButton, 0, Qt::AlignVCenter);

    auto *more = menuButton(QStringLiteral("more"), header);
    more->setIcon(Symbols::icon(QStringLiteral("ellipsis"), hex(secondary)));
    more->setIconSize(QSize(13, 13));
    more->setToolButtonStyle(Qt::ToolButtonIconOnly);
    more->setFixedSize(32, 32);
    more->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: 1px solid %2; border-radius: 7px; } "
                                       "QToolButton::menu-indicator { image: none; width: 0; }")
                            .arg(QLatin1StringView(background), QLatin1StringView(border)));
    more->menu()->addAction(Symbols::icon(QStringLiteral("gear")), QStringLiteral("Audit Settings\u2026"), this,
                            &HistoryMainView::showSettings);
    more->menu()->addSeparator();
    more->menu()->addAction(Symbols::icon(QStringLiteral("trash"), hex(failure)), QStringLiteral("Clear History\u2026"),
                            this, &HistoryMainView::confirmClear);
    menus->addWidget(more, 0, Qt::AlignVCenter);
    row->addLayout(menus);
    // Keeps the menus level with the top of the title instead of centred against both text lines.
    // A layout's alignment can be set only after it has been added to the row.
    row->setAlignment(menus, Qt::AlignTop);
    return header;
}

// Makes the five cards and lets each work as a shortcut for a filter. Each handler changes a copy
// of the current filters, so a click on one card leaves the choices in other fields alone.
QWidget *HistoryMainView::buildCards()
{
    auto *cards = new QWidget(this);
    auto *row = new CardGridLayout(cards, 12, minCardWidth);
    // The order counts: the connections below and refreshResult both reach the cards by position,
    // 0 for the total to 4 for the runbook events.
    m_cards = {
        new SummaryCard(QStringLiteral("Total Events"), QStringLiteral("doc.text.magnifyingglass"), "#60A5FA", true,
                        cards),
        new SummaryCard(QStringLiteral("Today"), QStringLiteral("calendar"), "#4ADE80", false, cards),
        new SummaryCard(QStringLiteral("Failures"), QStringLiteral("exclamationmark.triangle.fill"), "#F87171", false,
                        cards),
        new SummaryCard(QStringLiteral("Security Events"), QStringLiteral("lock.shield.fill"), "#F59E0B", true, cards),
        new SummaryCard(QStringLiteral("Runbook Events"),
                        QStringLiteral("gearshape.arrow.trianglehead.2.clockwise.rotate.90"), "#818CF8", false, cards),
    };
    for (SummaryCard *card : std::as_const(m_cards))
        row->addWidget(card);
    connect(m_cards[0], &QAbstractButton::clicked, this, &HistoryMainView::resetFilters);
    connect(m_cards[1], &QAbstractButton::clicked, this, [this] {
        ActivityViewFilters f = m_filters;
        // A toggle: the first click narrows to today, and a second one goes back to all time. Any
        // other range, such as this week, is replaced by today.
        f.timeRange = f.timeRange == ActivityTimeRange::today ? ActivityTimeRange::all : ActivityTimeRange::today;
        setFilters(f);
    });
    connect(m_cards[2], &QAbstractButton::clicked, this, [this] {
        ActivityViewFilters f = m_filters;
        // An unset filter equals no result, so the first click sets failure and the next one
        // clears it. A different result chosen in the menu is replaced, not cleared.
        f.result = f.result == AuditResult::failure ? std::nullopt : std::optional(AuditResult::failure);
        setFilters(f);
    });
    // Both cards share the one category field. With security set, a click on the runbook card
    // finds security unequal to runbook and switches over; a second click on the same card clears
    // the field.
    for (const auto &[card, category] :
         {std::pair{m_cards[3], AuditCategory::security}, std::pair{m_cards[4], AuditCategory::runbook}})
        connect(card, &QAbstractButton::clicked, this, [this, category] {
            ActivityViewFilters f = m_filters;
            f.category = f.category == category ? std::nullopt : std::optional(category);
            setFilters(f);
        });
    return cards;
}

// Makes the search field, the four filter menus, the sort menu and the clear button. The texts and
// colours of the menus are left to refreshFilterBar, which has to run before the bar is shown.
QWidget *HistoryMainView::buildFilterBar()
{
    auto *bar = new QWidget(this);
    auto *row = new FilterBarLayout(bar, 10);

    auto *searchBox = new QWidget(bar);
    searchBox->setObjectName(QStringLiteral("searchBox"));
    searchBox->setAttribute(Qt::WA_StyledBackground);
    // The rule names the box itself; without the selector its border and background would pass on
    // to the icon, the field and the button inside.
    searchBox->setStyleSheet(QStringLiteral("#searchBox { background: %1; border: 1px solid %2; border-radius: 8px; }")
                                 .arg(QLatin1StringView(background), QLatin1StringView(border)));
    auto *searchRow = new QHBoxLayout(searchBox);
    searchRow->setContentsMargins(12, 8, 12, 8);
    searchRow->setSpacing(8);
    auto *glass = new QLabel(searchBox);
    glass->setPixmap(Symbols::icon(QStringLiteral("magnifyingglass"), hex(muted)).pixmap(12, 12));
    searchRow->addWidget(glass);
    m_search = new QLineEdit(searchBox);
    m_search->setObjectName(QStringLiteral("search"));
    m_search->setPlaceholderText(QStringLiteral("Search events..."));
    m_search->setFrame(false);
    m_search->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: %1; font-size: 13px; border: none; }")
                                .arg(QLatin1StringView(primary)));
    searchRow->addWidget(m_search, 1);
    m_clearSearch = new QToolButton(searchBox);
    m_clearSearch->setIcon(Symbols::icon(QStringLiteral("xmark.circle.fill"), hex(muted)));
    m_clearSearch->setIconSize(QSize(12, 12));
    m_clearSearch->setAutoRaise(true);
    m_clearSearch->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    searchRow->addWidget(m_clearSearch);
    // textEdited comes only from the user's typing. refreshFilterBar writes the field with
    // setText, which would set off a second query if textChanged were used.
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString &text) {
        ActivityViewFilters f = m_filters;
        f.searchText = text;
        setFilters(f);
    });
    // Changes only the filter; the field itself is emptied by refreshFilterBar, which sees that
    // its text differs.
    connect(m_clearSearch, &QToolButton::clicked, this, [this] {
        ActivityViewFilters f = m_filters;
        f.searchText.clear();
        setFilters(f);
    });
    row->addWidget(searchBox);

    // Appends each button to m_menus, and refreshFilterBar reads them by position: time, category,
    // severity, result, sort. A new menu in between shifts the later ones there too.
    const auto add = [&](const QString &name) {
        auto *button = menuButton(name, bar, true);
        row->addWidget(button);
        m_menus << button;
        return button->menu();
    };
    // The filters are copied when the entry is chosen, not when the menu is built, so an entry
    // alters its own field and keeps all later choices in the others. The change function is held
    // by value because it must outlive this call.
    const auto item = [this](QMenu *menu, const QString &text, std::function<void(ActivityViewFilters &)> change) {
        menu->addAction(text, this, [this, change] {
            ActivityViewFilters f = m_filters;
            change(f);
            setFilters(f);
        });
    };
    QMenu *time = add(QStringLiteral("timeRange"));
    for (ActivityTimeRange range : allActivityTimeRanges()) {
        // The range is captured by value, as the loop variable is gone by the time the entry is
        // chosen.
        item(time, timeRangeText(range), [range](ActivityViewFilters &f) { f.timeRange = range; });
        if (range == ActivityTimeRange::all)
            time->addSeparator();
    }
    QMenu *category = add(QStringLiteral("category"));
    item(category, QStringLiteral("All Categories"), [](ActivityViewFilters &f) { f.category.reset(); });
    category->addSeparator();
    for (AuditCategory c : allAuditCategories())
        item(category, displayName(c), [c](ActivityViewFilters &f) { f.category = c; });
    QMenu *severity = add(QStringLiteral("severity"));
    item(severity, QStringLiteral("All Severities"), [](ActivityViewFilters &f) { f.severity.reset(); });
    severity->addSeparator();
    for (AuditSeverity s : allAuditSeverities())
        item(severity, displayName(s), [s](ActivityViewFilters &f) { f.severity = s; });
    QMenu *result = add(QStringLiteral("result"));
    item(result, QStringLiteral("All Results"), [](ActivityViewFilters &f) { f.result.reset(); });
    result->addSeparator();
    for (AuditResult r : allAuditResults())
        item(result, resultLabel(r), [r](ActivityViewFilters &f) { f.result = r; });
    QMenu *sort = add(QStringLiteral("sort"));
    // These two entries set the direction alone; the column stays the one the list is ordered by
    // now.
    sort->addAction(QStringLiteral("Newest First"), this, [this] { setSort(m_column, true); });
    sort->addAction(QStringLiteral("Oldest First"), this, [this] { setSort(m_column, false); });

    auto *clear = new QToolButton(bar);
    clear->setObjectName(QStringLiteral("clearFilters"));
    clear->setIcon(Symbols::icon(QStringLiteral("line.3.horizontal.decrease.circle"), hex(secondary)));
    clear->setIconSize(QSize(13, 13));
    clear->setFixedSize(32, 32);
    clear->setToolTip(QStringLiteral("Clear all filters"));
    clear->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: 1px solid %2; border-radius: 7px; }")
                             .arg(QLatin1StringView(background), QLatin1StringView(border)));
    connect(clear, &QToolButton::clicked, this, &HistoryMainView::resetFilters);
    row->addWidget(clear);
    return bar;
}

// Made without a parent: the stack it is added to becomes its owner. The title stays empty until
// refreshResult chooses its text.
QWidget *HistoryMainView::buildEmptyState()
{
    auto *empty = new QWidget;
    empty->setObjectName(QStringLiteral("emptyState"));
    empty->setAttribute(Qt::WA_StyledBackground);
    empty->setStyleSheet(QStringLiteral("#emptyState { background: %1; border: 1px solid %2; border-radius: 10px; }")
                             .arg(QLatin1StringView(background), QLatin1StringView(border)));
    empty->setMinimumHeight(220);
    auto *column = new QVBoxLayout(empty);
    column->setContentsMargins(40, 40, 40, 40);
    column->setSpacing(12);
    column->addStretch(1);
    auto *symbol = new QLabel(empty);
    symbol->setPixmap(Symbols::icon(QStringLiteral("clock.arrow.circlepath"), hex(muted, 0.5)).pixmap(36, 36));
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    m_emptyTitle = label(QString(), 15, primary, QFont::DemiBold);
    m_emptyTitle->setObjectName(QStringLiteral("emptyTitle"));
    column->addWidget(m_emptyTitle, 0, Qt::AlignHCenter);
    auto *clear = new QPushButton(QStringLiteral("Clear Filters"), empty);
    clear->setObjectName(QStringLiteral("emptyClearFilters"));
    clear->setFlat(true);
    clear->setCursor(Qt::PointingHandCursor);
    clear->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; "
                                        "font-size: 12px; font-weight: 500; }")
                             .arg(QLatin1StringView(accent)));
    connect(clear, &QPushButton::clicked, this, &HistoryMainView::resetFilters);
    // Kept so that refreshResult can hide the button when no filter is active.
    m_emptyClear = clear;
    column->addWidget(clear, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return empty;
}

// Joins the page's own filters with those set from outside. The clock is asked at every call, so a
// range such as today is joined with the clock of the query, not of the moment the range was
// chosen.
ActivityFilter HistoryMainView::effectiveFilter() const
{
    return ActivityFilter::join(m_filters, m_external.value(), ActivityClock::current());
}

// The way for every change of the page's filters that the user makes, by card, menu, search or
// clear button. The word for the progress strip is set before the query, because queryStarted
// reads it.
void HistoryMainView::setFilters(const ActivityViewFilters &filters)
{
    m_busyVerb = QStringLiteral("Filtering");
    m_filters = filters;
    refreshFilterBar();
    requery();
}

// Goes back to default filters, the search text included. The sort order and the filters set from
// outside stay.
void HistoryMainView::resetFilters()
{
    setFilters({});
}

// Serves both the column titles and the sort menu. It therefore writes the order to the titles and
// to the bar, so that whichever was not used follows the other.
void HistoryMainView::setSort(ActivitySortColumn column, bool newestFirst)
{
    m_busyVerb = QStringLiteral("Sorting");
    m_column = column;
    m_newestFirst = newestFirst;
    m_columns->setSort(column, newestFirst);
    refreshFilterBar();
    requery();
}

// The one place that hands the log a query. The filter, the column and the direction go together,
// so a change of one does not lose the other two.
void HistoryMainView::requery()
{
    m_log->setQuery(effectiveFilter(), m_column, m_newestFirst);
}

void HistoryMainView::queryStarted()
{
    const qsizetype count = m_log->source()->size();
    // With few events the answer is there so soon that the strip would only flash.
    if (count < progressShownFrom)
        return;
    // Reads, for example, "Sorting 250000 events…". The count is that of the whole source, not of
    // the events that match. An empty word means that no choice on the page led here, as with the
    // first query.
    m_queryProgress->start(QStringLiteral("%1 %2 events\u2026")
                               .arg(m_busyVerb.isEmpty() ? QStringLiteral("Updating") : m_busyVerb)
                               .arg(count));
}

void HistoryMainView::queryCancelled()
{
    // The list keeps its order: the bar and the column header go back to what it shows.
    m_queryProgress->finish();
    // Copied before the page is put back, so the status can still name what was stopped.
    const QString verb = m_busyVerb;
    // No new query follows: the log still has the result these settings belong to, and asking
    // again would start the work the user has just stopped. refreshFilterBar puts the old search
    // text back as well.
    m_filters = m_shown.filters;
    m_column = m_shown.column;
    m_newestFirst = m_shown.newestFirst;
    m_columns->setSort(m_column, m_newestFirst);
    refreshFilterBar();
    refreshResult();
    setStatus(verb == QStringLiteral("Filtering") ? QStringLiteral("Filtering cancelled")
                                                  : QStringLiteral("Sorting cancelled"));
}

// Writes m_filters and the order to the bar and reads nothing back, so it can be called at any
// time. The sort menu is never marked active, since some order always applies and it hides no
// events.
void HistoryMainView::refreshFilterBar()
{
    // While the user types, the field already holds this text. Setting it again would send the
    // cursor to the end in the middle of a correction.
    if (m_search->text() != m_filters.searchText)
        m_search->setText(m_filters.searchText);
    m_clearSearch->setVisible(!m_filters.searchText.isEmpty());
    // An active filter gets the accent colour for its symbol and frame, and its text names the
    // choice instead of "All". The style is set again each time because the colours are written
    // into it.
    const auto set = [](QToolButton *button, const QString &symbol, const QString &text, bool active) {
        button->setText(text);
        button->setIcon(Symbols::icon(symbol, hex(active ? accent : muted)));
        button->setStyleSheet(menuStyle(active));
    };
    set(m_menus[0], QStringLiteral("clock"), timeRangeText(m_filters.timeRange),
        m_filters.timeRange != ActivityTimeRange::all);
    set(m_menus[1], QStringLiteral("square.grid.2x2"),
        m_filters.category ? displayName(*m_filters.category) : QStringLiteral("All Categories"),
        m_filters.category.has_value());
    set(m_menus[2], QStringLiteral("flag"),
        m_filters.severity ? displayName(*m_filters.severity) : QStringLiteral("All Severities"),
        m_filters.severity.has_value());
    set(m_menus[3], QStringLiteral("checkmark.circle"),
        m_filters.result ? resultLabel(*m_filters.result) : QStringLiteral("All Results"), m_filters.result.has_value());
    set(m_menus[4], QStringLiteral("arrow.up.arrow.down"),
        m_newestFirst ? QStringLiteral("Newest First") : QStringLiteral("Oldest First"), false);
}

// Redraws everything that depends on the result or its coverage: cards, note, first header, and
// list or empty state. It starts no query and takes an empty result as well, so the constructor
// can call it before the first answer.
void HistoryMainView::refreshResult()
{
    const ActivityQueryResult &r = m_log->result();
    const ActivityCounts &c = r.counts;
    const bool partial = !m_log->coversWholeLog();
    m_cards[0]->setFigures(c.total, 0, c.sparklines[0], partial);
    // Today's figure gets no plus even while the log is partly covered; the other four cards do.
    m_cards[1]->setFigures(c.today, c.yesterday, c.sparklines[1], false);
    m_cards[2]->setFigures(c.failures, c.failuresYesterday, c.sparklines[2], partial);
    m_cards[3]->setFigures(c.of(AuditCategory::security), 0, c.sparklines[3], partial);
    m_cards[4]->setFigures(c.of(AuditCategory::runbook), c.runbookYesterday, c.sparklines[4], partial);
    // The note shows only while events are missing. Its text tells apart a log still being read,
    // where the counts will grow, and one where only the newest events are held in memory.
    m_coverage->setVisible(partial);
    if (partial)
        m_coverage->setText(m_log->isIndexing()
                                ? QStringLiteral("Reading the whole audit log\u2026 Counts and the list cover the %1 "
                                                 "newest events until it is read.")
                                      .arg(c.total)
                                : QStringLiteral("Counts and the list cover the %1 newest events held in memory.")
                                      .arg(c.total));
    // The member has the plain widget type because DayHeaderLine is known only in this source. The
    // constructor assigns nothing else to it, which makes the cast valid.
    auto *header = static_cast<DayHeaderLine *>(m_firstHeader);
    // The list's model puts headers only before the second and later groups, so the first one has
    // to be handed over here. An empty result clears it, or the last day would stay painted.
    header->group = r.groups.isEmpty() ? std::nullopt : std::optional(r.groups.first());
    header->update();
    const bool empty = r.groups.isEmpty();
    m_listOrEmpty->setCurrentIndex(empty ? 1 : 0);
    // The stack may have been given the focus while there was no event to show. It is passed on
    // only from there, so a user typing in the search field is not interrupted by a result.
    if (!empty && m_listOrEmpty->hasFocus())
        m_list->setFocus();
    m_emptyTitle->setText(m_filters.isActive() ? QStringLiteral("No events match your filters")
                                               : QStringLiteral("No history yet"));
    // Without an active filter there is nothing to clear, and the button would change nothing.
    m_emptyClear->setVisible(m_filters.isActive());
}

// The anchor counts events in the order the list shows them (each day's events gathered under
// its header), not in the sorted order before the grouping: under a column other than the date
// the two differ, and a page move counted in the sorted order would as often go up the list as
// down it.
void HistoryMainView::movePage(int delta)
{
    // An empty list ends here: the clamp below would get an upper bound of -1 under a lower bound
    // of 0, which is undefined.
    const qsizetype count = m_model->eventCount();
    if (count == 0)
        return;
    // Counts from the last key move. With 200 events, an anchor of 190 and a step of 50, the
    // anchor stops at 199. The clamp also brings back an anchor left over from a longer list
    // before a filter cut it.
    m_pageAnchor = std::clamp<qsizetype>(m_pageAnchor + delta, 0, count - 1);
    scrollToEvent(m_pageAnchor, false, Motion::easeOut(0.18));
}

// Goes to the first or the last event and leaves the anchor there, so the next page move counts
// from that end.
void HistoryMainView::moveToEnd(bool last)
{
    const qsizetype count = m_model->eventCount();
    if (count == 0)
        return;
    m_pageAnchor = last ? count - 1 : 0;
    // The last event is set against the bottom edge so that its whole row shows; the first one
    // goes to the top.
    scrollToEvent(m_pageAnchor, last, Motion::easeOut(0.15));
}

// Turns an event's number into its row, and the row into a scroll bar value, and moves there with
// the given motion. The number counts events alone; rowOfEvent allows for the header rows in
// between.
void HistoryMainView::scrollToEvent(qsizetype eventIndex, bool atBottom, const Motion &motion)
{
    QScrollBar *bar = m_list->verticalScrollBar();
    // Where the row stands from the list's top, wherever the list is scrolled (or moving) now.
    const QRect row = m_list->visualRect(m_model->index(m_model->rowOfEvent(eventIndex)));
    const int here = bar->value();
    // visualRect counts from the visible top, so the scrolled distance is added: at a value of
    // 300, a row at -120 stands at 180 in the list.
    const int top = here + row.top();
    // For the bottom edge, a row at 5000 that is 30 high in a viewport of 600 gives 5000 + 30 -
    // 600 = 4430. The clamp holds rows near the ends to what the bar can reach.
    const int target = std::clamp(atBottom ? top + row.height() - m_list->viewport()->height() : top, bar->minimum(),
                                  bar->maximum());
    // Stopped before the comparison: if the list happens to be at the target already, a move still
    // running would carry it away again.
    m_scrollMotion->stop();
    if (target == here)
        return;
    // Starts from the present value, so a key pressed during a move goes on from there without a
    // jump.
    m_scrollMotion->setStartValue(here);
    m_scrollMotion->setEndValue(target);
    m_scrollMotion->setDuration(motion.durationMs);
    m_scrollMotion->setEasingCurve(motion.easing());
    m_scrollMotion->start();
}

// Gives the keys to the list each time the program shows the page. A spontaneous show comes from
// the window system, as when a minimised window returns, and leaves the focus where the user had
// it.
void HistoryMainView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The page keys work as soon as the page is shown, whatever had the focus before; while the
    // first events are still on their way the list's place holds it for the list.
    if (!event->spontaneous())
        (m_list->isVisibleTo(this) ? static_cast<QWidget *>(m_list) : m_listOrEmpty)->setFocus();
}

// Watches the list, its viewport and the stack. A resize is only noted and still reaches the
// viewport: with a list 800 wide and a viewport of 792, the titles are told to keep 8 free.
bool HistoryMainView::eventFilter(QObject *watched, QEvent *event)
{
    // The rows lose the width of the list's scroll bar while it shows; the titles follow them.
    if (watched == m_list->viewport() && event->type() == QEvent::Resize)
        m_columns->setRowInset(m_list->width() - m_list->viewport()->width());
    // The stack counts too, as it has the focus while the list is empty; the move functions then
    // return without doing anything.
    if ((watched == m_list || watched == m_listOrEmpty) && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_PageDown:
            movePage(pageStep);
            // Reported as handled, so that the list view does not also apply its own meaning of
            // the key and scroll a second time.
            return true;
        case Qt::Key_PageUp:
            movePage(-pageStep);
            return true;
        case Qt::Key_Home:
            moveToEnd(false);
            return true;
        case Qt::Key_End:
            moveToEnd(true);
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Each call replaces the text and its colour together, so the colour of an earlier problem does
// not stay on a later plain message. An empty text clears the line.
void HistoryMainView::setStatus(const QString &text, bool problem)
{
    m_status->setText(text);
    m_status->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                                .arg(QLatin1StringView(problem ? failure : secondary)));
}

void HistoryMainView::chooseExport(ActivityExportFormat format)
{
    const bool json = format == ActivityExportFormat::json;
    const QString proposed = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QLatin1Char('/')
        + (json ? QStringLiteral("obre-history.json") : QStringLiteral("obre-history.csv"));
    const QString path = QFileDialog::getSaveFileName(
        this, json ? QStringLiteral("Export as JSON") : QStringLiteral("Export as CSV"), proposed,
        json ? QStringLiteral("JSON (*.json)") : QStringLiteral("Comma-separated values (*.csv)"));
    // A dialog that was dismissed gives an empty path, and then nothing is started and a running
    // export goes on.
    if (!path.isEmpty())
        exportTo(format, path);
}

// Starts an export in the background and returns at once. The outcome comes later, as a status
// text and as exportFinished or exportCancelled; exportFinished carries an empty string for
// success.
void HistoryMainView::exportTo(ActivityExportFormat format, const QString &path)
{
    cancelExport(); // a newer export replaces one that runs
    // The shared pointer keeps these events alive for the worker, even if the log moves on to
    // another source meanwhile.
    const std::shared_ptr<const ActivitySource> source = m_log->source();
    const qsizetype count = source->size();
    // Asked together with the source. The log may be fully read by the time the export ends, but
    // the file still holds only what the source had at the start.
    const bool whole = m_log->coversWholeLog();
    setStatus(QString());
    m_exportProgress->start(QStringLiteral("Exporting %1 events\u2026").arg(count));
    // Every export has its own flag and percentage. A stopped one may run on for a moment and must
    // neither see the new flag nor write into the new progress.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    auto percent = std::make_shared<std::atomic<int>>(0);
    m_exportCancel = cancel;
    m_exportPercent = percent;
    m_exportPoll->start();
    auto *watcher = new QFutureWatcher<std::optional<QString>>(this);
    connect(watcher, &QFutureWatcher<std::optional<QString>>::finished, this,
            [this, watcher, cancel, count, whole, path] {
                const std::optional<QString> problem = watcher->result();
                watcher->deleteLater();
                // The flag's pointer tells whether this export is still the current one. After a
                // cancel the member is empty, and after a newer start it is another flag; the
                // timer and the strip then belong to that one.
                if (m_exportCancel == cancel) {
                    m_exportCancel.reset();
                    m_exportPoll->stop();
                    m_exportProgress->finish();
                }
                if (problem && cancel->load()) {
                    // Stopped: the temporary file is gone and the destination was not touched.
                    // (An export that ended before the cancel reached it is complete: it counts.)
                    setStatus(QStringLiteral("Export cancelled"));
                    emit exportCancelled();
                    return;
                }
                if (problem) {
                    setStatus(QStringLiteral("Export failed"), true);
                    showPlainWarning(this, QStringLiteral("Export Failed"),
                                     QStringLiteral("The activity log could not be written to %1: %2").arg(path, *problem),
                                     QStringLiteral("exportFailed"));
                    emit exportFinished(*problem);
                    return;
                }
                // A finished export says nothing, except that the older part of the log, still
                // being read, is missing from the file.
                if (!whole)
                    setStatus(QStringLiteral("Exported the %1 newest events (the log file was still being read)")
                                  .arg(count));
                emit exportFinished(QString());
            });
    // The future is set after the connection, so even an export that ends at once is reported. The
    // worker's function captures shared data and values but not the page, which may be closed
    // before it ends.
    watcher->setFuture(QtConcurrent::run(backgroundPool(), [source, format, path, cancel, percent] {
        return exportActivity(*source, format, path, cancel.get(), [percent](qint64 done, qint64 total) {
            // Multiplied before dividing, or the whole-number result would stay 0 until the end:
            // 250 of 1000 gives 25. A total of 0 counts as done and is kept away from the
            // division.
            percent->store(total > 0 ? int(done * 100 / total) : 100);
        });
    }));
}

// Asks the worker to stop and clears the strip without waiting for it; the status text follows
// when the worker has really ended. With no export running it does nothing, so exportTo can call
// it every time.
void HistoryMainView::cancelExport()
{
    if (!m_exportCancel)
        return;
    m_exportCancel->store(true);
    // Only the page's hold is dropped. The worker and its watcher have their own, so the flag just
    // set still reaches them.
    m_exportCancel.reset();
    m_exportPoll->stop();
    m_exportProgress->finish();
}

void HistoryMainView::pollExport()
{
    // Empty until the first export has started.
    if (!m_exportPercent)
        return;
    const int percent = m_exportPercent->load();
    // An unchanged number is not passed on, so exportProgressChanged comes only with a new value.
    // Values can be skipped: a fast export may go from 12 to 19 between two polls.
    if (percent == m_exportProgress->percent())
        return;
    m_exportProgress->setPercent(percent);
    emit exportProgressChanged(percent);
}

void HistoryMainView::copyAllAsJSON()
{
    const std::shared_ptr<const ActivitySource> source = m_log->source();
    // The clipboard needs the whole text in memory at once, so there is a limit; above it the user
    // is pointed to the file export and the clipboard stays as it was.
    if (source->size() > maxCopiedEvents) {
        setStatus(QStringLiteral("%1 events are too many to copy: use Export as JSON").arg(source->size()), true);
        return;
    }
    auto *watcher = new QFutureWatcher<QByteArray>(this);
    // Connected with the page as its context, so the clipboard is written on the interface's
    // thread, as it must be, and only while the page exists.
    connect(watcher, &QFutureWatcher<QByteArray>::finished, this, [watcher] {
        QApplication::clipboard()->setText(QString::fromUtf8(watcher->result()));
        watcher->deleteLater();
    });
    // Building the text is the slow part and runs on the pool, with the source held by the shared
    // pointer until it is done.
    watcher->setFuture(QtConcurrent::run(backgroundPool(),
                                         [source] { return activityExportText(*source, ActivityExportFormat::json); }));
}

// Asks before the history is cleared. Coverage and count are taken once, as the dialog opens, so
// the number handed to the store is the one the user has read and agreed to.
void HistoryMainView::confirmClear()
{
    const bool whole = m_log->coversWholeLog();
    const qint64 count = m_log->result().counts.total;
    const QString title = QStringLiteral("Clear all history?");
    // The title stands in the dialog itself: a window manager need not show a sheet's title.
    auto *box = new QMessageBox(QMessageBox::Warning, title, title, QMessageBox::NoButton, this);
    box->setInformativeText(
        whole ? QStringLiteral("This will permanently delete all %1 audit events.").arg(count)
              : QStringLiteral("This will permanently delete all audit events, the older ones still being read from "
                               "the log file included."));
    showAsPlainText(*box);
    box->setObjectName(QStringLiteral("clearConfirm"));
    QPushButton *clear = box->addButton(QStringLiteral("Clear History"), QMessageBox::DestructiveRole);
    clear->setObjectName(QStringLiteral("clearHistory"));
    QPushButton *cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancel"));
    // The audit log is the security record: Return must not erase it, only a deliberate click does.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // The dialog is shown without waiting, so nobody is left to delete it; it deletes itself when
    // closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    connect(box, &QMessageBox::buttonClicked, this, [this, clear, whole, count](QAbstractButton *button) {
        // buttonClicked comes for both buttons, and Cancel needs nothing but the closing that the
        // dialog does itself.
        if (button != clear)
            return;
        // The count goes along only when it covered the whole log. Otherwise the dialog named no
        // number, and the store is told so by an empty value.
        m_store.clear(whole ? std::optional(count) : std::nullopt);
        // The unfolded event is among those just cleared, so its id must not stay selected.
        m_model->clearSelection();
    });
    box->show();
}

void HistoryMainView::showSettings()
{
    // Made afresh each time, so its switches start from the settings as they are now.
    ModalOverlay::present(this, [this](std::function<void()> dismiss) {
        // The overlay's closing function is moved on to the sheet, which can then end the overlay
        // it stands in.
        return new AuditSettingsSheet(m_defaults, m_store, m_logger, std::move(dismiss));
    });
}

} // namespace obre

#include "moc_HistoryMainView.cpp"
