#pragma once

#include "logging/AuditEvent.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace obre {

class UserDefaults;
class AuditLogWriter;

// Where recorded events go on to the SIEM exporter. The SIEM area installs it once at start
// (isExportEnabled: SIEMSettings' answer; enqueue: the exporter's queue, which must return
// at once). Both are called on the UI thread.
struct SiemHandOff {
    std::function<bool()> isExportEnabled;
    std::function<void(const AuditEvent &)> enqueue;
};

// Who is recording: the account's short and full names and the machine's host name.
struct AuditIdentity {
    QString userName;
    QString fullUserName;
    QString machineName;

    static AuditIdentity current();
};

// The audit log: makes, keeps and writes audit events. Lives on the UI thread; the file is
// read, pruned and appended to by its own writer thread, in the order of recording, so no
// caller ever waits for the disk.
class AuditLogStore : public QObject {
    Q_OBJECT
public:
    static constexpr int maxMemoryEvents = 1000;
    static constexpr int defaultRetentionDays = 90;
    // A stored "audit.retentionDays" of 0 (the "Forever" choice) keeps events without limit.
    static constexpr int retentionForever = 0;

    // "audit.log.jsonl" in the OBRE data folder, the standard defaults, this account.
    static AuditLogStore &shared();

    // No file path: nothing is read or written, the in-memory list still works.
    AuditLogStore(std::optional<QString> logFilePath, UserDefaults &defaults,
                  AuditIdentity identity = AuditIdentity::current(), QObject *parent = nullptr);
    ~AuditLogStore() override;

    // Records one event; may be called from any thread (it is carried to the UI thread).
    void log(AuditCategory category, const QString &action, AuditSeverity severity,
             std::optional<AuditTargetType> targetType, std::optional<QUuid> targetId,
             std::optional<QString> targetName, std::optional<QString> environment, std::optional<QString> tabKind,
             std::optional<QString> sidebarSection, const QString &message, const QMap<QString, QString> &details,
             AuditResult result, std::optional<QString> errorMessage = std::nullopt);

    // Newest first, at most maxMemoryEvents.
    const QList<AuditEvent> &recentEvents() const { return m_recentEvents; }
    // True once the events of earlier runs have been read back.
    bool isLoaded() const { return m_loaded; }

    // Empties the list and the file; the new file starts with an event saying so, with the
    // number of events cleared when the caller knows it.
    void clear(std::optional<qint64> clearedEvents = std::nullopt);

    // The stored boolean under key, or fallback when nothing is stored.
    bool boolSetting(const QString &key, bool fallback) const;
    static bool boolSetting(const UserDefaults &defaults, const QString &key, bool fallback);
    // Days of retention from "audit.retentionDays"; nothing means forever.
    static std::optional<int> retentionDays(const UserDefaults &defaults);

    std::optional<QString> logFileURL() const { return m_logFilePath; }

    void setSiemHandOff(SiemHandOff handOff);

    // Hands a read-only descriptor of the log file (or -1 when there is none) and its size, once
    // every event recorded before this call is in it, to done on the writer's thread; done
    // owns the descriptor. Events recorded after this call are not in that size.
    void snapshotFile(std::function<void(int fd, qint64 size)> done);

    // Blocks until every event recorded so far is on disk (tests, benchmarks, shutdown).
    void waitForWrites();

signals:
    void recentEventsChanged();
    void eventRecorded(const obre::AuditEvent &event);
    void loaded();
    // The list and the file were emptied (the clearing event follows).
    void logCleared();

private:
    void record(AuditEvent event);
    void publishLoaded(QList<AuditEvent> events, quint64 generation);

    std::optional<QString> m_logFilePath;
    UserDefaults &m_defaults;
    AuditIdentity m_identity;
    QList<AuditEvent> m_recentEvents;
    bool m_loaded = false;
    quint64 m_generation = 0;
    SiemHandOff m_siem;
    std::unique_ptr<AuditLogWriter> m_writer;
};

} // namespace obre
