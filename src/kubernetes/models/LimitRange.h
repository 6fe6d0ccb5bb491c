#pragma once

#include "kubernetes/models/ObjectMeta.h"

namespace obre::kube {

struct LimitRangeItem {
    std::optional<QString> type;
    std::optional<Labels> defaultLimits; // "default"
    std::optional<Labels> defaultRequest;
    std::optional<Labels> min;
    std::optional<Labels> max;
    std::optional<Labels> maxLimitRequestRatio;
    static constexpr auto fields()
    {
        using T = LimitRangeItem;
        return std::tuple{field("type", &T::type),
                          field("default", &T::defaultLimits),
                          field("defaultRequest", &T::defaultRequest),
                          field("min", &T::min),
                          field("max", &T::max),
                          field("maxLimitRequestRatio", &T::maxLimitRequestRatio)};
    }
};

struct LimitRangeSpec {
    std::optional<QList<LimitRangeItem>> limits;
    static constexpr auto fields() { return std::tuple{field("limits", &LimitRangeSpec::limits)}; }
};

struct LimitRange {
    static constexpr auto kind = "LimitRange";

    std::optional<ObjectMeta> metadata;
    std::optional<LimitRangeSpec> spec;

    QString id() const { return kube::id(*this); }
    QString age(const QDateTime &now = QDateTime::currentDateTimeUtc()) const { return ageText(metadata, now); }

    // The first entry for containers (an entry without a type counts).
    std::optional<LimitRangeItem> containerItem() const;
    // "Container, Pod".
    QString typesText() const;
    // "2 (cpu)", else "4 (mem)", else "—".
    QString maxRatioText() const;
    // Default container limits too small to schedule with: below 50 millicores, or memory
    // above 0 and below 64 Mi.
    bool hasLowContainerDefaults() const;
    // The container item gives default limits (an empty map counts) but no default requests.
    bool hasDefaultLimitWithoutRequest() const
    {
        const auto item = containerItem();
        return item && item->defaultLimits && !item->defaultRequest;
    }

    static constexpr auto fields()
    {
        return std::tuple{field("metadata", &LimitRange::metadata), field("spec", &LimitRange::spec)};
    }
};

} // namespace obre::kube
