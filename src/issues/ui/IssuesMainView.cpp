#include "issues/ui/IssuesMainView.h"

#include "activity/ui/ActivityStyle.h"
#include "issues/IssueFilters.h"
#include "issues/IssuesStore.h"
#include "issues/ui/IssueColumns.h"
#include "platform/ui/PageLayouts.h"
#include "platform/ui/Symbols.h"

#include <QAbstractButton>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace obre {

using namespace ActivityStyle;
using namespace Qt::StringLiterals;

namespace {

const char *const infoBlue = "#60A5FA";

QString boxStyle(int radius)
{
    return u"background: %1; border: 1px solid %2; border-radius: %3px;"_s.arg(QLatin1StringView(background),
                                                                              QLatin1StringView(border))
        .arg(radius);
}

QLabel *label(const QString &text, int points, QFont::Weight weight, const char *color, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setFont(textFont(points, weight));
    l->setStyleSheet(u"color: %1; background: transparent; border: none;"_s.arg(QLatin1StringView(color)));
    return l;
}

QToolButton *iconButton(const QString &symbol, const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(Symbols::icon(symbol, hex(secondary)));
    button->setIconSize(QSize(13, 13));
    button->setFixedSize(32, 32);
    button->setCursor(Qt::PointingHandCursor);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setStyleSheet(u"QToolButton { %1 } QToolButton::menu-indicator { image: none; }"_s.arg(boxStyle(7)));
    return button;
}

// The "Show ignored" switch: a capsule with a white knob at its right end while on.
class Switch : public QAbstractButton {
public:
    explicit Switch(QWidget *parent)
        : QAbstractButton(parent)
    {
        setCheckable(true);
        setFixedSize(34, 18);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(isChecked() ? hex(accent, 0.85) : QColor(255, 255, 255, 31));
        p.drawRoundedRect(QRectF(rect()), 9, 9);
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(isChecked() ? width() - 16 : 2, 2, 14, 14));
    }
};

// One figure of the stat row: a badge, the count and its label; a bar under it while active.
class StatCard : public QAbstractButton {
public:
    StatCard(const QString &name, int count, const QString &icon, const char *color, bool active, bool interactive,
             QWidget *parent)
        : QAbstractButton(parent)
        , m_name(name)
        , m_count(count)
        , m_icon(icon)
        , m_color(hex(color))
        , m_active(active)
        , m_interactive(interactive)
    {
        setObjectName(u"stat."_s + name);
        setFixedHeight(60);
        setMinimumWidth(110);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setEnabled(interactive);
        if (interactive) {
            setAttribute(Qt::WA_Hover);
            setCursor(Qt::PointingHandCursor);
        }
    }

    QSize sizeHint() const override { return {150, 60}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (m_interactive && underMouse())
            paintRounded(p, QRectF(rect()).adjusted(2, 0, -2, 0), 8, hex(hover));
        QColor badge = m_color;
        badge.setAlphaF(0.18f);
        const QRectF circle(12, 9, 42, 42);
        p.setPen(Qt::NoPen);
        p.setBrush(badge);
        p.drawEllipse(circle);
        Symbols::icon(m_icon, m_color).paint(&p, circle.adjusted(13, 13, -13, -13).toRect());
        p.setFont(textFont(22, QFont::Bold));
        p.setPen(hex(primary));
        p.drawText(QRect(66, 8, width() - 70, 26), Qt::AlignLeft | Qt::AlignVCenter, QString::number(m_count));
        p.setFont(textFont(12));
        p.setPen(hex(secondary));
        p.drawText(QRect(66, 34, width() - 70, 16), Qt::AlignLeft | Qt::AlignVCenter, m_name);
        if (m_active)
            p.fillRect(QRectF(6, height() - 2, width() - 12, 2), m_color);
    }

private:
    QString m_name;
    int m_count;
    QString m_icon;
    QColor m_color;
    bool m_active;
    bool m_interactive;
};

// The share of active issues that are critical or warnings.
class AttentionBlock : public QWidget {
public:
    AttentionBlock(IssueAttention attention, QWidget *parent)
        : QWidget(parent)
        , m_attention(attention)
    {
        setObjectName(u"attention"_s);
        setFixedHeight(60);
        setMinimumWidth(130);
    }

