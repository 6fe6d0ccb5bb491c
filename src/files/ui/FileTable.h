#pragma once

#include <QStyledItemDelegate>

#include <array>

class QTableView;

namespace obre {

// The look both file browsers share, local and remote: 40-pixel striped rows, a name cell
// with its symbol, name and permissions, grey metadata cells and a blue selection.
// A model feeding it answers these roles for the name column, and Qt::ForegroundRole for the
// others.
enum FileRowRole {
    fileRowPermissionsRole = Qt::UserRole + 1,
    fileRowTintRole = Qt::UserRole + 3,
    fileRowSymbolRole = Qt::UserRole + 4,
    // An icon drawn as it is in place of the tinted symbol (a folder's desktop icon), also in
    // a selected row: a selection whitens symbols, not full-colour icons.
    fileRowIconRole = Qt::UserRole + 5,
};

inline constexpr int fileRowHeight = 40;

class FileRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // How far a metadata text stays from its cell's trailing edge (6 unless set).
    void setMetaTrailingInset(int inset) { m_metaTrailingInset = inset; }
    int metaTrailingInset() const { return m_metaTrailingInset; }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    int m_metaTrailingInset = 6;
};

// Sets a table up as a file listing of four columns (Name, Size, Kind, Modified): rows
// selected whole, no grid, header sorting; a horizontal scroller only while the columns do not fit.
void styleFileTable(QTableView *table);
// The name column takes the width the other columns leave, never less than the minimum. With a
// tag, the fit is told as a "[tag] resizeName ..." line on standard output.
void fitFileNameColumn(QTableView *table, int minimumWidth, QStringView diagnosticTag = {});
// A layout number as those lines write it: the shortest decimal form, with ".0" when whole.
QString layoutNumber(double value);

// The narrowest and widest each column may be made, by a drag of its edge or by code.
struct FileColumnLimits {
    int minimum;
    int maximum;
};
// Holds every column between its limits from now on, and brings the present widths in.
void limitFileColumns(QTableView *table, const std::array<FileColumnLimits, 4> &limits);

} // namespace obre
