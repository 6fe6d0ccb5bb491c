/*
 * Builds the shared widgets of the monitoring pages: scroll area, card grid, info card,
 * placeholder, section tabs, page header, issue line and clickable row. Most of them paint
 * themselves, taking colours from one shared palette and using style sheets mainly for flat
 * backgrounds. The tab bar holds no navigation state of its own beyond the marked section: a click
 * travels as a signal to the window's navigation, and the navigation's change signal comes back to
 * move the mark. Rows split their work with subclasses, the base painting the background and focus
 * ring before handing over the content rectangle.
 */
#include "monitoring/ui/workspace/MonitoringPageParts.h"

#include "platform/ui/HairlineOutline.h"
#include "platform/ui/FilledBackground.h"
#include "window/WindowModel.h"
#include "window/Navigation.h"
#include "monitoring/MonitoringWidgetRules.h"
#include "monitoring/ui/MonitoringPainting.h"
#include "monitoring/workspace/MonitoringWorkspaceRules.h"
#include "platform/ui/PageLayouts.h"
#include "platform/ui/Symbols.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/FittedLabel.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QWheelEvent>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <cmath>

namespace obre {

using namespace Qt::StringLiterals;
namespace mc = MonitoringColors;

namespace monitoringpageparts_detail {

// The pixmap is two pixels larger per side length than the given points, so 12 points ask for 14
// by 14. The transparent background lets a card painted by the parent show through behind the
// symbol.
QLabel *symbol(const QString &name, int points, const QColor &tint, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(Symbols::icon(name, tint).pixmap(points + 2, points + 2));
    label->setStyleSheet(u"background: transparent;"_s);
    return label;
}

void paintRounded(QPainter &painter, const QRectF &rect, double radius, const QColor &fill, const QColor &border,
                  double borderWidth)
{
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, fill);
    // A zero width has to be skipped here, because Qt draws a pen of width 0 as a one-pixel
    // cosmetic line rather than as nothing.
    if (border.alpha() > 0 && borderWidth > 0) {
        const double half = borderWidth / 2;
        QPainterPath inner;
        inner.addRoundedRect(rect.adjusted(half, half, -half, -half), radius, radius);
        painter.strokePath(inner, QPen(border, borderWidth));
    }
}

// A widget that paints a rounded card behind its children.
class Card : public QWidget {
public:
    Card(const QColor &fill, const QColor &border, double borderWidth, double radius, QWidget *parent)
        : QWidget(parent)
        , m_fill(fill)
        , m_border(border)
        , m_borderWidth(borderWidth)
        , m_radius(radius)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintRounded(painter, QRectF(rect()), m_radius, m_fill, m_border, m_borderWidth);
    }

private:
    QColor m_fill;
    QColor m_border;
    double m_borderWidth;
    double m_radius;
};

// Over a strip that scrolls sideways: the page colour fading in at an edge with more beyond it,
// so a cut tab reads as "more this way". Clicks pass through.
class EdgeFade : public QWidget {
public:
    explicit EdgeFade(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(u"monitoringTabFade"_s);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setEdges(bool left, bool right)
    {
        m_left = left;
        m_right = right;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // This local hides QWidget::width(), which is why the widget's own width is spelled
        // this->width() below. At a widget width of 300 the right fade covers 272 to 300.
        constexpr int width = 28;
        QPainter painter(this);
        const QColor solid(mc::panel);
        // The clear end keeps the page colour and drops only its alpha, so the gradient changes in
        // opacity and not in hue.
        QColor clear = solid;
        clear.setAlpha(0);
        if (m_left) {
            QLinearGradient fade(0, 0, width, 0);
            fade.setColorAt(0, solid);
            fade.setColorAt(1, clear);
            painter.fillRect(QRect(0, 0, width, height()), fade);
        }
        if (m_right) {
            QLinearGradient fade(this->width() - width, 0, this->width(), 0);
            fade.setColorAt(0, clear);
            fade.setColorAt(1, solid);
            painter.fillRect(QRect(this->width() - width, 0, width, height()), fade);
        }
    }

private:
    bool m_left = false;
    bool m_right = false;
};

} // namespace monitoringpageparts_detail

using namespace monitoringpageparts_detail;