    QSize sizeHint() const override { return {150, 60}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF ring(8, 8, 44, 44);
        p.setPen(QPen(QColor(255, 255, 255, 15), 4));
        p.drawEllipse(ring);
        if (m_attention.ratio() > 0) {
            p.setPen(QPen(hex(failure), 4, Qt::SolidLine, Qt::RoundCap));
            p.drawArc(ring, 90 * 16, -int(m_attention.ratio() * 360 * 16));
        }
        const QFont percentFont = textFont(15, QFont::Bold);
        const QFont captionFont = textFont(12, QFont::Medium);
        const QString percent = m_attention.percentText();
        const QString caption = u"Need attention"_s;
        const int percentWidth = QFontMetrics(percentFont).horizontalAdvance(percent);
        // In a narrow card the caption takes a line of its own under the figure.
        const bool oneLine = 64 + percentWidth + 6 + QFontMetrics(captionFont).horizontalAdvance(caption) <= width() - 4;
        const int top = oneLine ? 10 : 2;
        p.setFont(percentFont);
        p.setPen(hex(failure));
        p.drawText(QRect(64, top, 80, 22), Qt::AlignLeft | Qt::AlignVCenter, percent);
        p.setFont(captionFont);
        p.setPen(hex(primary));
        const QRect captionRect = oneLine ? QRect(64 + percentWidth + 6, top, width() - 64 - percentWidth - 10, 22)
                                          : QRect(64, top + 20, width() - 68, 18);
        p.drawText(captionRect, Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(caption, Qt::ElideRight, captionRect.width()));
        p.setFont(textFont(11));
        p.setPen(hex(secondary));
        p.drawText(QRect(64, oneLine ? 32 : 40, width() - 64, 18), Qt::AlignLeft | Qt::AlignVCenter,
                   u"%1 of %2 issues"_s.arg(m_attention.attention).arg(m_attention.total));
    }

private:
    IssueAttention m_attention;
};

// The stat row's box: its cards wrap onto further lines in a narrow page, and a thin line
// parts each card from the one before it on the same line.
class StatsBox : public QWidget {
public:
    explicit StatsBox(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(u"IssueStats"_s);
        setAttribute(Qt::WA_StyledBackground);
        setStyleSheet(u"QWidget#IssueStats { %1 }"_s.arg(boxStyle(10)));
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QWidget::paintEvent(event);
        QPainter p(this);
        const QList<QWidget *> cards = findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        for (const QWidget *card : cards) {
            const bool firstOnLine = std::ranges::none_of(cards, [card](const QWidget *other) {
                return other != card && other->geometry().top() == card->geometry().top()
                    && other->geometry().left() < card->geometry().left();
            });
            if (!firstOnLine && card->isVisible())
                p.fillRect(QRect(card->geometry().left() - 4, card->geometry().top() + 9, 1, 42), hex(border));
        }
    }
};

void clear(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            delete widget;
        else if (QLayout *inner = item->layout())
            clear(inner);
        delete item;
    }
}

} // namespace

