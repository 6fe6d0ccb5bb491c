#pragma once

#include "kubernetes/models/Container.h"

namespace obre::kube {

struct Toleration {
    std::optional<QString> key;
    std::optional<QString> operatorName; // "operator"
    std::optional<QString> value;
    std::optional<QString> effect;

    static constexpr auto fields()
    {
        using T = Toleration;
        return std::tuple{field("key", &T::key), field("operator", &T::operatorName), field("value", &T::value),
                          field("effect", &T::effect)};
    }
};

// Without its times, most pods' conditions are alike and share one list.
struct PodCondition {
    std::optional<QString> type;
    std::optional<QString> status;
    std::optional<QString> message;

    static constexpr auto fields()
    {
        using T = PodCondition;
        return std::tuple{field("type", &T::type), field("status", &T::status), field("message", &T::message)};
    }
};

struct PodSpec {
    std::optional<QList<Container>> containers;
    std::optional<QList<Container>> initContainers;
    std::optional<QString> nodeName;
    std::optional<Labels> nodeSelector;
    std::optional<QList<Toleration>> tolerations;
    std::optional<QList<Volume>> volumes;
    std::optional<QString> serviceAccountName;
    std::optional<QString> restartPolicy;
    std::optional<QString> hostname;
    std::optional<QString> priorityClassName;

    static constexpr auto fields()
    {
        using T = PodSpec;
        return std::tuple{field("containers", &T::containers),
                          field("initContainers", &T::initContainers),
                          field("nodeName", &T::nodeName),
                          field("nodeSelector", &T::nodeSelector),
                          field("tolerations", &T::tolerations),
                          field("volumes", &T::volumes),
                          field("serviceAccountName", &T::serviceAccountName),
                          field("restartPolicy", &T::restartPolicy),
                          field("hostname", &T::hostname),
                          field("priorityClassName", &T::priorityClassName)};
    }
};

struct PodStatus {
    std::optional<QString> phase; // any text
    std::optional<QString> qosClass;
    std::optional<QString> podIP;
    std::optional<QString> hostIP;
    std::optional<QString> startTime;
    std::optional<QList<PodCondition>> conditions;
    std::optional<QList<ContainerStatus>> containerStatuses;
    std::optional<QList<ContainerStatus>> initContainerStatuses;
    std::optional<QString> message;
    std::optional<QString> reason;

    static constexpr auto fields()
    {
        using T = PodStatus;
        return std::tuple{field("phase", &T::phase),
                          field("qosClass", &T::qosClass),
                          field("podIP", &T::podIP),
                          field("hostIP", &T::hostIP),
                          field("startTime", &T::startTime),
                          json::contentSharedList("conditions", &T::conditions),
                          field("containerStatuses", &T::containerStatuses),
                          field("initContainerStatuses", &T::initContainerStatuses),
                          field("message", &T::message),
                          field("reason", &T::reason)};
    }
};

// The pod template of a workload; it carries metadata but has no identity.
struct PodTemplateSpec {
    std::optional<ObjectMeta> metadata;
    std::optional<PodSpec> spec;

    static constexpr auto fields()
    {
        return std::tuple{field("metadata", &PodTemplateSpec::metadata), field("spec", &PodTemplateSpec::spec)};
    }
};

struct Pod {
    static constexpr auto kind = "Pod";

    std::optional<ObjectMeta> metadata;
    std::optional<PodSpec> spec;
    std::optional<PodStatus> status;

    QString id() const { return kube::id(*this); }
    QString age(const QDateTime &now = QDateTime::currentDateTimeUtc()) const { return ageText(metadata, now); }

    // Read over the application containers' statuses (never the init containers').
    // Some container is now waiting in "CrashLoopBackOff".
    bool isCrashLooping() const;
    // Some container's previous termination was "OOMKilled".
    bool wasOOMKilled() const;
    qint64 readyContainerCount() const;
    // Saturates at the 64-bit limits.
    qint64 totalRestarts() const;
    // "ReplicaSet/web" for the owner marked as controller; empty without one.
    QString controllerOwner() const;

    static constexpr auto fields()
    {
        return std::tuple{field("metadata", &Pod::metadata), field("spec", &Pod::spec), field("status", &Pod::status)};
    }
};

} // namespace obre::kube
