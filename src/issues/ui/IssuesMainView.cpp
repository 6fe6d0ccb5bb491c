/*
 * Builds the issues page and keeps it in step with the store, the window's filters and its own
 * search, order and paging. Controls on the page change a member and call refresh, which filters
 * and sorts at once; signals from the store and the filters go through scheduleRefresh, which
 * gathers them. Both refresh and refreshFromStore put the result in m_shown and let showShown
 * redraw the figures, rows and footer. A generation number keeps a list sorted on a worker from
 * replacing a newer one. The small widgets of the stat row paint themselves from figures they are
 * handed.
 */
#include "issues/ui/IssuesMainView.h"

#include "activity/ui/ActivityStyle.h"
#include "core/BackgroundPool.h"
#include "issues/IssueFilters.h"
#include "monitoring/IssuesStore.h"
#include "issues/ui/IssueColumns.h"
#include "platform/ui/FilledBackground.h"
#include "platform/ui/Motion.h"
#include "platform/ui/PageLayouts.h"
#include "platform/ui/Symbols.h"

#include <QAbstractButton>
#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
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

#include <algorithm>

namespace obre {

using namespace ActivityStyle;
using namespace Qt::StringLiterals;

namespace {

const char *const infoBlue = "#60A5FA";

// Returns bare declarations without a selector. Callers wrap them in one, often by object name, so
// that the border and background do not spread to the widgets inside the box.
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

// The fixed 32-pixel button opens its menu on the press itself; the style hides the arrow Qt would
// add for a menu.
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

// The "Show ignored" switch: a capsule with a white knob at its right end while on. The knob
// and the fill spring to a new value.
class Switch : public QAbstractButton {
public:
    explicit Switch(QWidget *parent)
        : QAbstractButton(parent)
    {
        setCheckable(true);
        setFixedSize(34, 18);
        setCursor(Qt::PointingHandCursor);
        m_on.jumpTo(0.0);
        connect(&m_on, &MotionValue::changed, this, qOverload<>(&QWidget::update));
        // Tied to toggled and not to clicked, so the knob also moves when setShowIgnored sets the
        // switch from code.
        connect(this, &QAbstractButton::toggled, this, [this](bool on) { m_on.setTarget(on ? 1.0 : 0.0); });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const double on = m_on.number();
        // The colour mix is clamped to 0 … 1, while the knob below takes the value as it is and
        // can follow the spring past its end.
        p.setBrush(mixColors(QColor(255, 255, 255, 31), hex(accent, 0.85), std::clamp(on, 0.0, 1.0)));
        p.drawRoundedRect(QRectF(rect()), 9, 9);
        p.setBrush(Qt::white);
        // At a width of 34 the knob's left edge goes from 2 to 18; being 14 wide, it ends at 32
        // and keeps 2 pixels free on either side.
        p.drawEllipse(QRectF(2 + (width() - 18) * on, 2, 14, 14));
    }

private:
    MotionValue m_on{Motion::spring(0.25, 0.85)};
};

// Between two neighbours of the stat row: 6 points, the 1-point divider, 6 points.
constexpr int statGap = 13;

// The stat row's box: its cards wrap onto further lines in a narrow page, and a thin line
// parts each card from the one before it on the same line.
class StatsBox : public QWidget {
public:
    explicit StatsBox(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(u"IssueStats"_s);
        // A QWidget subclass needs this attribute for the background and border of its style sheet
        // to be drawn.
        setAttribute(Qt::WA_StyledBackground);
        setStyleSheet(u"QWidget#IssueStats { %1 }"_s.arg(boxStyle(10)));
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QWidget::paintEvent(event);
        QPainter p(this);
        // Takes its positions from the cards' current geometry, so the dividers follow however the
        // layout has wrapped them.
        const QList<QWidget *> cards = findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        for (const QWidget *card : cards) {
            // Cards with the same top are on the same line. One with no other card to its left
            // there starts the line and gets no divider.
            const bool firstOnLine = std::ranges::none_of(cards, [card](const QWidget *other) {
                return other != card && other->geometry().top() == card->geometry().top()
                    && other->geometry().left() < card->geometry().left();
            });
            // The gap of 13 covers left - 13 to left - 1, and the divider stands at left - 7, with
            // 6 pixels on either side. It starts 9 down and is 42 high, level with the badge
            // circle of a card.
            if (!firstOnLine && card->isVisible())
                p.fillRect(QRect(card->geometry().left() - statGap / 2 - 1, card->geometry().top() + 9, 1, 42),
                           hex(border));
        }
    }
};

} // namespace

// One figure of the stat row: a badge, the count and its label; a bar under it while active.
class IssueStatCard : public QAbstractButton {
public:
    // A card that is not interactive is disabled, so it sends no clicks, and its paint skips the
    // hover look.
    IssueStatCard(const QString &name, const QString &icon, const char *color, bool interactive, QWidget *parent)
        : QAbstractButton(parent)
        , m_name(name)
        , m_icon(icon)
        , m_color(hex(color))
        , m_interactive(interactive)
    {
        setObjectName(u"stat."_s + name);
        setText(u"0"_s);
        setFixedHeight(60);
        setMinimumWidth(110);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setEnabled(interactive);
        if (interactive) {
            setAttribute(Qt::WA_Hover);
            setCursor(Qt::PointingHandCursor);
        }
        // Starts unmarked before the repaint connection exists; later changes of the value redraw
        // the bar.
        m_activeShown.jumpTo(0.0);
        connect(&m_activeShown, &MotionValue::changed, this, qOverload<>(&QWidget::update));
    }

