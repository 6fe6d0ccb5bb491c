/*
 * Describes a runtime class by its metadata and handler, each optional and paired with its key
 * name.
 */
#pragma once

#include "kubernetes/models/ObjectMeta.h"

namespace obre::kube {

struct RuntimeClass {
    static constexpr auto kind = "RuntimeClass";

    std::optional<ObjectMeta> metadata;
    // Listed beside the metadata in fields(), as this type has no spec to nest it in.
    std::optional<QString> handler;

    QString id() const { return kube::id(*this); }
    QString age(const QDateTime &now = QDateTime::currentDateTimeUtc()) const { return ageText(metadata, now); }

    static constexpr auto fields()
    {
        return std::tuple{field("metadata", &RuntimeClass::metadata), field("handler", &RuntimeClass::handler)};
    }
};

} // namespace obre::kube
