#pragma once

#include <QStyledItemDelegate>

namespace obre {

// Paints the global search's rows: category dividers and headers, and each hit with its
// symbol, title, subtitle, status dot, hover highlight and selection bar.
class SearchResultRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace obre
