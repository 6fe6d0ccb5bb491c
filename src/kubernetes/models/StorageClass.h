#pragma once

#include "kubernetes/models/ObjectMeta.h"

namespace obre::kube {

struct StorageClass {
    static constexpr auto kind = "StorageClass";

    std::optional<ObjectMeta> metadata;
    std::optional<QString> provisioner;
    std::optional<QString> reclaimPolicy;
    std::optional<QString> volumeBindingMode;
    std::optional<bool> allowVolumeExpansion;
    std::optional<Labels> parameters;

    QString id() const { return kube::id(*this); }
    QString age(const QDateTime &now = QDateTime::currentDateTimeUtc()) const { return ageText(metadata, now); }

    // Marked "true" by the current or the beta default-class annotation.
    bool isDefault() const
    {
        const Labels annotations = metadata && metadata->annotations ? *metadata->annotations : Labels();
        return annotations.value(QStringLiteral("storageclass.kubernetes.io/is-default-class")) == u"true"
            || annotations.value(QStringLiteral("storageclass.beta.kubernetes.io/is-default-class")) == u"true";
    }

    static constexpr auto fields()
    {
        using T = StorageClass;
        return std::tuple{field("metadata", &T::metadata),
                          field("provisioner", &T::provisioner),
                          field("reclaimPolicy", &T::reclaimPolicy),
                          field("volumeBindingMode", &T::volumeBindingMode),
                          field("allowVolumeExpansion", &T::allowVolumeExpansion),
                          field("parameters", &T::parameters)};
    }
};

} // namespace obre::kube
