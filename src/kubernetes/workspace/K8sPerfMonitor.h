#pragma once

#include <QMap>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include "core/Diagnostics.h"

namespace obre {

class K8sColumnLayout;

// Counters of the workspace's table work: model updates, rows painted and the time painting
// took, filter and sort passes, and the widths the layout saw. Counting costs an increment;
// the "[PODS-PERF]" summary (four times a second, only after something happened) and the
// "[LAYOUT]" lines are written only while the monitor is switched on (setEnabled). A monitor
// starts switched on only under OBRE_K8S_PERF=1; the program's own switches itself on unless
// OBRE_K8S_PERF=0. UI thread only.
class K8sPerfMonitor : public QObject {
    Q_OBJECT
public:
    explicit K8sPerfMonitor(QObject *parent = nullptr);

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    // Written by the workspace, its tables and its delegates. The five counters and the
    // visible rows cover the time since the last summary; the rest keep their last value.
    qint64 workspaceBodyEvals = 0; // pages the workspace put up
    qint64 podsTableEvals = 0;     // orders the pods table applied
    qint64 tableViewGeoEvals = 0;  // resizes of a resource table showing rows
    qint64 rowBodyEvals = 0;       // pod rows painted
    qint64 columnLayoutPasses = 0; // recomputations of a column layout's flexible width
    QSet<QString> visibleRowIds;   // the pod rows painted
    std::optional<bool> lastSidebarVisible;
    int lastWorkspaceWidth = 0;
    qint64 lastRowCount = 0; // pod rows shown after the pods table's last order
    double lastResolvedFlex = 0;

    // The summary line of the counters, or nothing when none moved; resets the counters.
    std::optional<QString> takeSummary();
    // Writes the summary now (the timer's work).
    void emitSummary();
    // "[POD-PATH] FIRST_RENDER <label>", once per process and only while switched on.
    void firstRender(const QString &label);
    // One table's columns against the width it has; a window width of -1 means no window.
    static QString columnLayoutLine(const QString &key, const K8sColumnLayout &layout, int windowWidth,
                                    double workspaceWidth, double tableWidth);
    void logColumnLayout(const QString &key, const K8sColumnLayout &layout, int windowWidth, double workspaceWidth,
                         double tableWidth);
    // The text as it is, once per monitor, whether or not it is switched on.
    void printOnce(const QString &text);
    // A column layout recomputed its flexible width (whether or not it moved).
    void countColumnLayoutPass(const K8sColumnLayout &layout);

    // Where the workspace and its tables lie, in the workspace's coordinates, as their frame
    // reporters last said.
    QRectF lastWorkspaceFrame;
    QRectF lastScrollViewFrame;
    QRectF lastLazyVStackFrame;
    QRectF lastHeaderFrame;
    QRectF lastRowFrame;
    // What the tables' scroll areas showed when last sampled.
    QPointF lastContentOffset;
    QRectF lastVisibleRect;
    QRectF lastClipViewBounds;
    // The last frame of every probed view, by its label; a label's later frame replaces it.
    void recordLabeledFrame(const QString &label, const QRectF &frame) { m_labeledFrames.insert(label, frame); }
    const QMap<QString, QRectF> &labeledFrames() const { return m_labeledFrames; }

    // "(x,y WxH)" and "(x,y)", whole points truncated toward zero; the size never negative.
    static QString rectText(const QRectF &rect);
    static QString pointText(const QPointF &point);
    // The geometry report: the "[GEOMETRY]" line, the probed frames after "[POD-PATH]
    // labeledFrames:" (only when there are any) and the table's position line.
    QList<DiagnosticLine> geometryReport() const;
    // Writes the report while switched on.
    void reportWorkspaceGeometry();

private:
    bool m_enabled = false;
    QTimer m_timer;
    QSet<QString> m_printedOnce;
    QMap<QString, QRectF> m_labeledFrames;
};

} // namespace obre
