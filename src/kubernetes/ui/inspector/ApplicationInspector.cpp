/*
 * Turns an application into the content of its inspector panel: header, properties, pods,
 * workloads, other resources and events. applicationContent runs first and copies names, labels
 * and pod figures into entry lists; the table functions wrap those lists in builders that make the
 * widgets later, under the parent handed to them. The figures are therefore those of the moment
 * the content was made. The pod and resource sections are left out, title included, when they have
 * nothing to list. The last function ties this content to the applications resource for the
 * inspector registry.
 */
#include "core/OBRETime.h"
#include "kubernetes/metrics/KubernetesMetricsEngine.h"
#include "kubernetes/models/KubernetesApplication.h"
#include "kubernetes/ui/inspector/ApplicationTables.h"
#include "kubernetes/ui/inspector/InspStyle.h"
#include "kubernetes/ui/inspector/InspText.h"
#include "kubernetes/ui/inspector/InspectorRows.h"
#include "kubernetes/ui/inspector/K8sInspectorRegistry.h"

#include <QVBoxLayout>

namespace obre {

namespace {

using kube::ApplicationStatus;
using kube::KubernetesApplication;

// The most rows the pods table gets. Pods beyond it are counted in one closing line: 42 pods give
// 30 rows and "+ 12 more pods".
constexpr qsizetype shownPods = 30;

// Gives the header's dot and chip and the "Status" row the same word and colour. The switch has no
// default, so a compiler can warn about a status without a case; such a value ends at "Unknown",
// as `unknown` itself does.
std::pair<QString, QColor> healthLook(ApplicationStatus health)
{
    switch (health) {
    case ApplicationStatus::healthy:
        return {QStringLiteral("Healthy"), InspStyle::healthy};
    case ApplicationStatus::degraded:
        return {QStringLiteral("Degraded"), InspStyle::warning};
    case ApplicationStatus::progressing:
        return {QStringLiteral("Progressing"), InspStyle::accent};
    case ApplicationStatus::failed:
        return {QStringLiteral("Failed"), InspStyle::error};
    case ApplicationStatus::unknown:
        break;
    }
    return {QStringLiteral("Unknown"), QColor(0x6B, 0x72, 0x80)};
}

// The release, instance or app name, or the first workload's name, that grouped it.
QString sourceName(const KubernetesApplication &app)
{
    // std::visit compiles only if there is an overload for each alternative of the source, so a
    // new kind of source needs one here.
    struct Name {
        QString operator()(const kube::HelmSource &s) const { return s.releaseName; }
        QString operator()(const kube::LabelInstanceSource &s) const { return s.instance; }
        QString operator()(const kube::LabelNameSource &s) const { return s.appName; }
        QString operator()(const kube::WorkloadSource &s) const { return s.name; }
    };
    return std::visit(Name{}, app.source);
}

// Text copied out of an object, so that a table can be built later without the application at
// hand.
struct ResourceEntry {
    QString name;
    QString kind;
    QString component;
};

// Appends to what is there, so the order of the calls is the order of the rows. An object without
// the component label gets an empty component, which the row shows as a dash.
template<class T>
void addEntries(QList<ResourceEntry> &entries, const QList<T> &objects, const QString &kind)
{
    for (const T &object : objects)
        entries.append({kube::nameOrEmpty(object.metadata), kind,
                        kube::labelsOf(object.metadata).value(QStringLiteral("app.kubernetes.io/component"))});
}

// The builder owns the entries and only reads them, so it can run more than once; each run makes a
// new table under the parent it is given.
InspWidgetBlock resourceTable(QList<ResourceEntry> entries)
{
    return {[entries = std::move(entries)](const InspBuild &build) -> QWidget * {
        auto *table = new QWidget(build.parent);
        auto *layout = new QVBoxLayout(table);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(new AppResourceTableHeader(table));
        for (const ResourceEntry &entry : entries)
            layout->addWidget(new AppResourceTableRow(entry.name, entry.kind, entry.component, table));
        return table;
    }};
}

// `metric` stays empty when there is no metrics engine; the row then shows dashes for CPU and
// memory.
struct PodEntry {
    kube::SharedPod pod;
    std::optional<kube::PodMetricState> metric;
};

// `more` is the number of pods left out of `pods`; at zero the closing line is not made.
InspWidgetBlock podTable(QList<PodEntry> pods, qsizetype more)
{
    return {[pods = std::move(pods), more](const InspBuild &build) -> QWidget * {
        auto *table = new QWidget(build.parent);
        auto *layout = new QVBoxLayout(table);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(new AppPodTableHeader(table));
        for (const PodEntry &entry : pods)
            layout->addWidget(new AppPodTableRow(*entry.pod, entry.metric, table));
        if (more > 0) {
            auto *line = new InspText(QStringLiteral("+ %1 more pods").arg(more), inspFont(10), InspStyle::secondary, table);
            line->setObjectName(QStringLiteral("morePods"));
            line->setContentsMargins(0, 0, 0, 0);
            // The left inset of 14 equals the left margin of the table's rows, so the line starts
            // right under the pod names.
            auto *inset = new QVBoxLayout;
            inset->setContentsMargins(14, 6, 0, 6);
            inset->addWidget(line);
            layout->addLayout(inset);
        }
        return table;
    }};
}

// Without addresses this is a plain row saying "None"; the list widget is made only when there is
// something to list.
InspBlock addressesRow(const QString &label, const QStringList &urls)
{
    if (urls.isEmpty())
        return insp::row(label, QStringLiteral("None"));
    return InspWidgetBlock{[label, urls](const InspBuild &build) -> QWidget * {
        return new AppURLsRow(label, urls, build.parent);
    }};
}

void appendProperties(QList<InspBlock> &blocks, const KubernetesApplication &app, const QDateTime &now)
{
    // Binding the returned pair to a const reference extends its life, so both names stay valid to
    // the end of the function.
    const auto &[healthText, healthColor] = healthLook(app.health());
    blocks.append(InspSectionTitle{QStringLiteral("PROPERTIES")});
    // The oldest workload's creation before the release's last update.
    if (const auto created = app.oldestCreationTimestamp()) {
        // The row shows the relative age and the tooltip the full time. With neither a workload's
        // date nor a release update there is no "Created" row at all.
        InspRowData row = insp::row(QStringLiteral("Created"), OBRETime::text(*created, OBRETime::Style::relative, now));
        row.tooltip = OBRETime::text(*created, OBRETime::Style::full, now);
        blocks.append(row);
    } else if (app.helmRelease && app.helmRelease->updatedAt) {
        const QDateTime updated = *app.helmRelease->updatedAt;
        InspRowData row = insp::row(QStringLiteral("Created"), OBRETime::format(updated, OBRETime::Style::relative, now));
        row.tooltip = OBRETime::format(updated, OBRETime::Style::full, now);
        blocks.append(row);
    }
    blocks.append(insp::colouredRow(QStringLiteral("Status"), healthText, healthColor));
    const kube::ApplicationParts &parts = app.parts();
    // The chart's name goes before the application's own; the row is dropped when both are empty.
    if (const QString application = parts.chartName.isEmpty() ? app.name : parts.chartName; !application.isEmpty())
        blocks.append(insp::row(QStringLiteral("Application"), application));
    // The application's version goes before the chart's: appVersion "16.1" with chartVersion
    // "15.2.0" shows 16.1, and without an appVersion it shows 15.2.0.
    if (const QString version = parts.appVersion.isEmpty() ? parts.chartVersion : parts.appVersion; !version.isEmpty())
        blocks.append(insp::row(QStringLiteral("Version"), version));
    blocks.append(insp::row(QStringLiteral("Managed By"), app.sourceText()));
    if (const QString partOf = app.partOf(); !partOf.isEmpty())
        blocks.append(insp::row(QStringLiteral("Part Of"), partOf));
    blocks.append(addressesRow(QStringLiteral("Internal URLs"), app.serviceEndpoints()));
    blocks.append(addressesRow(QStringLiteral("Exposed URLs"), app.externalHosts()));
    blocks.append(insp::row(QStringLiteral("Name"), app.name));
    blocks.append(insp::row(QStringLiteral("Namespace"), app.namespaceName));
}

InspectorContent applicationContent(const KubernetesApplication &app, const K8sInspectorContext &context)
{
    const auto &[healthText, healthColor] = healthLook(app.health());

    InspectorContent content;
    content.header.title = QStringLiteral("ApplicationInstance: ") + sourceName(app);
    content.header.statusDotColor = healthColor;
    content.header.chips = {{app.namespaceName, InspStyle::accent}, {healthText, healthColor}};
    if (std::holds_alternative<kube::HelmSource>(app.source))
        content.header.chips.append({QStringLiteral("Helm"), InspStyle::accent});
    content.header.age = app.ageText(context.now);
    // A release counts its age from its last update; the oldest workload serves only applications
    // without a release.
    content.header.ageSinceMs = app.helmRelease ? k8sAgeSinceMs(app.helmRelease->updatedAt)
                                                : k8sAgeSinceMs(app.oldestCreationTimestamp());
    content.showsScrollIndicators = true;

    QList<InspBlock> &blocks = content.blocks;
    appendProperties(blocks, app, context.now);

    if (!app.pods.isEmpty()) {
        blocks.append(InspSectionTitle{QStringLiteral("PODS (%1)").arg(app.pods.size())});
        QList<PodEntry> pods;
        // first() needs a count no larger than the list, hence the smaller of the two: 5 pods give
        // 5 and 42 give 30.
        for (const kube::SharedPod &pod : app.pods.first(std::min(shownPods, app.pods.size()))) {
            // The figures of this application's own cluster.
            std::optional<kube::PodMetricState> metric;
            if (context.metrics)
                metric = context.metrics->podMetrics(context.clusterId, kube::namespaceOrDefault(pod->metadata),
                                                     kube::nameOrEmpty(pod->metadata));
            pods.append({pod, metric});
        }
        // The remainder is 42 - 30 = 12 in that example, and 0 for 30 pods or fewer.
        blocks.append(podTable(std::move(pods), app.pods.size() - std::min(shownPods, app.pods.size())));
    }

    const kube::ApplicationParts &parts = app.parts();
    QList<ResourceEntry> workloads;
    addEntries(workloads, parts.deployments, QStringLiteral("Deployment"));
    addEntries(workloads, parts.statefulSets, QStringLiteral("StatefulSet"));
    addEntries(workloads, parts.daemonSets, QStringLiteral("DaemonSet"));
    // Emptiness has to be tested before the list is moved into the table, as its content cannot be
    // relied on afterwards.
    if (!workloads.isEmpty()) {
        blocks.append(InspSectionTitle{QStringLiteral("WORKLOAD RESOURCES")});
        blocks.append(resourceTable(std::move(workloads)));
    }
    QList<ResourceEntry> others;
    addEntries(others, parts.serviceAccounts, QStringLiteral("ServiceAccount"));
    addEntries(others, parts.services, QStringLiteral("Service"));
    addEntries(others, parts.ingresses, QStringLiteral("Ingress"));
    addEntries(others, parts.pvcs, QStringLiteral("PVC"));
    if (!others.isEmpty()) {
        blocks.append(InspSectionTitle{QStringLiteral("OTHER RESOURCES")});
        blocks.append(resourceTable(std::move(others)));
    }

    // Events of any object bearing the application's name in its namespace.
    InspEventsQuery events;
    events.namespaceName = app.namespaceName;
    events.name = app.name;
    // Unlike the sections above, this block is added even when it may have nothing to list, so it
    // is asked to say so.
    events.showEmptyState = true;
    blocks.append(events);
    // With the body's 12-point margin, 24 points under the events.
    content.trailingSpace = 12;
    return content;
}

} // namespace

K8sInspectorDescriptor applicationInspector()
{
    // The template argument has to be the type that applicationContent takes as its first
    // parameter.
    return inspectorOf<KubernetesApplication>(K8sResource::applications, &applicationContent);
}

} // namespace obre
