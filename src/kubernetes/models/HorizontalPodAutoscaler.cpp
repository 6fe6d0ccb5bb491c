#include "kubernetes/models/HorizontalPodAutoscaler.h"

namespace obre::kube {

namespace {

const QString missing = QStringLiteral("—");

const HPAResourceMetric *findResource(const std::optional<QList<HPAMetric>> &metrics, const QString &name)
{
    if (!metrics)
        return nullptr;
    for (const HPAMetric &metric : *metrics)
        if (metric.type == QLatin1StringView("Resource") && metric.resource && metric.resource->name == name)
            return &*metric.resource;
    return nullptr;
}

template<typename Block>
QString valueText(const std::optional<Block> &block)
{
    if (!block)
        return missing;
    if (block->averageUtilization)
        return QString::number(*block->averageUtilization) + u'%';
    return block->averageValue.value_or(missing);
}

bool conditionIsTrue(const std::optional<HPAStatus> &status, QLatin1StringView type, QLatin1StringView fallback)
{
    QString value = fallback;
    if (status && status->conditions)
        for (const HPACondition &condition : *status->conditions)
            if (condition.type == type) {
                value = condition.status.value_or(fallback);
                break;
            }
    return value == QLatin1StringView("True");
}

} // namespace

QString HorizontalPodAutoscaler::scaleTargetText() const
{
    if (!spec || !spec->scaleTargetRef)
        return {};
    const QString kindText = spec->scaleTargetRef->kind.value_or(QString());
    const QString name = spec->scaleTargetRef->name.value_or(QString());
    if (kindText.isEmpty() || name.isEmpty())
        return {};
    return kindText + u'/' + name;
}

QString HorizontalPodAutoscaler::targetText(const QString &resourceName) const
{
    const auto *metric = findResource(spec ? spec->metrics : std::nullopt, resourceName);
    return metric ? valueText(metric->target) : missing;
}

QString HorizontalPodAutoscaler::currentText(const QString &resourceName) const
{
    const auto *metric = findResource(status ? status->currentMetrics : std::nullopt, resourceName);
    return metric ? valueText(metric->current) : missing;
}

bool HorizontalPodAutoscaler::isAbleToScale() const
{
    return conditionIsTrue(status, QLatin1StringView("AbleToScale"), QLatin1StringView("True"));
}

bool HorizontalPodAutoscaler::isScalingActive() const
{
    return conditionIsTrue(status, QLatin1StringView("ScalingActive"), QLatin1StringView("False"));
}

bool HorizontalPodAutoscaler::isScalingLimited() const
{
    return conditionIsTrue(status, QLatin1StringView("ScalingLimited"), QLatin1StringView("False"));
}

QString HorizontalPodAutoscaler::conditionSummary() const
{
    QStringList parts;
    if (status && status->conditions)
        for (const HPACondition &condition : *status->conditions) {
            if (!condition.type || !condition.status)
                continue;
            if (*condition.status == QLatin1StringView("True") && *condition.type == QLatin1StringView("AbleToScale"))
                continue;
            parts.append(*condition.type + u'=' + *condition.status);
        }
    return parts.join(QStringLiteral(", "));
}

} // namespace obre::kube
