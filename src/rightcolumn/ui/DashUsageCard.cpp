#include "rightcolumn/ui/DashUsageCard.h"

#include "monitoring/ui/HostDashboardStyle.h"
#include "platform/ui/Symbols.h"

#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QToolTip>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace obre {

using namespace Qt::StringLiterals;
namespace c = dashboardColors;

namespace {

constexpr int valuePx = 17;
constexpr double smallestValueScale = 0.8;
constexpr int headerPx = 9;
constexpr int detailPx = 10;
constexpr int maxDetailLines = 2;
constexpr int emptyDetailHeight = 12;

QFont sized(QFont font, double px, QFont::Weight weight)
{
    font.setPixelSize(int(std::lround(px)));
    font.setWeight(weight);
    return font;
}

// The text broken at word boundaries into lines of `width`; the last allowed line holds the
// rest, cut at its end when it does not fit.
QStringList wrappedLines(const QString &text, const QFont &font, double width, int maxLines)
{
    QStringList lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines.size() == maxLines - 1) {
            const QString rest = text.mid(line.textStart()).trimmed();
            lines.append(QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width));
            break;
        }
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

} // namespace

DashUsageCard::DashUsageCard(DashboardCardData data, std::function<void()> action, QWidget *parent)
    : QAbstractButton(parent)
    , m_data(std::move(data))
    , m_action(std::move(action))
{
    setObjectName(u"usageCard-"_s + m_data.label);
    setAccessibleName(m_data.label + u" "_s + m_data.valueText);
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    if (m_action) {
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        // Tab reaches the card and lights it; a click gives it no focus, which would keep it lit
        // after the pointer has left.
        setFocusPolicy(Qt::TabFocus);
        connect(this, &QAbstractButton::clicked, this, [this] { m_action(); });
    } else {
        // A card without an action is shown plain: no hover, no focus, no click.
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}

void DashUsageCard::setData(DashboardCardData data)
{
    if (data == m_data)
        return;
    const bool valueChanged = data.valueText != m_data.valueText;
    const bool heightMayChange = data.detail != m_data.detail;
    if (valueChanged)
        m_previousValue = m_data.valueText;
    m_data = std::move(data);
    setObjectName(u"usageCard-"_s + m_data.label);
    setAccessibleName(m_data.label + u" "_s + m_data.valueText);
    if (heightMayChange)
        updateGeometry();
    if (valueChanged) {
        if (!m_valueFade) {
            m_valueFade = new QVariantAnimation(this);
            m_valueFade->setStartValue(0.0);
            m_valueFade->setEndValue(1.0);
            m_valueFade->setDuration(200);
            m_valueFade->setEasingCurve(QEasingCurve::InOutQuad);
            connect(m_valueFade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
                m_valueProgress = value.toDouble();
                update();
            });
        }
        m_valueFade->stop();
        m_valueProgress = 0;
        m_valueFade->start();
    }
    update();
}

QFont DashUsageCard::valueFontFor(const QString &valueText, double width) const
{
    QFont value = sized(font(), valuePx, QFont::DemiBold);
    for (int px = valuePx; px >= int(std::ceil(valuePx * smallestValueScale)); --px) {
        value.setPixelSize(px);
        if (QFontMetricsF(value).horizontalAdvance(valueText) <= width)
            break;
    }
    return value;
}

QString DashUsageCard::shownValue() const
{
    return shownValueFor(m_data.valueText);
}

QString DashUsageCard::shownValueFor(const QString &value) const
{
    const double width = innerWidth(this->width());
    return QFontMetricsF(valueFontFor(value, width)).elidedText(value, Qt::ElideRight, width);
}

QStringList DashUsageCard::detailLinesFor(double width) const
{
    if (!m_data.detail)
        return {};
    return wrappedLines(*m_data.detail, sized(font(), detailPx, QFont::Normal), std::max(width, 1.0), maxDetailLines);
}

int DashUsageCard::heightForWidth(int width) const
{
    const double header = QFontMetricsF(sized(font(), headerPx, QFont::DemiBold)).height();
    const double value = QFontMetricsF(sized(font(), valuePx, QFont::DemiBold)).height();
    const double detail = m_data.detail
        ? double(detailLinesFor(innerWidth(width)).size()) * QFontMetricsF(sized(font(), detailPx, QFont::Normal)).lineSpacing()
        : emptyDetailHeight;
    return int(std::ceil(2 * padding + header + spacing + value + spacing + barHeight + spacing + detail));
}

