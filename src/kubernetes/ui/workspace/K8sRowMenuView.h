#pragma once

#include "kubernetes/workspace/K8sRowMenu.h"
#include "security/EnvironmentSafeguards.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class QMenu;

namespace obre {

class K8sResourceTableView;

// Fills a menu with a row's entries: separators as separators, destructive entries with the
// red trash symbol in the "…" button's menu; the right-click menu shows them as plain items.
enum class K8sRowMenuLook { ellipsis, contextMenu };
void fillRowMenu(QMenu &menu, const QList<K8sMenuDef> &entries, K8sRowMenuLook look = K8sRowMenuLook::ellipsis);

// The "…" button at the right end of every row of a table, in a strip the table leaves free
// beside its rows: faint until the mouse is on the row. The strip goes on with its row's
// stripe, hover and selection; the hovered row is the table's, which the strip feeds too. A
// click on the button asks for the row's menu under it and neither selects nor opens the row;
// a click on the strip beside the button is a click on the row.
class K8sRowEllipsis : public QWidget {
    Q_OBJECT
public:
    static constexpr int buttonSize = 22;
    static constexpr int trailingPadding = 8;

    explicit K8sRowEllipsis(K8sResourceTableView *table);

    // The button of a row, in this strip's coordinates.
    QRect buttonRect(int row) const;
    int hoveredRow() const;

signals:
    // The proxy row and where its menu opens (the button's bottom-left corner, on screen).
    void menuRequested(int row, const QPoint &globalPos);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    K8sResourceTableView *m_table;
    // The table's viewport, whose events this watches: compared by address, since its events
    // still come while the table is being destroyed.
    QWidget *m_viewport;
    int m_pressedRow = -1; // pressed beside its button, for the click on release
};

// Asks a safeguard confirmation in a modal dialog (typed when it carries a phrase); true when
// the user confirmed (and typed the phrase exactly).
QCoro::Task<bool> askK8sConfirmation(SafeguardConfirmation confirmation);

} // namespace obre