    QSize sizeHint() const override { return {150, 60}; }

    void setFigure(int count, bool active)
    {
        // Every refresh hands over the figures again, so an unchanged card returns here and asks
        // for no repaint.
        if (count == m_count && active == m_active)
            return;
        m_count = count;
        // The bar moves only when the mark itself changes; a new count alone leaves it still. The
        // comparison needs the old m_active, which is therefore replaced afterwards.
        if (active != m_active) {
            // A tap marks the card over a moment; a card not on screen takes its look at once.
            if (isVisible())
                m_activeShown.setTarget(active ? 1.0 : 0.0);
            else
                m_activeShown.jumpTo(active ? 1.0 : 0.0);
        }
        m_active = active;
        // The figure is painted; the button's text carries it for accessibility.
        setText(QString::number(count));
        update();
    }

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
        Symbols::icon(m_icon, m_color).paint(&p, QRectF(circle.center() - QPointF(7.5, 7.5), QSizeF(15, 15)).toRect());
        // The count over its label, 2 points apart, the pair centred in the card's height.
        const QFont countFont = textFont(22, QFont::Bold);
        const QFont labelFont = textFont(12);
        const int countHeight = QFontMetrics(countFont).height();
        const int labelHeight = QFontMetrics(labelFont).height();
        // With a count 27 high and a label 15 high the pair takes 44 with its gap, so it starts at
        // (60 - 44) / 2 = 8.
        const int top = (height() - (countHeight + 2 + labelHeight)) / 2;
        p.setFont(countFont);
        p.setPen(hex(primary));
        // The text starts 12 pixels after the badge, which ends at 54, and stops 4 short of the
        // card's edge.
        p.drawText(QRect(66, top, width() - 70, countHeight), Qt::AlignLeft | Qt::AlignTop, QString::number(m_count));
        p.setFont(labelFont);
        p.setPen(hex(secondary));
        p.drawText(QRect(66, top + countHeight + 2, width() - 70, labelHeight), Qt::AlignLeft | Qt::AlignTop, m_name);
        // The bar's opacity is the moving value, so it fades in and out; at 0 nothing is drawn.
        if (const double shown = std::clamp(m_activeShown.number(), 0.0, 1.0); shown > 0) {
            QColor bar = m_color;
            bar.setAlphaF(float(shown));
            p.fillRect(QRectF(6, height() - 2, width() - 12, 2), bar);
        }
    }

private:
    QString m_name;
    int m_count = 0;
    QString m_icon;
    QColor m_color;
    bool m_active = false;
    bool m_interactive;
    MotionValue m_activeShown{Motion::easeInOut(0.15)};
};

// The share of active issues that are critical or warnings.
class IssueAttentionBlock : public QWidget {
public:
    explicit IssueAttentionBlock(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(u"attention"_s);
        setFixedHeight(60);
        setMinimumWidth(130);
    }

