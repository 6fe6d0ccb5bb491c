#pragma once

#include "app/TabStripRules.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <optional>

class QToolButton;
class QVBoxLayout;

namespace obre {

class AppState;

// Drawn over the workspace while the selected tab is a side of the split: a header over
// each pane, the divider between them, and, while the right side is empty, the chooser of
// the second tab. File browsers, web pages and the other kinds with views of their own get
// a view made for their pane; everything else lets the pointer through to the panes
// beneath, which the terminal stack places in the same rectangles.
class SplitOverlayView : public QWidget {
    Q_OBJECT
public:
    SplitOverlayView(AppState &state, QWidget *parent);

    void refresh();
    const std::optional<double> &liveFraction() const { return m_liveFraction; }
    QWidget *divider() const { return m_divider; }
    QWidget *chooser() const { return m_chooser; }
    // The view made for a side's pane (0 left, 1 right), if that side has one.
    QWidget *paneView(int side) const { return m_panes[std::size_t(side)].view; }
    // The close button of a side's header.
    QToolButton *paneCloseButton(int side) const { return m_closeButtons[std::size_t(side)]; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    // A divider drag the overlay leaves the screen in the middle of ends there, unapplied: it
    // never hears that drag's release, and shown again it starts without a drag.
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    SplitPaneGeometry geometry() const;
    void rebuildChooser();
    void fitCandidateRows();
    void paintHeader(QPainter &painter, const QRectF &rect, const WorkspaceTab &tab, bool focused);
    // Makes, moves or ends the view of one side's pane; returns the rectangle it covers.
    QRect placePaneView(int side, const WorkspaceTab *tab, const QRectF &content);
    void exitSplit();

    AppState &m_state;
    std::optional<SplitPaneState> m_split;
    QWidget *m_divider;
    QWidget *m_chooser;
    QVBoxLayout *m_rows = nullptr;
    QList<QUuid> m_candidates;
    struct PaneView {
        QString identity; // the tab's id and the side: a new tab or side gets a new view
        QPointer<QWidget> view;
        // Over a remote file browser while the divider is dragged: it is laid out again only
        // when the drag ends.
        QPointer<QWidget> dragCover;
    };
    std::array<PaneView, 2> m_panes;
    std::array<QToolButton *, 2> m_closeButtons{};
    std::optional<double> m_liveFraction;
    std::optional<double> m_dragStartFraction;
    double m_dragStartX = 0;
    double m_dragStartWidth = 0;
};

} // namespace obre