// The content is resized to the viewport's width and there is no horizontal bar, so whatever is
// placed inside has to wrap or shrink to fit. The scroll area takes ownership of the content.
QScrollArea *monitoringScroll(QWidget *content, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A name the caller has already given is kept; unnamed content gets the default one.
    content->setObjectName(content->objectName().isEmpty() ? u"monitoringScrollBody"_s : content->objectName());
    fillBackground(content, QColor(mc::panel));
    scroll->setWidget(content);
    scroll->setStyleSheet(u"QScrollArea { background: %1; border: none; }"_s.arg(mc::panel)
                          + thinScrollBarStyle(QLatin1StringView(mc::hairline.toLatin1())));
    return scroll;
}

// Raises the minimum width to that of the neediest card before the layout is made. With 200 asked
// for and cards needing 180 and 240, the grid is built with 240 for all of them. The cards are
// measured once, here, so content that grows later does not change the figure.
QWidget *monitoringCardGrid(const QList<QWidget *> &cards, int spacing, int minWidth, QWidget *parent)
{
    auto *box = new QWidget(parent);
    for (const QWidget *card : cards)
        minWidth = std::max(minWidth, card->minimumSizeHint().width());
    auto *grid = new CardGridLayout(box, spacing, minWidth);
    for (QWidget *card : cards)
        grid->addWidget(card);
    return box;
}

QWidget *monitoringDivider(double opacity, QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setAttribute(Qt::WA_StyledBackground);
    // The colour is written with its alpha (HexArgb); the default form of QColor::name() leaves
    // alpha out and the line would come out at full strength.
    line->setStyleSheet(u"background: %1;"_s.arg(withOpacity(mc::hairline, opacity).name(QColor::HexArgb)));
    return line;
}

QWidget *monitoringPlaceholder(const QString &message, QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(u"monitoringPlaceholder"_s);
    box->setAttribute(Qt::WA_StyledBackground);
    // Selecting by object name keeps the rule on the box itself, so the symbol and message inside
    // do not inherit it.
    box->setStyleSheet(u"QWidget#monitoringPlaceholder { background: %1; }"_s.arg(mc::panel));
    auto *column = new QVBoxLayout(box);
    column->setSpacing(12);
    column->addStretch();
    column->addWidget(symbol(u"questionmark.circle"_s, 32, QColor(mc::mutedText), box), 0, Qt::AlignHCenter);
    column->addWidget(monitoringLabel(message, 13, QFont::Normal, mc::secondaryText, box), 0, Qt::AlignHCenter);
    column->addStretch();
    return box;
}

// Turns each pair into a padded line followed by a faint divider, the last pair included. Colours
// are looked up by label text, so two rows with the same label share a colour and also an object
// name.
QWidget *monitoringInfoCard(const MonitoringInfoRows &rows, int labelWidth, const QHash<QString, QString> &valueColors,
                            QWidget *parent, int lineSpacing)
{
    auto *card = new Card(withOpacity(mc::panel, 0.5), withOpacity(mc::hairline, 0.3), 0.5, 8, parent);
    card->setObjectName(u"monitoringInfoCard"_s);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const auto &[label, value] : rows) {
        auto *line = new QWidget(card);
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(12, 7, 12, 7);
        // Zero is a real spacing and is applied; just negative values leave the style's default in
        // place.
        if (lineSpacing >= 0)
            row->setSpacing(lineSpacing);
        QLabel *name = monitoringLabel(label, 11, QFont::Medium, mc::mutedText, line);
        // One fixed width for the labels makes the values start at the same x in all lines.
        name->setFixedWidth(labelWidth);
        row->addWidget(name);
        // A label without an entry falls back to the primary text colour at 85 % opacity, again
        // written with its alpha.
        const QString color = valueColors.value(label, withOpacity(mc::primaryText, 0.85).name(QColor::HexArgb));
        QLabel *text = monitoringLabel(value, 11, QFont::Normal, color, line);
        text->setObjectName(u"infoValue-"_s + label);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        text->setWordWrap(true);
        row->addWidget(text, 1);
        column->addWidget(line);
        column->addWidget(monitoringDivider(0.15, card));
    }
    return card;
}

namespace {

// These measures feed both sizeHint() and the two rectangles used for painting, so they must be
// changed here rather than in one of the places. The icon spans x 12 to 22, the title starts at
// 27, and the whole tab is 39 wide plus the title's advance.
constexpr int tabInsetX = 12;
constexpr int tabInsetY = 6;
constexpr int tabIconPoints = 10;
constexpr int tabIconTitleGap = 5;

} // namespace

