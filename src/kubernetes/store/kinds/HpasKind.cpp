#include "kubernetes/models/HorizontalPodAutoscaler.h"
#include "kubernetes/store/K8sKinds.h"
#include "kubernetes/store/K8sNetworkCells.h"

namespace obre {

namespace {

using kube::HorizontalPodAutoscaler;

// At most one hint: cannot scale, then silent metrics, then held at its maximum.
QList<kinds::Hint> autoscalerHints(const HorizontalPodAutoscaler &hpa)
{
    if (hpa.cannotScale())
        return {{QStringLiteral("invalid"), kinds::cell::error,
                 QStringLiteral("AbleToScale=False or missing scaleTargetRef")}};
    if (hpa.isMetricsSilent())
        return {{QStringLiteral("no metrics"), kinds::cell::error,
                 QStringLiteral("Metrics-server / custom adapter not reporting \u2014 HPA cannot scale")}};
    if (hpa.isSaturated())
        return {{QStringLiteral("maxed"), kinds::cell::warning,
                 QStringLiteral("Desired replicas == max \u2014 workload is saturated")}};
    return {};
}

// The muted "—" at the type size of the values beside it.
void valueDash(K8sRow &row)
{
    kinds::addDash(row);
    kinds::style(row, kinds::cell::muted, 105, K8sCellStyle::regular, 50);
}

// A target or reading, or the muted "—" without one. The dash sorts as the text it shows, so
// an autoscaler without the metric comes after every target.
void metricCell(K8sRow &row, const QString &text)
{
    if (text == u"\u2014") {
        kinds::addDash(row, text);
        kinds::style(row, kinds::cell::muted, 105, K8sCellStyle::regular, 50);
        return;
    }
    kinds::add(row, text);
    kinds::style(row, kinds::cell::secondary, 105, K8sCellStyle::regular);
}

template<bool target, char resource>
kinds::Cell<HorizontalPodAutoscaler> metric(K8sColumn column)
{
    return {column, +[](K8sRow &row, const HorizontalPodAutoscaler &hpa, const QDateTime &) {
                const QString name = resource == 'c' ? QStringLiteral("cpu") : QStringLiteral("memory");
                metricCell(row, target ? hpa.targetText(name) : hpa.currentText(name));
            }};
}

void scalingCell(K8sRow &row, const HorizontalPodAutoscaler &hpa, const QDateTime &)
{
    struct Chip {
        const char *label;
        QRgb tint;
        bool withConditions;
    };
    const Chip chip = !hpa.isAbleToScale()     ? Chip{"unable", kinds::cell::error, true}
        : !hpa.isScalingActive()               ? Chip{"stuck", kinds::cell::warning, true}
        : hpa.isScalingLimited()               ? Chip{"limited", kinds::cell::warning, true}
                                               : Chip{"active", kinds::cell::active, false};
    const QString label = QLatin1StringView(chip.label);
    kinds::add(row, label);
    kinds::setRuns(row, {kinds::chip(label, chip.tint)}, chip.withConditions ? hpa.conditionSummary() : QString());
}

} // namespace

K8sKindDescriptor hpasKind()
{
    return describeKind<HorizontalPodAutoscaler>(
        {.resource = K8sResource::hpas,
         .api = {QStringLiteral("autoscaling"), QStringLiteral("v2"), QStringLiteral("horizontalpodautoscalers")},
         .logName = QStringLiteral("hpas"),
         .tier = K8sRefreshTier::further,
         .table = K8sKindTable::cells<HorizontalPodAutoscaler>(
             QStringLiteral("hpas"), QStringLiteral("No HorizontalPodAutoscalers found"),
             K8sFilterRule::namespaceAndSearch,
             {{kinds::flexName(),
               +[](K8sRow &row, const HorizontalPodAutoscaler &hpa, const QDateTime &) {
                   kinds::addNameWithHints(row, autoscalerHints(hpa));
               }},
              kinds::namespaceCell<HorizontalPodAutoscaler>(),
              {kinds::column("target", "TARGET", 200, 100),
               +[](K8sRow &row, const HorizontalPodAutoscaler &hpa, const QDateTime &) {
                   const QString target = hpa.scaleTargetText();
                   if (target.isEmpty()) {
                       valueDash(row);
                       return;
                   }
                   kinds::add(row, target);
                   kinds::style(row, hpa.isAbleToScale() ? kinds::cell::secondary : kinds::cell::error, 105,
                                K8sCellStyle::regular);
                   // A long workload name keeps its kind and its distinguishing end.
                   kinds::elideMiddle(row);
               }},
              {kinds::column("replicas", "REPLICAS", 110, 80),
               +[](K8sRow &row, const HorizontalPodAutoscaler &hpa, const QDateTime &) {
                   const auto &status = hpa.status;
                   const auto &spec = hpa.spec;
                   const qint64 current = status ? status->currentReplicas.value_or(0) : 0;
                   const QString counts =
                       QStringLiteral("%1/%2").arg(current).arg(status ? status->desiredReplicas.value_or(0) : 0);
                   const QString range = QStringLiteral("[%1-%2]")
                                             .arg(spec ? spec->minReplicas.value_or(1) : 1)
                                             .arg(spec ? spec->maxReplicas.value_or(0) : 0);
                   kinds::add(row, counts + u' ' + range, current);
                   kinds::style(row, kinds::cell::name, 105, K8sCellStyle::semibold);
                   kinds::setRuns(row, {{counts, kinds::cell::name, 100, K8sCellRun::plain, 105, K8sCellStyle::semibold},
                                        {range, kinds::cell::muted, 70, K8sCellRun::plain, 90, K8sCellStyle::regular}});
               }},
              metric<true, 'c'>(kinds::column("cpuTarget", "CPU TGT", 70, 56)),
              metric<true, 'm'>(kinds::column("memTarget", "MEM TGT", 70, 56)),
              metric<false, 'c'>(kinds::unsortable("cpuCurrent", "CPU NOW", 70, 56)),
              metric<false, 'm'>(kinds::unsortable("memCurrent", "MEM NOW", 70, 56)),
              {kinds::unsortable("scaling", "SCALING", 92, 70), &scalingCell},
              kinds::ageCell<HorizontalPodAutoscaler>()})});
}

} // namespace obre
