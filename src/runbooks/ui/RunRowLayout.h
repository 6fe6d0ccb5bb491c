#pragma once

#include "runbooks/workbench/RunbookRunRows.h"

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QList>
#include <QRect>
#include <QString>

namespace obre {

// Where each text of a runs-list row goes: the status icon; the status line (status, "LIVE",
// counts) over the project name on the left; the start time over the duration in a right-hand
// column as wide as its texts. A status-line part that does not fit whole beside that column
// is left out rather than drawn over it, and a row too narrow for the status beside the column
// leaves the column out; the name is elided. The row is as tall as its two lines, so neither
// line reaches into the other or into the next row.
struct RunRowLayout {
    struct Text {
        QString text;
        QRect rect;
        QFont font;
        QColor colour;
        int alignment = 0;
    };

    QRect icon;
    QList<Text> texts;

    static int rowHeight();
    static RunRowLayout of(const RunbookRunRow &row, const QRect &rowRect, const QDateTime &now);
};

} // namespace obre
