/*
 * Turns quantity texts and measured amounts into whole numbers, whole numbers into display texts,
 * and a node's metric state into the three dimensions the inspector shows. Both text parsers pass
 * their result through wholeAmount, so an amount that is not finite or too large becomes an empty
 * optional instead of an undefined cast. The snapshot constructor builds on the same parsers and
 * formatters and draws on its two arguments, with the node's capacity standing in for a missing
 * state.
 */
#include "kubernetes/metrics/MetricFigures.h"

#include "kubernetes/models/Quantity.h"

#include <cmath>

namespace obre::kube {

namespace {

// 2^63 as a double: the first amount that no longer fits.
constexpr double kInt64Limit = 9223372036854775808.0;

std::optional<qint64> truncated(std::optional<double> value)
{
    if (!value)
        return std::nullopt;
    return wholeAmount(*value);
}

// A node without status or without capacity gives the empty text, which the quantity parsers below
// read as 0.
QString capacityText(const Node &node, const QString &resource)
{
    if (!node.status || !node.status->capacity)
        return QString();
    return node.status->capacity->value(resource);
}

} // namespace

std::optional<qint64> wholeAmount(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const double whole = std::trunc(value);
    // The bounds differ because -2^63 is itself a valid qint64 while 2^63 is one too many. The
    // test must precede the cast: converting a double outside the range is undefined behaviour.
    if (whole >= kInt64Limit || whole < -kInt64Limit)
        return std::nullopt;
    return qint64(whole);
}

std::optional<qint64> parseCPUQuantity(const QString &text)
{
    if (text.trimmed().isEmpty())
        return 0;
    return truncated(parseQuotaCPU(text));
}

std::optional<qint64> parseResourceQuantity(const QString &text)
{
    if (text.trimmed().isEmpty())
        return 0;
    return truncated(parseQuotaQuantity(text));
}

double usageFraction(double used, qint64 capacity)
{
    // The capacity test keeps the division away from zero, and the finite test keeps NaN and
    // infinity out of the shares. Using 1500 of 1000 gives 1.0, not 1.5.
    if (capacity < 1 || !std::isfinite(used))
        return 0;
    return std::min(1.0, used / double(capacity));
}

QString formatCores(qint64 millicores)
{
    // 999 stays "999m"; 1000 becomes "1.00 cores".
    if (millicores > 999)
        return QString::asprintf("%.2f cores", double(millicores) / 1000.0);
    return QString::number(millicores) + u'm';
}

QString formatCoresCompact(qint64 millicores)
{
    if (millicores < 1000)
        return QString::number(millicores) + u'm';
    // Whole cores drop the decimal: 4000 reads "4 cores", while 1500 goes on to the line below and
    // reads "1.5 cores".
    if (millicores % 1000 == 0)
        return QString::number(millicores / 1000) + QStringLiteral(" cores");
    // One decimal is what fits a compact cell; "1.25" reads as "1.2".
    return QString::asprintf("%.1f cores", double(millicores) / 1000.0);
}

QString formatBytes(qint64 bytes)
{
    constexpr qint64 kib = 1024;
    constexpr qint64 mib = kib * 1024;
    constexpr qint64 gib = mib * 1024;
    if (bytes >= gib) {
        // Integer arithmetic cuts instead of rounding. For 1.5 GiB the remainder is 512 MiB, and
        // 512 * 100 / 1024 gives 50, so the text is "1.50 GiB". The remainder is at most 1023 MiB,
        // which gives 99, so the two digits never overflow into a third.
        const qint64 hundredths = ((bytes % gib) / mib) * 100 / 1024;
        return QString::asprintf("%lld.%02lld GiB", static_cast<long long>(bytes / gib),
                                 static_cast<long long>(hundredths));
    }
    if (bytes >= mib)
        return QString::number(bytes / mib) + QStringLiteral(" MiB");
    if (bytes >= kib)
        return QString::number(bytes / kib) + QStringLiteral(" KiB");
    return QString::number(bytes) + QStringLiteral(" B");
}

void appendSample(QList<MetricSample> &samples, MetricSample sample, qsizetype keep)
{
    samples.append(std::move(sample));
    // The oldest samples stand at the front, so the surplus is cut there, in one removal even when
    // the list is several samples too long.
    if (samples.size() > keep)
        samples.remove(0, samples.size() - keep);
}

MetricSample makeSample(double value, const QString &text)
{
    return {QUuid::createUuid(), QDateTime::currentDateTimeUtc(), value, text};
}

NodeMetricsSnapshot::NodeMetricsSnapshot(const std::optional<NodeMetricState> &state, const Node &node)
{
    // CPU: the node's own capacity text stands in when no usable capacity is known.
    {
        // With a state its capacity counts even when it is 0; the node's text is parsed without a
        // state, and a text that is no quantity becomes 0.
        const qint64 capacity =
            state ? state->cpuCapacity : parseCPUQuantity(capacityText(node, QStringLiteral("cpu"))).value_or(0);
        const qint64 used = state ? state->cpuUsedMilli : 0;
        cpu.percent = usageFraction(double(used), capacity);
        cpu.hasData = state && state->hasCpu();
        cpu.usedText = cpu.hasData ? formatCoresCompact(used) : kNoFigure;
        const QString own = capacityText(node, QStringLiteral("cpu"));
        // A capacity below 1 shows the node's own text unparsed, so the cell can read "4" while
        // percent stays 0.
        cpu.capText = capacity >= 1 ? formatCoresCompact(capacity) : (own.isEmpty() ? kNoFigure : own);
        // With 500 of 4000 millicores the text is "500m / 4 cores"; without usage it is the
        // capacity alone.
        cpu.display = cpu.hasData ? cpu.usedText + QStringLiteral(" / ") + cpu.capText : cpu.capText;
    }
    {
        const qint64 capacity = state ? state->memCapacity
                                      : parseResourceQuantity(capacityText(node, QStringLiteral("memory"))).value_or(0);
        const qint64 used = state ? state->memUsedBytes : 0;
        memory.percent = usageFraction(double(used), capacity);
        memory.hasData = state && state->hasMemory();
        memory.usedText = memory.hasData ? formatBytes(used) : kNoFigure;
        // Memory has no raw text to fall back on: a capacity below 1 shows the dash.
        memory.capText = capacity >= 1 ? formatBytes(capacity) : kNoFigure;
        memory.display = memory.hasData ? memory.usedText + QStringLiteral(" / ") + memory.capText : memory.capText;
    }
    if (state && state->hasDiskMetrics) {
        disk.usedText = formatBytes(state->diskUsedBytes);
        disk.capText = formatBytes(state->diskCapacity);
        disk.display = disk.usedText + QStringLiteral(" / ") + disk.capText;
        disk.percent = state->diskPercent;
        disk.hasData = true;
    }
}

} // namespace obre::kube
