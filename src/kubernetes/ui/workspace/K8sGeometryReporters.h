#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>

class QAbstractScrollArea;
class QTimer;
class QWidget;

namespace obre {

class K8sColumnLayouts;
class K8sPerfMonitor;

// The name of the coordinate space the workspace's frames are measured in: the widget that
// carries it as its "k8sCoordinateSpace" property (the workspace view).
inline constexpr const char *k8sWorkspaceSpace = "K8sWorkspace";
void setK8sCoordinateSpace(QWidget *widget, const QString &name);

// Hands the frame of a widget, or of a part of it, in a named coordinate space to `onChange`:
// once when it is first shown, then whenever one of its four whole-point figures (x, y,
// width, height, truncated toward zero) changes. It watches the widget's moves, resizes and
// showing; `refresh()` measures a part that changes without them (rows coming and going).
class K8sFrameReporter : public QObject {
    Q_OBJECT
public:
    // The part, in the widget's own coordinates; the widget's whole rectangle when empty.
    using Area = std::function<QRect()>;

    K8sFrameReporter(QWidget *measured, QString label, QString coordinateSpace,
                     std::function<void(const QRectF &)> onChange, Area area = {});

    const QString &label() const { return m_label; }
    // Measures now and reports when the whole-point figures changed.
    void refresh();
    // The frame in the coordinate space (the window's when no ancestor carries the name).
    QRectF measure() const;
    // "0_52_1184_640": the four figures truncated toward zero, joined by "_".
    static QString frameId(const QRectF &frame);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_measured;
    QString m_label;
    QString m_space;
    std::function<void(const QRectF &)> m_onChange;
    Area m_area;
    QString m_lastId;
};

// A frame reporter whose frames, in the workspace's coordinates, go into the monitor's
// labelled frames under `label` (a later frame of the label replaces the earlier one).
K8sFrameReporter *k8sProbeReporter(QWidget *measured, const QString &label, K8sPerfMonitor &monitor,
                                   K8sFrameReporter::Area area = {});

// Samples a scroll area: its content offset, the visible part of its content (the viewport's
// bounds over the content, cut to the content's size) and the bounds of its viewport over the
// content. Samples are taken, after the event, when the area is shown and when it or its
// viewport is resized (a scroll bar coming or going); scrolling alone takes none.
class K8sScrollViewInspector : public QObject {
    Q_OBJECT
public:
    using Sample = std::function<void(const QPointF &offset, const QRectF &visible, const QRectF &clipBounds)>;
    // The size of the scrolled content; without it, what the scroll bars span (at least the
    // viewport).
    using ContentSize = std::function<QSizeF()>;
    K8sScrollViewInspector(QAbstractScrollArea *area, Sample onSample, ContentSize contentSize = {});
    // Samples now.
    void sample();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QAbstractScrollArea> m_area;
    Sample m_onSample;
    ContentSize m_contentSize;
    bool m_samplePending = false;
};

// Watches the workspace's width: once it has stayed within one 4-point bucket for 200 ms, the
// pods table's "[LAYOUT]" line and, 50 ms later, the geometry report are written (while the
// monitor is switched on), and the pass is counted in a running sidebar trace. The tables size
// their flexible columns from their own widths.
class K8sWorkspaceWidthWatcher : public QObject {
    Q_OBJECT
public:
    static constexpr int debounceMs = 200;
    static constexpr int reportDelayMs = 50;

    K8sWorkspaceWidthWatcher(QWidget *workspace, K8sPerfMonitor &monitor, K8sColumnLayouts *columns);

    // The width truncated to a multiple of 4 points: a pass runs once per bucket.
    static int widthBucket(double width);
    // The passes run so far (each ends with its report).
    int passes() const { return m_passes; }

signals:
    void passFinished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void runPass();

    QPointer<QWidget> m_workspace;
    QPointer<K8sPerfMonitor> m_monitor;
    K8sColumnLayouts *m_columns;
    QTimer *m_debounce;
    std::optional<int> m_bucket;
    int m_passes = 0;
};

} // namespace obre
