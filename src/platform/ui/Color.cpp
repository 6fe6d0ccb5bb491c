/*
 * Parses hexadecimal colour texts and hands out the shared palette. Each palette function builds
 * its colour on its first call, in a local static, and afterwards returns a reference to that same
 * object, so callers may keep the reference while the program runs.
 */
#include "platform/ui/Color.h"

#include <limits>

namespace obre::Color {

QColor fromHex(QStringView hex)
{
    qsizetype begin = 0;
    qsizetype end = hex.size();
    while (begin < end && !hex.at(begin).isLetterOrNumber())
        ++begin;
    while (end > begin && !hex.at(end - 1).isLetterOrNumber())
        --end;
    QStringView text = hex.sliced(begin, end - begin);
    // The "0" and "x" both survive the trimming, so the prefix has to be cut here; otherwise the
    // loop below would stop at the "x" with a value of 0.
    if (text.size() >= 2 && text.at(0) == u'0' && (text.at(1) == u'x' || text.at(1) == u'X'))
        text = text.sliced(2);

    quint64 value = 0;
    bool overflow = false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        int digit;
        if (u >= '0' && u <= '9')
            digit = u - '0';
        else if (u >= 'a' && u <= 'f')
            digit = u - 'a' + 10;
        else if (u >= 'A' && u <= 'F')
            digit = u - 'A' + 10;
        else
            break;
        // Tested before the shift: a bit set in the top four would be pushed out by it.
        if (value > (std::numeric_limits<quint64>::max() >> 4))
            overflow = true;
        value = (value << 4) | quint64(digit);
    }
    // A number too long for 64 bits counts as the largest one, whose low 24 bits give white.
    if (overflow)
        value = std::numeric_limits<quint64>::max();
    // "#191A1B" is read as 0x191A1B and gives red 25, green 26 and blue 27.
    return QColor::fromRgb(int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF));
}

const QColor &appBackground()
{
    static const QColor color = fromHex(u"#191A1B");
    return color;
}

const QColor &panelBackground()
{
    static const QColor color = fromHex(u"#191A1B");
    return color;
}

const QColor &appBorder()
{
    static const QColor color = fromHex(u"#34373F");
    return color;
}

const QColor &subtleFill()
{
    static const QColor color = withOpacity(Qt::white, 0.1);
    return color;
}

const QColor &hoverFill()
{
    static const QColor color = fromHex(u"#33373E");
    return color;
}

const QColor &appBorderHover()
{
    static const QColor color = fromHex(u"#484D57");
    return color;
}

const QColor &appAccent()
{
    static const QColor color = fromHex(u"#F59E0B");
    return color;
}

const QColor &textPrimary()
{
    static const QColor color = fromHex(u"#E8E8E8");
    return color;
}

const QColor &textSecondary()
{
    static const QColor color = fromHex(u"#A0A0A0");
    return color;
}

const QColor &textTertiary()
{
    static const QColor color = fromHex(u"#6E6E6E");
    return color;
}

QColor withOpacity(const QColor &color, qreal opacity)
{
    QColor c = color;
    c.setAlphaF(float(opacity));
    return c;
}

const QColor &statusOK()
{
    static const QColor color = fromHex(u"#34C759");
    return color;
}

const QColor &statusWarning()
{
    static const QColor color = fromHex(u"#F59E0B");
    return color;
}

const QColor &statusError()
{
    static const QColor color = fromHex(u"#F87171");
    return color;
}

} // namespace obre::Color
