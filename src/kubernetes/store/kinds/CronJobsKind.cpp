/*
 * Builds the cron job descriptor, whose table fills a whole row in one function instead of one
 * function per column. The row function therefore has to add its cells in the order of the column
 * list, and a new column needs a change in both places.
 */
#include "kubernetes/models/CronJob.h"
#include "kubernetes/store/K8sKinds.h"

namespace obre {

namespace {

K8sRow cronJobRow(const kube::CronJob &cronJob, const QDateTime &now)
{
    const auto &meta = cronJob.metadata;
    // Without metadata the row is still built, with no name or namespace passed on.
    K8sRow row =
        kinds::baseRow(cronJob.id(), meta ? meta->name : std::nullopt, meta ? meta->namespaceName : std::nullopt);
    // Absent means not suspended, which is also the Kubernetes default.
    const bool suspended = cronJob.spec && cronJob.spec->suspend.value_or(false);
    const qint64 active = cronJob.status && cronJob.status->active ? cronJob.status->active->size() : 0;
    row.statusColor = suspended ? kinds::tertiary : kinds::healthy;
    kinds::add(row, row.name);
    kinds::styleName(row);
    kinds::add(row, row.namespaceName);
    kinds::styleLink(row);
    kinds::add(row, cronJob.spec ? kinds::text(cronJob.spec->schedule) : QString());
    kinds::style(row, kinds::cell::secondary);
    // Changes the style entry made just above, so it must come after that style call and before
    // the next one.
    row.styles.last().wraps = true; // a schedule is shown whole, over more lines when it is long
    // A suspended job shows a dash even if 2 earlier runs are still active; one that isn't
    // suspended shows its number, 0 included.
    kinds::add(row, suspended ? QStringLiteral("\u2014") : QString::number(active));
    kinds::style(row, kinds::cell::secondary);
    kinds::addAge(row, meta ? meta->creationTimestamp : std::nullopt, now);
    kinds::styleAge(row);
    return row;
}

} // namespace

namespace {

K8sKindTable cronJobsTable()
{
    using namespace kinds;
    // Five columns for the five cells of the row function, in the same order. ACTIVE is
    // unsortable, as its cell holds either a number or a dash.
    return K8sKindTable::of<kube::CronJob>(QStringLiteral("cronjobs"), QStringLiteral("No CronJobs found"),
                                           K8sFilterRule::namespaceAndSearch,
                                           {flexName(), namespaceColumn(), column("schedule", "SCHEDULE", 110, 70),
                                            unsortable("active", "ACTIVE", 56, 48), ageColumn()},
                                           &cronJobRow);
}

} // namespace

K8sKindDescriptor cronJobsKind()
{
    return describeKind<kube::CronJob>(
        {.resource = K8sResource::cronJobs,
         .api = {QStringLiteral("batch"), QStringLiteral("v1"), QStringLiteral("cronjobs")},
         .logName = QStringLiteral("cj"),
         .tier = K8sRefreshTier::core,
         .editsInYaml = true,
         .table = cronJobsTable()});
}

} // namespace obre