IssuesMainView::IssuesMainView(IssuesStore &store, IssueFilters &filters, IssueRowActions actions,
                               std::function<QDateTime()> now, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_filters(filters)
    , m_actions(std::move(actions))
    , m_now(now ? std::move(now) : [] { return QDateTime::currentDateTimeUtc(); })
    , m_widths(new IssueColumnWidths(this))
{
    setObjectName(u"IssuesMainView"_s);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, hex(background));
    setPalette(pal);
    if (!m_actions.setIgnored)
        m_actions.setIgnored = [this](const AppIssue &issue, bool ignored) {
            if (ignored)
                m_store.ignore(issue.id);
            else
                m_store.unignore(issue.id);
        };

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget#IssuesPageBody { background: %1; }"_s.arg(
                              QLatin1StringView(background))
                          + thinScrollBarStyle(QLatin1StringView(border)));
    auto *body = new QWidget;
    body->setObjectName(u"IssuesPageBody"_s);
    auto *page = new QVBoxLayout(body);
    page->setContentsMargins(24, 20, 24, 20);
    page->setSpacing(16);

    // Header.
    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(label(u"Issues"_s, 28, QFont::Bold, primary, body));
    QLabel *subtitle = label(u"Track and resolve problems across your infrastructure"_s, 13, QFont::Normal, secondary, body);
    subtitle->setWordWrap(true); // a narrow page wraps it rather than scrolling sideways
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    header->addWidget(label(u"Show ignored"_s, 12, QFont::Normal, secondary, body));
    m_switch = new Switch(body);
    m_switch->setObjectName(u"showIgnored"_s);
    connect(m_switch, &QAbstractButton::toggled, this, &IssuesMainView::setShowIgnored);
    header->addWidget(m_switch);
    header->addSpacing(8);
    auto *filterButton = iconButton(u"line.3.horizontal.decrease.circle"_s, u"headerFilter"_s, body);
    auto *more = iconButton(u"ellipsis"_s, u"more"_s, body);
    header->addWidget(filterButton);
    header->addWidget(more);
    page->addLayout(header);

    // The filter buttons offer the page's severity and the window's category filter; the
    // more button rescans.
    auto *filterMenu = new QMenu(this);
    filterMenu->setObjectName(u"filterMenu"_s);
    connect(filterMenu, &QMenu::aboutToShow, this, [this, filterMenu] {
        filterMenu->clear();
        for (IssueSeverity severity : issueSeverities.values()) {
            QAction *action = filterMenu->addAction(issueSeverities.displayName(severity));
            action->setCheckable(true);
            action->setChecked(effectiveSeverity() == severity);
            connect(action, &QAction::triggered, this, [this, severity] { toggleSeverity(severity); });
        }
        filterMenu->addSeparator();
        QAction *clearCategory = filterMenu->addAction(u"Show All Categories"_s);
        clearCategory->setEnabled(m_filters.category().has_value());
        connect(clearCategory, &QAction::triggered, this, [this] { m_filters.setCategory(std::nullopt); });
    });
    filterButton->setMenu(filterMenu);
    auto *moreMenu = new QMenu(this);
    connect(moreMenu->addAction(u"Rescan for Issues"_s), &QAction::triggered, this, [this] { m_store.mergeInBackground(); });
    more->setMenu(moreMenu);

    m_stats = new StatsBox(body);
    auto *statsGrid = new CardGridLayout(m_stats, 8, 150);
    statsGrid->setContentsMargins(14, 14, 14, 14);
    page->addWidget(m_stats);

    // Toolbar.
    auto *toolbar = new QHBoxLayout;
    toolbar->setSpacing(8);
    auto *searchBox = new QFrame(body);
    searchBox->setObjectName(u"searchBox"_s);
    searchBox->setStyleSheet(u"QFrame#searchBox { %1 }"_s.arg(boxStyle(8)));
    auto *searchRow = new QHBoxLayout(searchBox);
    searchRow->setContentsMargins(10, 4, 10, 4);
    auto *glass = new QLabel(searchBox);
    glass->setPixmap(Symbols::icon(u"magnifyingglass"_s, hex(muted)).pixmap(12, 12));
    glass->setStyleSheet(u"border: none; background: transparent;"_s);
    searchRow->addWidget(glass);
    m_search = new QLineEdit(searchBox);
    m_search->setObjectName(u"search"_s);
    m_search->setPlaceholderText(u"Search issues..."_s);
    m_search->setFont(textFont(13));
    m_search->setStyleSheet(u"QLineEdit { border: none; background: transparent; color: %1; }"_s.arg(
        QLatin1StringView(primary)));
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_searchText = text;
        m_currentPage = 1;
        refresh();
    });
    searchRow->addWidget(m_search, 1);
    toolbar->addWidget(searchBox, 1);
    m_sortMenu = new QToolButton(body);
    m_sortMenu->setObjectName(u"sortMenu"_s);
    m_sortMenu->setPopupMode(QToolButton::InstantPopup);
    m_sortMenu->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_sortMenu->setLayoutDirection(Qt::RightToLeft);
    m_sortMenu->setIcon(Symbols::icon(u"chevron.down"_s, hex(secondary)));
    m_sortMenu->setIconSize(QSize(9, 9));
    m_sortMenu->setFixedHeight(32);
    m_sortMenu->setFont(textFont(12));
    m_sortMenu->setStyleSheet(u"QToolButton { %1 color: %2; padding: 0 10px; } QToolButton::menu-indicator { image: none; }"_s
                                  .arg(boxStyle(8), QLatin1StringView(primary)));
    auto *sortMenu = new QMenu(m_sortMenu);
    for (IssueSortMode mode : issueSortModes.values())
        connect(sortMenu->addAction(issueSortModes.toRaw(mode)), &QAction::triggered, this,
                [this, mode] { setSortMode(mode); });
    m_sortMenu->setMenu(sortMenu);
    toolbar->addWidget(m_sortMenu);
    auto *toolbarFilter = iconButton(u"line.3.horizontal.decrease.circle"_s, u"toolbarFilter"_s, body);
    toolbarFilter->setMenu(filterMenu);
    toolbar->addWidget(toolbarFilter);
    page->addLayout(toolbar);

    m_list = new QWidget(body);
    m_list->setObjectName(u"IssueList"_s);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(0);
    page->addWidget(m_list);
    page->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    auto *divider = new QFrame(this);
    divider->setFixedHeight(1);
    divider->setStyleSheet(u"background: rgba(255, 255, 255, 38);"_s);
    outer->addWidget(divider);
    m_footer = new QWidget(this);
    m_footer->setObjectName(u"IssuesFooter"_s);
    auto *footerRow = new QHBoxLayout(m_footer);
    footerRow->setContentsMargins(24, 8, 24, 8);
    footerRow->setSpacing(8);
    outer->addWidget(m_footer);

    connect(&m_store, &IssuesStore::issuesChanged, this, &IssuesMainView::scheduleRefresh);
    connect(&m_store, &IssuesStore::isScanningChanged, this, &IssuesMainView::scheduleRefresh);
    connect(&m_store, &IssuesStore::ignoredIdsChanged, this, &IssuesMainView::scheduleRefresh);
    connect(&m_filters, &IssueFilters::changed, this, &IssuesMainView::scheduleRefresh);
    connect(m_widths, &IssueColumnWidths::changed, m_list, qOverload<>(&QWidget::update));
    m_lastCount = filteredIssues().size();
    refresh();
}

