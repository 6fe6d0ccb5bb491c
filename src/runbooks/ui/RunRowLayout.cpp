#include "runbooks/ui/RunRowLayout.h"

#include "runbooks/ui/WorkbenchPalette.h"
#include "runbooks/workbench/RunStatusStyle.h"

#include <QFontMetrics>

#include <algorithm>

namespace obre {

namespace P = WorkbenchPalette;

namespace {

constexpr int horizontalPadding = 12;
constexpr int verticalPadding = 8;
constexpr int iconSize = 14;
constexpr int gap = 8;      // between the icon, the left column and the right column
constexpr int partGap = 6;  // between the parts of the status line
constexpr int minimumHeight = 46;

QFont statusFont() { return P::font(10, QFont::DemiBold, 0.4); }
QFont countsFont() { return P::font(9); }
QFont nameFont() { return P::font(11); }
QFont startedFont() { return P::font(10, QFont::Medium); }
QFont durationFont() { return P::font(9); }

struct StatusLine {
    int ascent;
    int height;
};

// The status line's parts share one baseline: the line is as tall as the tallest ascent over
// the deepest descent.
StatusLine statusLine()
{
    const QFontMetrics status(statusFont());
    const QFontMetrics counts(countsFont());
    const int ascent = std::max(status.ascent(), counts.ascent());
    return {ascent, ascent + std::max(status.descent(), counts.descent())};
}

int leftColumnHeight()
{
    return statusLine().height + QFontMetrics(nameFont()).height();
}

int rightColumnHeight(bool withDuration)
{
    return QFontMetrics(startedFont()).height() + (withDuration ? QFontMetrics(durationFont()).height() : 0);
}

} // namespace

int RunRowLayout::rowHeight()
{
    const int content = std::max({leftColumnHeight(), rightColumnHeight(true), iconSize});
    return std::max(minimumHeight, verticalPadding + content + verticalPadding);
}

RunRowLayout RunRowLayout::of(const RunbookRunRow &row, const QRect &rowRect, const QDateTime &now)
{
    RunRowLayout layout;
    const RunStatusStyle style = RunStatusStyle::of(row.status);
    const QColor statusColour = P::hex(style.colorHex);
    const QRect inner = rowRect.adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding);
    const int middle = rowRect.top() + rowRect.height() / 2;
    layout.icon = QRect(inner.left(), middle - iconSize / 2, iconSize, iconSize);

    // The right-hand column, whole, against the right edge.
    const QString started = relativeTimeText(row.startedAt, now);
    const QString duration = row.endedAt ? runDurationText(row.startedAt, *row.endedAt) : QString();
    const QFontMetrics startedMetrics(startedFont());
    const QFontMetrics durationMetrics(durationFont());
    int columnWidth = startedMetrics.horizontalAdvance(started);
    if (row.endedAt)
        columnWidth = std::max(columnWidth, durationMetrics.horizontalAdvance(duration));
    const int left = layout.icon.right() + 1 + gap;
    // The status comes first: a row too narrow for it beside the column leaves the column out.
    const QString status = style.label.toUpper();
    const int statusWidth = QFontMetrics(statusFont()).horizontalAdvance(status);
    const bool hasColumn = inner.right() + 1 - columnWidth - gap - statusWidth >= left;
    const int columnLeft = hasColumn ? inner.right() + 1 - columnWidth : inner.right() + 1 + gap;
    int top = middle - rightColumnHeight(row.endedAt.has_value()) / 2;
    if (hasColumn) {
        layout.texts << Text{started, QRect(columnLeft, top, columnWidth, startedMetrics.height()), startedFont(),
                             P::muted, int(Qt::AlignRight | Qt::AlignVCenter)};
        if (row.endedAt)
            layout.texts << Text{duration,
                                 QRect(columnLeft, top + startedMetrics.height(), columnWidth, durationMetrics.height()),
                                 durationFont(), P::muted, int(Qt::AlignRight | Qt::AlignVCenter)};
    }

    // The left column, up to the right-hand one.
    const int right = columnLeft - gap; // one past the last pixel the left column may use
    const StatusLine line = statusLine();
    top = middle - leftColumnHeight() / 2;
    const int baseline = top + line.ascent;
    int x = left;
    const auto addPart = [&](const QString &text, const QFont &font, const QColor &colour) {
        const QFontMetrics metrics(font);
        const int width = metrics.horizontalAdvance(text);
        if (x + width > right)
            return false;
        layout.texts << Text{text, QRect(x, baseline - metrics.ascent(), width, metrics.height()), font, colour,
                             int(Qt::AlignLeft | Qt::AlignVCenter)};
        x += width + partGap;
        return true;
    };
    if (addPart(status, statusFont(), statusColour)
        && (!row.isLive || addPart(QStringLiteral("LIVE"), statusFont(), P::hex(QStringLiteral("#64B5F6")))))
        addPart(runCountsText(row.targetCount, row.stepCount), countsFont(), P::muted);

    const QFontMetrics nameMetrics(nameFont());
    const int nameWidth = right - left;
    const QString name = nameMetrics.elidedText(row.projectName, Qt::ElideRight, std::max(0, nameWidth));
    if (nameWidth > 0 && !name.isEmpty())
        layout.texts << Text{name, QRect(left, top + line.height, nameWidth, nameMetrics.height()), nameFont(),
                             P::primary, int(Qt::AlignLeft | Qt::AlignVCenter)};
    return layout;
}

} // namespace obre
