#pragma once

#include "issues/IssueListRules.h"

#include <QObject>
#include <QWidget>

#include <functional>

namespace obre {

// The widths of the issues table's fixed columns, shared by the header row and every row of
// one page; the subject column takes what is left.
class IssueColumnWidths : public QObject {
    Q_OBJECT
public:
    static constexpr qreal minWidth = 60;
    static constexpr qreal maxWidth = 480;
    static constexpr int spacing = 18;
    static constexpr int inset = 14;

    using QObject::QObject;

    qreal date = 160;
    qreal status = 150;
    qreal target = 220;
    qreal category = 140;

    // A divider dragged by dx: the column left of it, held between the bounds.
    void resize(IssueSortColumn column, qreal dx);
    qreal widthOf(IssueSortColumn column) const;

    // The columns as drawn in a row `rowWidth` wide: in a narrow page the fixed columns give
    // way, each toward its own narrowest, until the subject keeps subjectMinimum.
    static constexpr int subjectMinimum = 240;
    struct Fitted {
        int date = 0;
        int subject = 0;
        int status = 0;
        int target = 0;
        int category = 0;
    };
    Fitted fitted(int rowWidth) const;

signals:
    void changed();
};

// The column titles over the issue rows: a click orders by that column or flips the
// direction; the dividers right of DATE, STATUS and TARGET resize their column.
class IssueColumnHeaderRow : public QWidget {
    Q_OBJECT
public:
    IssueColumnHeaderRow(IssueColumnWidths &widths, IssueSort sort, std::function<void(IssueSort)> onSort,
                         QWidget *parent = nullptr);

    // The order the titles mark, changed in place.
    void setSort(IssueSort sort);
    // A title's click: the current column flips its direction, another one takes the order
    // with the newest first.
    void selectColumn(IssueSortColumn column);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    IssueColumnWidths &m_widths;
    IssueSort m_sort;
    std::function<void(IssueSort)> m_onSort;
    QList<QWidget *> m_cells; // title, divider, title, ... in order
};

} // namespace obre
