#include "rightcolumn/ui/DashboardBlocks.h"

#include "platform/ui/DesignFont.h"
#include "platform/ui/Hairline.h"
#include "platform/ui/PageLayouts.h"
#include "platform/ui/Symbols.h"

#include <QButtonGroup>
#include <QColor>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace obre {

using namespace Qt::StringLiterals;

namespace {

constexpr int outlinedInsetX = 6;
constexpr int outlinedInsetY = 3;
constexpr int outlinedGap = 3;
constexpr qreal outlinedRadius = 4;
constexpr qreal outlinedStroke = 0.5;

} // namespace

DashOutlinedButton::DashOutlinedButton(const QIcon &icon, const QString &text, const QColor &textColor,
                                       const QColor &fill, const QColor &stroke, QWidget *parent)
    : QPushButton(icon, text, parent)
    , m_textColor(textColor)
    , m_fill(fill)
    , m_stroke(stroke)
{
    setFlat(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize DashOutlinedButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    return QSize(outlinedInsetX + iconSize().width() + outlinedGap + metrics.horizontalAdvance(text()) + outlinedInsetX,
                 std::max(iconSize().height(), metrics.height()) + 2 * outlinedInsetY);
}

void DashOutlinedButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), outlinedRadius, outlinedRadius);
    painter.fillPath(shape, m_fill);
    // Inside the edge: the line's outer side lies on the shape's border.
    const qreal half = outlinedStroke / 2;
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), outlinedRadius - half,
                           outlinedRadius - half);
    painter.setPen(QPen(m_stroke, outlinedStroke));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);

    const QFontMetrics metrics(font());
    const int contentWidth = iconSize().width() + outlinedGap + metrics.horizontalAdvance(text());
    const int left = (width() - contentWidth) / 2;
    const QRect iconArea(left, (height() - iconSize().height()) / 2, iconSize().width(), iconSize().height());
    icon().paint(&painter, iconArea);
    painter.setPen(m_textColor);
    painter.setFont(font());
    painter.drawText(QRect(iconArea.right() + 1 + outlinedGap, 0, metrics.horizontalAdvance(text()), height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text());
}

QString dashRgba(const QString &hex, double opacity)
{
    const QColor color(hex);
    return u"rgba(%1,%2,%3,%4)"_s.arg(color.red()).arg(color.green()).arg(color.blue()).arg(opacity);
}

QColor dashColor(const QString &hex, double opacity)
{
    QColor color(hex);
    color.setAlphaF(float(opacity));
    return color;
}

QLabel *dashText(const QString &value, int px, const QString &color, QWidget *parent, QFont::Weight weight)
{
    auto *label = new QLabel(value, parent);
    QFont font = label->font();
    font.setPixelSize(px);
    font.setWeight(weight);
    label->setFont(font);
    label->setStyleSheet(u"color: "_s + color + u"; background: transparent;"_s);
    return label;
}

DashStatusPill::DashStatusPill(const QString &text, const QString &colorHex, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_color(colorHex)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(text);
}

QFont DashStatusPill::textFont() const
{
    QFont font = this->font();
    font.setPixelSize(9);
    font.setWeight(QFont::DemiBold);
    return font;
}

QSize DashStatusPill::sizeHint() const
{
    const QFontMetricsF metrics(textFont());
    const qreal text = std::ceil(metrics.horizontalAdvance(m_text));
    return {int(6 + 5 + 4 + text + 6), int(std::ceil(3 + std::max<qreal>(metrics.height(), 5) + 3))};
}

void DashStatusPill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule = QRectF(rect()).adjusted(0.4, 0.4, -0.4, -0.4);
    const qreal radius = capsule.height() / 2;
    QPainterPath shape;
    shape.addRoundedRect(capsule, radius, radius);
    QColor fill = m_color;
    fill.setAlphaF(0.1f);
    painter.fillPath(shape, fill);
    QColor edge = m_color;
    edge.setAlphaF(0.3f);
    painter.strokePath(shape, QPen(edge, 0.8));
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    painter.drawEllipse(QRectF(6, height() / 2.0 - 2.5, 5, 5));
    painter.setFont(textFont());
    painter.setPen(m_color);
    painter.drawText(QRectF(6 + 5 + 4, 0, width() - 6 - 5 - 4 - 6, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     m_text);
}

DashCircle::DashCircle(const QColor &color, int diameter, QWidget *parent)
    : QWidget(parent)
    , m_color(color)
    , m_diameter(diameter)
{
    setObjectName(u"DashCircle"_s);
    setFixedSize(diameter, diameter);
}

void DashCircle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    painter.drawEllipse(QRectF(rect()));
}

QLabel *dashSymbol(const QString &name, int px, const QString &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(Symbols::icon(name, QColor(color)).pixmap(px, px));
    label->setStyleSheet(u"background: transparent;"_s);
    return label;
}

