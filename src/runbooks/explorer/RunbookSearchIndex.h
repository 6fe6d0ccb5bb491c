#pragma once

#include "runbooks/model/RunbookPipelineStep.h"
#include "runbooks/store/RunbookProjectStore.h"

#include <QDateTime>
#include <QFileSystemWatcher>
#include <QFutureWatcher>
#include <QHash>
#include <QObject>

#include <optional>

namespace obre {

// One result of the workbench's global search.
struct RunbookSearchHit {
    enum class Kind { runbook, step, script };

    QString id; // "rb:", "rb-desc:", "st:" or "sc:" and the ids
    Kind kind = Kind::runbook;
    QUuid projectId;
    QString projectName;
    std::optional<QUuid> stepId;
    std::optional<QString> stepTitle; // "step" for an untitled step
    std::optional<RunbookRuntime> runtime;
    std::optional<QString> snippet;
    std::optional<std::pair<qsizetype, qsizetype>> highlight; // start and length in `snippet`, in UTF-16 units

    static QString badge(Kind kind);     // "RUNBOOK", "STEP", "SCRIPT"
    static QString badgeColor(Kind kind); // "#818CF8", …
    bool operator==(const RunbookSearchHit &) const = default;
};
size_t qHash(const RunbookSearchHit &hit, size_t seed = 0) noexcept;

// What the search looks through for one runbook.
struct RunbookSearchEntry {
    RunbookProject project;
    QList<RunbookPipelineStep> steps; // empty when the pipeline does not read
    QDateTime pipelineModified;
};

// The global search's index of every runbook and its steps. Pipelines are read off the UI
// thread; afterwards only runbooks whose "pipeline.json" changed (watched on disk, and on every
// change of the store's list) are read again. Lives on the UI thread.
class RunbookSearchIndex : public QObject {
    Q_OBJECT
public:
    explicit RunbookSearchIndex(RunbookProjectStore &store, QObject *parent = nullptr);
    ~RunbookSearchIndex() override;

    // The index as last read, in the store's order.
    const QList<RunbookSearchEntry> &entries() const { return m_entries; }
    bool isReady() const { return m_ready; }
    // Reads what changed since the last read (everything the first time).
    void refresh();

    // The hits of the query over the entries: per runbook its name or description hit, then per
    // step its title hit and its script hit. Case is ignored; spaces and tabs around the query
    // are too.
    static QList<RunbookSearchHit> search(const QList<RunbookSearchEntry> &entries, const QString &query);
    // Up to 40 characters (as the user sees them) on each side of the match, line breaks shown
    // as " ⏎ " and tabs as four spaces.
    static std::pair<QString, std::optional<std::pair<qsizetype, qsizetype>>>
    snippet(const QString &script, qsizetype matchStart, qsizetype matchLength, const QString &normalizedQuery);

signals:
    void updated();

private:
    void watchFolders();

    RunbookProjectStore &m_store;
    QList<RunbookSearchEntry> m_entries;
    bool m_ready = false;
    bool m_again = false;
    QFileSystemWatcher m_watcher;
    QFutureWatcher<QList<RunbookSearchEntry>> m_reading;
};

} // namespace obre