// The fixed policy stops the layout from squeezing a tab; when space runs out the strip becomes
// wider than the bar and scrolls instead.
MonitoringTabButton::MonitoringTabButton(const QString &title, QWidget *parent)
    : QPushButton(title, parent)
{
    setFlat(true);
    setIconSize(QSize(tabIconPoints, tabIconPoints));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Has to be called before the first paint, since the constructor sets neither colour. A closed tab
// stores a transparent fill, which paintEvent() takes as a sign to draw no background. The
// geometry update makes the layout ask for the size again, as the bolder font of an open tab can
// widen its title.
void MonitoringTabButton::setOpen(bool open, const QColor &foreground, const QColor &fill)
{
    m_foreground = foreground;
    m_fill = open ? fill : QColor(Qt::transparent);
    updateGeometry();
    update();
}

QRect MonitoringTabButton::iconRect() const
{
    const int top = (height() - tabIconPoints) / 2;
    return QRect(tabInsetX, top, tabIconPoints, tabIconPoints);
}

QRect MonitoringTabButton::titleRect() const
{
    const QFontMetrics metrics(font());
    // QRect::right() is the last pixel inside the rectangle, hence the 1: an icon at 12 with width
    // 10 ends at 21, and 21 + 1 + 5 gives 27.
    const int left = iconRect().right() + 1 + tabIconTitleGap;
    return QRect(left, 0, metrics.horizontalAdvance(text()), height());
}

QSize MonitoringTabButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int width = tabInsetX + tabIconPoints + tabIconTitleGap + metrics.horizontalAdvance(text()) + tabInsetX;
    // The taller of icon and text decides: with a font height of 14 this is 14 + 12 = 26.
    const int height = std::max(tabIconPoints, metrics.height()) + 2 * tabInsetY;
    return QSize(width, height);
}

// Replaces the push button's painting entirely, without calling the base class, so that symbol and
// title land exactly in iconRect() and titleRect() whatever the platform style does.
void MonitoringTabButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_fill.alpha() > 0) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 6, 6);
        painter.fillPath(shape, m_fill);
    }
    icon().paint(&painter, iconRect());
    painter.setPen(m_foreground);
    painter.setFont(font());
    painter.drawText(titleRect(), Qt::AlignLeft | Qt::AlignVCenter, text());
}

// The order of the later steps matters. The tabs get their fonts and icons in restyle() before the
// strip is measured for the fixed height, and the fade is created before the scroll bar signals
// that place it are connected.
MonitoringTabBar::MonitoringTabBar(const QList<MonitoringSection> &sections, MonitoringSection selected,
                                   QWidget *parent)
    : QScrollArea(parent)
    , m_selected(selected)
{
    setObjectName(u"monitoringTabBar"_s);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    auto *strip = new QWidget;
    strip->setObjectName(u"monitoringTabStrip"_s);
    strip->setStyleSheet(u"QWidget#monitoringTabStrip { background: %1; }"_s.arg(mc::panel));
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(2);
    for (MonitoringSection section : sections) {
        auto *tab = new MonitoringTabButton(title(section), strip);
        tab->setObjectName(u"monitoringTab-"_s + toRaw(section));
        tab->setCursor(Qt::PointingHandCursor);
        // A click just reports the section; the mark does not move until someone calls
        // setSelected().
        connect(tab, &QPushButton::clicked, this, [this, section] { emit sectionChosen(section); });
        row->addWidget(tab);
        m_tabs.append({section, tab});
    }
    row->addStretch();
    setWidget(strip);
    setStyleSheet(u"QScrollArea#monitoringTabBar { background: %1; border: none; }"_s.arg(mc::panel));
    restyle();
    setFixedHeight(strip->sizeHint().height());
    // A child of the bar and not of the strip, so it stays at the visible edges while the tabs
    // move beneath it.
    m_fade = new EdgeFade(this);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, m_fade, [this] { placeFade(); });
    // The range changes without a change of value when tabs grow or the bar is resized, and that
    // alone can decide whether more tabs lie beyond the right edge.
    connect(horizontalScrollBar(), &QScrollBar::rangeChanged, m_fade, [this] { placeFade(); });
}

