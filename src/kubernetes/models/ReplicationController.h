/*
 * Models a replication controller and judges how its replica counts stand. The nested types keep
 * absent values apart from zero and tie members to key names in fields(), while the methods of the
 * outer type supply the fallbacks. The tests for a settled or short-handed controller compare the
 * wanted count with the ready one, and the container lists are gathered from the pod template at
 * each call.
 */
#pragma once

#include "kubernetes/models/Pod.h"

namespace obre::kube {

struct ReplicationControllerSpec {
    std::optional<qint64> replicas;
    std::optional<Labels> selector;
    // Cannot be called by its key, as that is a C++ keyword; fields() maps the two.
    std::optional<PodTemplateSpec> templateSpec; // "template"
    static constexpr auto fields()
    {
        using T = ReplicationControllerSpec;
        return std::tuple{field("replicas", &T::replicas), field("selector", &T::selector),
                          field("template", &T::templateSpec)};
    }
};

struct ReplicationControllerStatus {
    std::optional<qint64> replicas;
    std::optional<qint64> readyReplicas;
    std::optional<qint64> availableReplicas;
    std::optional<qint64> fullyLabeledReplicas;
    std::optional<qint64> observedGeneration;
    static constexpr auto fields()
    {
        using T = ReplicationControllerStatus;
        return std::tuple{field("replicas", &T::replicas), field("readyReplicas", &T::readyReplicas),
                          field("availableReplicas", &T::availableReplicas),
                          field("fullyLabeledReplicas", &T::fullyLabeledReplicas),
                          field("observedGeneration", &T::observedGeneration)};
    }
};

struct ReplicationController {
    static constexpr auto kind = "ReplicationController";

    std::optional<ObjectMeta> metadata;
    std::optional<ReplicationControllerSpec> spec;
    std::optional<ReplicationControllerStatus> status;

    QString id() const { return kube::id(*this); }
    QString age(const QDateTime &now = QDateTime::currentDateTimeUtc()) const { return ageText(metadata, now); }

    // The controller's own selector; empty when it has none.
    Labels selector() const { return spec && spec->selector ? *spec->selector : Labels(); }
    // A controller without a selector passes an empty map here, not a missing one.
    QString selectorText() const { return labelPairsText(selector()); }
    // A missing spec or count reads as 0, and then neither isSettled() nor isUnderReplicated() is
    // true.
    qint64 desiredReplicas() const { return spec ? spec->replicas.value_or(0) : 0; }
    // A missing status counts as nothing ready. With 3 wanted, 3 ready is settled and 2 is
    // under-replicated; 4, as may occur while scaling down, is neither.
    qint64 readyReplicas() const { return status ? status->readyReplicas.value_or(0) : 0; }
    // At least one replica wanted and exactly that many ready.
    bool isSettled() const { return spec && spec->replicas.value_or(0) >= 1 && readyReplicas() == *spec->replicas; }
    // Fewer ready than the (non-zero) desired count.
    bool isUnderReplicated() const { return desiredReplicas() >= 1 && readyReplicas() < desiredReplicas(); }
    QStringList containerNames() const;
    // Containers without an image are left out.
    QStringList containerImages() const;

    static constexpr auto fields()
    {
        using T = ReplicationController;
        return std::tuple{field("metadata", &T::metadata), field("spec", &T::spec), field("status", &T::status)};
    }

private:
    // Shared source of the name and image lists; empty when the spec, the template or its
    // container list is missing.
    QList<Container> containers() const;
};

} // namespace obre::kube
