#pragma once

#include "app/TabStripRules.h"

#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace obre {

class AppState;

// Drawn over the workspace while the selected tab is a side of the split: a header over
// each pane, the divider between them, and, while the right side is empty, the chooser of
// the second tab. Everything else lets the pointer through to the panes beneath, which
// the terminal stack places in the same rectangles.
class SplitOverlayView : public QWidget {
    Q_OBJECT
public:
    SplitOverlayView(AppState &state, QWidget *parent);

    void refresh();
    const std::optional<double> &liveFraction() const { return m_liveFraction; }
    QWidget *divider() const { return m_divider; }
    QWidget *chooser() const { return m_chooser; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    SplitPaneGeometry geometry() const;
    void rebuildChooser();
    void paintHeader(QPainter &painter, const QRectF &rect, const WorkspaceTab &tab, bool focused);
    void exitSplit();

    AppState &m_state;
    std::optional<SplitPaneState> m_split;
    QWidget *m_divider;
    QWidget *m_chooser;
    QVBoxLayout *m_rows = nullptr;
    QList<QUuid> m_candidates;
    std::optional<double> m_liveFraction;
    std::optional<double> m_dragStartFraction;
    double m_dragStartX = 0;
};

} // namespace obre
