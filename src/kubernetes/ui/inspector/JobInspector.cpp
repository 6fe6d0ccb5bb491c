/*
 * Turns a `Job` into the header, figures and blocks of its inspector. `jobInspector` ties the jobs
 * resource to `jobContent`, which does the work whenever the content is needed. The run state
 * colours both the status dot and a header chip, and one table of counters feeds both the figures
 * and the STATUS rows, so the two places cannot disagree. Spec, status and their fields are
 * optional and are tested before they are read.
 */
#include "core/OBRETime.h"
#include "kubernetes/models/Job.h"
#include "kubernetes/ui/inspector/InspStyle.h"
#include "kubernetes/ui/inspector/InspectorRows.h"
#include "kubernetes/ui/inspector/K8sInspectorRegistry.h"

namespace obre {

namespace {

using kube::Job;

// Failed whenever the job says so, even with pods still active; else running while any is.
std::pair<QString, QColor> runState(const Job &job)
{
    if (job.isFailed())
        return {QStringLiteral("Failed"), InspStyle::error};
    // An absent count is taken as 0. With `active` at 1 the job is running, unless the test above
    // has already called it failed.
    if (job.status && job.status->active.value_or(0) >= 1)
        return {QStringLiteral("Running"), InspStyle::warning};
    return {QStringLiteral("Completed"), InspStyle::healthy};
}

// Unlike `insp::createdRow` this sets no start time, so the text reads as of `now` until the
// content is built again.
InspRowData jobTimeRow(const QString &label, const QString &iso, const QDateTime &now)
{
    InspRowData made = insp::row(label, OBRETime::text(iso, OBRETime::Style::relative, now));
    made.tooltip = OBRETime::text(iso, OBRETime::Style::full, now);
    return made;
}

InspectorContent jobContent(const Job &job, const K8sInspectorContext &context)
{
    // Binding to a const reference keeps the returned temporary pair alive to the end of the
    // function.
    const auto &[stateText, stateColor] = runState(job);
    const auto &status = job.status;
    const auto &spec = job.spec;
    struct Counter {
        QString label;
        qint64 count;
        QColor busy;
    };
    // The order here is the order of the figures and of the STATUS rows. Without a status all
    // three counts are 0.
    const QList<Counter> counters = {
        {QStringLiteral("Active"), status ? status->active.value_or(0) : 0, InspStyle::warning},
        {QStringLiteral("Succeeded"), status ? status->succeeded.value_or(0) : 0, InspStyle::healthy},
        {QStringLiteral("Failed"), status ? status->failed.value_or(0) : 0, InspStyle::error}};

    InspectorContent content;
    content.header.title = kube::nameOrEmpty(job.metadata);
    content.header.statusDotColor = stateColor;
    content.header.iconSystemName = QStringLiteral("clock.badge.checkmark");
    content.header.actions = {insp::yamlAction(context.openYaml)};
    content.header.plainHover = true;
    content.header.chips = {{kube::namespaceOrDefault(job.metadata), InspStyle::accent}, {stateText, stateColor}};
    insp::setHeaderAge(content.header, job.metadata, context.now);
    // A counter takes its own colour from 1 up: 0 failed pods are drawn in the ordinary value
    // colour, 2 in the error colour.
    for (const Counter &counter : counters)
        content.figures.append(
            {counter.label, counter.count, counter.count >= 1 ? counter.busy : InspStyle::valueColor});

    QList<InspBlock> &blocks = content.blocks;
    insp::appendIdentityRows(blocks, job.metadata, context.now);
    // The test is for presence, not value: a spec that sets 0 still gets a row reading "0".
    if (spec && spec->completions)
        blocks.append(insp::row(QStringLiteral("Completions"), QString::number(*spec->completions)));
    if (spec && spec->parallelism)
        blocks.append(insp::row(QStringLiteral("Parallelism"), QString::number(*spec->parallelism)));
    if (status && status->startTime)
        blocks.append(jobTimeRow(QStringLiteral("Started"), *status->startTime, context.now));
    if (status && status->completionTime)
        blocks.append(jobTimeRow(QStringLiteral("Completed"), *status->completionTime, context.now));
    insp::appendMetadataMaps(blocks, job.metadata);

    blocks.append(InspSectionTitle{QStringLiteral("STATUS")});
    for (const Counter &counter : counters) {
        InspRowData row = insp::row(counter.label, QString::number(counter.count));
        if (counter.count >= 1)
            row.color = counter.busy;
        blocks.append(row);
    }
    InspConditionsSection conditions;
    // Type and status fall back to empty strings, while reason and message are handed on as they
    // are. The section is appended below even when the job has no conditions.
    if (status && status->conditions)
        for (const kube::DeploymentCondition &condition : *status->conditions)
            conditions.conditions.append({condition.type.value_or(QString()), condition.status.value_or(QString()),
                                          condition.reason, condition.message});
    blocks.append(conditions);
    // A query, not a list: the panel gets the events themselves through its `events` source.
    blocks.append(insp::eventsOf(Job::kind, job.metadata));
    return content;
}

} // namespace

K8sInspectorDescriptor jobInspector()
{
    return inspectorOf<Job>(K8sResource::jobs, &jobContent);
}

} // namespace obre