// Emits nothing, so a change arriving from the navigation cannot bounce back as a click. The tab
// is revealed after restyling because the new font can change tab widths.
void MonitoringTabBar::setSelected(MonitoringSection section)
{
    if (section == m_selected)
        return;
    m_selected = section;
    restyle();
    revealSelected();
}

void MonitoringTabBar::revealSelected()
{
    // The lookup gives null when the selected section has no tab here; then nothing scrolls. The
    // 12 keeps a margin beside the tab.
    if (QPushButton *open = tab(m_selected))
        ensureWidgetVisible(open, 12, 0);
}

// Uses whichever axis turned further, the vertical one on a tie, so both a plain wheel and a
// sideways swipe work. With a single step of 20, a notch of -120 moves the bar by 120 * 20 / 40 =
// 60 to the right.
void MonitoringTabBar::wheelEvent(QWheelEvent *event)
{
    QScrollBar *bar = horizontalScrollBar();
    const QPoint delta = event->angleDelta();
    const int step = std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y();
    // With nothing to scroll the event is ignored, which lets it pass on to the parent so the page
    // around the tabs can use it.
    if (bar->maximum() == 0 || step == 0) {
        event->ignore();
        return;
    }
    bar->setValue(bar->value() - step * bar->singleStep() / 40);
    event->accept();
}

// Reruns on resize and on changes of the scroll bar's value or range. A bar at its minimum has no
// left fade, one at its maximum no right fade, and one whose tabs all fit has neither.
void MonitoringTabBar::placeFade()
{
    const QScrollBar *bar = horizontalScrollBar();
    m_fade->setGeometry(rect());
    // The member is a plain QWidget pointer because EdgeFade is known just to this source file;
    // the constructor creates it as an EdgeFade, which makes the cast valid.
    static_cast<EdgeFade *>(m_fade)->setEdges(bar->value() > bar->minimum(), bar->value() < bar->maximum());
    m_fade->raise();
}

void MonitoringTabBar::resizeEvent(QResizeEvent *event)
{
    // The base class goes first so that the scroll range already matches the new size when the
    // fades are worked out.
    QScrollArea::resizeEvent(event);
    placeFade();
    // The tabs take their places once the strip has been laid out at the new width.
    QTimer::singleShot(0, this, &MonitoringTabBar::revealSelected);
}

// Returns null for a section this bar was not built with, so callers have to check.
MonitoringTabButton *MonitoringTabBar::tab(MonitoringSection section) const
{
    for (const auto &[s, button] : m_tabs)
        if (s == section)
            return button;
    return nullptr;
}

// Goes through all tabs, which also clears the one that was open before. Icons are made anew
// because the tint is part of the icon. The font is set before setOpen() so that its geometry
// update sees the new text width.
void MonitoringTabBar::restyle()
{
    for (const auto &[section, tab] : m_tabs) {
        const bool selected = section == m_selected;
        const QString fg = selected ? mc::primaryText : mc::secondaryText;
        tab->setFont(monitoringFont(11, selected ? QFont::DemiBold : QFont::Normal));
        tab->setIcon(Symbols::icon(iconName(section), QColor(fg)));
        tab->setOpen(selected, QColor(fg), withOpacity(mc::hairline, 0.45));
    }
}

// Control runs in a circle: click, sectionChosen, navigation, its change signal, then
// setSelected() on the bar. A stored section that the page lacks is replaced just for display and
// is not written back here, so another page can still show it.
MonitoringTabBar *monitoringSectionTabs(WindowModel &state, MonitoringTarget::Kind kind, QWidget *parent)
{
    const QList<MonitoringSection> offered = monitoringSectionsFor(kind);
    Navigation &navigation = state.navigation();
    auto *bar =
        new MonitoringTabBar(offered, shownMonitoringSection(navigation.selectedMonitoringSection(), offered), parent);
    QObject::connect(bar, &MonitoringTabBar::sectionChosen, bar,
                     [&navigation](MonitoringSection section) { navigation.setSelectedMonitoringSection(section); });
    // The bar is the context object, so the connection ends with the bar and the captured pointer
    // is not used after its deletion. The list of offered sections is captured by copy because the
    // local one is gone when the signal fires.
    QObject::connect(&navigation, &Navigation::selectedMonitoringSectionChanged, bar, [bar, &navigation, offered] {
        bar->setSelected(shownMonitoringSection(navigation.selectedMonitoringSection(), offered));
    });
    return bar;
}

