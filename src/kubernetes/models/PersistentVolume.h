/*
 * Holds a cluster's persistent volume as read from the API: its size, class, access modes and
 * reclaim policy, the claim it is tied to, and its phase. The members are optional and fields()
 * ties them to their JSON keys; id() and age() hand the metadata to the shared helpers.
 */
#pragma once

#include "kubernetes/models/ObjectMeta.h"

namespace obre::kube {

struct PVSpec {
    std::optional<Labels> capacity; // quantity texts; "storage" is the size
    std::optional<QString> storageClassName;
    // What becomes of the volume once its claim is deleted, such as "Retain" or "Delete".
    std::optional<QString> persistentVolumeReclaimPolicy;
    std::optional<QStringList> accessModes;
    // Names the claim by namespace as well, since claims are namespaced and volumes are not.
    std::optional<ObjectReference> claimRef;

    static constexpr auto fields()
    {
        using T = PVSpec;
        return std::tuple{field("capacity", &T::capacity), field("storageClassName", &T::storageClassName),
                          field("persistentVolumeReclaimPolicy", &T::persistentVolumeReclaimPolicy),
                          field("accessModes", &T::accessModes), field("claimRef", &T::claimRef)};
    }
};

struct PVStatus {
    std::optional<QString> phase;
    std::optional<QString> reason;
    static constexpr auto fields()
    {
        return std::tuple{field("phase", &PVStatus::phase), field("reason", &PVStatus::reason)};
    }
};

struct PersistentVolume {
    static constexpr auto kind = "PersistentVolume";

    std::optional<ObjectMeta> metadata;
    std::optional<PVSpec> spec;
    std::optional<PVStatus> status;

    QString id() const { return kube::id(*this); }
    QString age(const QDateTime &now = QDateTime::currentDateTimeUtc()) const { return ageText(metadata, now); }

    static constexpr auto fields()
    {
        using T = PersistentVolume;
        return std::tuple{field("metadata", &T::metadata), field("spec", &T::spec), field("status", &T::status)};
    }
};

} // namespace obre::kube