    // Wide enough for the figure and the caption on one line.
    QSize sizeHint() const override
    {
        // Measured with 100%, so the hint stays the same while the share changes. The closing 4
        // matches the margin in paintEvent's one-line test, so a block as wide as its hint fits
        // the caption beside the figure. StatRowLayout reads this width for the last card.
        return {captionLeft + QFontMetrics(percentFont()).horizontalAdvance(u"100%"_s) + captionGap
                    + QFontMetrics(captionFont()).horizontalAdvance(caption()) + 4,
                60};
    }

    void setAttention(IssueAttention attention)
    {
        if (attention.attention == m_attention.attention && attention.total == m_attention.total)
            return;
        m_attention = attention;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF ring(8, 8, 44, 44);
        p.setPen(QPen(QColor(255, 255, 255, 15), 4));
        p.drawEllipse(ring);
        // At a share of 0 the arc is left out, as its round cap would still leave a dot.
        if (m_attention.ratio() > 0) {
            p.setPen(QPen(hex(failure), 4, Qt::SolidLine, Qt::RoundCap));
            // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock. The
            // arc starts at the top, 90 * 16, and the minus sign turns it clockwise: a ratio of
            // 0.25 gives -1440, a quarter turn.
            p.drawArc(ring, 90 * 16, -int(m_attention.ratio() * 360 * 16));
        }
        const QString percent = m_attention.percentText();
        const int percentWidth = QFontMetrics(percentFont()).horizontalAdvance(percent);
        // In a narrow card the caption takes a line of its own under the figure.
        const bool oneLine = captionLeft + percentWidth + captionGap
                + QFontMetrics(captionFont()).horizontalAdvance(caption())
            <= width() - 4;
        // On one line the figure starts at 10 and the issue count at 32. Otherwise three lines
        // start at 2, 22 and 40, the last ending at 58, which still fits the height of 60.
        const int top = oneLine ? 10 : 2;
        p.setFont(percentFont());
        p.setPen(hex(failure));
        p.drawText(QRect(captionLeft, top, 80, 22), Qt::AlignLeft | Qt::AlignVCenter, percent);
        p.setFont(captionFont());
        p.setPen(hex(primary));
        if (oneLine) {
            // The figure's baseline, which the smaller caption shares.
            const QFontMetrics figure(percentFont());
            // This is where the centred figure's baseline falls in its box of 22: with an ascent
            // of 15 and a descent of 4 it lies (22 + 11) / 2 = 16 below top.
            const int baseline = top + (22 + figure.ascent() - figure.descent()) / 2;
            const int left = captionLeft + percentWidth + captionGap;
            p.drawText(QPoint(left, baseline),
                       p.fontMetrics().elidedText(caption(), Qt::ElideRight, width() - left - 4));
        } else {
            const QRect captionRect(captionLeft, top + 20, width() - captionLeft - 4, 18);
            p.drawText(captionRect, Qt::AlignLeft | Qt::AlignVCenter,
                       p.fontMetrics().elidedText(caption(), Qt::ElideRight, captionRect.width()));
        }
        p.setFont(textFont(11));
        p.setPen(hex(secondary));
        p.drawText(QRect(64, oneLine ? 32 : 40, width() - 64, 18), Qt::AlignLeft | Qt::AlignVCenter,
                   u"%1 of %2 issues"_s.arg(m_attention.attention).arg(m_attention.total));
    }

private:
    static constexpr int captionLeft = 64;
    static constexpr int captionGap = 6;
    static QFont percentFont() { return textFont(15, QFont::Bold); }
    static QFont captionFont() { return textFont(12, QFont::Medium); }
    static QString caption() { return u"Need attention"_s; }

    IssueAttention m_attention;
};