// The name also becomes an id selector in the style sheet, so it must be a plain identifier
// without spaces. The page must not have a layout yet, as this installs one.
QVBoxLayout *monitoringPageColumn(QWidget &page, const QString &name)
{
    page.setObjectName(name);
    page.setAttribute(Qt::WA_StyledBackground);
    page.setStyleSheet(u"QWidget#%1 { background: %2; }"_s.arg(name, mc::panel));
    auto *column = new QVBoxLayout(&page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

// Appends at the column's current end, so the page's header has to be added before this call and
// its content after it.
MonitoringTabBar *addMonitoringSectionTabs(QVBoxLayout &column, WindowModel &state, MonitoringTarget::Kind kind,
                                           QWidget *page)
{
    column.addWidget(monitoringDivider(0.3, page));
    MonitoringTabBar *tabs = monitoringSectionTabs(state, kind, page);
    column.addWidget(tabs);
    column.addWidget(monitoringDivider(0.2, page));
    return tabs;
}

// Creates the labels empty and fills them through setContent() at the end, so the first content
// and later changes take the same path.
MonitoringPageHeader::MonitoringPageHeader(const QString &title, const QString &subtitle, const QString &icon,
                                           const QString &tint, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"monitoringPageHeader"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(20, 12, 20, 12);
    row->setSpacing(12);
    m_icon = new QLabel(this);
    row->addWidget(m_icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = monitoringLabel({}, 14, QFont::DemiBold, mc::primaryText, this);
    m_title->setObjectName(u"monitoringPageTitle"_s);
    m_title->setWordWrap(true); // a long name takes more lines; only the subtitle keeps to one
    // Cut to one line, the cut end marked with "…".
    m_subtitle = new ElidedLabel(this);
    styleMonitoringLabel(m_subtitle, 11, QFont::Normal, mc::secondaryText);
    m_subtitle->setObjectName(u"monitoringPageSubtitle"_s);
    // An ignored width hint keeps a long subtitle from forcing the page wider; the label takes the
    // width it is given and cuts its text to that.
    m_subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    setContent(title, subtitle, icon, tint);
}

void MonitoringPageHeader::setContent(const QString &title, const QString &subtitle, const QString &icon,
                                      const QString &tint)
{
    m_tint = QColor(tint);
    m_icon->setPixmap(Symbols::icon(icon, m_tint).pixmap(18, 18));
    m_title->setText(title);
    m_subtitle->setFullText(subtitle);
    // The labels repaint themselves when their content changes, but the tinted bar is painted by
    // this widget and needs its own request.
    update();
}

QString MonitoringPageHeader::title() const
{
    return m_title->text();
}

// Returns the whole text, not the shortened form that may be on screen.
QString MonitoringPageHeader::subtitle() const
{
    return m_subtitle->fullText();
}

void MonitoringPageHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(mc::panel));
    QColor bar = m_tint;
    bar.setAlphaF(0.6);
    painter.fillRect(QRectF(0, 0, width(), 1.5), bar);
}

// The severity picks one colour that serves both the symbol here and the border in paintEvent().
// The button exists just for an issue whose target is a host dashboard; otherwise actionButton()
// stays null.
MonitoringIssueRow::MonitoringIssueRow(const AppIssue &issue, Open open, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"monitoringIssueRow"_s);
    QString icon;
    switch (issue.severity) {
    case IssueSeverity::critical:
        icon = u"xmark.circle.fill"_s;
        m_severity = QColor(mc::red);
        break;
    case IssueSeverity::warning:
        icon = u"exclamationmark.triangle.fill"_s;
        m_severity = QColor(mc::amber);
        break;
    case IssueSeverity::info:
        icon = u"info.circle.fill"_s;
        m_severity = QColor(mc::mutedText);
        break;
    }
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(10);
    QLabel *mark = symbol(icon, 12, m_severity, this);
    mark->setFixedWidth(16);
    row->addWidget(mark);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel *title = monitoringLabel(issue.title, 12, QFont::DemiBold, mc::primaryText, this);
    title->setWordWrap(true);
    texts->addWidget(title);
    auto *message = new FittedLabel(issue.message, 2, this);
    message->setObjectName(u"monitoringIssueMessage"_s);
    styleMonitoringLabel(message, 10, QFont::Normal, mc::secondaryText);
    texts->addWidget(message);
    row->addLayout(texts, 1);
    if (issue.navigationTarget) {
        if (const auto *host = std::get_if<IssueNavigationTarget::HostDashboard>(&issue.navigationTarget->value)) {
            m_action = new QPushButton(issue.navigationTarget->actionTitle(), this);
            m_action->setObjectName(u"monitoringIssueAction"_s);
            m_action->setIcon(Symbols::icon(u"arrow.up.right.square"_s, QColor(mc::secondaryText)));
            m_action->setIconSize(QSize(9, 9));
            m_action->setFont(monitoringFont(10, QFont::Medium));
            m_action->setStyleSheet(
                u"QPushButton { color: %1; background: %2; border: none; border-radius: 5px; padding: 4px 8px; }"_s.arg(
                    mc::secondaryText, mc::panel));
            HairlineOutline::apply(m_action, withOpacity(mc::hairline, 0.5), 5);
            // The issue's section has a different type, so it is carried over by its raw value;
            // one without a counterpart opens the overview.
            const MonitoringSection section =
                fromRaw<MonitoringSection>(toRaw(host->section)).value_or(MonitoringSection::overview);
            // The callback, host id and section are captured by value, so a click still works
            // after the issue passed to the constructor is gone. An empty callback makes the click
            // do nothing.
            connect(m_action, &QPushButton::clicked, this, [open, hostId = host->hostId, section] {
                if (open)
                    open(MonitoringTarget::host(hostId), section);
            });
            row->addWidget(m_action);
        }
    }
}

void MonitoringIssueRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor border = m_severity;
    border.setAlphaF(0.25);
    paintRounded(painter, QRectF(rect()), 8, withOpacity(mc::panel, 0.5), border, 1);
}

// Tab focus without click focus means the ring painted in paintEvent() appears for keyboard users
// and not after a mouse click.
MonitoringRowButton::MonitoringRowButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
}

void MonitoringRowButton::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

// Only stores the values and requests no repaint, so a subclass can call it from paintContent()
// without setting off another paint.
void MonitoringRowButton::setIconTooltip(const QRectF &icon, const QString &text)
{
    m_iconRect = icon;
    m_iconTooltip = text;
}

void MonitoringRowButton::setDotTooltip(const QRectF &dot, const QString &text)
{
    m_dotRect = dot;
    m_dotTooltip = text;
}

// Tooltips depend on the spot inside the row. The icon is tested first and wins where the two
// areas overlap; elsewhere the base class handles the event and can show the row's ordinary
// tooltip. An empty rectangle contains no point, so rows without an icon or dot need no special
// case.
bool MonitoringRowButton::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        if (!m_iconTooltip.isEmpty() && m_iconRect.contains(help->pos())) {
            QToolTip::showText(help->globalPos(), m_iconTooltip, this);
            return true;
        }
        if (!m_dotTooltip.isEmpty() && m_dotRect.contains(help->pos())) {
            QToolTip::showText(help->globalPos(), m_dotTooltip, this);
            return true;
        }
    }
    return QAbstractButton::event(event);
}

void MonitoringRowButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    m_hovered = true;
    update();
}

void MonitoringRowButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    m_hovered = false;
    update();
}

// Paints from back to front: fill, focus ring, content. Selection takes precedence over hover, so
// a selected row looks the same under the pointer. With the inset of 4, a row 200 wide gets a
// frame from 4 to 196.
void MonitoringRowButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(m_horizontalInset, 0, -m_horizontalInset, 0);
    QColor fill = Qt::transparent;
    if (m_selected)
        fill = withOpacity(mc::hairline, 0.5);
    else if (m_hovered)
        fill = QColor(u"#33373E"_s);
    if (fill.alpha() > 0) {
        QPainterPath path;
        path.addRoundedRect(frame, m_radius, m_radius);
        painter.fillPath(path, fill);
    }
    if (hasFocus()) {
        painter.setPen(QPen(withOpacity(mc::systemBlue, 0.8), 1));
        // Half a pixel inward puts the one-pixel pen on pixel centres, which keeps the ring sharp
        // and within the frame.
        painter.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
    }
    // The painter arrives with antialiasing on and, in a focused row, with the ring's blue pen
    // still set, so subclasses must choose their own pen before drawing.
    paintContent(painter, frame);
}

} // namespace obre

#include "moc_MonitoringPageParts.cpp"
