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

// Equal condition lists of a list's pods share one copy; their transition times are kept
// beside them in the pod's status (see PodStatus::conditionTimes).
struct PodCondition {
    std::optional<QString> type;
    std::optional<QString> status;
    std::optional<QString> reason;
    std::optional<QString> message;
    std::optional<QString> lastTransitionTime;

    static constexpr auto fields()
    {
        using T = PodCondition;
        return std::tuple{field("type", &T::type), field("status", &T::status), field("reason", &T::reason),
                          field("message", &T::message), field("lastTransitionTime", &T::lastTransitionTime)};
    }
};

// What most pods' specs leave out.
struct PodSpecSeldom {
    std::optional<QList<Container>> initContainers;
    std::optional<Labels> nodeSelector;
    std::optional<QString> hostname;
    std::optional<QString> priorityClassName;

    static constexpr auto fields()
    {
        using T = PodSpecSeldom;
        return std::tuple{field("initContainers", &T::initContainers), field("nodeSelector", &T::nodeSelector),
                          field("hostname", &T::hostname), field("priorityClassName", &T::priorityClassName)};
    }
};

struct PodSpec {
    std::optional<QList<Container>> containers;
    std::optional<QString> nodeName;
    std::optional<QList<Toleration>> tolerations;
    std::optional<QList<Volume>> volumes;
    std::optional<QString> serviceAccountName;
    std::optional<QString> restartPolicy;
    SharedRecord<PodSpecSeldom> seldom;

    static constexpr auto fields()
    {
        using T = PodSpec;
        return std::tuple{field("containers", &T::containers),
                          field("nodeName", &T::nodeName),
                          field("tolerations", &T::tolerations),
                          field("volumes", &T::volumes),
                          field("serviceAccountName", &T::serviceAccountName),
                          field("restartPolicy", &T::restartPolicy),
                          json::sideFields(&T::seldom)};
    }
};

// What most pods' statuses leave out.
struct PodStatusSeldom {
    std::optional<QList<ContainerStatus>> initContainerStatuses;
    std::optional<QString> message;
    std::optional<QString> reason;

    static constexpr auto fields()
    {
        using T = PodStatusSeldom;
        return std::tuple{field("initContainerStatuses", &T::initContainerStatuses), field("message", &T::message),
                          field("reason", &T::reason)};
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
    SharedRecord<PodStatusSeldom> seldom;
    // The conditions' transition times in seconds, one for each condition (json::noTime for
    // one without), taken out of the conditions so that equal lists of them share one copy;
    // empty when the conditions hold their own times (see json::listTimesApart).
    QList<qint64> conditionTimes;

    static constexpr auto fields()
    {
        using T = PodStatus;
        return std::tuple{field("phase", &T::phase),
                          field("qosClass", &T::qosClass),
                          field("podIP", &T::podIP),
                          field("hostIP", &T::hostIP),
                          field("startTime", &T::startTime),
                          json::listTimesApart("conditions", &T::conditions, &PodCondition::lastTransitionTime,
                                               &T::conditionTimes),
                          field("containerStatuses", &T::containerStatuses),
                          json::sideFields(&T::seldom)};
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
