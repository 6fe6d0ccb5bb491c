#pragma once

#include "runbooks/model/RunbookVocabulary.h"
#include "runbooks/store/RunbookProjectStore.h"

#include <QList>
#include <QString>
#include <QUuid>

namespace obre {

// One step of one project in the go-to-step palette.
struct QuickOpenStepRow {
    QString id; // project id "/" step id
    QUuid projectId;
    QString projectName;
    QUuid stepId;
    QString stepTitle; // "step" when the step has no title
    RunbookRuntime runtime = RunbookRuntime::bash;

    bool operator==(const QuickOpenStepRow &) const = default;
};

namespace RunbookQuickOpenRows {

// Every saved step of every project, in project then step order; a project whose pipeline
// is missing or unreadable has none.
QList<QuickOpenStepRow> build(const RunbookProjectStore &store);
// The rows whose title, project name or runtime name contains the query (trimmed of blanks,
// any case), in list order; every row for an empty query.
QList<QuickOpenStepRow> filter(const QList<QuickOpenStepRow> &rows, const QString &query);
// The index after moving by `step`, wrapping; unchanged for an empty list.
int moved(int index, int step, int count);

} // namespace RunbookQuickOpenRows

} // namespace obre