namespace {

// The stat row: the cards share what the attention block, at its whole caption line, leaves
// (all five equal when that is wider); where that leaves a card too narrow, the grid wraps.
class StatRowLayout : public CardGridLayout {
public:
    StatRowLayout(QWidget *parent, int spacing, int minCardWidth)
        : CardGridLayout(parent, spacing, minCardWidth)
        , m_minCard(minCardWidth)
    {
    }

protected:
    // Places the items when apply is set and otherwise just measures; both return the height
    // needed. The wider share goes to whichever item is last, so the attention block has to be
    // added after the cards. Cases that do not suit the single line are left to CardGridLayout.
    int arrange(const QRect &rect, bool apply) const override
    {
        const int n = int(m_items.size());
        if (n < 2)
            return CardGridLayout::arrange(rect, apply);
        const int even = (rect.width() - (n - 1) * spacing()) / n;
        const int last = m_items.last()->sizeHint().width();
        if (even >= last)
            return CardGridLayout::arrange(rect, apply);
        // For a rect 900 wide with gaps of 13 and a last hint of 190, an even share would be 169,
        // too little for the last. The four cards then get (900 - 190 - 52) / 4 = 164 each. At 830
        // they would get 147, below the minimum of 150, and the grid takes over.
        const int card = (rect.width() - last - (n - 1) * spacing()) / (n - 1);
        int minimum = m_minCard;
        for (const QLayoutItem *item : m_items)
            minimum = std::max(minimum, item->minimumSize().width());
        if (card < minimum)
            return CardGridLayout::arrange(rect, apply);
        int height = 0;
        for (const QLayoutItem *item : m_items)
            height = std::max(height, item->sizeHint().height());
        if (apply) {
            int x = rect.x();
            for (int i = 0; i < n; ++i) {
                // The last item takes the rest, including pixels lost to the integer division: in
                // the example of 900 it gets 192 instead of 190. QRect::right() is the last pixel
                // inside, hence the + 1.
                const int w = i == n - 1 ? rect.right() + 1 - x : card;
                m_items[i]->setGeometry(QRect(x, rect.y(), w, height));
                x += w + spacing();
            }
        }
        return height;
    }

private:
    int m_minCard;
};

} // namespace

