#pragma once

#include <QAbstractScrollArea>

#include <utility>

namespace obre {

class K8sOverviewPods;

// The crash-looping pods of the overview, one compact pod row each on alternating stripes,
// scrolling inside its frame. The list may hold thousands of rows and change many times a
// second: a change repaints only the rows in sight it moved or changed (a row added or taken
// out below them repaints none), and nothing is laid out per row, as all rows are one height.
class K8sCrashLoopList : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit K8sCrashLoopList(const K8sOverviewPods &pods, QWidget *parent = nullptr);

    int rowHeight() const { return m_rowHeight; }
    // The rows in sight, first and last (-1, -1 when there are none).
    std::pair<int, int> rowsInSight() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void updateRange();
    // Repaints from row `first` to the bottom of the list in sight, as far as it is in sight.
    void repaintFrom(int first);
    void repaintRows(int first, int last);

    const K8sOverviewPods &m_pods;
    int m_rowHeight;
};

} // namespace obre
