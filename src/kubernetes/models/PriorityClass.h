#pragma once

#include "kubernetes/models/ObjectMeta.h"

namespace obre::kube {

struct PriorityClass {
    static constexpr auto kind = "PriorityClass";

    std::optional<ObjectMeta> metadata;
    std::optional<qint64> value;
    std::optional<bool> globalDefault;
    std::optional<QString> description;
    std::optional<QString> preemptionPolicy;

    QString id() const { return kube::id(*this); }
    QString age(const QDateTime &now = QDateTime::currentDateTimeUtc()) const { return ageText(metadata, now); }

    static constexpr auto fields()
    {
        using T = PriorityClass;
        return std::tuple{field("metadata", &T::metadata), field("value", &T::value),
                          field("globalDefault", &T::globalDefault), field("description", &T::description),
                          field("preemptionPolicy", &T::preemptionPolicy)};
    }
};

} // namespace obre::kube
