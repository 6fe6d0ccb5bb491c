/*
 * Describes applications as a table kind: the columns, how an application becomes a row, and how
 * the table reaches the applications in a cluster's state. applicationsKind hands the table from
 * applicationsTable to the descriptor, and the table's row function casts its untyped pointer back
 * and calls applicationRow. That cast holds only because forEach and find give out pointers to
 * KubernetesApplication and nothing else. The current time is passed in, so rows built with the
 * same value count their ages from the same moment.
 */
#include "core/OBRETime.h"
#include "kubernetes/models/KubernetesApplication.h"
#include "kubernetes/store/K8sKinds.h"
#include "kubernetes/store/K8sNetworkCells.h"

namespace obre {

namespace {

using kube::ApplicationStatus;
using kube::KubernetesApplication;

// Both pointers refer to string literals, which live as long as the program, so the struct can be
// copied and returned freely.
struct HealthLook {
    const char *word;
    const char *color;
};

// There is no default case, so a compiler that checks enum switches can point out a status added
// later. Until it has a case, such a status reads as "Unknown" in grey.
HealthLook healthLook(ApplicationStatus health)
{
    switch (health) {
    case ApplicationStatus::healthy:
        return {"Healthy", "#34C759"};
    case ApplicationStatus::degraded:
        return {"Degraded", "#F59E0B"};
    case ApplicationStatus::progressing:
        return {"Progressing", "#3B82F6"};
    case ApplicationStatus::failed:
        return {"Failed", "#F87171"};
    case ApplicationStatus::unknown:
        break;
    }
    return {"Unknown", "#6B7280"};
}

// The cells are added in the order of the columns in applicationsTable: dot, name, namespace,
// status, managed by, version, pods, age. A column moved there must move here too. The style and
// setRuns calls name no cell, so keep each one right after the add it belongs to.
K8sRow applicationRow(const KubernetesApplication &app, const QDateTime &now)
{
    K8sRow row = kinds::baseRow(k8sObjectId(app), app.name, app.namespaceName);
    // Worked out once: the dot and the word share it.
    const HealthLook health = healthLook(app.health());
    // Cell styles take a packed colour while the row takes the text: "#34C759" becomes 0xFF34C759,
    // with full alpha.
    const QRgb healthColor = QColor::fromString(QLatin1StringView(health.color)).rgba();
    row.statusColor = QLatin1StringView(health.color);
    kinds::addDot(row);
    kinds::add(row, row.name);
    kinds::style(row, kinds::cell::name, 110, K8sCellStyle::semibold);
    // The kind icon before the name: a package for a release, stacked layers otherwise.
    const bool helm = std::holds_alternative<kube::HelmSource>(app.source);
    K8sCellRun icon = helm ? kinds::symbolRun("shippingbox", kinds::cell::link, 90, 80)
                           : kinds::symbolRun("square.3.layers.3d", kinds::cell::muted, 90);
    icon.spacing = 5;
    kinds::setRuns(row, {icon, {row.name, kinds::cell::name, 100, K8sCellRun::plain, 110, K8sCellStyle::semibold}});
    kinds::add(row, row.namespaceName);
    kinds::styleLink(row);
    kinds::add(row, QLatin1StringView(health.word));
    kinds::style(row, healthColor, 100, K8sCellStyle::medium);
    // A release names itself in the key: "Helm / " and its name.
    kinds::add(row, app.sourceWord(),
               app.helmRelease ? QVariant(QStringLiteral("Helm / ") + app.helmRelease->name) : QVariant());
    kinds::style(row, kinds::cell::secondary, 100, K8sCellStyle::regular);
    const QString version = app.versionText();
    // An empty version shows as a dash in grey, while the third argument still carries the real,
    // empty text and not the dash.
    kinds::add(row, version.isEmpty() ? QStringLiteral("\u2014") : version, version);
    kinds::style(row, version.isEmpty() ? 0xFFA0A0A0 : kinds::cell::secondary, 100, K8sCellStyle::regular);
    const qint64 running = app.runningPodCount();
    // The third argument is the total alone: 3 when 2 of 3 pods run.
    kinds::add(row, kinds::ready(running, app.pods.size()), qint64(app.pods.size()));
    // Healthy needs at least one running pod and no others: 3 of 3 passes, 2 of 3 does not.
    // Without the first test an application with no pods, 0 of 0, would look healthy.
    kinds::style(row, running > 0 && running == app.pods.size() ? kinds::cell::healthy : kinds::cell::warning, 100,
                 K8sCellStyle::medium);
    // A release counts from its last update, any other application from its oldest object.
    const std::optional<QString> oldest = app.oldestCreationTimestamp();
    // The oldest timestamp goes along even for a release, whose age is counted from updatedAt. An
    // application without one passes an empty text to parseISO.
    kinds::addAgeSince(row,
                       app.helmRelease ? app.helmRelease->updatedAt
                                       : OBRETime::parseISO(oldest.value_or(QString())),
                       oldest, now);
    kinds::styleAge(row);
    return row;
}

K8sKindTable applicationsTable()
{
    K8sKindTable table;
    table.emptyText = QStringLiteral("No applications found");
    table.filter = K8sFilterRule::namespaceAndSearch;
    table.layoutKey = QStringLiteral("applications");
    table.columns = {kinds::statusDot(),
                     kinds::flexName(),
                     kinds::column("namespace", "NAMESPACE", 100, 60),
                     kinds::column("status2", "STATUS", 86, 60),
                     kinds::column("managedBy", "MANAGED BY", 80, 60),
                     kinds::column("version", "VERSION", 72, 52),
                     kinds::column("pods", "PODS", 60, 48),
                     kinds::ageColumn()};
    // Names the type behind the untyped pointers, so it has to change together with the cast in
    // row and the lists read in forEach and find.
    table.modelType = typeid(KubernetesApplication);
    table.row = [](const void *object, const QDateTime &now) {
        return applicationRow(*static_cast<const KubernetesApplication *>(object), now);
    };
    // Each visit gets the address of an element in the state's own list, so the pointer is good
    // only while that list stays unchanged. A visitor that needs the object for longer has to copy
    // it.
    table.forEach = [](const KubernetesClusterRuntimeState &state, const std::function<void(const void *)> &visit) {
        for (const KubernetesApplication &app : state.list<KubernetesApplication>())
            visit(&app);
    };
    table.find = [](const KubernetesClusterRuntimeState &state, const QString &id) -> const void * {
        return state.list<KubernetesApplication>().find(id);
    };
    // The workspace counts no applications (no count capsule); count stays unset.
    return table;
}

} // namespace

// Sets no api, unlike the descriptors of kinds that are fetched from the cluster, since Kubernetes
// has no such resource to ask for.
K8sKindDescriptor applicationsKind()
{
    // Grouped from other kinds' lists by the refresh, not listed.
    return describeKind<KubernetesApplication>({.resource = K8sResource::applications,
                                                .logName = QStringLiteral("applications"),
                                                .tier = K8sRefreshTier::grouped,
                                                .table = applicationsTable()});
}

} // namespace obre
