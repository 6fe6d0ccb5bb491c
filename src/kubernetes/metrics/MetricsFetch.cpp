/*
 * Picks a node's disk figures out of its kubelet summary and writes them into the node's metric
 * entry. When there are no figures, diskFigures returns the reason, so a caller can tell a missing
 * filesystem from a missing usage.
 */
#include "kubernetes/metrics/MetricsFetch.h"

namespace obre {

std::expected<DiskFigures, DiskSkip> diskFigures(const kube::NodeStatsSummary &summary)
{
    if (!summary.node)
        return std::unexpected(DiskSkip::noFilesystem);
    const auto &node = *summary.node;
    // The choice comes first: an image filesystem without a capacity does not fall back.
    const std::optional<kube::NodeStatsSummary::FsStats> fs =
        node.runtime && node.runtime->imageFs ? node.runtime->imageFs : node.fs;
    if (!fs || !fs->capacityBytes || *fs->capacityBytes < 1)
        return std::unexpected(DiskSkip::noFilesystem);
    const qint64 capacity = *fs->capacityBytes;
    // A reported usage wins over one derived from the free space.
    if (fs->usedBytes)
        return DiskFigures{capacity, *fs->usedBytes};
    if (fs->availableBytes) {
        const qint64 used = capacity - *fs->availableBytes;
        // Available space can exceed the capacity: 100 minus 120 would be -20, which is stored as
        // 0.
        return DiskFigures{capacity, used < 1 ? 0 : used};
    }
    return std::unexpected(DiskSkip::noUsedBytes);
}

void applyDisk(kube::NodeMetricState &entry, const DiskFigures &figures, qsizetype keep)
{
    entry.diskRaw = kube::formatBytes(figures.used) + QStringLiteral(" / ") + kube::formatBytes(figures.capacity);
    entry.diskPercent = kube::usageFraction(double(figures.used), figures.capacity);
    entry.diskCapacity = figures.capacity;
    entry.diskUsedBytes = figures.used;
    entry.hasDiskMetrics = true;
    // The sample copies the fraction and the text from the entry, so both must be set before this.
    kube::appendSample(entry.diskSamples, kube::makeSample(entry.diskPercent, entry.diskRaw), keep);
}

} // namespace obre
