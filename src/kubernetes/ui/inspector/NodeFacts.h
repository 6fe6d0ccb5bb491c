#pragma once

#include "kubernetes/metrics/MetricFigures.h"
#include "kubernetes/models/Node.h"
#include "kubernetes/models/Pod.h"

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

// What the node inspector derives from a node, without widgets.
namespace obre::nodefacts {

bool isCordoned(const kube::Node &node);
// The roles joined with ", "; "worker" without role labels.
QString rolesText(const kube::Node &node);
// The address of the first "InternalIP" entry; none when there is no such entry or it holds
// no address.
std::optional<QString> internalIP(const kube::Node &node);

// A usage card's tint: red above 0.9, amber above 0.7, else the card's own colour.
QColor cardTint(double percent, const QColor &base);
// "13%" (halves away from zero); "—" without data or for a share that is not a finite number.
QString percentText(const kube::NodeMetricsSnapshot::Dimension &dimension);
// The bar's filled share, 0…1 (0 when not finite).
double barFill(const kube::NodeMetricsSnapshot::Dimension &dimension);

// A memory quantity as bytes ("8Gi" → "8.00 GiB"); the text as given when it reads as less
// than one byte or not at all.
QString memoryText(const QString &quantity);

struct FactRow {
    QString label;
    QString value;
    std::optional<QColor> color;
    bool operator==(const FactRow &) const = default;
};
// CAPACITY: CPU, Memory, Ephemeral and Max Pods when given, GPU when there is one.
QList<FactRow> capacityRows(const kube::Node &node);
// ALLOCATABLE: CPU, Memory and Pods, each when given.
QList<FactRow> allocatableRows(const kube::Labels &allocatable);

// The pods whose spec names this node, in list order.
template<class Pods>
QList<kube::Pod> podsOnNode(const Pods &pods, const QString &node)
{
    QList<kube::Pod> found;
    for (const kube::Pod &pod : pods)
        if ((pod.spec ? pod.spec->nodeName.value_or(QString()) : QString()) == node)
            found.append(pod);
    return found;
}

// A pod row's status: "CrashLoop" red, "Running" green, any other phase amber.
struct PodRowStatus {
    QString text;
    QColor color;
};
PodRowStatus podRowStatus(const kube::Pod &pod);

} // namespace obre::nodefacts
