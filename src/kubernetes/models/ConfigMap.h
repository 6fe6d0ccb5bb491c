/*
 * Holds a config map as two optional maps, one of plain text and one of base64 text, beside its
 * metadata.
 */
#pragma once

#include "kubernetes/models/ObjectMeta.h"

namespace obre::kube {

// `binaryData` holds base64 texts, undecoded.
struct ConfigMap {
    static constexpr auto kind = "ConfigMap";

    std::optional<ObjectMeta> metadata;
    std::optional<Labels> data;
    // A key appears in one of the two maps, not both, so listing the entries means reading both.
    std::optional<Labels> binaryData;

    QString id() const { return kube::id(*this); }
    QString age(const QDateTime &now = QDateTime::currentDateTimeUtc()) const { return ageText(metadata, now); }

    static constexpr auto fields()
    {
        return std::tuple{field("metadata", &ConfigMap::metadata), field("data", &ConfigMap::data),
                          field("binaryData", &ConfigMap::binaryData)};
    }
};

} // namespace obre::kube
