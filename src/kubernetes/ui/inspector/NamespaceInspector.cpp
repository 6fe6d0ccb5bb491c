/*
 * Builds the panel of one namespace, mostly by counting the cluster's loaded objects that belong
 * to it. namespaceContent takes name, phase and metadata from the namespace itself and its figures
 * from context.state: the unhealthy count, the highest quota pressure, and one count per kind
 * through membersOf. The pressure is worked out once and then drives both the header chip and the
 * property row. appendQuotas lists used against hard figures for each quota.
 */
#include "kubernetes/models/ConfigMap.h"
#include "kubernetes/models/DaemonSet.h"
#include "kubernetes/models/Deployment.h"
#include "kubernetes/models/HorizontalPodAutoscaler.h"
#include "kubernetes/models/Ingress.h"
#include "kubernetes/models/Job.h"
#include "kubernetes/models/KubeNamespace.h"
#include "kubernetes/models/LimitRange.h"
#include "kubernetes/models/NetworkPolicy.h"
#include "kubernetes/models/PersistentVolumeClaim.h"
#include "kubernetes/models/Pod.h"
#include "kubernetes/models/PodDisruptionBudget.h"
#include "kubernetes/models/ResourceQuota.h"
#include "kubernetes/models/Secret.h"
#include "kubernetes/models/Service.h"
#include "kubernetes/models/StatefulSet.h"
#include "kubernetes/store/K8sQuotaFigure.h"
#include "kubernetes/store/KubernetesClusterRuntimeState.h"
#include "kubernetes/ui/inspector/InspStyle.h"
#include "kubernetes/ui/inspector/InspectorRows.h"
#include "kubernetes/ui/inspector/K8sInspectorRegistry.h"
#include "kubernetes/workspace/NamespaceCounts.h"

