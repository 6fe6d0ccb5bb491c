#pragma once

#include <QColor>
#include <QWidget>

class QHBoxLayout;

namespace obre {

// One row of the runbook explorer: a fixed height, a white wash while the pointer is over it,
// the accent background and left bar while it is the active one; it reports clicks, double
// clicks (Return and Space click too) and its context menu.
class RunbookExplorerRow : public QWidget {
    Q_OBJECT
public:
    RunbookExplorerRow(int height, QWidget *parent = nullptr);

    QHBoxLayout *content() const { return m_content; }
    void setActive(bool active, bool withBar);
    bool isActive() const { return m_active; }
    bool isHovered() const { return m_hovered; }
    // The pointing hand while the pointer is over the row.
    void setPointingCursor(bool pointing);
    // Without the white wash under the pointer (a section header is no hoverable row).
    void setHoverWash(bool wash) { m_hoverWash = wash; }

signals:
    void clicked();
    void doubleClicked();
    void menuRequested(const QPoint &globalPos);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QHBoxLayout *m_content = nullptr;
    bool m_active = false;
    bool m_bar = false;
    bool m_hovered = false;
    bool m_hoverWash = true;
};

} // namespace obre
