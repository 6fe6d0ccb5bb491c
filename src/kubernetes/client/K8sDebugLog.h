#pragma once

#include <QDateTime>
#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace obre {

// The running trace of everything done against clusters: kept in memory (the newest 600
// entries) for the workspace's Debug tab and echoed to standard output with "[K8sDebug] ".
// Main thread only. Entries never carry a credential: of a token, password or key only its
// kind, size or a hash is written.
class K8sDebugLog : public QObject {
    Q_OBJECT
public:
    enum class Level { info, warn, error };
    struct Entry {
        QUuid id;
        QDateTime timestamp;
        Level level = Level::info;
        QString message;
    };
    static constexpr int maxEntries = 600;

    static K8sDebugLog &shared();
    explicit K8sDebugLog(QObject *parent = nullptr);

    // Any thread may log; a line from another thread joins the list on the log's own thread,
    // stamped when it was written.
    void log(const QString &message, Level level = Level::info);
    const QList<Entry> &entries() const { return m_entries; }
    void clear()
    {
        m_entries.clear();
        emit entriesChanged();
    }

    // The kubectl executable: the first executable file among the standard folders, then the
    // one the application's PATH leads to. Searched anew on every call.
    static std::optional<QString> kubectlPath();
    static QStringList kubectlCandidates();
    // The search itself, for tests: candidates in order, then `searchPath` (":"-separated).
    static std::optional<QString> findExecutable(const QString &name, const QStringList &candidates,
                                                 const QString &searchPath);

signals:
    void entriesChanged();

private:
    void append(const Entry &entry);

    QList<Entry> m_entries;
};

// A low-level diagnostic line ("[Tag] text") that is never kept (TLS evaluation, the exec
// plug-in trace, decode-failure dumps); it goes out through diagnostic().
void k8sTrace(const QString &line);

// The thread a diagnostic line names: "main", the thread's own name, or "bg" without one.
QString k8sThreadWord();

} // namespace obre