namespace obre {

namespace {

const QColor unhealthyColor{0xF8, 0x71, 0x71};

// Walks the cluster's whole list of T on each call, so the cost of a panel grows with the objects
// of all namespaces, not just this one's. T appears in no parameter, so callers must name it.
template<class T>
qint64 membersOf(const KubernetesClusterRuntimeState &state, const QString &name)
{
    qint64 count = 0;
    for (const T &object : state.list<T>())
        if (kube::namespaceOrDefault(object.metadata) == name)
            ++count;
    return count;
}

// Tested from the top down, so each step needs only a lower bound. 1.2 is over the limit; exactly
// 1.0 is full but not over and gets unhealthyColor, as does 0.95; 0.8 gets the warning colour and
// 0.79 the green.
QColor pressureColor(double pressure)
{
    if (pressure > 1.0)
        return {0xE1, 0x1D, 0x48};
    if (pressure >= 0.95)
        return unhealthyColor;
    if (pressure >= 0.8)
        return InspStyle::warning;
    return {0x22, 0xC5, 0x5E};
}

// The shared quota figure: cut toward zero, and still a whole number for a used amount vastly
// above a tiny hard limit.
QString percentText(double pressure)
{
    return QString::number(quotaFigure::percent(pressure)) + u'%';
}

InspRowData countRow(const QString &label, qint64 count)
{
    InspRowData made = insp::entryRow(label, QString::number(count));
    made.monospaced = true;
    return made;
}

void appendQuotas(QList<InspBlock> &blocks, const KubernetesClusterRuntimeState &state, const QString &name)
{
    // The title waits for the first matching quota, so a namespace without quotas gets no section
    // at all.
    bool titled = false;
    for (const kube::ResourceQuota &quota : state.list<kube::ResourceQuota>()) {
        if (kube::namespaceOrDefault(quota.metadata) != name)
            continue;
        if (!titled)
            blocks.append(InspSectionTitle{QStringLiteral("RESOURCE QUOTAS")});
        titled = true;
        InspRowData title = insp::entryRow(QStringLiteral("quota"), kube::nameOrEmpty(quota.metadata));
        title.monospaced = true;
        blocks.append(title);
        const kube::Labels used = quota.usedMap();
        const kube::Labels hard = quota.hardMap();
        // The hard limits lead: a used figure without a limit is not listed, and a limit without a
        // used figure reads as 0. With hard pods=10 and no used pods, the row's value is "0 / 10".
        for (auto it = hard.cbegin(); it != hard.cend(); ++it) {
            InspRowData limit = insp::entryRow(QStringLiteral("  ") + it.key(),
                                          used.value(it.key(), QStringLiteral("0")) + QStringLiteral(" / ") + it.value());
            limit.monospaced = true;
            blocks.append(limit);
        }
    }
}

InspectorContent namespaceContent(const kube::KubeNamespace &ns, const K8sInspectorContext &context)
{
    // Takes the place of a missing cluster state, so the lists below need no null check and every
    // count comes out as 0.
    static const KubernetesClusterRuntimeState noState;
    const KubernetesClusterRuntimeState &state = context.state ? *context.state : noState;
    const QString name = kube::nameOrEmpty(ns.metadata);
    // An absent phase becomes an empty string and takes the warning colour, as does Terminating.
    const QString phase = ns.status ? ns.status->phase.value_or(QString()) : QString();
    const QColor phaseColor = phase == QLatin1StringView("Active") ? InspStyle::healthy : InspStyle::warning;
    // The namespaces table's figures, so both read the same.
    const NamespaceOperationalCounts shared = namespaceOperationalCounts(state).value(name);
    // A namespace without an entry in the shared counts gets default-constructed ones from
    // value().
    const qint64 unhealthy = shared.unhealthyWorkloads;
    // Unlike the table's figure, none while no quota limits a tracked dimension.
    std::optional<double> pressure;
    // The fullest quota wins: fractions 0.4 and 0.97 give 0.97. A quota without a fraction is
    // passed over, and value_or(*own) lets the first one found set the start. If none has a
    // fraction, pressure stays unset and both chip and row are left out, where a plain 0 would
    // show a "0%" row.
    for (const kube::ResourceQuota &quota : state.list<kube::ResourceQuota>())
        if (kube::namespaceOrDefault(quota.metadata) == name)
            if (const std::optional<double> own = quota.pressureFraction())
                pressure = std::max(pressure.value_or(*own), *own);

    InspectorContent content;
    content.header.title = QStringLiteral("Namespace: ") + name;
    content.header.statusDotColor = phaseColor;
    content.header.iconSystemName = QStringLiteral("cube");
    InspectorAction yaml = insp::yamlAction(context.openYaml);
    yaml.icon = QStringLiteral("doc.text");
    content.header.actions = {yaml};
    content.header.chips = {{phase, phaseColor}};
    if (unhealthy > 0)
        content.header.chips.append({QString::number(unhealthy) + QStringLiteral(" unhealthy"), unhealthyColor});
    // The same bound as in pressureColor: the chip appears once the row leaves the warning colour.
    // At 0.9 the row warns and the header has no quota chip.
    if (pressure && *pressure >= 0.95)
        content.header.chips.append({QStringLiteral("quota ") + percentText(*pressure), unhealthyColor});
    insp::setHeaderAge(content.header, ns.metadata, context.now);
    content.header.chipBand = true;

    QList<InspBlock> &blocks = content.blocks;
    blocks.append(InspSectionTitle{QStringLiteral("PROPERTIES")});
    blocks.append(insp::createdRow(ns.metadata, context.now));
    blocks.append(insp::row(QStringLiteral("Name"), name));
    blocks.append(insp::colouredRow(QStringLiteral("Phase"), phase, phaseColor));
    // Each arg() fills the lowest placeholder left, so the order of the calls must follow the
    // order of the words.
    InspRowData workloads = insp::row(
        QStringLiteral("Workloads"),
        QStringLiteral("%1 deploy \u00B7 %2 sts \u00B7 %3 ds \u00B7 %4 jobs")
            .arg(membersOf<kube::Deployment>(state, name))
            .arg(membersOf<kube::StatefulSet>(state, name))
            .arg(membersOf<kube::DaemonSet>(state, name))
            .arg(membersOf<kube::Job>(state, name)));
    workloads.monospaced = true;
    blocks.append(workloads);
    if (unhealthy > 0)
        blocks.append(insp::colouredRow(QStringLiteral("Unhealthy"), QString::number(unhealthy), unhealthyColor));
    if (pressure)
        blocks.append(insp::colouredRow(QStringLiteral("Quota pressure"), percentText(*pressure),
                                        pressureColor(*pressure)));

    blocks.append(InspSectionTitle{QStringLiteral("INVENTORY")});
    blocks.append(countRow(QStringLiteral("Pods"), membersOf<kube::Pod>(state, name)));
    blocks.append(countRow(QStringLiteral("Services"), membersOf<kube::Service>(state, name)));
    blocks.append(countRow(QStringLiteral("Ingresses"), membersOf<kube::Ingress>(state, name)));
    blocks.append(countRow(QStringLiteral("Network Policies"), membersOf<kube::NetworkPolicy>(state, name)));
    blocks.append(countRow(QStringLiteral("HPAs"), membersOf<kube::HorizontalPodAutoscaler>(state, name)));
    blocks.append(countRow(QStringLiteral("PDBs"), membersOf<kube::PodDisruptionBudget>(state, name)));
    blocks.append(countRow(QStringLiteral("Resource Quotas"), membersOf<kube::ResourceQuota>(state, name)));
    blocks.append(countRow(QStringLiteral("Limit Ranges"), membersOf<kube::LimitRange>(state, name)));
    blocks.append(countRow(QStringLiteral("ConfigMaps"), membersOf<kube::ConfigMap>(state, name)));
    blocks.append(countRow(QStringLiteral("Secrets"), membersOf<kube::Secret>(state, name)));
    blocks.append(countRow(QStringLiteral("PVCs"), membersOf<kube::PersistentVolumeClaim>(state, name)));

    appendQuotas(blocks, state, name);
    insp::appendMetadataMaps(blocks, ns.metadata);

    // Events about this Namespace object only: a Pod or Deployment of the same name in any
    // namespace is another object.
    InspEventsQuery events;
    // Filled by hand rather than through insp::eventsOf. A Namespace is cluster-scoped, so
    // namespaceName is left at its default.
    events.kind = QLatin1StringView(kube::KubeNamespace::kind);
    events.name = name;
    events.uid = ns.metadata ? ns.metadata->uid.value_or(QString()) : QString();
    events.showEmptyState = true;
    blocks.append(events);
    return content;
}

} // namespace

K8sInspectorDescriptor namespaceInspector()
{
    K8sInspectorDescriptor descriptor = inspectorOf<kube::KubeNamespace>(K8sResource::namespaces, &namespaceContent);
    // Counts, quotas and pressure come from other objects, so the panel has to follow the
    // cluster's lists and not just the namespace itself.
    descriptor.readsClusterLists = true;
    return descriptor;
}

} // namespace obre