void IssuesMainView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_refreshWhenShown) {
        m_refreshWhenShown = false;
        scheduleRefresh();
    }
    m_store.mergeInBackground();
}

std::optional<IssueSeverity> IssuesMainView::effectiveSeverity() const
{
    return m_localSeverity ? m_localSeverity : m_filters.severity();
}

QList<AppIssue> IssuesMainView::filteredIssues() const
{
    IssueListFilter filter;
    filter.showIgnored = m_showIgnored;
    filter.category = m_filters.category();
    filter.severity = effectiveSeverity();
    filter.searchText = m_searchText;
    return obre::filteredIssues(m_store.issues(), m_store.ignoredIds(), filter, m_sort);
}

IssuePaging IssuesMainView::paging() const
{
    return {filteredIssues().size(), m_pageSize, m_currentPage};
}

IssuePaging IssuesMainView::shownPaging() const
{
    return {m_shown.size(), m_pageSize, m_currentPage};
}

void IssuesMainView::setSort(IssueSort sort)
{
    m_sort = sort;
    if (const std::optional<IssueSortMode> mode = sortModeOf(sort))
        m_sortMode = *mode;
    refresh();
}

void IssuesMainView::setSortMode(IssueSortMode mode)
{
    m_sortMode = mode;
    m_sort = sortFor(mode);
    refresh();
}

void IssuesMainView::setShowIgnored(bool show)
{
    m_showIgnored = show;
    if (m_switch->isChecked() != show)
        m_switch->setChecked(show);
    refresh();
}

void IssuesMainView::setPageSize(int size)
{
    m_pageSize = size;
    m_currentPage = 1;
    refresh();
}

void IssuesMainView::toggleSeverity(IssueSeverity severity)
{
    if (m_localSeverity == severity) {
        m_localSeverity.reset();
        m_filters.setSeverity(std::nullopt);
    } else {
        m_localSeverity = severity;
        m_currentPage = 1;
    }
    refresh();
}

void IssuesMainView::goToPage(int page)
{
    m_currentPage = std::clamp(page, 1, paging().totalPages());
    refresh();
}

