/*
 * Holds a deployment's wanted state in its spec and the controller's counts and conditions in its
 * status. Progress shows in comparing the two: the replicas asked for against those updated, ready
 * and available. The pod template comes from the pod header.
 */
#pragma once

#include "kubernetes/models/Pod.h"

namespace obre::kube {

// A condition of a deployment or a job; its timestamps are not kept.
struct DeploymentCondition {
    std::optional<QString> type;
    // Text rather than a flag, since the API has three values: "True", "False" and "Unknown".
    std::optional<QString> status;
    std::optional<QString> reason;
    std::optional<QString> message;

    static constexpr auto fields()
    {
        using T = DeploymentCondition;
        return std::tuple{field("type", &T::type), field("status", &T::status), field("reason", &T::reason),
                          field("message", &T::message)};
    }
};

// The strategy's kind alone; its parameters are not kept.
struct DeploymentStrategy {
    // "RollingUpdate" replaces pods step by step, "Recreate" stops the old ones first.
    std::optional<QString> type;
    static constexpr auto fields() { return std::tuple{field("type", &DeploymentStrategy::type)}; }
};

struct DeploymentSpec {
    // Absent means the API default of 1, while 0 is a deployment scaled down on purpose, so the
    // two must not be merged.
    std::optional<qint64> replicas;
    std::optional<LabelSelector> selector;
    // Cannot be called after its key, because template is a C++ keyword; the key is given in
    // fields().
    std::optional<PodTemplateSpec> templateSpec; // "template"
    std::optional<DeploymentStrategy> strategy;

    static constexpr auto fields()
    {
        using T = DeploymentSpec;
        return std::tuple{field("replicas", &T::replicas), field("selector", &T::selector),
                          field("template", &T::templateSpec), field("strategy", &T::strategy)};
    }
};

struct DeploymentStatus {
    std::optional<qint64> replicas;
    // The API omits counts that are zero, so with 3 replicas wanted and none ready this is absent
    // rather than 0.
    std::optional<qint64> readyReplicas;
    std::optional<qint64> availableReplicas;
    // Counts pods made from the current template. During a rollout it can trail replicas, which
    // includes pods of older templates.
    std::optional<qint64> updatedReplicas;
    std::optional<qint64> unavailableReplicas;
    std::optional<QList<DeploymentCondition>> conditions;
    // The generation of the spec that these counts describe. If it is lower than the one in the
    // metadata, the controller has not yet seen the latest change and the counts are out of date.
    std::optional<qint64> observedGeneration;

    static constexpr auto fields()
    {
        using T = DeploymentStatus;
        return std::tuple{field("replicas", &T::replicas),
                          field("readyReplicas", &T::readyReplicas),
                          field("availableReplicas", &T::availableReplicas),
                          field("updatedReplicas", &T::updatedReplicas),
                          field("unavailableReplicas", &T::unavailableReplicas),
                          field("conditions", &T::conditions),
                          field("observedGeneration", &T::observedGeneration)};
    }
};

struct Deployment {
    static constexpr auto kind = "Deployment";

    std::optional<ObjectMeta> metadata;
    std::optional<DeploymentSpec> spec;
    std::optional<DeploymentStatus> status;

    QString id() const { return kube::id(*this); }
    QString age(const QDateTime &now = QDateTime::currentDateTimeUtc()) const { return ageText(metadata, now); }

    static constexpr auto fields()
    {
        using T = Deployment;
        return std::tuple{field("metadata", &T::metadata), field("spec", &T::spec), field("status", &T::status)};
    }
};

} // namespace obre::kube
