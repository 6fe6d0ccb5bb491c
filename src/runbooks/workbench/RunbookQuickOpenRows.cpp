/*
 * Lists the steps of all projects for the go-to-step palette, narrows that list by a query and
 * moves the selection in it. build goes to the store for each project's pipeline, whereas filter
 * works on rows already built, so a changed query needs no new load. moved knows only indexes and
 * a count, which should be that of the filtered rows.
 */
#include "runbooks/workbench/RunbookQuickOpenRows.h"

#include "core/BlankText.h"

namespace obre::RunbookQuickOpenRows {

QList<QuickOpenStepRow> build(const RunbookProjectStore &store)
{
    QList<QuickOpenStepRow> rows;
    for (const RunbookProject &project : store.projects()) {
        const auto pipeline = store.loadPipeline(project);
        // One project that does not load is passed over, so the steps of the others are still
        // listed.
        if (!pipeline)
            continue;
        // The row id joins both ids, so a step id that occurs in two projects still gives two
        // different rows.
        for (const RunbookPipelineStep &step : pipeline->steps)
            rows << QuickOpenStepRow{project.id.toString(QUuid::WithoutBraces).toUpper() + u'/'
                                         + step.id.toString(QUuid::WithoutBraces).toUpper(),
                                     project.id, project.metadata.name, step.id,
                                     step.title.isEmpty() ? QStringLiteral("step") : step.title, step.runtime};
    }
    return rows;
}

QList<QuickOpenStepRow> filter(const QList<QuickOpenStepRow> &rows, const QString &query)
{
    const QString needle = trimSpacesAndTabs(query).toLower();
    if (needle.isEmpty())
        return rows;
    QList<QuickOpenStepRow> out;
    // Title and project name are lowered here, but the runtime's raw name is compared as it is, so
    // it has to be lower case to match the lowered query.
    for (const QuickOpenStepRow &row : rows)
        if (row.stepTitle.toLower().contains(needle) || row.projectName.toLower().contains(needle)
            || runbookRuntimes.toRaw(row.runtime).contains(needle))
            out << row;
    return out;
}

int moved(int index, int step, int count)
{
    // Adding count keeps the left side from going negative when moving back: index 0, step -1,
    // count 5 gives 4 % 5 = 4, and index 4, step 1 gives 10 % 5 = 0. This holds for an index
    // within the list and a step no lower than -count. An empty list is taken out first, as % 0 is
    // undefined.
    return count == 0 ? index : (index + step + count) % count;
}

} // namespace obre::RunbookQuickOpenRows
