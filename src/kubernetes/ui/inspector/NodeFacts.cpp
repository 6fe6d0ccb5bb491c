/*
 * Computes the node inspector's texts, figures and colours from the Kubernetes models, keeping no
 * state between calls. The functions stand alone, except that both row builders send memory
 * through memoryText. Absent optionals turn into a default text, an empty value or no row, so
 * callers need not test for them first.
 */
#include "kubernetes/ui/inspector/NodeFacts.h"

#include "kubernetes/ui/inspector/InspStyle.h"

#include <cmath>

namespace obre::nodefacts {

bool isCordoned(const kube::Node &node)
{
    return node.spec && node.spec->unschedulable.value_or(false);
}

QString rolesText(const kube::Node &node)
{
    const QStringList roles = node.roles();
    return roles.isEmpty() ? QStringLiteral("worker") : roles.join(QStringLiteral(", "));
}

std::optional<QString> internalIP(const kube::Node &node)
{
    if (!node.status || !node.status->addresses)
        return std::nullopt;
    for (const kube::NodeAddress &address : *node.status->addresses)
        if (address.type && *address.type == u"InternalIP")
            return address.address;
    return std::nullopt;
}

QColor cardTint(double percent, const QColor &base)
{
    // Both bounds are exclusive and tested from the top: 0.95 is red, 0.9 itself is amber, and 0.7
    // itself keeps base.
    if (percent > 0.9)
        return InspStyle::error;
    if (percent > 0.7)
        return InspStyle::warning;
    return base;
}

QString percentText(const kube::NodeMetricsSnapshot::Dimension &dimension)
{
    if (!dimension.hasData || !std::isfinite(dimension.percent))
        return kube::kNoFigure;
    // 0.125 gives 12.5 and so "13%". The share is not capped here: 1.2 reads "120%", while barFill
    // stops at 1.
    return QString::number(qint64(std::round(dimension.percent * 100))) + u'%';
}

double barFill(const kube::NodeMetricsSnapshot::Dimension &dimension)
{
    // Has to come before the clamp, since std::clamp hands a NaN straight back.
    if (!dimension.hasData || !std::isfinite(dimension.percent))
        return 0;
    return std::clamp(dimension.percent, 0.0, 1.0);
}

QString memoryText(const QString &quantity)
{
    const auto bytes = kube::parseResourceQuantity(quantity);
    return bytes && *bytes >= 1 ? kube::formatBytes(*bytes) : quantity;
}

QList<FactRow> capacityRows(const kube::Node &node)
{
    const kube::Labels capacity = node.status ? node.status->capacity.value_or(kube::Labels()) : kube::Labels();
    // CPU and Memory are listed for any node, even one without capacity data; the rows after them
    // depend on their key or on a GPU count.
    QList<FactRow> rows{{QStringLiteral("CPU"), capacity.value(QStringLiteral("cpu")), std::nullopt},
                        {QStringLiteral("Memory"), memoryText(capacity.value(QStringLiteral("memory"))), std::nullopt}};
    if (capacity.contains(QStringLiteral("ephemeral-storage")))
        rows.append({QStringLiteral("Ephemeral"), capacity.value(QStringLiteral("ephemeral-storage")), std::nullopt});
    if (capacity.contains(QStringLiteral("pods")))
        rows.append({QStringLiteral("Max Pods"), capacity.value(QStringLiteral("pods")), std::nullopt});
    if (const qint64 gpus = node.gpuCount(); gpus >= 1)
        rows.append({QStringLiteral("GPU"), QString::number(gpus) + QStringLiteral(" \u00D7 nvidia.com/gpu"),
                     QColor(0xA8, 0x55, 0xF7)});
    return rows;
}

QList<FactRow> allocatableRows(const kube::Labels &allocatable)
{
    // Unlike in capacityRows no row is fixed, so an empty map gives an empty list.
    QList<FactRow> rows;
    if (allocatable.contains(QStringLiteral("cpu")))
        rows.append({QStringLiteral("CPU"), allocatable.value(QStringLiteral("cpu")), std::nullopt});
    if (allocatable.contains(QStringLiteral("memory")))
        rows.append({QStringLiteral("Memory"), memoryText(allocatable.value(QStringLiteral("memory"))), std::nullopt});
    if (allocatable.contains(QStringLiteral("pods")))
        rows.append({QStringLiteral("Pods"), allocatable.value(QStringLiteral("pods")), std::nullopt});
    return rows;
}

PodRowStatus podRowStatus(const kube::Pod &pod)
{
    // Tested before the phase, because Kubernetes can still report Running for a pod whose
    // container keeps crashing.
    if (pod.isCrashLooping())
        return {QStringLiteral("CrashLoop"), InspStyle::error};
    const QString phase = pod.status ? pod.status->phase.value_or(QStringLiteral("Unknown")) : QStringLiteral("Unknown");
    return {phase, phase == u"Running" ? InspStyle::healthy : InspStyle::warning};
}

} // namespace obre::nodefacts
