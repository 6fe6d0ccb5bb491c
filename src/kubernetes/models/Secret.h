#pragma once

#include "kubernetes/models/ObjectMeta.h"

namespace obre::kube {

// `data` holds each value's base64 text exactly as the API sent it; whoever shows or uses a
// value decodes it there.
struct Secret {
    static constexpr auto kind = "Secret";

    std::optional<ObjectMeta> metadata;
    std::optional<QString> type;
    std::optional<Labels> data;

    QString id() const { return kube::id(*this); }
    QString age(const QDateTime &now = QDateTime::currentDateTimeUtc()) const { return ageText(metadata, now); }

    static constexpr auto fields()
    {
        return std::tuple{field("metadata", &Secret::metadata), field("type", &Secret::type),
                          field("data", &Secret::data)};
    }
};

} // namespace obre::kube
