#pragma once

#include "activity/ActivityQuery.h"

#include <QObject>
#include <QWidget>

#include <optional>

namespace obre {

// The widths one line of the list draws its fixed columns with.
struct LogColumnLayout {
    int date = 0;
    int status = 0;
    int target = 0;
    int user = 0;
};

// The widths of the activity list's date, status, target and user columns, shared by the
// column header and every row. Not stored anywhere: each browser starts from the defaults.
class LogColumnWidths : public QObject {
    Q_OBJECT
public:
    static constexpr int minColumnWidth = 60;
    static constexpr int maxColumnWidth = 480;

    using QObject::QObject;
    int date = 160;
    int status = 90;
    int target = 240;
    int user = 120;

    // Sets one width (clamped) and tells the views.
    void set(int &width, int value);

    // What a line `lineWidth` wide draws: the widths above while the subject keeps
    // `minSubjectWidth`; in a narrower line the other columns give way, down to
    // `minColumnWidth`, so the subject never disappears under the fixed columns. The stored
    // widths are left as they are.
    static constexpr int minSubjectWidth = 140;
    LogColumnLayout fitted(int lineWidth) const;
    // Everything in a row's line but its five columns: insets, gaps, separators, the category
    // badge and the chevron; and the narrowest line that still shows every column.
    static constexpr int lineChrome = 14 + (18 + 1 + 18 + 30 + 18) + 3 * (18 + 1 + 18) + (18 + 16 + 14);
    static constexpr int minLineWidth = lineChrome + 4 * minColumnWidth + minSubjectWidth;

signals:
    void changed();
};

// The column titles above the list: a click picks the sort column (descending at first) or
// flips the direction; the handles after "DATE", "STATUS" and "TARGET" resize their column
// when a drag ends.
class LogColumnHeaderRow : public QWidget {
    Q_OBJECT
public:
    LogColumnHeaderRow(LogColumnWidths &widths, QWidget *parent = nullptr);

    void setSort(ActivitySortColumn column, bool newestFirst);
    // How much narrower than the header the rows below it are (the list's scroll bar): the
    // titles are laid out over the rows' columns.
    void setRowInset(int inset);
    ActivitySortColumn sortColumn() const { return m_column; }
    bool sortNewestFirst() const { return m_newestFirst; }
    // The handle bound to a column's width, for tests: ends a drag of dx points.
    void dragHandle(ActivitySortColumn column, int dx);

signals:
    void sortChanged(ActivitySortColumn column, bool newestFirst);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    struct Cell {
        ActivitySortColumn column;
        QRect rect;
    };
    struct Handle {
        int *width;
        QRect rect; // null for the fixed divider
        bool fixed;
    };
    void layoutCells(QList<Cell> &cells, QList<Handle> &handles) const;
    // A new column starts descending; the sorted one flips its direction.
    void clickTitle(ActivitySortColumn column);

    LogColumnWidths &m_widths;
    ActivitySortColumn m_column = ActivitySortColumn::date;
    bool m_newestFirst = true;
    int *m_dragging = nullptr;
    int m_rowInset = 0;
    std::optional<ActivitySortColumn> m_pressedTitle;
    int m_dragStartX = 0;
};

} // namespace obre