// Builds the fixed parts once, from top to bottom; the refreshes later change just their contents
// and visibility. An empty now function is replaced by the current UTC time, and the same function
// is handed to the rows as their clock.
IssuesMainView::IssuesMainView(IssuesStore &store, IssueFilters &filters, std::function<QDateTime()> now,
                               QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_filters(filters)
    , m_now(now ? std::move(now) : [] { return QDateTime::currentDateTimeUtc(); })
    , m_widths(new IssueColumnWidths(this))
{
    setObjectName(u"IssuesMainView"_s);
    fillBackground(this, hex(background));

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
    // The entries are made each time the menu opens, so the ticks and the enabled state match the
    // filters of that moment. Clearing deletes the old actions along with their connections, so
    // they do not pile up.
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
        // Changes just the window's filter; the page follows through its connection to
        // IssueFilters::changed.
        connect(clearCategory, &QAction::triggered, this, [this] { m_filters.setCategory(std::nullopt); });
    });
    filterButton->setMenu(filterMenu);
    auto *moreMenu = new QMenu(this);
    connect(moreMenu->addAction(u"Rescan for Issues"_s), &QAction::triggered, this, [this] { m_store.mergeInBackground(); });
    more->setMenu(moreMenu);

    m_stats = new StatsBox(body);
    // The layout has to be on m_stats before buildStats runs, which fetches it from there to add
    // the cards.
    auto *statsGrid = new StatRowLayout(m_stats, statGap, 150);
    statsGrid->setContentsMargins(14, 14, 14, 14);
    page->addWidget(m_stats);
    buildStats();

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
    // A new search gives another list, so it starts from its first page; the number of the old
    // page would mean nothing in it.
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
    // With the icon beside the text, the reversed direction puts the chevron to the right of the
    // title.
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
    // The menu is the one of the header's filter button, so both offer the same entries and state.
    toolbarFilter->setMenu(filterMenu);
    toolbar->addWidget(toolbarFilter);
    page->addLayout(toolbar);

    m_list = new QWidget(body);
    m_list->setObjectName(u"IssueList"_s);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(0);
    // Makes a hidden, centred box in the list's layout. The two made from it stand in for the rows
    // while scanning and when nothing is listed; updateList decides which one shows.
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
        frame->hide();
        return std::pair{frame, column};
    };
    {
        auto [frame, column] = box();
        auto *busy = new QProgressBar(frame);
        // An empty range turns the bar into Qt's busy indicator, which has no end value.
        busy->setRange(0, 0);
        busy->setFixedSize(80, 4);
        busy->setTextVisible(false);
        QPalette tint = busy->palette();
        tint.setColor(QPalette::Highlight, hex(secondary));
        busy->setPalette(tint);
        column->addWidget(busy, 0, Qt::AlignCenter);
        column->addWidget(label(u"Scanning for issues…"_s, 13, QFont::Normal, secondary, frame), 0, Qt::AlignCenter);
        m_scanningBox = frame;
    }
    {
        auto [frame, column] = box();
        auto *icon = new QLabel(frame);
        icon->setPixmap(Symbols::icon(u"checkmark.circle.fill"_s, hex("#34C759", 0.7)).pixmap(36, 36));
        icon->setStyleSheet(u"border: none; background: transparent;"_s);
        column->addWidget(icon, 0, Qt::AlignCenter);
        auto *title = label(u"No Issues Found"_s, 16, QFont::DemiBold, primary, frame);
        title->setObjectName(u"emptyTitle"_s);
        column->addWidget(title, 0, Qt::AlignCenter);
        m_emptyMessage = label(QString(), 12, QFont::Normal, secondary, frame);
        m_emptyMessage->setObjectName(u"emptyMessage"_s);
        column->addWidget(m_emptyMessage, 0, Qt::AlignCenter);
        m_emptyBox = frame;
    }
    // Added before any row, so that the rows updateList appends come below it. A click on a title
    // comes back through setSort, and the refresh that follows hands the header the order to mark.
    m_header = new IssueColumnHeaderRow(*m_widths, m_sort, [this](IssueSort sort) { setSort(sort); }, m_list);
    m_header->hide();
    m_listLayout->addWidget(m_header);
    page->addWidget(m_list);
    // Takes up spare height so that a short list stays at the top of the page.
    page->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    auto *divider = new QFrame(this);
    divider->setFixedHeight(1);
    divider->setStyleSheet(u"background: rgba(255, 255, 255, 38);"_s);
    outer->addWidget(divider);
    // Stands outside the scroll area, so the paging stays in view while the rows scroll.
    m_footer = new QWidget(this);
    m_footer->setObjectName(u"IssuesFooter"_s);
    auto *footerRow = new QHBoxLayout(m_footer);
    footerRow->setContentsMargins(24, 8, 24, 8);
    footerRow->setSpacing(8);
    outer->addWidget(m_footer);
    buildFooter();

    connect(&m_store, &IssuesStore::issuesChanged, this, &IssuesMainView::scheduleRefresh);
    connect(&m_store, &IssuesStore::isScanningChanged, this, &IssuesMainView::scheduleRefresh);
    connect(&m_filters, &IssueFilters::changed, this, &IssuesMainView::scheduleRefresh);
    connect(m_widths, &IssueColumnWidths::changed, m_list, qOverload<>(&QWidget::update));
    // Recorded first so that clampPage does not take the first list for a changed one.
    m_lastCount = filteredIssues().size();
    // Has to stay after all the building above, since it fills the switch's tip, the sort title,
    // the list and the footer.
    refresh();
}

// Catches up on a refresh that was put off while the page was hidden, then asks the store for a
// rescan on each showing. The page already counts as visible here, so scheduleRefresh does not put
// the work off again.
void IssuesMainView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_refreshWhenShown) {
        m_refreshWhenShown = false;
        scheduleRefresh();
    }
    m_store.mergeInBackground();
}

// The severity picked on the page wins over the window's: with warning picked here and critical in
// the filters, warnings are listed. Without a pick of its own the page follows the window.
std::optional<IssueSeverity> IssuesMainView::effectiveSeverity() const
{
    return m_localSeverity ? m_localSeverity : m_filters.severity();
}

IssueListFilter IssuesMainView::listFilter() const
{
    IssueListFilter filter;
    filter.showIgnored = m_showIgnored;
    filter.category = m_filters.category();
    filter.severity = effectiveSeverity();
    filter.searchText = m_searchText;
    return filter;
}

// Filters and sorts the whole store anew on each call, so it costs time with a long list; m_shown
// holds the last result for drawing.
QList<AppIssue> IssuesMainView::filteredIssues() const
{
    return obre::filteredIssues(m_store.issues(), m_store.ignoredIds(), listFilter(), m_sort);
}

