#pragma once

#include <QStyledItemDelegate>

namespace obre {

// The card of one detected issue, painted for each row of a cluster's issues list: the
// severity's symbol, the title and up to two lines of the message, on a rounded card edged in
// the severity's colour. What the issue is about is told by its title and message alone. Rows of a list model
// (`K8sClusterIssueModel`'s roles), so thousands of issues cost only the cards in sight.
class K8sIssueRow : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The symbol and colour of a severity ("critical", "warning", anything else: info).
    static QString symbolOf(const QString &severity);
    static QColor colorOf(const QString &severity);
    // Every card is this tall: the title line and two message lines within its padding.
    static int cardHeight();

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace obre
