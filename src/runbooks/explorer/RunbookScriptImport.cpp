/*
 * Reads the given files and folders, sorts them into scripts with a runtime and skipped entries
 * with a reason, and makes the scripts the steps of a new runbook. collect() only reads and does
 * not touch the store, so it can run on the background pool; createRunbook() takes its result and
 * does the writing. A file must decode as UTF-8 before classify() picks its runtime, from the
 * extension or else the shebang. An import that gets as far as the store ends in one audit entry,
 * success or failure.
 */
#include "runbooks/explorer/RunbookScriptImport.h"

#include "core/BackgroundPool.h"
#include "logging/AuditLogStore.h"
#include "runbooks/model/ScriptFileIcon.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>

namespace obre {

QString RunbookSkippedFile::reasonText() const
{
    switch (reason) {
    case Reason::notAScript:
        return QStringLiteral("Not a script");
    case Reason::notAPlaybook:
        return QStringLiteral("YAML that is not an Ansible playbook");
    case Reason::notUtf8:
        return QStringLiteral("Not UTF-8 text");
    case Reason::unreadable:
        return QStringLiteral("Could not be read");
    case Reason::linkOutsideFolder:
        return QStringLiteral("Link to a file outside the chosen folder");
    case Reason::folder:
        return QStringLiteral("Folders inside the chosen folder are not imported");
    }
    return {};
}

namespace RunbookScriptImport {

namespace {

bool isYaml(const QString &extension)
{
    // Compares exactly, so callers lower the case of the extension first.
    return extension == u"yml" || extension == u"yaml";
}

std::optional<RunbookRuntime> runtimeForShebang(const QString &text)
{
    if (!text.startsWith(QStringLiteral("#!")))
        return std::nullopt;
    // The first line without its "#!": in "#!/bin/sh\necho" the newline is at 9, so 7 characters,
    // "/bin/sh", are taken. Without a newline, -1 takes the rest of the text.
    const QString line = text.mid(2, text.indexOf(u'\n') < 0 ? -1 : text.indexOf(u'\n') - 2);
    // Splitting on any whitespace also drops the carriage return of a file with Windows line ends,
    // which would otherwise stick to the program name.
    QStringList words = line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return std::nullopt;
    QString program = QFileInfo(words.takeFirst()).fileName();
    if (program == u"env") {
        // Options of env are stepped over: "#!/usr/bin/env -S python3 -u" loses "-S" and leaves
        // python3 as the program.
        while (!words.isEmpty() && words.first().startsWith(u'-'))
            words.removeFirst();
        if (words.isEmpty())
            return std::nullopt;
        program = QFileInfo(words.first()).fileName();
    }
    // sh, bash, zsh, dash and ksh all become the bash runtime; the anchors keep a name such as
    // fish out.
    static const QRegularExpression shell(QStringLiteral("^(ba|z|da|k)?sh$"));
    static const QRegularExpression python(QStringLiteral("^python[0-9.]*$"));
    if (shell.match(program).hasMatch())
        return RunbookRuntime::bash;
    if (python.match(program).hasMatch())
        return RunbookRuntime::python;
    if (program == u"pwsh" || program == u"powershell")
        return RunbookRuntime::powershell;
    return std::nullopt;
}

struct ReadResult {
    std::optional<QString> text;
    // Means something only while `text` is empty. The default lets a bare `{}` stand for a file
    // that could not be read.
    RunbookSkippedFile::Reason failure = RunbookSkippedFile::Reason::unreadable;
};

ReadResult readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    // readAll() hands back what it got before an error, so without this check half a script could
    // be imported as a whole one.
    if (file.error() != QFileDevice::NoError)
        return {};
    // Stateless makes a character cut off at the end of the data an error; otherwise the decoder
    // would hold it back for a next chunk.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return {std::nullopt, RunbookSkippedFile::Reason::notUtf8};
    return {std::move(text)};
}

// `readPath` is where the bytes are (a link's target); `path` what the user sees.
void addFile(RunbookImportCollection &out, const QString &path, const QString &readPath)
{
    const ReadResult read = readText(readPath);
    if (!read.text) {
        out.skipped.append({path, read.failure});
        return;
    }
    const QFileInfo info(path);
    // Classified by the name the user sees, so a link "deploy.sh" to "run.txt" is judged as
    // "deploy.sh".
    if (const auto runtime = classify(info.fileName(), *read.text)) {
        // The title drops the last suffix only: "backup.tar.sh" becomes "backup.tar". A file named
        // just ".sh" has no base name and keeps its full name.
        out.scripts.append({path, info.completeBaseName().isEmpty() ? info.fileName() : info.completeBaseName(),
                            *runtime, *read.text});
        return;
    }
    out.skipped.append({path, isYaml(info.suffix().toLower()) ? RunbookSkippedFile::Reason::notAPlaybook
                                                              : RunbookSkippedFile::Reason::notAScript});
}

void addFolder(RunbookImportCollection &out, const QString &folderPath)
{
    const QDir folder(folderPath);
    // Link targets are compared in canonical form, so the root must be too; otherwise links inside
    // a folder that is itself reached through a link would count as outside.
    const QString root = folder.canonicalPath();
    // The System filter brings in broken links, so they are reported and not silently left out.
    // Sorting by name sets the order of the steps.
    const QFileInfoList entries =
        folder.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QFileInfo &entry : entries) {
        // Tested before isDir(), which follows links and would treat a link to a folder as a
        // folder.
        if (entry.isSymLink()) {
            // Empty when the target does not exist. The slash added to the root below keeps
            // siblings out: for root "/srv/ops", "/srv/ops2/a.sh" is outside.
            const QString target = entry.canonicalFilePath();
            if (target.isEmpty())
                out.skipped.append({entry.filePath(), RunbookSkippedFile::Reason::unreadable});
            else if (!target.startsWith(root + u'/'))
                out.skipped.append({entry.filePath(), RunbookSkippedFile::Reason::linkOutsideFolder});
            else if (QFileInfo(target).isDir())
                out.skipped.append({entry.filePath(), RunbookSkippedFile::Reason::folder});
            else
                addFile(out, entry.filePath(), target);
        } else if (entry.isDir()) {
            out.skipped.append({entry.filePath(), RunbookSkippedFile::Reason::folder});
        } else {
            addFile(out, entry.filePath(), entry.filePath());
        }
    }
}

QString countedWord(qsizetype count, const QString &word)
{
    // 1 gives "1 script", 3 gives "3 scripts" and 0 gives "0 scripts".
    return QString::number(count) + u' ' + word + (count == 1 ? QString() : QStringLiteral("s"));
}

} // namespace

