#include "ConsoleStyle.h"

#include "platform/ui/Color.h"

#include <QApplication>

namespace obre::ConsoleStyle {

QColor categoryColor(LogCategory category)
{
    switch (category) {
    case LogCategory::activity:
        return Color::fromHex(u"#F59E0B");
    case LogCategory::info:
        return Color::fromHex(u"#60A5FA");
    case LogCategory::warning:
        return Color::fromHex(u"#FBBF24");
    case LogCategory::error:
        return Color::fromHex(u"#F87171");
    }
    return Color::fromHex(u"#60A5FA");
}

QColor messageColor(LogCategory category)
{
    switch (category) {
    case LogCategory::activity:
        return QColor::fromRgbF(1, 1, 1, 0.90f);
    case LogCategory::info:
        return QColor::fromRgbF(1, 1, 1, 0.72f);
    case LogCategory::warning:
        return Color::fromHex(u"#FDE68A");
    case LogCategory::error:
        return Color::fromHex(u"#FCA5A5");
    }
    return Qt::white;
}

QColor rowBackground(LogCategory category)
{
    QColor tint;
    switch (category) {
    case LogCategory::activity:
        tint = Color::fromHex(u"#F59E0B");
        tint.setAlphaF(0.035f);
        break;
    case LogCategory::warning:
        tint = Color::fromHex(u"#FBBF24");
        tint.setAlphaF(0.035f);
        break;
    case LogCategory::error:
        tint = Color::fromHex(u"#FF3B30"); // the system red
        tint.setAlphaF(0.055f);
        break;
    case LogCategory::info:
        tint = Qt::transparent;
        break;
    }
    return tint;
}

QString rowIconName(LogCategory category)
{
    switch (category) {
    case LogCategory::activity:
        return QStringLiteral("arrow.right.circle.fill");
    case LogCategory::info:
        return QStringLiteral("info.circle.fill");
    case LogCategory::warning:
        return QStringLiteral("exclamationmark.triangle.fill");
    case LogCategory::error:
        return QStringLiteral("xmark.circle.fill");
    }
    return {};
}

QFont font(int pixelSize, QFont::Weight weight)
{
    QFont f = QApplication::font();
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

QString css(const QColor &color, double opacity)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(QString::number(color.alphaF() * opacity, 'f', 3));
}

} // namespace obre::ConsoleStyle
