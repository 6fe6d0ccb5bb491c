#pragma once

#include "runbooks/legacy/RunbookSchedule.h"

#include <QObject>

#include <functional>

namespace obre {

// The first-generation store: the user's own runbooks, the schedules and the run history,
// kept together in "runbooks_v2.json". A file that does not read whole is copied aside and
// left as it is: what did read is kept in memory, and nothing is written over the file for
// the rest of the process.
class RunbookStore : public QObject {
    Q_OBJECT
public:
    static constexpr int maxHistory = 100;
    static inline const QString fileName = QStringLiteral("runbooks_v2.json");

    // The program's file: "runbooks_v2.json" in the OBRE folder.
    static QString defaultPath();

    // Loads the file at `path` (none: no file, nothing saved).
    explicit RunbookStore(std::optional<QString> path, QObject *parent = nullptr);

    const QList<Runbook> &customRunbooks() const { return m_customRunbooks; }
    const QList<RunbookSchedule> &schedules() const { return m_schedules; }
    const QList<RunbookRun> &history() const { return m_history; }
    void setCustomRunbooks(QList<Runbook> runbooks) { m_customRunbooks = std::move(runbooks); }
    void setSchedules(QList<RunbookSchedule> schedules) { m_schedules = std::move(schedules); }

    // The built-ins first, then the user's own; lookups by id take the first match.
    QList<Runbook> allRunbooks() const;
    std::optional<Runbook> runbook(const QUuid &id) const;

    // Replaces the first schedule with the same id and saves; nothing when there is none.
    void updateSchedule(const RunbookSchedule &schedule);
    // Puts the run first, keeps the newest 100 and saves.
    void recordRun(const RunbookRun &run);
    // False when the file is protected after a damaged load, or the write failed.
    bool save();

    // Why the file did not read, with where its copy went; nothing after a clean load.
    std::optional<QString> loadError() const { return m_loadError; }
    bool isSavingAllowed() const { return !m_loadError; }
    std::optional<QString> path() const { return m_path; }

signals:
    void changed();

private:
    void load();

    std::optional<QString> m_path;
    QList<Runbook> m_customRunbooks;
    QList<RunbookSchedule> m_schedules;
    QList<RunbookRun> m_history;
    std::optional<QString> m_loadError;
};

} // namespace obre
