/*
 * Holds a persistent volume claim as read from the API: the storage asked for in the spec, and
 * what was granted in the status. Members are optional, and fields() ties them to their JSON keys.
 */
#pragma once

#include "kubernetes/models/ObjectMeta.h"

namespace obre::kube {

struct PVCSpec {
    std::optional<QStringList> accessModes;
    std::optional<QString> storageClassName;
    // The name of the volume behind the claim; volumes have no namespace, so the name alone finds
    // it.
    std::optional<QString> volumeName;
    // The size asked for is the "storage" entry of the requests.
    std::optional<ResourceRequirements> resources;

    static constexpr auto fields()
    {
        using T = PVCSpec;
        return std::tuple{field("accessModes", &T::accessModes), field("storageClassName", &T::storageClassName),
                          field("volumeName", &T::volumeName), field("resources", &T::resources)};
    }
};

struct PVCStatus {
    std::optional<QString> phase;
    // The size actually provided, which can differ from the request, for example while a resize is
    // pending.
    std::optional<Labels> capacity;
    static constexpr auto fields()
    {
        return std::tuple{field("phase", &PVCStatus::phase), field("capacity", &PVCStatus::capacity)};
    }
};

struct PersistentVolumeClaim {
    static constexpr auto kind = "PersistentVolumeClaim";

    std::optional<ObjectMeta> metadata;
    std::optional<PVCSpec> spec;
    std::optional<PVCStatus> status;

    QString id() const { return kube::id(*this); }
    QString age(const QDateTime &now = QDateTime::currentDateTimeUtc()) const { return ageText(metadata, now); }
    // Exactly "Bound".
    bool isBound() const { return status && status->phase == QLatin1StringView("Bound"); }

    static constexpr auto fields()
    {
        using T = PersistentVolumeClaim;
        return std::tuple{field("metadata", &T::metadata), field("spec", &T::spec), field("status", &T::status)};
    }
};

} // namespace obre::kube
