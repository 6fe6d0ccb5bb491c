/*
 * Describes a custom resource type: the group, names, scope and versions from which a request path
 * for its objects can be put together. CustomResourceDefinition holds the spec, which in turn
 * nests the names and the list of versions.
 */
#pragma once

#include "kubernetes/models/ObjectMeta.h"

namespace obre::kube {

struct CRDNames {
    // The lower-case form used in request paths, as in apis/example.com/v1/widgets; kind is the
    // form used inside objects, as in Widget.
    std::optional<QString> plural;
    std::optional<QString> singular;
    std::optional<QString> kind;
    std::optional<QStringList> shortNames;
    static constexpr auto fields()
    {
        using T = CRDNames;
        return std::tuple{field("plural", &T::plural), field("singular", &T::singular), field("kind", &T::kind),
                          field("shortNames", &T::shortNames)};
    }
};

struct CRDVersion {
    std::optional<QString> name;
    // A version that is not served cannot be requested, so check this before building a path from
    // its name.
    std::optional<bool> served;
    // One version of the list is the stored one; it need not be the one to ask for.
    std::optional<bool> storage;
    static constexpr auto fields()
    {
        using T = CRDVersion;
        return std::tuple{field("name", &T::name), field("served", &T::served), field("storage", &T::storage)};
    }
};

struct CRDSpec {
    std::optional<QString> group;
    // "Namespaced" or "Cluster", which decides whether a request path may carry a namespace.
    std::optional<QString> scope;
    std::optional<CRDNames> names;
    std::optional<QList<CRDVersion>> versions;
    static constexpr auto fields()
    {
        using T = CRDSpec;
        return std::tuple{field("group", &T::group), field("scope", &T::scope), field("names", &T::names),
                          field("versions", &T::versions)};
    }
};

// The part of a definition needed to find and list its resources; the schema is not kept.
struct CustomResourceDefinition {
    static constexpr auto kind = "CustomResourceDefinition";

    std::optional<ObjectMeta> metadata;
    std::optional<CRDSpec> spec;

    QString id() const { return kube::id(*this); }
    QString age(const QDateTime &now = QDateTime::currentDateTimeUtc()) const { return ageText(metadata, now); }

    static constexpr auto fields()
    {
        return std::tuple{field("metadata", &CustomResourceDefinition::metadata),
                          field("spec", &CustomResourceDefinition::spec)};
    }
};

} // namespace obre::kube
