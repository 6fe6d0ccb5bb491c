#pragma once

#include "runbooks/model/RunbookPipelineStep.h"
#include "runbooks/store/RunbookProjectStore.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>

namespace obre {

class AuditLogStore;

// A file the import leaves out, and why.
struct RunbookSkippedFile {
    enum class Reason { notAScript, notAPlaybook, notUtf8, unreadable, linkOutsideFolder, folder };

    QString path;
    Reason reason = Reason::notAScript;

    // "Not a script", "YAML that is not an Ansible playbook", …
    QString reasonText() const;
    bool operator==(const RunbookSkippedFile &) const = default;
};

// One script the import turns into a step.
struct RunbookImportedScript {
    QString path;
    QString title; // the file name without its last extension
    RunbookRuntime runtime = RunbookRuntime::bash;
    QString script;
};

// What picked or dropped paths hold: the scripts in order, the files left out, and the name
// the new runbook takes.
struct RunbookImportCollection {
    QList<RunbookImportedScript> scripts;
    QList<RunbookSkippedFile> skipped;
    QString runbookName;
};

// Turns script files into a new runbook. Imported steps have had nobody assess them: they
// are marked disruptive, the runbook is recorded as imported and asks for confirmation before
// it runs anywhere.
namespace RunbookScriptImport {

// The runtime of a file by its extension (lower-cased) or, failing that, its "#!" line;
// YAML counts only when it reads as an Ansible playbook. Nothing: not a script.
std::optional<RunbookRuntime> classify(const QString &fileName, const QString &text);
bool isAnsiblePlaybook(const QString &text);

// Reads the paths: a folder gives its own files, one level deep and sorted by name; hidden
// entries are left out; a symbolic link is followed only when it stays inside its folder.
// Blocking: run it off the UI thread.
RunbookImportCollection collect(const QStringList &paths);
QFuture<RunbookImportCollection> collectInBackground(const QStringList &paths);

// "Imported Scripts" when the folder of the first file has no name.
QString runbookName(const QString &firstFilePath);
RunbookPipelineStep makeStep(const RunbookImportedScript &script);

// Creates the runbook with one step per script and records "runbook_imported" or
// "runbook_import_failed" (`audit`: the shared log when none). A collection without scripts
// creates nothing and records nothing.
RunbookIOResult<RunbookProject> createRunbook(RunbookProjectStore &store, const RunbookImportCollection &collection,
                                              AuditLogStore *audit = nullptr);

} // namespace RunbookScriptImport
} // namespace obre
