#pragma once

#include "kubernetes/models/ObjectMeta.h"

namespace obre::kube {

// Also the object an object metric describes.
struct HPAScaleTargetRef {
    std::optional<QString> apiVersion;
    std::optional<QString> kind;
    std::optional<QString> name;
    static constexpr auto fields()
    {
        using T = HPAScaleTargetRef;
        return std::tuple{field("apiVersion", &T::apiVersion), field("kind", &T::kind), field("name", &T::name)};
    }
};

// The policies of a rule are not kept.
struct HPAScalingRules {
    std::optional<qint64> stabilizationWindowSeconds;
    std::optional<QString> selectPolicy;
    static constexpr auto fields()
    {
        using T = HPAScalingRules;
        return std::tuple{field("stabilizationWindowSeconds", &T::stabilizationWindowSeconds),
                          field("selectPolicy", &T::selectPolicy)};
    }
};

struct HPABehavior {
    std::optional<HPAScalingRules> scaleUp;
    std::optional<HPAScalingRules> scaleDown;
    static constexpr auto fields()
    {
        return std::tuple{field("scaleUp", &HPABehavior::scaleUp), field("scaleDown", &HPABehavior::scaleDown)};
    }
};

struct HPAMetricIdentifier {
    std::optional<QString> name;
    std::optional<LabelSelector> selector;
    static constexpr auto fields()
    {
        return std::tuple{field("name", &HPAMetricIdentifier::name), field("selector", &HPAMetricIdentifier::selector)};
    }
};

struct HPAMetricTarget {
    std::optional<QString> type;
    std::optional<QString> value;
    std::optional<QString> averageValue;
    std::optional<qint64> averageUtilization;
    static constexpr auto fields()
    {
        using T = HPAMetricTarget;
        return std::tuple{field("type", &T::type), field("value", &T::value), field("averageValue", &T::averageValue),
                          field("averageUtilization", &T::averageUtilization)};
    }
};

struct HPAMetricValueStatus {
    std::optional<QString> value;
    std::optional<QString> averageValue;
    std::optional<qint64> averageUtilization;
    static constexpr auto fields()
    {
        using T = HPAMetricValueStatus;
        return std::tuple{field("value", &T::value), field("averageValue", &T::averageValue),
                          field("averageUtilization", &T::averageUtilization)};
    }
};

struct HPAResourceMetric {
    std::optional<QString> name;
    std::optional<HPAMetricTarget> target;
    std::optional<HPAMetricValueStatus> current;
    static constexpr auto fields()
    {
        using T = HPAResourceMetric;
        return std::tuple{field("name", &T::name), field("target", &T::target), field("current", &T::current)};
    }
};

// Observed values of pod, object and external metrics are not kept.
struct HPAPodsMetric {
    std::optional<HPAMetricIdentifier> metric;
    std::optional<HPAMetricTarget> target;
    static constexpr auto fields()
    {
        return std::tuple{field("metric", &HPAPodsMetric::metric), field("target", &HPAPodsMetric::target)};
    }
};

struct HPAExternalMetric {
    std::optional<HPAMetricIdentifier> metric;
    std::optional<HPAMetricTarget> target;
    static constexpr auto fields()
    {
        return std::tuple{field("metric", &HPAExternalMetric::metric), field("target", &HPAExternalMetric::target)};
    }
};

struct HPAObjectMetric {
    std::optional<HPAScaleTargetRef> describedObject;
    std::optional<HPAMetricIdentifier> metric;
    std::optional<HPAMetricTarget> target;
    static constexpr auto fields()
    {
        using T = HPAObjectMetric;
        return std::tuple{field("describedObject", &T::describedObject), field("metric", &T::metric),
                          field("target", &T::target)};
    }
};

// One metric source, from .spec or from .status.
struct HPAMetric {
    std::optional<QString> type;
    std::optional<HPAResourceMetric> resource;
    std::optional<HPAPodsMetric> pods;
    std::optional<HPAObjectMetric> object;
    std::optional<HPAExternalMetric> external;
    static constexpr auto fields()
    {
        using T = HPAMetric;
        return std::tuple{field("type", &T::type), field("resource", &T::resource), field("pods", &T::pods),
                          field("object", &T::object), field("external", &T::external)};
    }
};

struct HPASpec {
    std::optional<HPAScaleTargetRef> scaleTargetRef;
    std::optional<qint64> minReplicas;
    std::optional<qint64> maxReplicas;
    std::optional<QList<HPAMetric>> metrics;
    std::optional<HPABehavior> behavior;
    static constexpr auto fields()
    {
        using T = HPASpec;
        return std::tuple{field("scaleTargetRef", &T::scaleTargetRef), field("minReplicas", &T::minReplicas),
                          field("maxReplicas", &T::maxReplicas), field("metrics", &T::metrics),
                          field("behavior", &T::behavior)};
    }
};

struct HPACondition {
    std::optional<QString> type;
    std::optional<QString> status;
    std::optional<QString> lastTransitionTime;
    std::optional<QString> reason;
    std::optional<QString> message;
    static constexpr auto fields()
    {
        using T = HPACondition;
        return std::tuple{field("type", &T::type), field("status", &T::status),
                          field("lastTransitionTime", &T::lastTransitionTime), field("reason", &T::reason),
                          field("message", &T::message)};
    }
};

struct HPAStatus {
    std::optional<qint64> observedGeneration;
    std::optional<QString> lastScaleTime;
    std::optional<qint64> currentReplicas;
    std::optional<qint64> desiredReplicas;
    std::optional<QList<HPAMetric>> currentMetrics;
    std::optional<QList<HPACondition>> conditions;
    static constexpr auto fields()
    {
        using T = HPAStatus;
        return std::tuple{
            field("observedGeneration", &T::observedGeneration), field("lastScaleTime", &T::lastScaleTime),
            field("currentReplicas", &T::currentReplicas),       field("desiredReplicas", &T::desiredReplicas),
            field("currentMetrics", &T::currentMetrics),         field("conditions", &T::conditions)};
    }
};

struct HorizontalPodAutoscaler {
    static constexpr auto kind = "HorizontalPodAutoscaler";