QLabel *dashSectionLabel(const QString &title, QWidget *parent)
{
    auto *label = new QLabel(title.toUpper(), parent);
    label->setObjectName(u"DashSectionLabel"_s);
    QFont font = label->font();
    font.setPixelSize(9);
    font.setBold(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    label->setFont(font);
    label->setStyleSheet(u"color: #6E6E6E; background: transparent; padding-bottom: 4px;"_s);
    return label;
}

QWidget *dashSeparator(QWidget *parent)
{
    auto *holder = new QWidget(parent);
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(12, 0, 12, 0);
    auto *line = new QFrame(holder);
    line->setFixedHeight(1);
    line->setStyleSheet(u"background: "_s + dashRgba(u"#A0A0A0"_s, 0.2) + u"; border: none;"_s);
    layout->addWidget(line);
    return holder;
}

QWidget *dashInfoRow(const QString &label, const QString &value, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *name = new QLabel(label, row);
    QFont nameFont = name->font();
    nameFont.setPixelSize(10);
    nameFont.setWeight(QFont::Medium);
    name->setFont(nameFont);
    name->setFixedWidth(62);
    name->setStyleSheet(u"color: #6E6E6E;"_s);
    auto *shown = new QLabel(row);
    shown->setObjectName(u"value"_s);
    QFont valueFont = shown->font();
    valueFont.setPixelSize(11);
    shown->setFont(valueFont);
    shown->setStyleSheet(u"color: "_s + dashRgba(u"#E8E8E8"_s, 0.85) + u';');
    shown->setText(value);
    dashShrinking(shown, Qt::ElideMiddle);
    shown->setMinimumWidth(10);
    layout->addWidget(name, 0, Qt::AlignTop);
    layout->addWidget(shown, 1, Qt::AlignTop);
    return row;
}

DashPanelFrame dashNewBody(QWidget *previous, QVBoxLayout *root, QWidget *owner)
{
    delete previous;
    DashPanelFrame made;
    made.body = new QWidget(owner);
    root->addWidget(made.body);
    made.frame = new QVBoxLayout(made.body);
    made.frame->setContentsMargins(0, 0, 0, 0);
    made.frame->setSpacing(0);
    return made;
}

DashStripHeader::DashStripHeader(const QColor &strip, QWidget *parent)
    : QWidget(parent)
    , m_strip(strip)
{
}

void DashStripHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRectF(0, 0, width(), 1.5), m_strip);
}

QWidget *dashDivider(QWidget *parent)
{
    auto *divider = new QFrame(parent);
    divider->setFixedHeight(1);
    divider->setStyleSheet(u"background: "_s + dashRgba(u"#A0A0A0"_s, 0.3) + u"; border: none;"_s);
    return divider;
}

void dashRestoreScroll(QScrollArea *scroll, int value)
{
    QScrollBar *bar = scroll->verticalScrollBar();
    // The content's height is known only once it is laid out; the helper object ends the wait.
    auto *waiting = new QObject(bar);
    QObject::connect(bar, &QScrollBar::rangeChanged, waiting, [bar, value, waiting](int, int max) {
        bar->setValue(std::min(value, max));
        if (max >= value)
            waiting->deleteLater();
    });
    QObject::connect(bar, &QAbstractSlider::actionTriggered, waiting, [waiting] { waiting->deleteLater(); });
}

QScrollArea *dashScrollColumn(QWidget *parent, bool showsIndicators, QVBoxLayout **column)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (!showsIndicators)
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A thin bar, so that the narrow column keeps its width for the cards.
    scroll->verticalScrollBar()->setStyleSheet(thinScrollBarStyle(QLatin1StringView("#34373F")));
    auto *content = new QWidget(scroll);
    content->setObjectName(u"DashboardContent"_s);
    content->setStyleSheet(u"QWidget#DashboardContent { background: #191A1B; }"_s);
    *column = new QVBoxLayout(content);
    (*column)->setContentsMargins(0, 0, 0, 0);
    (*column)->setSpacing(0);
    scroll->setWidget(content);
    return scroll;
}

DashClickable::DashClickable(QWidget *parent)
    : QFrame(parent)
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setProperty("hovered", false);
}

void DashClickable::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

void DashClickable::enterEvent(QEnterEvent *event)
{
    QFrame::enterEvent(event);
    setHovered(true);
}

void DashClickable::leaveEvent(QEvent *event)
{
    QFrame::leaveEvent(event);
    setHovered(false);
}

void DashClickable::setHovered(bool hovered)
{
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    setProperty("hovered", hovered);
    // The style sheet's [hovered="true"] rules follow the property.
    style()->unpolish(this);
    style()->polish(this);
    update();
    emit hoveredChanged(hovered);
}

QLabel *dashHoverChevron(DashClickable *row, int px, const QColor &hoveredColor)
{
    auto *chevron = new QLabel(row);
    chevron->setObjectName(u"HoverChevron"_s);
    chevron->setStyleSheet(u"background: transparent;"_s);
    chevron->setFixedSize(px, px);
    const QPixmap shown = Symbols::icon(u"chevron.right"_s, hoveredColor).pixmap(px, px);
    const auto follow = [chevron, shown](bool hovered) {
        if (hovered)
            chevron->setPixmap(shown);
        else
            chevron->clear();
    };
    follow(row->isHovered());
    QObject::connect(row, &DashClickable::hoveredChanged, chevron, follow);
    return chevron;
}

