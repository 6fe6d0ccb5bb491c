#pragma once

#include "kubernetes/models/ObjectMeta.h"

namespace obre::kube {

struct StatefulSetSpec {
    std::optional<qint64> replicas;
    std::optional<QString> serviceName;
    static constexpr auto fields()
    {
        return std::tuple{field("replicas", &StatefulSetSpec::replicas),
                          field("serviceName", &StatefulSetSpec::serviceName)};
    }
};

struct StatefulSetStatus {
    std::optional<qint64> replicas;
    std::optional<qint64> readyReplicas;
    std::optional<qint64> currentReplicas;
    static constexpr auto fields()
    {
        using T = StatefulSetStatus;
        return std::tuple{field("replicas", &T::replicas), field("readyReplicas", &T::readyReplicas),
                          field("currentReplicas", &T::currentReplicas)};
    }
};

struct StatefulSet {
    static constexpr auto kind = "StatefulSet";

    std::optional<ObjectMeta> metadata;
    std::optional<StatefulSetSpec> spec;
    std::optional<StatefulSetStatus> status;

    QString id() const { return kube::id(*this); }
    QString age(const QDateTime &now = QDateTime::currentDateTimeUtc()) const { return ageText(metadata, now); }
    QString name() const { return nameOrEmpty(metadata); }

    static constexpr auto fields()
    {
        using T = StatefulSet;
        return std::tuple{field("metadata", &T::metadata), field("spec", &T::spec), field("status", &T::status)};
    }
};

} // namespace obre::kube
