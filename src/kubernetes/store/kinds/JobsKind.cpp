#include "kubernetes/models/Job.h"
#include "kubernetes/store/K8sKinds.h"

namespace obre {

namespace {

K8sRow jobRow(const kube::Job &job, const QDateTime &now)
{
    const auto &meta = job.metadata;
    K8sRow row = kinds::baseRow(job.id(), meta ? meta->name : std::nullopt, meta ? meta->namespaceName : std::nullopt);
    const qint64 succeeded = job.status && job.status->succeeded ? *job.status->succeeded : 0;
    const qint64 completions = job.spec && job.spec->completions ? *job.spec->completions : 1;
    row.statusColor = job.isFailed() ? kinds::error : (succeeded >= completions ? kinds::healthy : kinds::warning);
    kinds::add(row, row.name);
    kinds::add(row, row.namespaceName);
    kinds::add(row, kinds::ready(succeeded, completions), completions > 0 ? double(succeeded) / completions : 1.0);
    kinds::addAge(row, job.age(now), meta ? meta->creationTimestamp : std::nullopt);
    return row;
}

} // namespace

namespace {

K8sKindTable jobsTable()
{
    return K8sKindTable::of<kube::Job>(QStringLiteral("No Jobs found"), K8sFilterRule::namespaceAndSearch,
                                       {{QStringLiteral("Name"), 320},
                                        {QStringLiteral("Namespace"), 160},
                                        {QStringLiteral("Completions"), 100, Qt::AlignRight | Qt::AlignVCenter},
                                        {QStringLiteral("Age"), 60, Qt::AlignRight | Qt::AlignVCenter}},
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
