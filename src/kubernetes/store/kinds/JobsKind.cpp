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
    const qint64 completions = job.spec && job.spec->completions ? *job.spec->completions : 1;
    row.statusColor = job.isFailed() ? kinds::error : (succeeded >= completions ? kinds::healthy : kinds::warning);
    kinds::addDot(row);
    kinds::add(row, row.name);
    kinds::add(row, row.namespaceName);
    kinds::addCount(row, succeeded);
    kinds::addCount(row, status ? status->failed.value_or(0) : 0);
    kinds::addCount(row, status ? status->active.value_or(0) : 0);
    kinds::addAge(row, job.age(now), meta ? meta->creationTimestamp : std::nullopt);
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
