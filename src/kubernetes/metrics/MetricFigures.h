#pragma once

#include "kubernetes/models/Node.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// The live usage records both metrics engines write, and the quantity parsers and texts
// around them. Units: CPU in millicores, memory and disk in bytes, shares as fractions 0…1.
namespace obre::kube {

// The text of a figure that has not arrived (or cannot be shown).
inline const QString kNoFigure = QStringLiteral("\u2014");

struct MetricSample {
    QUuid id;
    QDateTime timestamp;
    double value = 0; // a fraction in node histories, an absolute amount in pod histories
    QString rawValue;
};

struct NodeMetricState {
    QString id; // the node's name
    QList<MetricSample> cpuSamples;
    QList<MetricSample> memorySamples;
    QList<MetricSample> diskSamples;
    QString cpuRaw = kNoFigure;
    QString memoryRaw = kNoFigure;
    QString diskRaw = kNoFigure;
    double cpuPercent = 0;
    double memPercent = 0;
    double diskPercent = 0;
    qint64 cpuCapacity = 0;
    qint64 cpuUsedMilli = 0;
    qint64 memCapacity = 0;
    qint64 memUsedBytes = 0;
    qint64 diskCapacity = 0;
    qint64 diskUsedBytes = 0;
    bool hasDiskMetrics = false;

    static NodeMetricState empty(const QString &name)
    {
        NodeMetricState state;
        state.id = name;
        return state;
    }
    // An empty text is no figure either, whatever fraction stands beside it.
    bool hasCpu() const { return !cpuRaw.isEmpty() && cpuRaw != kNoFigure; }
    bool hasMemory() const { return !memoryRaw.isEmpty() && memoryRaw != kNoFigure; }
};

struct ContainerMetricState {
    QString id; // the container's name, "?" without one
    QString cpuRaw;
    QString memoryRaw;
    qint64 cpuMilli = 0;
    qint64 memBytes = 0;
};

struct PodMetricState {
    QString id; // namespace "/" name
    QString cpuRaw = kNoFigure;
    QString memoryRaw = kNoFigure;
    qint64 cpuMilli = 0;
    qint64 memBytes = 0;
    QList<ContainerMetricState> containers;
    QList<MetricSample> cpuSamples;
    QList<MetricSample> memorySamples;
};

// A usage quantity as metrics-server, the kubelet and node capacities write it ("250m",
// "123456789n", "2", "16Gi", "1.5G"), read with the same rules as every other quantity of the
// program. Nothing when the text is no quantity or the amount does not fit 64 bits; the empty
// text (a missing figure) reads as 0.
std::optional<qint64> parseCPUQuantity(const QString &text);      // millicores, cut toward zero
std::optional<qint64> parseResourceQuantity(const QString &text); // bytes, cut toward zero

// A measured amount (a Prometheus sample) as a whole number: nothing when it is not finite or
// does not fit 64 bits.
std::optional<qint64> wholeAmount(double value);

// used / capacity, at most 1; 0 without a capacity of 1 or more.
double usageFraction(double used, qint64 capacity);

QString formatCores(qint64 millicores);        // "250m", "1.50 cores"
QString formatCoresCompact(qint64 millicores); // "250m", "4 cores", "1.5 cores"
QString formatBytes(qint64 bytes);             // "1023 B", "1 KiB", "12 MiB", "1.50 GiB"

// Adds the sample and keeps the newest `keep`, oldest first.
void appendSample(QList<MetricSample> &samples, MetricSample sample, qsizetype keep);
MetricSample makeSample(double value, const QString &text);

// What the node inspector shows of one node's CPU, memory and disk.
struct NodeMetricsSnapshot {
    struct Dimension {
        QString usedText = kNoFigure;
        QString capText = kNoFigure;
        QString display = kNoFigure;
        double percent = 0;
        bool hasData = false;
    };
    Dimension cpu;
    Dimension memory;
    Dimension disk;

    NodeMetricsSnapshot(const std::optional<NodeMetricState> &state, const Node &node);
};

} // namespace obre::kube
