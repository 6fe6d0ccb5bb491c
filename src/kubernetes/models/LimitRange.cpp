#include "kubernetes/models/LimitRange.h"

#include "kubernetes/models/Quantity.h"

#include <QSet>

#include <algorithm>

namespace obre::kube {

std::optional<LimitRangeItem> LimitRange::containerItem() const
{
    if (!spec || !spec->limits)
        return std::nullopt;
    for (const LimitRangeItem &item : *spec->limits)
        if (!item.type || *item.type == QLatin1StringView("Container"))
            return item;
    return std::nullopt;
}

QString LimitRange::typesText() const
{
    QStringList types;
    if (spec && spec->limits)
        for (const LimitRangeItem &item : *spec->limits)
            if (item.type)
                types.append(*item.type);
    return sortedDistinct(types).join(QStringLiteral(", "));
}

QString LimitRange::maxRatioText() const
{
    const auto item = containerItem();
    const Labels ratios = item ? item->maxLimitRequestRatio.value_or(Labels()) : Labels();
    if (const auto cpu = ratios.constFind(QStringLiteral("cpu")); cpu != ratios.constEnd())
        return *cpu + QStringLiteral(" (cpu)");
    if (const auto memory = ratios.constFind(QStringLiteral("memory")); memory != ratios.constEnd())
        return *memory + QStringLiteral(" (mem)");
    return QStringLiteral("—");
}

bool LimitRange::hasLowContainerDefaults() const
{
    const auto item = containerItem();
    const Labels defaults = item ? item->defaultLimits.value_or(Labels()) : Labels();
    // A missing entry reads as the empty text, which does not parse; so does any text that is
    // not a quantity as written (nothing is stripped from it first).
    const auto entry = [&defaults](const QString &key) { return defaults.value(key); };
    if (const auto cpu = parseQuotaCPU(entry(QStringLiteral("cpu"))); cpu && *cpu < 50)
        return true;
    const auto memory = parseQuotaQuantity(entry(QStringLiteral("memory")));
    return memory && *memory > 0 && *memory < 64.0 * 1024 * 1024;
}

} // namespace obre::kube
