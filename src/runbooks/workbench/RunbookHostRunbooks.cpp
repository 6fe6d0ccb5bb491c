/*
 * Decides which runbooks a host is offered and how their lifecycle stage is shown. Projects are
 * filtered by their declared capabilities, first-generation runbooks by session type, target type
 * and enabled flag. Both filters copy the matches in their input order, and targetOf turns the
 * host into the target to select.
 */
#include "runbooks/workbench/RunbookHostRunbooks.h"

#include "runbooks/workbench/RunbookTargetEntries.h"

namespace obre::RunbookHostRunbooks {

bool isListed(const RunbookProject &project, const Session &)
{
    // A host target offers a Linux host whatever its session's type; the run's change review
    // then keeps only the steps the host can take.
    const RunbookCapabilities declared = project.metadata.runtimeCapabilities;
    // One matching capability is enough: a project that declares the Linux host and others besides
    // is listed, one that declares only others is not.
    return declared.isEmpty() || declared.contains(RunbookRuntimeCapability::linuxHost);
}

QList<RunbookProject> listed(const QList<RunbookProject> &projects, const Session &host)
{
    QList<RunbookProject> out;
    for (const RunbookProject &project : projects)
        if (isListed(project, host))
            out << project;
    return out;
}

QList<Runbook> firstGenerationFor(const QList<Runbook> &runbooks, const Session &host)
{
    QList<Runbook> out;
    // Checked once before the loop, since the session type rules out the whole list and not single
    // runbooks.
    if (host.type != SessionType::ssh)
        return out;
    for (const Runbook &runbook : runbooks)
        if (runbook.isEnabled && runbook.targetType == RunbookTargetType::host)
            out << runbook;
    return out;
}

// Carries just the session's id, so whoever needs the host's details must look the session up
// again.
TargetIdent targetOf(const Session &host)
{
    return TargetIdent::session(host.id);
}

// The stage names and the colours in lifecycleColor are separate switches; a new stage needs a
// case in both.
QString lifecycleLabel(RunbookLifecycleStage stage)
{
    switch (stage) {
    case RunbookLifecycleStage::draft:
        return QStringLiteral("Draft");
    case RunbookLifecycleStage::validated:
        return QStringLiteral("Validated");
    case RunbookLifecycleStage::ready:
        return QStringLiteral("Ready");
    case RunbookLifecycleStage::production:
        return QStringLiteral("Production");
    case RunbookLifecycleStage::deprecated:
        return QStringLiteral("Deprecated");
    case RunbookLifecycleStage::archived:
        return QStringLiteral("Archived");
    }
    // An empty string for a value outside the cases; lifecycleColor answers such a value with an
    // invalid colour.
    return {};
}

QColor lifecycleColor(RunbookLifecycleStage stage)
{
    switch (stage) {
    case RunbookLifecycleStage::draft:
        return {0x94, 0xA3, 0xB8};
    case RunbookLifecycleStage::validated:
        return {0x64, 0xB5, 0xF6};
    case RunbookLifecycleStage::ready:
        return {0x4A, 0xDE, 0x80};
    case RunbookLifecycleStage::production:
        return {0x22, 0xD3, 0xEE};
    case RunbookLifecycleStage::deprecated:
        return {0xF5, 0x9E, 0x0B};
    case RunbookLifecycleStage::archived:
        return {0x6E, 0x6E, 0x6E};
    }
    return {};
}

} // namespace obre::RunbookHostRunbooks
