/*
 * Turns a CronJob into the inspector's content: a header with chips, then rows for identity,
 * schedule, suspension, last run and history limit, followed by metadata and events. Optional spec
 * and status fields are first reduced to plain values, which the header and the rows then share,
 * so both tell the same story. The descriptor function at the end ties the builder to the cron
 * jobs resource.
 */
#include "kubernetes/models/CronJob.h"
#include "kubernetes/ui/inspector/InspStyle.h"
#include "kubernetes/ui/inspector/InspectorRows.h"
#include "kubernetes/ui/inspector/K8sInspectorRegistry.h"

namespace obre {

namespace {

InspectorContent cronJobContent(const kube::CronJob &cronJob, const K8sInspectorContext &context)
{
    const QString name = kube::nameOrEmpty(cronJob.metadata);
    const QString namespaceName = kube::namespaceOrDefault(cronJob.metadata);
    const auto &spec = cronJob.spec;
    const auto &status = cronJob.status;
    // A missing spec or an unset suspend flag counts as not suspended, so the job then shows the
    // healthy dot and "No".
    const bool suspended = spec && spec->suspend.value_or(false);
    // The count is the length of the status list of active jobs; without a status or a list it is
    // 0 and no chip appears.
    const qsizetype active = status && status->active ? status->active->size() : 0;

    InspectorContent content;
    content.header.title = name;
    content.header.statusDotColor = suspended ? InspStyle::warning : InspStyle::healthy;
    content.header.iconSystemName = QStringLiteral("clock.arrow.2.circlepath");
    content.header.actions = {insp::yamlAction(context.openYaml)};
    content.header.plainHover = true;
    content.header.chips = {{namespaceName, InspStyle::accent}};
    if (suspended)
        content.header.chips.append({QStringLiteral("Suspended"), InspStyle::warning});
    if (active >= 1)
        content.header.chips.append({QString::number(active) + QStringLiteral(" active"), InspStyle::warning});
    insp::setHeaderAge(content.header, cronJob.metadata, context.now);

    QList<InspBlock> &blocks = content.blocks;
    insp::appendIdentityRows(blocks, cronJob.metadata, context.now);
    InspRowData schedule = insp::row(QStringLiteral("Schedule"), spec ? spec->schedule.value_or(QString()) : QString());
    schedule.monospaced = true;
    blocks.append(schedule);
    blocks.append(insp::colouredRow(QStringLiteral("Suspended"),
                                    suspended ? QStringLiteral("Yes") : QStringLiteral("No"),
                                    suspended ? InspStyle::warning : InspStyle::healthy));
    if (status && status->lastScheduleTime)
        blocks.append(insp::row(QStringLiteral("Last Run"), *status->lastScheduleTime));
    // The row appears only when the limit is set, so an explicit 0 is still shown as "0" while an
    // unset limit leaves no row.
    if (spec && spec->successfulJobsHistoryLimit)
        blocks.append(insp::row(QStringLiteral("History Limit"), QString::number(*spec->successfulJobsHistoryLimit)));
    insp::appendMetadataMaps(blocks, cronJob.metadata);
    blocks.append(insp::eventsOf(kube::CronJob::kind, cronJob.metadata));
    return content;
}

} // namespace

K8sInspectorDescriptor cronJobInspector()
{
    return inspectorOf<kube::CronJob>(K8sResource::cronJobs, &cronJobContent);
}

} // namespace obre
