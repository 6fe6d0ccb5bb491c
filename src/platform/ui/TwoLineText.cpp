#include "platform/ui/TwoLineText.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <algorithm>

namespace obre {

QStringList twoLineText(const QString &text, const QFont &font, qreal width)
{
    const QFontMetricsF metrics(font);
    if (width <= 0 || metrics.horizontalAdvance(text) <= width)
        return {text};
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    first.setLineWidth(width);
    layout.endLayout();
    const qsizetype cut = std::max<qsizetype>(1, first.textLength());
    const QString rest = text.mid(cut).trimmed();
    if (rest.isEmpty())
        return {text};
    return {text.left(cut).trimmed(), metrics.elidedText(rest, Qt::ElideRight, width)};
}

} // namespace obre
