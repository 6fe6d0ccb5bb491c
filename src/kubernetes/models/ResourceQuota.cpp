/*
 * Works out how far a quota's limits are used up. Limits and use are text maps with the same keys:
 * usage() turns one key into a fraction, storageUsage() adds up the storage keys, and
 * pressureUsages() gathers the results that the threshold tests and the highest fraction are taken
 * from. A dimension without a limit comes back as not present, and those tests pass over it.
 */
#include "kubernetes/models/ResourceQuota.h"

#include <cmath>

#include <algorithm>

namespace obre::kube {

Labels ResourceQuota::hardMap() const
{
    // Only a missing map falls through to the spec; one that is present but empty is taken as it
    // is.
    if (status && status->hard)
        return *status->hard;
    if (spec && spec->hard)
        return *spec->hard;
    return {};
}

Labels ResourceQuota::usedMap() const
{
    return status && status->used ? *status->used : Labels();
}

QuotaUsage ResourceQuota::usage(const QString &key) const
{
    const Labels hard = hardMap();
    const auto limit = hard.constFind(key);
    if (limit == hard.constEnd())
        return {};
    QuotaUsage result;
    result.isPresent = true;
    result.hard = *limit;
    result.used = usedMap().value(key, QStringLiteral("0"));
    // Both texts go through the same parser, so the unit cancels out: "500m" used of "2" is 500 /
    // 2000 = 0.25.
    const auto parse = key.endsWith(QLatin1StringView("cpu")) ? parseQuotaCPU : parseQuotaQuantity;
    const double used = parse(result.used).value_or(0);
    const double hardValue = parse(result.hard).value_or(0);
    // A limit that is zero or cannot be parsed gives 0 instead of a division by zero, and the
    // dimension still counts as present.
    result.percent = hardValue > 0 ? used / hardValue : 0;
    return result;
}

QuotaUsage ResourceQuota::usage(std::initializer_list<const char *> firstOf) const
{
    const Labels hard = hardMap();
    // The first key with a limit decides alone: if both "requests.cpu" and "cpu" are limited,
    // "cpu" is not looked at.
    for (const char *key : firstOf)
        if (hard.contains(QLatin1StringView(key)))
            return usage(QString::fromLatin1(key));
    return {};
}

QuotaUsage ResourceQuota::storageUsage() const
{
    const Labels hard = hardMap();
    const Labels used = usedMap();
    bool found = false;
    double usedSum = 0;
    double hardSum = 0;
    for (auto it = hard.constBegin(); it != hard.constEnd(); ++it) {
        // The dot matters: "requests.ephemeral-storage" ends in "-storage" and is not added to the
        // volume storage.
        if (it.key() != QLatin1StringView("requests.storage") && !it.key().endsWith(QLatin1StringView(".storage")))
            continue;
        found = true;
        usedSum += parseQuotaQuantity(used.value(it.key(), QStringLiteral("0"))).value_or(0);
        hardSum += parseQuotaQuantity(it.value()).value_or(0);
    }
    if (!found)
        return {};
    // The fraction is taken from the sums, not averaged: 40Gi of 100Gi and 10Gi of 300Gi give 50 /
    // 400 = 0.125.
    return {formatQuotaBytes(usedSum), formatQuotaBytes(hardSum), hardSum > 0 ? usedSum / hardSum : 0, true};
}

QString ResourceQuota::objectsText() const
{
    const Labels hard = hardMap();
    const Labels used = usedMap();
    QStringList keys;
    for (const QString &key : hard.keys()) {
        // Matches parts of a key except for "pods", which must be the whole key, so "count/pods"
        // stays in the list.
        if (key.contains(QLatin1StringView("cpu")) || key.contains(QLatin1StringView("memory"))
            || key.contains(QLatin1StringView("storage")) || key == QLatin1StringView("pods"))
            continue;
        keys.append(key);
    }
    QStringList pieces;
    for (const QString &key : keys.mid(0, 3))
        pieces.append(key + u'=' + used.value(key, QStringLiteral("0")) + u'/' + hard.value(key, QStringLiteral("?")));
    QString text = pieces.join(u' ');
    if (keys.size() > 3)
        text += QStringLiteral(" +%1").arg(keys.size() - 3);
    return text;
}

QList<QuotaUsage> ResourceQuota::pressureUsages() const
{
    return {usage({"requests.cpu", "cpu"}),       usage(QStringLiteral("limits.cpu")),
            usage({"requests.memory", "memory"}), usage(QStringLiteral("limits.memory")),
            usage(QStringLiteral("pods")),        storageUsage()};
}

bool ResourceQuota::hasHighUsage() const
{
    const auto usages = pressureUsages();
    return std::ranges::any_of(usages, [](const QuotaUsage &u) { return u.isPresent && u.percent >= 0.95; });
}

std::optional<double> ResourceQuota::pressureFraction() const
{
    std::optional<double> highest;
    // Starting from the first fraction found keeps an unused quota at 0, apart from none. Values
    // that are not finite are skipped because NaN would upset the comparison.
    for (const QuotaUsage &usage : pressureUsages())
        if (usage.isPresent && std::isfinite(usage.percent))
            highest = std::max(highest.value_or(usage.percent), usage.percent);
    return highest;
}

bool ResourceQuota::hasExhaustedUsage() const
{
    const auto usages = pressureUsages();
    // Strictly above the limit: 10 of 10 pods is high usage but not exhausted. Use can pass a
    // limit that was lowered later.
    return std::ranges::any_of(usages, [](const QuotaUsage &u) { return u.isPresent && u.percent > 1.0; });
}

} // namespace obre::kube