// Store and filter changes arrive from inside clicks; the page redraws once they returned.
void IssuesMainView::scheduleRefresh()
{
    if (m_refreshQueued)
        return;
    // Off screen in a shown window (another section's page is up), thousands of issues are
    // filtered and sorted once it comes back, not on every rescan.
    if (!isVisible() && window()->isVisible()) {
        m_refreshWhenShown = true;
        return;
    }
    m_refreshQueued = true;
    QMetaObject::invokeMethod(this, [this] {
        m_refreshQueued = false;
        refresh();
    }, Qt::QueuedConnection);
}

void IssuesMainView::clampPage()
{
    const qsizetype count = m_shown.size();
    if (count != m_lastCount) {
        m_lastCount = count;
        m_currentPage = std::min(m_currentPage, IssuePaging{count, m_pageSize, m_currentPage}.totalPages());
    }
}

void IssuesMainView::refresh()
{
    m_shown = filteredIssues();
    clampPage();
    m_switch->setToolTip(m_showIgnored ? u"Hide ignored issues"_s : u"Show ignored issues too"_s);
    m_sortMenu->setText(sortMenuTitle(m_sort));
    rebuildStats();
    rebuildList();
    rebuildFooter();
}

void IssuesMainView::rebuildStats()
{
    QLayout *row = m_stats->layout();
    clear(row);
    const std::optional<IssueSeverity> effective = effectiveSeverity();
    struct Card {
        QString name;
        int count;
        QString icon;
        const char *color;
        std::optional<IssueSeverity> severity;
    };
    const int total = m_store.criticalCount() + m_store.warningCount() + m_store.infoCount();
    const Card cards[] = {
        {u"Critical"_s, m_store.criticalCount(), u"xmark"_s, failure, IssueSeverity::critical},
        {u"Warning"_s, m_store.warningCount(), u"exclamationmark.triangle.fill"_s, accent, IssueSeverity::warning},
        {u"Info"_s, m_store.infoCount(), u"info.circle"_s, infoBlue, IssueSeverity::info},
        {u"Total"_s, total, u"doc.text"_s, secondary, std::nullopt},
    };
    for (const Card &card : cards) {
        auto *widget = new StatCard(card.name, card.count, card.icon, card.color,
                                    card.severity && effective == card.severity, card.severity.has_value(), m_stats);
        if (card.severity)
            connect(widget, &QAbstractButton::clicked, this,
                    [this, severity = *card.severity] { toggleSeverity(severity); });
        row->addWidget(widget);
    }
    row->addWidget(new AttentionBlock({m_store.criticalCount() + m_store.warningCount(), total}, m_stats));
}

void IssuesMainView::rebuildList()
{
    clear(m_listLayout);
    const auto box = [this] {
        auto *frame = new QFrame(m_list);
        frame->setObjectName(u"IssueListBox"_s);
        frame->setMinimumHeight(220);
        frame->setStyleSheet(u"QFrame#IssueListBox { %1 }"_s.arg(boxStyle(10)));
        auto *column = new QVBoxLayout(frame);
        column->setContentsMargins(40, 40, 40, 40);
        column->setSpacing(8);
        column->setAlignment(Qt::AlignCenter);
        m_listLayout->addWidget(frame);
        return std::pair{frame, column};
    };
    if (m_store.isScanning()) {
        auto [frame, column] = box();
        auto *busy = new QProgressBar(frame);
        busy->setRange(0, 0);
        busy->setFixedSize(80, 4);
        busy->setTextVisible(false);
        column->addWidget(busy, 0, Qt::AlignCenter);
        column->addWidget(label(u"Scanning for issues…"_s, 13, QFont::Normal, secondary, frame), 0, Qt::AlignCenter);
        return;
    }
    const QList<AppIssue> &issues = m_shown;
    if (issues.isEmpty()) {
        auto [frame, column] = box();
        auto *icon = new QLabel(frame);
        icon->setPixmap(Symbols::icon(u"checkmark.circle.fill"_s, hex("#34C759", 0.7)).pixmap(36, 36));
        icon->setStyleSheet(u"border: none; background: transparent;"_s);
        column->addWidget(icon, 0, Qt::AlignCenter);
        auto *title = label(u"No Issues Found"_s, 16, QFont::DemiBold, primary, frame);
        title->setObjectName(u"emptyTitle"_s);
        column->addWidget(title, 0, Qt::AlignCenter);
        const bool unfiltered = !m_filters.category() && !effectiveSeverity() && m_searchText.isEmpty();
        auto *message = label(unfiltered ? u"All systems are operating normally."_s
                                         : u"No issues match the current filter."_s,
                              12, QFont::Normal, secondary, frame);
        message->setObjectName(u"emptyMessage"_s);
        column->addWidget(message, 0, Qt::AlignCenter);
        return;
    }
    m_listLayout->addWidget(
        new IssueColumnHeaderRow(*m_widths, m_sort, [this](IssueSort sort) { setSort(sort); }, m_list));
    const IssuePaging page{issues.size(), m_pageSize, m_currentPage};
    const QDateTime now = m_now();
    for (qsizetype i = page.first(); i < page.end(); ++i) {
        const QString id = issues[i].id;
        auto *row = new IssueRowView(issues[i], m_store.isIgnored(id), now, *m_widths, m_actions, m_list);
        row->setExpanded(m_expandedIds.contains(id));
        row->onExpandedChanged = [this, id](bool expanded) {
            if (expanded)
                m_expandedIds.insert(id);
            else
                m_expandedIds.remove(id);
        };
        m_listLayout->addWidget(row);
    }
}

