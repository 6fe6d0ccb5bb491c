#include "kubernetes/models/Job.h"
#include "kubernetes/store/K8sKinds.h"

namespace obre {

namespace {

K8sRow jobRow(const kube::Job &job, const QDateTime &now)
{
    const auto &meta = job.metadata;
    K8sRow row = kinds::baseRow(job.id(), meta ? meta->name : std::nullopt, meta ? meta->namespaceName : std::nullopt);
    const auto &status = job.status;
    const qint64 succeeded = status ? status->succeeded.value_or(0) : 0;
    const qint64 failed = status ? status->failed.value_or(0) : 0;
    row.statusColor = failed > 0 ? kinds::error : kinds::healthy;
    kinds::addDot(row);
    kinds::add(row, row.name);
    kinds::styleName(row);
    kinds::add(row, row.namespaceName);
    kinds::styleLink(row);
    kinds::addCount(row, succeeded);
    kinds::style(row, kinds::cell::healthy);
    kinds::addCount(row, failed);
    kinds::style(row, failed > 0 ? kinds::cell::error : kinds::cell::secondary);
    kinds::addCount(row, status ? status->active.value_or(0) : 0);
    kinds::style(row, kinds::cell::secondary);
    kinds::addAge(row, meta ? meta->creationTimestamp : std::nullopt, now);
    kinds::styleAge(row);
    return row;
}

} // namespace

namespace {

K8sKindTable jobsTable()
{
    using namespace kinds;
    return K8sKindTable::of<kube::Job>(QStringLiteral("jobs"), QStringLiteral("No Jobs found"),
                                       K8sFilterRule::namespaceAndSearch,
                                       {statusDot(), flexName(), namespaceColumn(),
                                        column("succeeded", "SUCCEEDED", 72, 56), column("failed", "FAILED", 60, 48),
                                        column("active", "ACTIVE", 56, 48), ageColumn()},
                                       &jobRow);
}

} // namespace

K8sKindDescriptor jobsKind()
{
    return describeKind<kube::Job>({.resource = K8sResource::jobs,
                                    .api = {QStringLiteral("batch"), QStringLiteral("v1"), QStringLiteral("jobs")},
                                    .logName = QStringLiteral("jobs"),
                                    .tier = K8sRefreshTier::core,
                                    .watched = true,
                                    .editsInYaml = true,
                                    .table = jobsTable()});
}

} // namespace obre
