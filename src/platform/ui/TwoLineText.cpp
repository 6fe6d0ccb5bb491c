#include "platform/ui/TwoLineText.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <algorithm>
#include <utility>

namespace obre {

namespace {

// The first line the text fills at the width, broken between words where it can, and the rest.
std::pair<QString, QString> firstLineAndRest(const QString &text, const QFont &font, qreal width)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    first.setLineWidth(width);
    layout.endLayout();
    const qsizetype cut = std::max<qsizetype>(1, first.textLength());
    return {text.left(cut).trimmed(), text.mid(cut).trimmed()};
}

} // namespace

QStringList twoLineText(const QString &text, const QFont &font, qreal width)
{
    return limitedLines(text, font, width, 2);
}

QStringList limitedLines(const QString &text, const QFont &font, qreal width, int maxLines)
{
    const QFontMetricsF metrics(font);
    if (width <= 0)
        return {text};
    QStringList lines;
    QString left = text;
    while (true) {
        if (metrics.horizontalAdvance(left) <= width)
            return lines << left;
        if (lines.size() + 1 >= maxLines)
            return lines << metrics.elidedText(left, Qt::ElideRight, width);
        auto [first, rest] = firstLineAndRest(left, font, width);
        if (rest.isEmpty())
            return lines << left;
        lines << first;
        left = std::move(rest);
    }
}

QStringList twoLineMiddleText(const QString &text, const QFont &font, qreal width)
{
    const QFontMetricsF metrics(font);
    if (width <= 0 || metrics.horizontalAdvance(text) <= width)
        return {text};
    // Two lines of the text itself, or nothing when they cannot hold all of it.
    const auto whole = [&](const QString &candidate) -> QStringList {
        if (metrics.horizontalAdvance(candidate) <= width)
            return {candidate};
        const auto [first, rest] = firstLineAndRest(candidate, font, width);
        if (rest.isEmpty())
            return {candidate};
        if (metrics.horizontalAdvance(rest) > width)
            return {};
        return {first, rest};
    };
    if (const QStringList lines = whole(text); !lines.isEmpty())
        return lines;
    // Keeps as many characters as fit, half from the start and half from the end; a pair of
    // surrogates is kept or dropped whole.
    const auto cutAround = [&](qsizetype kept) {
        qsizetype head = kept - kept / 2;
        qsizetype tail = kept / 2;
        if (head > 0 && text.at(head - 1).isHighSurrogate())
            --head;
        if (tail > 0 && text.at(text.size() - tail).isLowSurrogate())
            --tail;
        return text.left(head) + QChar(0x2026) + text.right(tail);
    };
    qsizetype low = 0;
    qsizetype high = text.size() - 1;
    while (low < high) {
        const qsizetype middle = (low + high + 1) / 2;
        if (whole(cutAround(middle)).isEmpty())
            high = middle - 1;
        else
            low = middle;
    }
    const QStringList lines = whole(cutAround(low));
    return lines.isEmpty() ? QStringList{QString(QChar(0x2026))} : lines;
}

} // namespace obre
