#pragma once

#include "runbooks/model/RunbookMetadata.h"
#include "runbooks/model/RunbookPipeline.h"
#include "runbooks/store/RunbookProjectIO.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace obre {

// One project folder under "projects", named by its id, with its metadata.
struct RunbookProject {
    QUuid id;
    QString folderPath;
    RunbookMetadata metadata;

    QString filePath(const QString &name) const { return folderPath + u'/' + name; }

    // A project is its id, whatever else it holds.
    bool operator==(const RunbookProject &other) const { return id == other.id; }
};

// A folder under "projects" named like a project whose "metadata.json" did not read.
struct UnreadableRunbookProject {
    QString folderName;
    QString reason;

    bool operator==(const UnreadableRunbookProject &) const = default;
};

// One user-visible change of the project list, for the audit log: "runbook_created",
// "runbook_duplicated" or "runbook_deleted", the project, and the error when it failed.
struct RunbookProjectAuditRecord {
    QString action;
    QUuid projectId; // null when no project was made
    QString projectName;
    std::optional<QString> error;
};

// The runbook projects on disk: lists, creates, updates, duplicates and deletes them and keeps
// "library.json" in step with the list. Lives on the UI thread; its files are small and are
// read and written there.
class RunbookProjectStore : public QObject {
    Q_OBJECT
public:
    using RootProvider = std::function<std::optional<QString>()>;
    using Clock = std::function<QDateTime()>;
    using AuditHook = std::function<void(const RunbookProjectAuditRecord &)>;

    static inline const QString projectsFolderName = QStringLiteral("projects");
    static inline const QString metadataFileName = QStringLiteral("metadata.json");
    static inline const QString pipelineFileName = QStringLiteral("pipeline.json");
    static inline const QString gitignoreFileName = QStringLiteral(".gitignore");
    static inline const QString libraryFileName = QStringLiteral("library.json");
    static const QStringList workingFolders; // "scripts", "config", "templates"
    // The 157 bytes every new project's ".gitignore" holds.
    static const QByteArray gitignoreText;

    // The program's store: loaded from the "Runbooks" folder, its creations, duplicates and
    // deletions audited, the first-generation runbooks migrated into it.
    static std::unique_ptr<RunbookProjectStore> makeProgramStore();

    // Loads the projects under the root the provider names (the program's "Runbooks" folder
    // by default).
    explicit RunbookProjectStore(RootProvider root = RunbookProjectIO::runbooksRoot, Clock clock = {},
                                 QObject *parent = nullptr);

    // Newest `updatedAt` first.
    const QList<RunbookProject> &projects() const { return m_projects; }
    std::optional<QDateTime> lastLoadedAt() const { return m_lastLoadedAt; }
    std::optional<QString> loadError() const { return m_loadError; }
    // The folders the last load left out because their metadata did not read.
    const QList<UnreadableRunbookProject> &unreadableProjects() const { return m_unreadable; }

    // Lists the projects on disk again. A project that does not read is reported and left
    // out; the others are listed all the same.
    void reload();
    // A load problem found outside the list itself (the migration of first-generation runbooks).
    void reportLoadError(const QString &error);

    RunbookIOResult<RunbookProject> createProject(const QString &name, const QString &description,
                                                  RunbookCategory category, RunbookRiskLevel riskLevel,
                                                  RunbookEnvironmentPolicy environmentPolicy, RunbookSource source);
    // The empty pipeline when the project has no "pipeline.json"; a file that does not read
    // is an error, never the empty pipeline.
    RunbookIOResult<RunbookPipeline> loadPipeline(const RunbookProject &project) const;
    // Writes the pipeline and brings the project's runtimes in line; when that fails the
    // pipeline file is again what it was.
    RunbookIOResult<> savePipeline(const RunbookPipeline &pipeline, const RunbookProject &project);
    RunbookIOResult<> writePipeline(const RunbookPipeline &pipeline, const RunbookProject &project);
    RunbookIOResult<> updateRuntimes(const RunbookProject &project, RunbookRuntimes runtimes,
                                     RunbookCapabilities capabilities);
    static RunbookCapabilities capabilities(RunbookRuntimes runtimes) { return capabilitiesForRuntimes(runtimes); }
    // A new draft named "<name> Copy" with the source's pipeline and working folders.
    RunbookIOResult<RunbookProject> duplicateProject(const RunbookProject &project);
    RunbookIOResult<> deleteProject(const RunbookProject &project);
    // Rewrites "library.json" from the list; a failure says nothing and changes nothing else.
    void writeLibraryIndex();

    // Where creations, duplicates and deletions are recorded (the audit log for the program's
    // store; nowhere by default).
    void setAuditHook(AuditHook hook) { m_audit = std::move(hook); }

    // The project of an id, when listed.
    std::optional<RunbookProject> project(const QUuid &id) const;

signals:
    void projectsChanged();
    void loadStateChanged(); // lastLoadedAt, loadError, unreadableProjects

private:
    QDateTime now() const;
    void setProjects(QList<RunbookProject> projects);
    // Writes a record's file; an existing file that does not read as that record is first
    // copied aside, and kept in place when the copy can't be made.
    RunbookIOResult<> writeOver(const QString &path, const QByteArray &bytes,
                                const std::function<bool(const QByteArray &)> &readsBack);

    RunbookIOResult<RunbookProject> makeProject(const QString &name, const QString &description,
                                                RunbookCategory category, RunbookRiskLevel riskLevel,
                                                RunbookEnvironmentPolicy environmentPolicy, RunbookSource source);
    RunbookIOResult<RunbookProject> makeDuplicate(const RunbookProject &project);
    RunbookIOResult<> removeProject(const RunbookProject &project);
    // Hands the outcome to the audit hook and returns it.
    template<typename T>
    T audited(const QString &action, const QUuid &id, const QString &name, T result);

    RootProvider m_root;
    Clock m_clock;
    AuditHook m_audit;
    QList<RunbookProject> m_projects;
    std::optional<QDateTime> m_lastLoadedAt;
    std::optional<QString> m_loadError;
    QList<UnreadableRunbookProject> m_unreadable;
};

} // namespace obre
