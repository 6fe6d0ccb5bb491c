/*
 * Builds the inspector content of a HorizontalPodAutoscaler. The scaling state is first boiled
 * down to a single verdict for the dot and the chip, while saturation and silent metrics are also
 * kept as separate flags that colour figures and add hint rows. Wanted metrics come from the spec
 * and observed ones from the status, and each has its own formatter. The target row links to the
 * scaled object through the shared context.
 */
#include "core/OBRETime.h"
#include "kubernetes/models/HorizontalPodAutoscaler.h"
#include "kubernetes/ui/inspector/InspLinkRow.h"
#include "kubernetes/ui/inspector/InspStyle.h"
#include "kubernetes/ui/inspector/InspectorRows.h"
#include "kubernetes/ui/inspector/K8sInspectorRegistry.h"

namespace obre {

namespace {

using kube::HorizontalPodAutoscaler;
using kube::HPAMetric;
using kube::HPAMetricTarget;


// Word and colour travel together, so that the header's chip and its dot cannot show different
// verdicts.
struct HpaVerdict {
    QString word;
    QColor color;
};

// The verdicts of the autoscalers' table rows, in their order of weight.
HpaVerdict verdictOf(const HorizontalPodAutoscaler &hpa)
{
    // The first match wins, so the order matters: an autoscaler that is both without metrics and
    // saturated is called "no metrics", and the error verdicts come before the warnings.
    if (hpa.cannotScale())
        return {QStringLiteral("invalid"), InspStyle::error};
    if (hpa.isMetricsSilent())
        return {QStringLiteral("no metrics"), InspStyle::error};
    if (hpa.isSaturated())
        return {QStringLiteral("maxed"), InspStyle::warning};
    // "limited" and "active" are told apart only once scaling is known to be active; whatever
    // passes all the tests without a match is "stuck".
    if (hpa.isScalingActive())
        return hpa.isScalingLimited() ? HpaVerdict{QStringLiteral("limited"), InspStyle::warning}
                                      : HpaVerdict{QStringLiteral("active"), InspStyle::passing};
    return {QStringLiteral("stuck"), InspStyle::warning};
}

// Takes the first value that is set, in the order average utilization, average value, plain value.
// With none of them it falls back to the target's type, and with no target at all to a dash.
QString targetText(const std::optional<HPAMetricTarget> &target)
{
    if (!target)
        return QStringLiteral("—");
    // Only %1 is a placeholder; the percent sign after it stays as text, so 80 gives
    // "averageUtilization=80%".
    if (target->averageUtilization)
        return QStringLiteral("averageUtilization=%1%").arg(*target->averageUtilization);
    if (target->averageValue)
        return QStringLiteral("averageValue=") + *target->averageValue;
    if (target->value)
        return QStringLiteral("value=") + *target->value;
    return target->type.value_or(QStringLiteral("—"));
}

// "Resource (cpu)" = "averageUtilization=80%". Object metrics name no metric here.
InspRowData specMetricRow(const HPAMetric &metric)
{
    // Name and target are searched for separately, in the order resource, pods, external. Each
    // later source is asked only while the value is still missing, so a pods metric without a
    // target still shows its name, with a dash for the target.
    std::optional<QString> name;
    std::optional<HPAMetricTarget> target;
    if (metric.resource) {
        name = metric.resource->name;
        target = metric.resource->target;
    }
    if (!name && metric.pods && metric.pods->metric)
        name = metric.pods->metric->name;
    if (!name && metric.external && metric.external->metric)
        name = metric.external->metric->name;
    if (!target && metric.pods)
        target = metric.pods->target;
    if (!target && metric.external)
        target = metric.external->target;
    return insp::entryRow(metric.type.value_or(QStringLiteral("?")) + QStringLiteral(" (") +
                              name.value_or(QStringLiteral("—")) + u')',
                          targetText(target));
}

// Only resource metrics carry an observed value.
InspRowData currentMetricRow(const HPAMetric &metric)
{
    const auto &resource = metric.resource;
    const QString key = QStringLiteral("current ") +
        (resource && resource->name ? *resource->name : QStringLiteral("—"));
    // This covers metrics of other types as well as resource metrics without a reading yet: the
    // row stays, with a dash as its value.
    if (!resource || !resource->current)
        return insp::entryRow(key, QStringLiteral("—"));
    const auto &current = *resource->current;
    if (current.averageUtilization)
        return insp::entryRow(key, QString::number(*current.averageUtilization) + u'%');
    // Without a utilization the average value is preferred, then the plain value, then a dash.
    // These are texts and are shown as they come, so a reading of 200m stays "200m".
    return insp::entryRow(key, current.averageValue.value_or(current.value.value_or(QStringLiteral("—"))));
}

InspectorContent hpaContent(const HorizontalPodAutoscaler &hpa, const K8sInspectorContext &context)
{
    const QString namespaceName = kube::namespaceOrDefault(hpa.metadata);
    const QString target = hpa.scaleTargetText();
    const HpaVerdict verdict = verdictOf(hpa);
    // Kept apart from the verdict, which names one state only: when both flags hold, both hint
    // rows appear below.
    const bool maxed = hpa.isSaturated();
    const bool silent = hpa.isMetricsSilent();
    const auto &spec = hpa.spec;
    const auto &status = hpa.status;
    // An unset minimum is shown as 1, the default in Kubernetes. The maximum is a required field
    // there and has no such default, so a missing one shows as 0.
    const qint64 min = spec ? spec->minReplicas.value_or(1) : 1;
    const qint64 max = spec ? spec->maxReplicas.value_or(0) : 0;

    InspectorContent content;
    content.header.title = kube::nameOrEmpty(hpa.metadata);
    content.header.statusDotColor = verdict.color;
    content.header.iconSystemName = QStringLiteral("arrow.up.arrow.down.circle");
    content.header.actions = {insp::yamlAction(context.openYaml)};
    content.header.chips = {{namespaceName, InspStyle::accent},
                            {target.isEmpty() ? QStringLiteral("<no target>") : target, InspStyle::tertiary},
                            {verdict.word, verdict.color}};
    insp::setHeaderAge(content.header, hpa.metadata, context.now);
    content.header.compact = true;

    content.figuresAboveScroll = true;
    // Saturation colours both Desired and Max, as it is the meeting of these two numbers that the
    // warning is about; Current and Min keep the plain colour.
    content.figures = {{QStringLiteral("Current"), status ? status->currentReplicas.value_or(0) : 0, InspStyle::valueColor},
                       {QStringLiteral("Desired"), status ? status->desiredReplicas.value_or(0) : 0,
                        maxed ? InspStyle::warning : InspStyle::valueColor},
                       {QStringLiteral("Min"), min, InspStyle::valueColor},
                       {QStringLiteral("Max"), max, maxed ? InspStyle::warning : InspStyle::valueColor}};

    QList<InspBlock> &blocks = content.blocks;
    insp::appendLinkedIdentityRows(blocks, hpa.metadata, context.now, context.clusterId, context.navigator);
    if (target.isEmpty()) {
        blocks.append(insp::row(QStringLiteral("Target"), QStringLiteral("—")));
    } else {
        // The target reference names no namespace: the autoscaler's own.
        const auto &ref = *spec->scaleTargetRef;
        blocks.append(insp::linkRow(QStringLiteral("Target"), target, true,
                                    insp::objectLink(context, *ref.kind, namespaceName, *ref.name)));
    }
    blocks.append(insp::row(QStringLiteral("Min replicas"), QString::number(min)));
    blocks.append(insp::row(QStringLiteral("Max replicas"), QString::number(max)));
    if (silent) {
        InspRowData hint = insp::colouredRow(QStringLiteral("Metrics"), QStringLiteral("unavailable — HPA cannot scale"), InspStyle::error);
        hint.valueLines = 2;
        blocks.append(hint);
    }
    if (maxed) {
        InspRowData hint = insp::colouredRow(QStringLiteral("Saturation"),
                                             QStringLiteral("Desired == Max — workload saturated, consider increasing max"),
                                             InspStyle::warning);
        hint.valueLines = 2;
        blocks.append(hint);
    }
    if (status && status->lastScaleTime) {
        // The row shows the relative time and the tooltip the full one, both measured against the
        // context's now.
        InspRowData last = insp::row(QStringLiteral("Last scale"),
                                     OBRETime::text(*status->lastScaleTime, OBRETime::Style::relative, context.now));
        last.tooltip = OBRETime::text(*status->lastScaleTime, OBRETime::Style::full, context.now);
        blocks.append(last);
    }

    // The section hangs on the metrics in the spec: without any, the observed ones in the status
    // are not listed either.
    if (spec && spec->metrics && !spec->metrics->isEmpty()) {
        blocks.append(InspSectionTitle{QStringLiteral("METRICS")});
        for (const HPAMetric &metric : *spec->metrics)
            blocks.append(specMetricRow(metric));
        // Observed values follow as a second run of rows after all the wanted ones, not paired
        // with them; their "current" prefix tells the two apart.
        if (status && status->currentMetrics)
            for (const HPAMetric &metric : *status->currentMetrics)
                blocks.append(currentMetricRow(metric));
    }

    // Appended even when empty, so the metadata and events that follow do not depend on it.
    InspConditionsSection conditions;
    if (status && status->conditions)
        for (const kube::HPACondition &condition : *status->conditions)
            conditions.conditions.append({condition.type.value_or(QString()), condition.status.value_or(QString()),
                                          condition.reason, condition.message});
    blocks.append(conditions);
    insp::appendMetadataMaps(blocks, hpa.metadata);
    blocks.append(insp::eventsOf(HorizontalPodAutoscaler::kind, hpa.metadata));
    return content;
}

} // namespace

K8sInspectorDescriptor hpaInspector()
{
    return inspectorOf<HorizontalPodAutoscaler>(K8sResource::hpas, &hpaContent);
}

} // namespace obre