QSize DashUsageCard::sizeHint() const
{
    return {120, heightForWidth(120)};
}

QSize DashUsageCard::minimumSizeHint() const
{
    return {10, heightForWidth(120)};
}

QString DashUsageCard::cutTextTip() const
{
    const QStringList lines = detailLines();
    const bool detailCut = !lines.isEmpty() && lines.last().endsWith(QChar(0x2026))
        && !m_data.detail->endsWith(QChar(0x2026));
    if (shownValue() == m_data.valueText && !detailCut)
        return {};
    return m_data.detail ? m_data.valueText + u'\n' + *m_data.detail : m_data.valueText;
}

bool DashUsageCard::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const QString tip = cutTextTip();
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), tip, this);
        return true;
    }
    return QAbstractButton::event(event);
}

void DashUsageCard::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void DashUsageCard::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void DashUsageCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool lit = isClickable() && (m_hovered || hasFocus());
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.4, 0.4, -0.4, -0.4), 8, 8);
    p.fillPath(shape, dashboardColor(c::background, lit ? 0.9 : 0.6));
    p.setPen(QPen(lit ? dashboardColor(m_data.tint, 0.35) : dashboardColor(c::border, 0.4), 0.8));
    p.drawPath(shape);

    const double left = padding;
    const double width = innerWidth(this->width());
    double y = padding;

    // Header: symbol, name, and the chevron of a clickable card.
    const QFont headerFont = sized(font(), headerPx, QFont::DemiBold);
    const double headerHeight = QFontMetricsF(headerFont).height();
    const int symbol = headerPx;
    Symbols::icon(m_data.icon, dashboardColor(m_data.tint, 0.8))
        .paint(&p, QRect(int(left), int(y + (headerHeight - symbol) / 2), symbol, symbol));
    QFont labelFont = headerFont;
    labelFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
    p.setFont(labelFont);
    p.setPen(QColor(c::secondary));
    const double chevron = isClickable() ? 7 : 0;
    const QRectF labelRect(left + symbol + 4, y, width - symbol - 4 - chevron - 4, headerHeight);
    p.drawText(labelRect, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(labelFont).elidedText(m_data.label.toUpper(), Qt::ElideRight, labelRect.width()));
    if (isClickable())
        Symbols::icon(u"chevron.right"_s, dashboardColor(m_data.tint, lit ? 0.65 : 0.2))
            .paint(&p, QRect(int(left + width - chevron), int(y + (headerHeight - chevron) / 2), int(chevron),
                             int(chevron)));
    y += headerHeight + spacing;

    const double valueHeight = QFontMetricsF(sized(font(), valuePx, QFont::DemiBold)).height();
    const QRectF valueRect(left, y, width, valueHeight);
    p.setPen(QColor(m_data.fraction ? c::primary : c::tertiary));
    if (m_valueProgress < 1) {
        p.setOpacity(1 - m_valueProgress);
        p.setFont(valueFontFor(m_previousValue, width));
        p.drawText(valueRect, Qt::AlignLeft | Qt::AlignVCenter, shownValueFor(m_previousValue));
        p.setOpacity(m_valueProgress);
    }
    p.setFont(valueFontFor(width));
    p.drawText(valueRect, Qt::AlignLeft | Qt::AlignVCenter, shownValue());
    p.setOpacity(1);
    y += valueHeight + spacing;

    const QRectF track(left, y, width, barHeight);
    p.setPen(Qt::NoPen);
    p.setBrush(dashboardColor(c::border, 0.5));
    p.drawRoundedRect(track, barHeight / 2.0, barHeight / 2.0);
    if (m_data.fraction) {
        const double filled = std::clamp(*m_data.fraction, 0.0, 1.0);
        if (filled > 0) {
            p.setBrush(dashboardColor(m_data.tint, 0.85));
            p.drawRoundedRect(QRectF(left, y, width * filled, barHeight), barHeight / 2.0, barHeight / 2.0);
        }
    }
    y += barHeight + spacing;

    const QFont detailFont = sized(font(), detailPx, QFont::Normal);
    const double lineHeight = QFontMetricsF(detailFont).lineSpacing();
    p.setFont(detailFont);
    p.setPen(QColor(c::secondary));
    for (const QString &line : detailLinesFor(width)) {
        p.drawText(QRectF(left, y, width, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += lineHeight;
    }
}

} // namespace obre
#include "moc_DashUsageCard.cpp"
