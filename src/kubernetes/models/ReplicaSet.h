/*
 * Holds a replica set's metadata, wanted count and reported counts, with each type pairing its
 * members with their key names in fields(). The outer type nests the spec and status, and derives
 * its id and age from the metadata.
 */
#pragma once

#include "kubernetes/models/ObjectMeta.h"

namespace obre::kube {

struct ReplicaSetSpec {
    // Empty means no count was given, which is not the same as 0, a set scaled down to nothing.
    std::optional<qint64> replicas;
    static constexpr auto fields() { return std::tuple{field("replicas", &ReplicaSetSpec::replicas)}; }
};

struct ReplicaSetStatus {
    std::optional<qint64> replicas;
    std::optional<qint64> readyReplicas;
    static constexpr auto fields()
    {
        return std::tuple{field("replicas", &ReplicaSetStatus::replicas),
                          field("readyReplicas", &ReplicaSetStatus::readyReplicas)};
    }
};

// The owning deployment is found through the owner references.
struct ReplicaSet {
    static constexpr auto kind = "ReplicaSet";

    std::optional<ObjectMeta> metadata;
    std::optional<ReplicaSetSpec> spec;
    std::optional<ReplicaSetStatus> status;

    QString id() const { return kube::id(*this); }
    // The default is read anew at each call; passing a time lets several ages share one clock
    // reading.
    QString age(const QDateTime &now = QDateTime::currentDateTimeUtc()) const { return ageText(metadata, now); }

    static constexpr auto fields()
    {
        using T = ReplicaSet;
        return std::tuple{field("metadata", &T::metadata), field("spec", &T::spec), field("status", &T::status)};
    }
};

} // namespace obre::kube
