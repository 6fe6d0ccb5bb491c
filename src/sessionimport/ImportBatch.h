#pragma once

#include "appstate/AppState.h"
#include "model/Session.h"
#include "security/EnvironmentSafeguards.h"
#include "sessionimport/ImportRows.h"

#include <QList>
#include <QString>

#include <expected>
#include <functional>
#include <optional>

namespace obre {

// How many rows an import created, updated, skipped and failed.
struct ImportCounts {
    qint64 created = 0;
    qint64 updated = 0;
    qint64 skipped = 0;
    qint64 failed = 0;
    bool operator==(const ImportCounts &) const = default;
};

// A saved session whose environment an "Update Existing" import changes.
struct ImportEnvironmentChange {
    QUuid sessionId;
    QString name;
    EnvironmentID from;
    EnvironmentID to;
    bool operator==(const ImportEnvironmentChange &) const = default;
};

// What both bulk imports (CSV and screenshot) turn reviewed rows into.
struct ImportBatchRules {
    SessionType type = SessionType::ssh;
    QString domain; // remote-desktop sessions only
    DuplicateHandling mode = DuplicateHandling::skip;
    // "Bulk SSH import" / "Screenshot SSH import": the console line and audit message.
    QString summaryLead;
    QString source;
    // Whether the row's environment was named by the user; an update keeps the saved
    // session's environment otherwise.
    std::function<bool(const ImportPreviewRow &)> namesEnvironment;
    // An update keeps the saved session's name: a screenshot's row is named after its host,
    // which says nothing of what the user called the session (a CSV names it on purpose).
    bool keepsSavedName = false;
};

// The environment an imported row gives a session: the one it names, else DEV.
EnvironmentID importedEnvironment(const ImportPreviewRow &row);
Session newImportedSession(const ImportPreviewRow &row, const ImportBatchRules &rules);
Session updatedImportedSession(const ImportPreviewRow &row, const Session &saved, const ImportBatchRules &rules);

struct ImportBatchPlan {
    SessionImportBatch batch;
    ImportCounts counts;
};
// Every row counted once; two rows updating one session build on each other.
ImportBatchPlan planImport(const QList<ImportPreviewRow> &rows, const ImportBatchRules &rules,
                           const std::function<std::optional<Session>(const QUuid &)> &savedSession);

// The row marked as repeating the first saved session of the same type, host, port and user
// name; rows with errors are never marked.
ImportPreviewRow markDuplicateRow(ImportPreviewRow row, const QList<Session> &sessions, SessionType type);

// Writes the rows as one change of the inventory; the counts, or why nothing was written.
std::expected<ImportCounts, QString> runImport(AppState &appState, const QList<ImportPreviewRow> &rows,
                                               const ImportBatchRules &rules);

// Updates that move a saved session into or out of STAGING or PROD, and the typed
// confirmation they need.
QList<ImportEnvironmentChange> protectedEnvironmentChanges(const QList<ImportPreviewRow> &rows,
                                                           const ImportBatchRules &rules,
                                                           const QList<Session> &sessions);
std::optional<SafeguardConfirmation> environmentChangeConfirmation(const QList<ImportEnvironmentChange> &changes);
QString environmentChangeLine(const ImportEnvironmentChange &change);

} // namespace obre
