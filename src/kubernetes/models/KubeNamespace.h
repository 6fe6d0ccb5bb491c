#pragma once

#include "kubernetes/models/ObjectMeta.h"

namespace obre::kube {

struct NamespaceStatus {
    std::optional<QString> phase;
    static constexpr auto fields() { return std::tuple{field("phase", &NamespaceStatus::phase)}; }
};

struct KubeNamespace {
    static constexpr auto kind = "Namespace";

    std::optional<ObjectMeta> metadata;
    std::optional<NamespaceStatus> status;

    QString id() const { return kube::id(*this); }
    QString age(const QDateTime &now = QDateTime::currentDateTimeUtc()) const { return ageText(metadata, now); }

    static constexpr auto fields()
    {
        return std::tuple{field("metadata", &KubeNamespace::metadata), field("status", &KubeNamespace::status)};
    }
};

} // namespace obre::kube