// Counts what the store and filters give now, while shownPaging counts the list on screen. The two
// can differ while a worker is sorting or a refresh is still waiting.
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
    // The titles allow orders that no named mode stands for; m_sortMode then keeps the last one
    // that did, while m_sort decides the list.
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
    // setChecked sends toggled, which enters this method again. The switch agrees by then, so the
    // second pass skips this step and the calls end.
    if (m_switch->isChecked() != show)
        m_switch->setChecked(show);
    refresh();
}

void IssuesMainView::setPageSize(int size)
{
    m_pageSize = size;
    // The old page number does not carry over: page 5 at 10 rows holds the issues from 41 on,
    // which at 50 rows belong to page 1.
    m_currentPage = 1;
    refresh();
}

void IssuesMainView::toggleSeverity(IssueSeverity severity)
{
    if (m_localSeverity == severity) {
        // Both have to go: with just the page's own pick cleared, effectiveSeverity would fall
        // back to the window's and the list could stay filtered.
        m_localSeverity.reset();
        m_filters.setSeverity(std::nullopt);
    } else {
        m_localSeverity = severity;
        // The newly filtered list starts from its first page. Clearing keeps the page number and
        // leaves it to clampPage.
        m_currentPage = 1;
    }
    refresh();
}

void IssuesMainView::goToPage(int page)
{
    // Counts afresh, so a step is bounded by the current list. std::clamp needs an upper bound no
    // lower than its lower one, so totalPages has to be at least 1 even for an empty list.
    m_currentPage = std::clamp(page, 1, paging().totalPages());
    refresh();
}

// Store and filter changes arrive from inside clicks; the page redraws once they returned.
void IssuesMainView::scheduleRefresh()
{
    // Several signals in a row, such as a change of the issues and of the scanning state, lead to
    // a single refresh.
    if (m_refresh.isPending())
        return;
    // Off screen in a shown window (another section's page is up), thousands of issues are
    // filtered and sorted once it comes back, not on every rescan.
    if (!isVisible() && window()->isVisible()) {
        // showEvent picks this up. While the window itself is not shown the test above fails, so
        // the request goes through as usual.
        m_refreshWhenShown = true;
        return;
    }
    m_refresh.request();
}

// Works on the list just put in m_shown, and just when its length changed. The page number can
// fall but not rise: at 10 rows a page, going from 45 issues to 38 takes page 5 back to 4.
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
    ++m_sortGeneration; // a list still being sorted on a worker is older than this one
    // Filters on the calling thread, so the user's own change is on screen when this returns,
    // whatever the length of the list.
    replaceShown(filteredIssues());
    showShown();
}

// A rescan's thousands of issues are filtered and sorted on a worker; the figures, which are
// the store's own counts, follow at once. The newest list wins over one still being sorted.
void IssuesMainView::refreshFromStore()
{
    const QList<AppIssue> issues = m_store.issues();
    // A short list is not worth a trip to a worker; it is handled in place like a change made on
    // the page.
    if (issues.size() <= sortedOnTheUiThread) {
        refresh();
        return;
    }
    updateStats();
    // Remembers which request the result belongs to. Any later refresh, from here or from a
    // control, raises the member and makes this result out of date.
    const quint64 generation = ++m_sortGeneration;
    auto *watcher = new QFutureWatcher<QList<AppIssue>>(this);
    // Connected before the future is set, so a quick finish is not missed. The watcher is a child
    // of the page and the page is the connection's context, so no result reaches a page that is
    // gone.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        // Comes before the generation check so that an outdated watcher is freed too.
        watcher->deleteLater();
        if (generation != m_sortGeneration)
            return;
        replaceShown(watcher->result());
        showShown();
    });
    // Everything the worker needs is captured by value, so it reads neither the page nor the store
    // while the user goes on changing them.
    watcher->setFuture(QtConcurrent::run(
        backgroundPool(), [issues, ignored = m_store.ignoredIds(), filter = listFilter(), sort = m_sort] {
            return obre::filteredIssues(issues, ignored, filter, sort);
        }));
}

