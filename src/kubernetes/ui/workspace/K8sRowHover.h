#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <optional>

class QTableView;
class QWidget;

namespace obre {

// The one row under the pointer for a table: its cells and the "…" strip beside them both
// feed it the pointer's moves and both read it, so they never disagree on the hovered row.
// The row follows the pointer's last place as the table scrolls or its rows change.
class K8sRowHover : public QObject {
    Q_OBJECT
public:
    explicit K8sRowHover(QTableView *table);

    // The proxy row under the pointer, or -1.
    int row() const { return m_row; }
    // Feeds the pointer's enter, move and leave events of a widget that lies beside or over
    // the table's rows (the viewport is watched from the start).
    void watch(QWidget *area);

signals:
    void rowChanged(int row, int previous);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void pointerAt(QWidget *area, const QPoint &local);
    void pointerLeft(QWidget *area);
    void follow();

    QTableView *m_table;
    // The widget the pointer was last seen in, and where, in the viewport's coordinates. A
    // leave from another widget (delivered after the enter of this one) changes nothing.
    QPointer<QWidget> m_area;
    std::optional<QPoint> m_at;
    int m_row = -1;
};

} // namespace obre