    std::optional<ObjectMeta> metadata;
    std::optional<HPASpec> spec;
    std::optional<HPAStatus> status;

    QString id() const { return kube::id(*this); }
    QString age(const QDateTime &now = QDateTime::currentDateTimeUtc()) const { return ageText(metadata, now); }

    // "Deployment/web"; empty when the kind or the name is missing.
    QString scaleTargetText() const;
    // "80%" or the average value of the named resource metric; "—" without one.
    QString targetText(const QString &resourceName) const;
    QString currentText(const QString &resourceName) const;
    bool isAbleToScale() const;
    bool isScalingActive() const;
    bool isScalingLimited() const;
    // "ScalingActive=True, ScalingLimited=False": every condition but a healthy AbleToScale.
    QString conditionSummary() const;
    // No target to scale, or the controller says it cannot scale it.
    bool cannotScale() const { return scaleTargetText().isEmpty() || !isAbleToScale(); }
    // No metric reported and scaling not active: the metrics source is silent.
    bool isMetricsSilent() const
    {
        return (!status || !status->currentMetrics || status->currentMetrics->isEmpty()) && !isScalingActive();
    }
    // Wants as many replicas as it may have (a maximum of at least 1).
    bool isSaturated() const
    {
        return spec && spec->maxReplicas.value_or(0) >= 1
            && (status ? status->desiredReplicas.value_or(0) : 0) == *spec->maxReplicas;
    }

    static constexpr auto fields()
    {
        using T = HorizontalPodAutoscaler;
        return std::tuple{field("metadata", &T::metadata), field("spec", &T::spec), field("status", &T::status)};
    }
};

} // namespace obre::kube