// Swaps in the new list and has a long old one freed on the pool, since destroying thousands of
// issues would hold up the interface. The second exchange inside the task empties its copy on the
// worker.
void IssuesMainView::replaceShown(QList<AppIssue> shown)
{
    QList<AppIssue> old = std::exchange(m_shown, std::move(shown));
    if (old.size() > sortedOnTheUiThread)
        backgroundPool()->start([old = std::move(old)]() mutable { old = {}; });
}

void IssuesMainView::showShown()
{
    // Goes first, as the rows and the footer both work from m_currentPage.
    clampPage();
    m_switch->setToolTip(m_showIgnored ? u"Hide ignored issues"_s : u"Show ignored issues too"_s);
    m_sortMenu->setText(sortMenuTitle(m_sort));
    updateStats();
    updateList();
    updateFooter();
}

void IssuesMainView::buildStats()
{
    struct Card {
        QString name;
        QString icon;
        const char *color;
        std::optional<IssueSeverity> severity;
    };
    // updateStats reaches the cards by position, so this order has to match its indexes 0 to 3.
    // Total carries no severity and so cannot be clicked.
    const Card cards[] = {
        {u"Critical"_s, u"xmark"_s, failure, IssueSeverity::critical},
        {u"Warning"_s, u"exclamationmark.triangle.fill"_s, accent, IssueSeverity::warning},
        {u"Info"_s, u"info"_s, infoBlue, IssueSeverity::info},
        {u"Total"_s, u"doc.text"_s, secondary, std::nullopt},
    };
    QLayout *row = m_stats->layout();
    for (const Card &card : cards) {
        auto *widget = new IssueStatCard(card.name, card.icon, card.color, card.severity.has_value(), m_stats);
        if (card.severity)
            connect(widget, &QAbstractButton::clicked, this,
                    [this, severity = *card.severity] { toggleSeverity(severity); });
        row->addWidget(widget);
        m_cards << widget;
    }
    // Added after the cards, because StatRowLayout gives the last item the wider share.
    m_attention = new IssueAttentionBlock(m_stats);
    row->addWidget(m_attention);
}

// The figures are the store's own counts and ignore the search, category and severity; the
// severity just decides which card is marked. With 2 critical, 3 warnings and 7 infos the total is
// 12 and the attention block reads 5 of 12.
void IssuesMainView::updateStats()
{
    const std::optional<IssueSeverity> effective = effectiveSeverity();
    const int critical = m_store.criticalCount();
    const int warning = m_store.warningCount();
    const int info = m_store.infoCount();
    const int total = critical + warning + info;
    m_cards[0]->setFigure(critical, effective == IssueSeverity::critical);
    m_cards[1]->setFigure(warning, effective == IssueSeverity::warning);
    m_cards[2]->setFigure(info, effective == IssueSeverity::info);
    m_cards[3]->setFigure(total, false);
    m_attention->setAttention({critical + warning, total});
}

// Shows one of three states: the scanning box, the empty box, or the header with rows. Scanning
// wins even if m_shown still holds issues. Row widgets are kept and handed new issues, so turning
// a page does not rebuild them.
void IssuesMainView::updateList()
{
    const bool scanning = m_store.isScanning();
    const QList<AppIssue> &issues = m_shown;
    const bool empty = !scanning && issues.isEmpty();
    m_scanningBox->setVisible(scanning);
    m_emptyBox->setVisible(empty);
    if (empty) {
        // The empty text calls all well just when no category, severity or search narrows the
        // list; otherwise the issues may merely be filtered out.
        const bool unfiltered = !m_filters.category() && !effectiveSeverity() && m_searchText.isEmpty();
        m_emptyMessage->setText(unfiltered ? u"All systems are operating normally."_s
                                           : u"No issues match the current filter."_s);
    }
    const bool listed = !scanning && !issues.isEmpty();
    m_header->setSort(m_sort);
    m_header->setVisible(listed);
    const IssuePaging page{issues.size(), m_pageSize, m_currentPage};
    // The end is exclusive: 47 issues at 20 a page leave 40 to 47 for page 3, so 7 rows are
    // needed.
    const qsizetype count = listed ? page.end() - page.first() : 0;
    const QDateTime now = m_now();
    // Rows are added up to the largest page shown so far and not removed again; those left over
    // are hidden below.
    while (m_rows.size() < count) {
        auto *row = new IssueRowView(issues[page.first() + m_rows.size()], now, *m_widths, m_list);
        row->setClock(m_now);
        // Asks the row for its issue at the time of the click and does not capture an id, since
        // the same row shows other issues later.
        row->onExpandedChanged = [this, row](bool expanded) {
            if (expanded)
                m_expandedIds.insert(row->issue().id);
            else
                m_expandedIds.remove(row->issue().id);
        };
        m_listLayout->addWidget(row);
        m_rows << row;
    }
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        IssueRowView *row = m_rows[i];
        if (i >= count) {
            // Closing from code does not reach the callback, so the ids stay in m_expandedIds and
            // their rows open again when their page returns.
            row->setExpanded(false);
            row->hide();
            continue;
        }
        const AppIssue &issue = issues[page.first() + i];
        // A row handed another issue closes first, so its open part is never made for the
        // issue it leaves.
        if (row->issue().id != issue.id)
            row->setExpanded(false);
        // The issue goes in before the open state, so that an expanded part is built from the
        // issue the row now shows.
        row->setIssue(issue, now);
        row->setExpanded(m_expandedIds.contains(issue.id));
        row->show();
    }
}

