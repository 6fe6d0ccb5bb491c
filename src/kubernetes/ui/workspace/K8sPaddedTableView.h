#pragma once

#include <QTableView>

namespace obre {

// A resource table whose header and rows stand `K8sRowStyle::cellHorizontalPadding` in from both
// ends of the scrolled content: the header's offset runs that far behind the horizontal scroll
// bar, and the scroll range holds both insets. The insets belong to the rows: a point in one
// is in the nearest cell of its row, so clicks, hover and menus reach the row across them.
// Whatever paints the rows' backgrounds fills the insets (they lie outside every cell).
class K8sPaddedTableView : public QTableView {
    Q_OBJECT
public:
    using QTableView::QTableView;

    QModelIndex indexAt(const QPoint &point) const override;
    // Selects a row as the base does; the base takes the row's cell at the viewport's leading
    // edge, which is padding here and holds none.
    void selectRow(int row);
    // Where the cells run in the viewport, from the first column's leading edge to the last
    // column's trailing edge (scrolled with the content).
    int cellsLeft() const;
    int cellsRight() const;

protected:
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;

private:
    void alignHeader();
};

} // namespace obre