bool isAnsiblePlaybook(const QString &text)
{
    // A playbook is a YAML list of plays; a play names its hosts or imports another playbook.
    static const QRegularExpression playKey(
        QStringLiteral("^(?:- +|  +)(hosts|import_playbook|ansible\\.builtin\\.import_playbook):"),
        QRegularExpression::MultilineOption);
    // Only the first line that is not blank, a comment, "---" or a YAML directive counts here. It
    // must open a list item, so a compose file starting with "services:" is turned down at once.
    const QStringList lines = text.split(u'\n');
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#') || line == u"---" || line.startsWith(QStringLiteral("%YAML")))
            continue;
        if (line != u"-" && !line.startsWith(QStringLiteral("- ")))
            return false;
        break;
    }
    // The key may stand on any line, at the start of an item or indented by two spaces or more: "-
    // name: Web" followed by "  hosts: all" passes. A text of comments alone has no such key and
    // fails.
    return playKey.match(text).hasMatch();
}

std::optional<RunbookRuntime> classify(const QString &fileName, const QString &text)
{
    const QString extension = QFileInfo(fileName).suffix().toLower();
    // YAML is also compose files and manifests: only a playbook is taken.
    if (isYaml(extension))
        return isAnsiblePlaybook(text) ? std::optional(RunbookRuntime::ansible) : std::nullopt;
    // A known extension settles the runtime whatever the shebang says; the shebang decides for
    // other names, such as one without a suffix.
    if (const auto runtime = runtimeForFileExtension(extension))
        return runtime;
    return runtimeForShebang(text);
}

