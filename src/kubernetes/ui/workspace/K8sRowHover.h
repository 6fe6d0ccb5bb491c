#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QVariantAnimation>

#include <optional>

class QTableView;
class QWidget;

namespace obre {

// A highlight that moves from one row to another: the new row's fill comes in as the old one's
// goes, eased in and out over a short time. Rows are the proxy rows of a table.
class K8sRowFade : public QObject {
    Q_OBJECT
public:
    K8sRowFade(int durationMs, QObject *parent);

    // Starts the move to `row` (-1: no row) from where the highlight is now.
    void moveTo(int row);
    // How much of the highlight a row shows, 0 to 1.
    double strength(int row) const;
    bool isRunning() const { return m_progress.state() == QAbstractAnimation::Running; }
    int row() const { return m_row; }

signals:
    // A step of the move: the two rows to repaint.
    void stepped(int row, int previous);

private:
    QVariantAnimation m_progress;
    int m_row = -1;
    int m_previous = -1;
};

// The one row under the pointer for a table: its cells and the "…" strip beside them both
// feed it the pointer's moves and both read it, so they never disagree on the hovered row.
// The row follows the pointer's last place as the table scrolls or its rows change.
class K8sRowHover : public QObject {
    Q_OBJECT
public:
    explicit K8sRowHover(QTableView *table);

    // The proxy row under the pointer, or -1.
    int row() const { return m_row; }
    // How much hover fill a row shows while the fill moves between rows (0.1 s), 0 to 1.
    double strength(int row) const { return m_fade.strength(row); }
    const K8sRowFade &fade() const { return m_fade; }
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
    K8sRowFade m_fade{100, this};
};

} // namespace obre