void IssuesMainView::rebuildFooter()
{
    auto *row = static_cast<QHBoxLayout *>(m_footer->layout());
    clear(row);
    const IssuePaging page = shownPaging();
    row->addWidget(label(u"Showing"_s, 12, QFont::Normal, secondary, m_footer));
    auto *size = new QToolButton(m_footer);
    size->setObjectName(u"pageSize"_s);
    size->setText(QString::number(m_pageSize));
    size->setFont(textFont(12, QFont::Medium));
    size->setPopupMode(QToolButton::InstantPopup);
    size->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    size->setLayoutDirection(Qt::RightToLeft);
    size->setIcon(Symbols::icon(u"chevron.down"_s, hex(secondary)));
    size->setIconSize(QSize(8, 8));
    size->setStyleSheet(u"QToolButton { %1 color: %2; padding: 2px 6px; } QToolButton::menu-indicator { image: none; }"_s
                            .arg(boxStyle(6), QLatin1StringView(primary)));
    auto *sizes = new QMenu(size);
    for (int n : {10, 20, 50, 100})
        connect(sizes->addAction(QString::number(n)), &QAction::triggered, this, [this, n] { setPageSize(n); });
    size->setMenu(sizes);
    row->addWidget(size);
    row->addWidget(label(u"per page"_s, 12, QFont::Normal, secondary, m_footer));
    row->addStretch(1);
    auto *range = label(page.rangeText(), 12, QFont::Normal, secondary, m_footer);
    range->setObjectName(u"range"_s);
    row->addWidget(range);
    const auto pageButton = [this, row](const QString &symbol, const QString &name, bool enabled, int target) {
        auto *button = new QToolButton(m_footer);
        button->setObjectName(name);
        button->setIcon(Symbols::icon(symbol, hex(enabled ? primary : muted)));
        button->setIconSize(QSize(10, 10));
        button->setFixedSize(28, 28);
        button->setEnabled(enabled);
        button->setStyleSheet(u"QToolButton { %1 }"_s.arg(boxStyle(6)));
        connect(button, &QToolButton::clicked, this, [this, target] { goToPage(target); });
        row->addWidget(button);
    };
    pageButton(u"chevron.left"_s, u"previousPage"_s, page.canGoBack(), m_currentPage - 1);
    auto *chip = new QLabel(QString::number(m_currentPage), m_footer);
    chip->setObjectName(u"currentPage"_s);
    chip->setAlignment(Qt::AlignCenter);
    chip->setFixedSize(28, 28);
    chip->setFont(textFont(12, QFont::DemiBold));
    chip->setStyleSheet(u"color: %1; background: rgba(245, 158, 11, 41); border: 1px solid rgba(245, 158, 11, 102);"
                        " border-radius: 6px;"_s.arg(QLatin1StringView(accent)));
    row->addWidget(chip);
    pageButton(u"chevron.right"_s, u"nextPage"_s, page.canGoForward(), m_currentPage + 1);
}

} // namespace obre

#include "moc_IssuesMainView.cpp"