RunbookImportCollection collect(const QStringList &paths)
{
    RunbookImportCollection out;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        // A path that does not exist leaves no trace, not even a skipped entry.
        if (!info.exists())
            continue;
        if (info.isDir())
            addFolder(out, path);
        else
            addFile(out, path, path);
    }
    // Named after the first accepted script, so skipped files have no say in it.
    out.runbookName = out.scripts.isEmpty() ? QStringLiteral("Imported Scripts") : runbookName(out.scripts.first().path);
    return out;
}

QFuture<RunbookImportCollection> collectInBackground(const QStringList &paths)
{
    return QtConcurrent::run(backgroundPool(), [paths] { return collect(paths); });
}

QString runbookName(const QString &firstFilePath)
{
    // "/srv/ops/a.sh" gives "ops"; for "/a.sh" the folder is the root, which has no name, and the
    // fallback is used.
    const QString folder = QFileInfo(QFileInfo(firstFilePath).absolutePath()).fileName();
    return folder.isEmpty() ? QStringLiteral("Imported Scripts") : folder;
}

RunbookPipelineStep makeStep(const RunbookImportedScript &script)
{
    RunbookPipelineStep step = RunbookPipelineStep::make(script.title, script.runtime, script.script);
    // Set whatever the script holds, matching the risk level createRunbook() gives the runbook.
    step.riskLevel = RunbookRiskLevel::disruptive;
    return step;
}

RunbookIOResult<RunbookProject> createRunbook(RunbookProjectStore &store, const RunbookImportCollection &collection,
                                              AuditLogStore *audit)
{
    // Turned down before the store or the audit log is touched, so an empty import leaves no
    // record.
    if (collection.scripts.isEmpty())
        return std::unexpected(RunbookIOError::fileSystem(QStringLiteral("No scripts to import")));
    AuditLogStore &log = audit ? *audit : AuditLogStore::shared();
    const qsizetype count = collection.scripts.size();
    // Records the failure and wraps the error for return, so each store step below can leave with
    // `return failed(...)`.
    const auto failed = [&](const RunbookIOError &error) {
        log.log(AuditCategory::runbook, QStringLiteral("runbook_import_failed"), AuditSeverity::warning, std::nullopt,
                std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                QStringLiteral("Failed to import scripts as runbook"), {{QStringLiteral("error"), error.description()}},
                AuditResult::failure, error.description());
        return std::unexpected(error);
    };

    auto project = store.createProject(collection.runbookName,
                                       QStringLiteral("Imported from ") + countedWord(count, QStringLiteral("external script")),
                                       RunbookCategory::custom, RunbookRiskLevel::disruptive,
                                       RunbookEnvironmentPolicy::requireConfirmation, RunbookSource::custom);
    if (!project)
        return failed(project.error());
    auto pipeline = store.loadPipeline(*project);
    if (!pipeline)
        return failed(pipeline.error());
    // Steps the new runbook may have come with make way for the imported ones, while the rest of
    // its loaded pipeline is kept.
    pipeline->steps.clear();
    for (const RunbookImportedScript &script : collection.scripts)
        pipeline->steps.append(makeStep(script));
    if (auto saved = store.savePipeline(*pipeline, *project); !saved)
        return failed(saved.error());
    // Asked for again after the save, so the caller gets the store's present record; the one from
    // creation stands in if the lookup finds nothing.
    const RunbookProject made = store.project(project->id).value_or(*project);
    log.log(AuditCategory::runbook, QStringLiteral("runbook_imported"), AuditSeverity::info, std::nullopt, made.id,
            made.metadata.name, std::nullopt, std::nullopt, std::nullopt,
            QStringLiteral("Imported ") + countedWord(count, QStringLiteral("script")) + QStringLiteral(" as runbook '") +
                made.metadata.name + u'\'',
            {{QStringLiteral("stepCount"), QString::number(count)}}, AuditResult::success);
    return made;
}

} // namespace RunbookScriptImport
} // namespace obre
