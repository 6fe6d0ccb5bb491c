#pragma once

#include <QElapsedTimer>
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

// Counters of the workspace's table work: model updates, rows painted and the time painting
// took, filter and sort passes, and the widths the layout saw. Counting costs an increment;
// the "[PODS-PERF]" summary (four times a second, only after something happened) and the
// "[LAYOUT]" lines are written only while the monitor is switched on (OBRE_K8S_PERF=1 or
// setEnabled). UI thread only.
class K8sPerfMonitor : public QObject {
    Q_OBJECT
public:
    explicit K8sPerfMonitor(QObject *parent = nullptr);

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    // Written by the workspace, its tables and its delegates.
    qint64 workspaceBuilds = 0;
    qint64 modelInserts = 0;
    qint64 modelChanges = 0;
    qint64 modelRemovals = 0;
    qint64 filterPasses = 0;
    qint64 sortPasses = 0;
    qint64 rowsPainted = 0;
    qint64 paintMicros = 0;
    int lastWorkspaceWidth = 0;
    qint64 lastRowCount = 0;
    qint64 lastFilterMicros = 0;
    qint64 lastSortMicros = 0;
    // Recomputations of a column layout's flexible width, and the width it came to last.
    qint64 columnLayoutPasses = 0;
    double lastResolvedFlex = 0;

    // The summary line of the counters, or nothing when none moved; resets the counters.
    std::optional<QString> takeSummary();
    // Writes the summary now (the timer's work).
    void emitSummary();
    // "[POD-PATH] FIRST_RENDER <label>", once per process and only while switched on.
    void firstRender(const QString &label);
    // The widths of one table's columns against the width it has.
    void logColumnLayout(const QString &key, int workspaceWidth, int tableWidth, const QList<int> &columnWidths);
    // The text as it is, once per process and only while switched on.
    void printOnce(const QString &text);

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

    // "(x,y WxH)" and "(x,y)", whole points truncated toward zero.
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

// Times a block into a counter (microseconds).
class K8sPerfTimer {
public:
    explicit K8sPerfTimer(qint64 &total, qint64 *last = nullptr)
        : m_total(total)
        , m_last(last)
    {
        m_clock.start();
    }
    ~K8sPerfTimer()
    {
        const qint64 micros = m_clock.nsecsElapsed() / 1000;
        m_total += micros;
        if (m_last)
            *m_last = micros;
    }
    K8sPerfTimer(const K8sPerfTimer &) = delete;
    K8sPerfTimer &operator=(const K8sPerfTimer &) = delete;

private:
    qint64 &m_total;
    qint64 *m_last;
    QElapsedTimer m_clock;
};

} // namespace obre