void IssuesMainView::buildFooter()
{
    // Relies on the constructor having given the footer a QHBoxLayout; the cast does not check it.
    auto *row = static_cast<QHBoxLayout *>(m_footer->layout());
    row->addWidget(label(u"Showing"_s, 12, QFont::Normal, secondary, m_footer));
    m_pageSizeButton = new QToolButton(m_footer);
    QToolButton *size = m_pageSizeButton;
    size->setObjectName(u"pageSize"_s);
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
    m_range = label(QString(), 12, QFont::Normal, secondary, m_footer);
    m_range->setObjectName(u"range"_s);
    row->addWidget(m_range);
    // Each call also adds the button to the row, so the order of the calls puts the chip between
    // the two arrows. The step is added to the page current at the click, and goToPage keeps the
    // result in range.
    const auto pageButton = [this, row](const QString &name, int step) {
        auto *button = new QToolButton(m_footer);
        button->setObjectName(name);
        button->setIconSize(QSize(10, 10));
        button->setFixedSize(28, 28);
        button->setStyleSheet(u"QToolButton { %1 }"_s.arg(boxStyle(6)));
        connect(button, &QToolButton::clicked, this, [this, step] { goToPage(m_currentPage + step); });
        row->addWidget(button);
        return button;
    };
    m_previous = pageButton(u"previousPage"_s, -1);
    m_pageChip = new QLabel(m_footer);
    m_pageChip->setObjectName(u"currentPage"_s);
    m_pageChip->setAlignment(Qt::AlignCenter);
    m_pageChip->setFixedSize(28, 28);
    m_pageChip->setFont(textFont(12, QFont::DemiBold));
    m_pageChip->setStyleSheet(u"color: %1; background: rgba(245, 158, 11, 41); border: 1px solid rgba(245, 158, 11, 102);"
                              " border-radius: 6px;"_s.arg(QLatin1StringView(accent)));
    row->addWidget(m_pageChip);
    m_next = pageButton(u"nextPage"_s, 1);
}

void IssuesMainView::updateFooter()
{
    // Uses the list on screen, so the range fits the rows shown and nothing is filtered a second
    // time.
    const IssuePaging page = shownPaging();
    m_pageSizeButton->setText(QString::number(m_pageSize));
    m_range->setText(page.rangeText());
    // Skips making an icon that would be the same. The check for a missing icon matters on the
    // first call: a new button is already enabled, so without it a usable arrow would stay blank.
    const auto arm = [](QToolButton *button, const QString &symbol, bool enabled) {
        if (button->isEnabled() == enabled && !button->icon().isNull())
            return;
        button->setIcon(Symbols::icon(symbol, hex(enabled ? primary : muted)));
        button->setEnabled(enabled);
    };
    arm(m_previous, u"chevron.left"_s, page.canGoBack());
    arm(m_next, u"chevron.right"_s, page.canGoForward());
    m_pageChip->setText(QString::number(m_currentPage));
}

} // namespace obre

#include "moc_IssuesMainView.cpp"
