/*
 * Holds a daemon set's pod selector and the node counts its controller reports. There is no
 * replica count to ask for, as the number of pods follows from the nodes that match.
 */
#pragma once

#include "kubernetes/models/ObjectMeta.h"

namespace obre::kube {

struct DaemonSetSpec {
    // The API requires a selector, yet it may be absent here, so test it before matching pods.
    std::optional<LabelSelector> selector;
    static constexpr auto fields() { return std::tuple{field("selector", &DaemonSetSpec::selector)}; }
};

struct DaemonSetStatus {
    // The total to compare numberReady with: 5 desired and 3 ready leaves 2 nodes waiting.
    std::optional<qint64> desiredNumberScheduled;
    std::optional<qint64> numberReady;
    std::optional<qint64> numberAvailable;
    // The API leaves this out when it is zero, so absent does not signal a problem.
    std::optional<qint64> numberUnavailable;
    static constexpr auto fields()
    {
        using T = DaemonSetStatus;
        return std::tuple{field("desiredNumberScheduled", &T::desiredNumberScheduled),
                          field("numberReady", &T::numberReady), field("numberAvailable", &T::numberAvailable),
                          field("numberUnavailable", &T::numberUnavailable)};
    }
};

struct DaemonSet {
    static constexpr auto kind = "DaemonSet";

    std::optional<ObjectMeta> metadata;
    std::optional<DaemonSetSpec> spec;
    std::optional<DaemonSetStatus> status;

    QString id() const { return kube::id(*this); }
    QString age(const QDateTime &now = QDateTime::currentDateTimeUtc()) const { return ageText(metadata, now); }
    QString name() const { return nameOrEmpty(metadata); }

    static constexpr auto fields()
    {
        using T = DaemonSet;
        return std::tuple{field("metadata", &T::metadata), field("spec", &T::spec), field("status", &T::status)};
    }
};

} // namespace obre::kube
