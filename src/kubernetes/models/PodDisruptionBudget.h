/*
 * Holds a pod disruption budget as read from the API and judges what it means for evictions. The
 * spec gives the limits and the selector, from which the display texts and the reach are made; the
 * status gives the pod counts, from which the blocking and tight states follow. These two states
 * exclude each other, since isTight() asks isBlocking() first. Nothing is stored: each answer is
 * worked out from the optional members at the call.
 */
#pragma once

#include "kubernetes/models/ObjectMeta.h"

namespace obre::kube {

struct PDBSpec {
    // A count such as 2 or a percentage text such as "50%"; the API accepts only one of this and
    // maxUnavailable in a budget.
    std::optional<AnyCodable> minAvailable;
    std::optional<AnyCodable> maxUnavailable;
    std::optional<LabelSelector> selector;
    static constexpr auto fields()
    {
        using T = PDBSpec;
        return std::tuple{field("minAvailable", &T::minAvailable), field("maxUnavailable", &T::maxUnavailable),
                          field("selector", &T::selector)};
    }
};

struct PDBCondition {
    std::optional<QString> type;
    std::optional<QString> status;
    std::optional<QString> reason;
    std::optional<QString> message;
    static constexpr auto fields()
    {
        using T = PDBCondition;
        return std::tuple{field("type", &T::type), field("status", &T::status), field("reason", &T::reason),
                          field("message", &T::message)};
    }
};

struct PDBStatus {
    std::optional<qint64> observedGeneration;
    std::optional<qint64> currentHealthy;
    std::optional<qint64> desiredHealthy;
    // How many pods may be evicted at this moment, as worked out by the cluster.
    std::optional<qint64> disruptionsAllowed;
    std::optional<qint64> expectedPods;
    std::optional<QList<PDBCondition>> conditions;
    static constexpr auto fields()
    {
        using T = PDBStatus;
        return std::tuple{field("observedGeneration", &T::observedGeneration),
                          field("currentHealthy", &T::currentHealthy),
                          field("desiredHealthy", &T::desiredHealthy),
                          field("disruptionsAllowed", &T::disruptionsAllowed),
                          field("expectedPods", &T::expectedPods),
                          field("conditions", &T::conditions)};
    }
};

struct PodDisruptionBudget {
    static constexpr auto kind = "PodDisruptionBudget";

    std::optional<ObjectMeta> metadata;
    std::optional<PDBSpec> spec;
    std::optional<PDBStatus> status;

    QString id() const { return kube::id(*this); }
    QString age(const QDateTime &now = QDateTime::currentDateTimeUtc()) const { return ageText(metadata, now); }

    // "2", "50%", or "—".
    QString minAvailableText() const { return intOrPercent(spec ? spec->minAvailable : std::nullopt); }
    QString maxUnavailableText() const { return intOrPercent(spec ? spec->maxUnavailable : std::nullopt); }
    // The match labels only.
    QString selectorText() const
    {
        // Empty both without a selector and for one made of expressions alone, so an empty text
        // does not tell how far the budget reaches; reach() does.
        return spec && spec->selector ? labelPairsText(spec->selector->matchLabels) : QString();
    }
    // Neither match labels nor expressions: the budget covers every pod of its namespace.
    bool hasEmptySelector() const
    {
        if (!spec || !spec->selector)
            return true;
        const LabelSelector &s = *spec->selector;
        return (!s.matchLabels || s.matchLabels->isEmpty()) && (!s.matchExpressions || s.matchExpressions->isEmpty());
    }

    // Which pods the budget guards, as the API reads its selector: a missing selector matches
    // no pod, an empty one every pod of the namespace.
    enum class Reach { noPods, everyPod, selected };
    Reach reach() const
    {
        // This test must come first: hasEmptySelector() is also true for a missing selector, which
        // would then read as everyPod.
        if (!spec || !spec->selector)
            return Reach::noPods;
        return hasEmptySelector() ? Reach::everyPod : Reach::selected;
    }
    // Pods are expected and no voluntary eviction is allowed: a drain would stall.
    bool isBlocking() const
    {
        // A missing disruptionsAllowed counts as 0 and so as blocking, while a missing
        // expectedPods counts as no pods and so as not blocking.
        return status && status->expectedPods.value_or(0) >= 1 && status->disruptionsAllowed.value_or(0) == 0;
    }
    // Not blocking, but at most one healthy pod above the required minimum.
    bool isTight() const
    {
        if (!status || isBlocking())
            return false;
        const qint64 desired = status->desiredHealthy.value_or(0);
        // With 2 desired, 3 healthy pods are tight (3 - 2 = 1) and 4 are not. Fewer healthy than
        // desired gives a negative difference, which is tight too unless the budget already
        // blocks.
        return desired > 0 && status->currentHealthy.value_or(0) - desired < 2;
    }

    static constexpr auto fields()
    {
        using T = PodDisruptionBudget;
        return std::tuple{field("metadata", &T::metadata), field("spec", &T::spec), field("status", &T::status)};
    }

private:
    static QString intOrPercent(const std::optional<AnyCodable> &value)
    {
        // A missing value, a flag and null all end as the dash, since stringValue() gives a text
        // only for integers and texts.
        const auto text = value ? value->stringValue() : std::nullopt;
        return text.value_or(QStringLiteral("—"));
    }
};

} // namespace obre::kube