void dashHoverColor(DashClickable *row, QLabel *label, const QString &color, const QString &hoveredColor)
{
    const auto follow = [label, color, hoveredColor](bool hovered) {
        label->setStyleSheet(u"color: "_s + (hovered ? hoveredColor : color) + u"; background: transparent;"_s);
    };
    follow(row->isHovered());
    QObject::connect(row, &DashClickable::hoveredChanged, label, follow);
}

namespace {

// Shows a one-line label's text shortened with an ellipsis whenever its width is too small;
// a label that wraps is left alone.
class ElidedText : public QObject {
public:
    ElidedText(QLabel *label, Qt::TextElideMode mode)
        : QObject(label)
        , m_full(label->text())
        , m_mode(mode)
    {
        label->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::FontChange) {
            auto *label = static_cast<QLabel *>(watched);
            if (!label->wordWrap()) {
                const QString shown =
                    label->fontMetrics().elidedText(m_full, m_mode, label->contentsRect().width());
                if (shown != label->text())
                    label->setText(shown);
            }
        }
        return false;
    }

private:
    QString m_full;
    Qt::TextElideMode m_mode;
};

} // namespace

QLabel *dashShrinking(QLabel *label, Qt::TextElideMode mode)
{
    label->setMinimumWidth(1);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    if (label->toolTip().isEmpty())
        label->setToolTip(label->text());
    new ElidedText(label, mode);
    return label;
}

DashboardTabBar::DashboardTabBar(DashboardViewTab selection, QWidget *parent)
    : QWidget(parent)
    , m_selection(selection)
    , m_buttons(new QButtonGroup(this))
{
    setObjectName(u"DashboardTabBar"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 4, 10, 4);
    row->setSpacing(2);
    for (DashboardViewTab tab : dashboardViewTabs.values()) {
        auto *button = new QPushButton(dashboardViewTabs.toRaw(tab), this);
        button->setObjectName(button->text());
        button->setFlat(true);
        m_buttons->addButton(button, int(tab));
        row->addWidget(button);
    }
    row->addStretch(1);
    connect(m_buttons, &QButtonGroup::idClicked, this, [this](int id) {
        select(DashboardViewTab(id));
        emit selected(m_selection);
    });
    restyle();
}

void DashboardTabBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x19, 0x1A, 0x1B));
    paintBottomHairline(painter, QRectF(rect()), QColor(0x34, 0x37, 0x3F, 128), devicePixelRatioF());
}

void DashboardTabBar::select(DashboardViewTab tab)
{
    m_selection = tab;
    restyle();
}

void DashboardTabBar::restyle()
{
    for (QAbstractButton *button : m_buttons->buttons()) {
        const bool on = m_buttons->id(button) == int(m_selection);
        button->setFont(designFont(10.5, on ? QFont::DemiBold : QFont::Normal));
        button->setStyleSheet(u"QPushButton { color: %1; background: %2; border: none; border-radius: 5px;"
                              " padding: 4px 10px; }"_s.arg(on ? u"#E8E8E8"_s : u"#A0A0A0"_s,
                                                             on ? dashRgba(u"#34373F"_s, 0.5) : u"transparent"_s));
    }
}

DashboardPlaceholder::DashboardPlaceholder(const QString &symbol, int symbolSize, const QString &title,
                                           const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_title(title)
    , m_text(text)
{
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"background: #191A1B;"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 0, 16, 0);
    column->setSpacing(12);
    column->addStretch(1);
    auto *icon = new QLabel(this);
    icon->setPixmap(Symbols::icon(symbol, QColor(0x6E, 0x6E, 0x6E, 89)).pixmap(symbolSize, symbolSize));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    auto *heading = new QLabel(title, this);
    QFont headingFont = heading->font();
    headingFont.setPixelSize(12);
    headingFont.setWeight(QFont::Medium);
    heading->setFont(headingFont);
    heading->setAlignment(Qt::AlignCenter);
    heading->setStyleSheet(u"color: #6E6E6E;"_s);
    column->addWidget(heading);
    auto *body = new QLabel(text, this);
    QFont bodyFont = body->font();
    bodyFont.setPixelSize(11);
    body->setFont(bodyFont);
    body->setAlignment(Qt::AlignCenter);
    body->setStyleSheet(u"color: "_s + dashRgba(u"#6E6E6E"_s, 0.6) + u';');
    column->addWidget(body);
    column->addStretch(1);
}

DashboardPlaceholder *dashboardNoSessionView(QWidget *parent)
{
    auto *view = new DashboardPlaceholder(u"chart.bar.xaxis"_s, 30, u"No session selected"_s,
                                          u"Select an SSH session\nto view its dashboard."_s, parent);
    view->setObjectName(u"DashboardNoSessionView"_s);
    return view;
}

DashboardPlaceholder *dashboardUnavailableView(const QString &reason, QWidget *parent)
{
    auto *view = new DashboardPlaceholder(u"slash.circle"_s, 26, u"Dashboard unavailable"_s, reason, parent);
    view->setObjectName(u"DashboardUnavailableView"_s);
    return view;
}

} // namespace obre
#include "moc_DashboardBlocks.cpp"
