#pragma once

#include "kubernetes/store/K8sKindTable.h"

#include <QStyledItemDelegate>
#include <QTableView>

class QLabel;

namespace obre {

class K8sPerfMonitor;
class K8sResourceFilterProxy;
class K8sResourceTableModel;

// Draws a resource row: striped background, the state dot before the first column, the
// selection in the accent colour. Counts the rows it paints and the time it takes in the
// monitor, when given one.
class K8sRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit K8sRowDelegate(K8sPerfMonitor *perf, QObject *parent = nullptr);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    K8sPerfMonitor *m_perf;
};

// One kind's table: the column bar, the rows through the filter proxy, and the kind's
// empty-state text while no row passes. A click on a row reports its uid.
class K8sResourceTableView : public QTableView {
    Q_OBJECT
public:
    // `perf`, when given, counts the rows painted and logs the column layout while switched on.
    K8sResourceTableView(K8sResourceTableModel *model, K8sResourceFilterProxy *proxy, K8sPerfMonitor *perf,
                         QWidget *parent = nullptr);

    K8sResourceFilterProxy *proxy() const { return m_proxy; }
    K8sResourceTableModel *rows() const { return m_rows; }
    QLabel *emptyLabel() const { return m_empty; }
    // The uid of the row at a proxy row, or "".
    QString uidAt(int proxyRow) const;
    // Highlights the row of a uid (none when it is not shown).
    void selectUid(const QString &uid);

signals:
    void rowActivated(const QString &uid);
    void rowMenuRequested(const QString &uid, const QPoint &globalPos);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateEmptyState();

    K8sResourceTableModel *m_rows;
    K8sResourceFilterProxy *m_proxy;
    K8sPerfMonitor *m_perf;
    QLabel *m_empty;
};

} // namespace obre
