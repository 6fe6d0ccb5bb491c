#pragma once

#include <QFont>
#include <QStringList>

namespace obre {

// A text in the room given: one line when it fits (or there is no room), else two, broken
// between words where it can and anywhere otherwise, the second cut at its end when the rest
// does not fit. A third line is never made.
QStringList twoLineText(const QString &text, const QFont &font, qreal width);
// The same in at most `maxLines` lines (one at least), the last cut at its end.
QStringList limitedLines(const QString &text, const QFont &font, qreal width, int maxLines);
// The same lines, but a text too long for two loses its middle instead of its end: its start
// and its end stay, "…" between them.
QStringList twoLineMiddleText(const QString &text, const QFont &font, qreal width);

} // namespace obre
