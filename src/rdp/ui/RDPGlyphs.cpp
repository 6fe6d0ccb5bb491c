/*
 * Paints two small widgets by hand: a key cap and a four-bar signal meter. The key cap measures
 * its label with the font it later paints with, so layout and drawing agree. The meter stores one
 * optional quality, and static mappings turn it into a lit count, a colour and a name; painting
 * uses the first two, the accessible name the third. As the mappings need no widget, other views
 * can show the same grade in the same colour and words.
 */
#include "rdp/ui/RDPGlyphs.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>


namespace obre {

using namespace Qt::StringLiterals;

namespace {

constexpr int capHeight = 24;
constexpr int capPadding = 10;
constexpr int logoSide = 14;

// Shared by sizeHint() and paintEvent(): measuring with one font and painting with another would
// clip the label or leave it loose in its cap.
QFont capFont(const QFont &base)
{
    QFont font = base;
    font.setPixelSize(11);
    font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

RDPKeyCap::RDPKeyCap(const QString &label, QWidget *parent)
    : QWidget(parent)
    , m_label(label)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(label);
}

bool RDPKeyCap::showsLogo(const QString &label)
{
    return label.toLower() == u"win"_s;
}

QSize RDPKeyCap::sizeHint() const
{
    const int content = showsLogo(m_label) ? logoSide : QFontMetrics(capFont(font())).horizontalAdvance(m_label);
    // The padding counts on both sides, so a logo cap is 14 + 2 * 10 = 34 wide whatever the font.
    return {content + 2 * capPadding, capHeight};
}

void RDPKeyCap::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF cap = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(cap, 5, 5);
    painter.fillPath(shape, QColor(u"#191A1B"_s));
    // The border lies wholly inside the cap's edge; the highlight is centred on a line 0.5 in.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(u"#34373F"_s), 1));
    painter.drawRoundedRect(cap.adjusted(0.5, 0.5, -0.5, -0.5), 4.5, 4.5);
    QColor highlight(Qt::white);
    highlight.setAlphaF(0.08);
    painter.setPen(QPen(highlight, 0.5));
    painter.drawRoundedRect(cap.adjusted(0.5, 0.5, -0.5, -0.5), 4.5, 4.5);
    if (showsLogo(m_label)) {
        WindowsLogo::paint(painter,
                           QRectF((width() - logoSide) / 2.0, (height() - logoSide) / 2.0, logoSide, logoSide),
                           QColor(u"#E8E8E8"_s), WindowsEra::modern);
        return;
    }
    painter.setFont(capFont(font()));
    painter.setPen(QColor(u"#E8E8E8"_s));
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, m_label);
}

RDPSignalBars::RDPSignalBars(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Four bars 2.5 wide, 1.5 apart; the tallest is 9 high.
    setFixedSize(15, 9);
    setAccessibleName(label(std::nullopt));
}

void RDPSignalBars::setQuality(std::optional<RDPConnectionQuality> quality)
{
    // An unchanged quality costs no repaint, so callers may set it on every update.
    if (quality == m_quality)
        return;
    m_quality = quality;
    setAccessibleName(label(quality));
    update();
}

int RDPSignalBars::litBars(std::optional<RDPConnectionQuality> quality)
{
    if (!quality)
        return 0;
    switch (*quality) {
    case RDPConnectionQuality::excellent:
        return 4;
    case RDPConnectionQuality::good:
        return 3;
    case RDPConnectionQuality::degraded:
        return 2;
    case RDPConnectionQuality::poor:
        return 1;
    }
    return 0;
}

QColor RDPSignalBars::colour(std::optional<RDPConnectionQuality> quality)
{
    if (!quality)
        return {};
    switch (*quality) {
    case RDPConnectionQuality::excellent:
        return QColor(u"#34C759"_s);
    case RDPConnectionQuality::good:
        return QColor(u"#8BC34A"_s);
    case RDPConnectionQuality::degraded:
        return QColor(u"#F59E0B"_s);
    case RDPConnectionQuality::poor:
        return QColor(u"#F87171"_s);
    }
    return {};
}

QString RDPSignalBars::label(std::optional<RDPConnectionQuality> quality)
{
    return quality ? rdpConnectionQualities.displayName(*quality) : u"Measuring"_s;
}

void RDPSignalBars::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor dim(u"#A0A0A0"_s);
    dim.setAlphaF(0.25);
    const int lit = litBars(m_quality);
    // Without a quality this colour is invalid, but the lit count is then 0 and each bar takes the
    // dim brush.
    const QColor on = colour(m_quality);
    for (int i = 0; i < 4; ++i) {
        // Heights run 3, 5, 7, 9 and the bars share the bottom edge. The last one spans x = 12 to
        // 14.5, inside the fixed width of 15.
        const qreal barHeight = 3 + 2 * i;
        painter.setBrush(i < lit ? on : dim);
        painter.drawRoundedRect(QRectF(i * 4.0, height() - barHeight, 2.5, barHeight), 0.75, 0.75);
    }
}

} // namespace obre
