#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

namespace obre {

enum class K8sConnectionEventSeverity { info, warning, error };
QString toRaw(K8sConnectionEventSeverity severity);
std::optional<K8sConnectionEventSeverity> connectionEventSeverityFromRaw(QStringView raw);

// One step of one connection attempt.
struct K8sConnectionEvent {
    QUuid id = QUuid::createUuid();
    QDateTime timestamp = QDateTime::currentDateTimeUtc();
    K8sConnectionEventSeverity severity = K8sConnectionEventSeverity::info;
    QString stage;
    QString message;
    std::optional<QString> remediation;
    std::optional<QString> command;
    std::optional<QString> docsURL;

    bool operator==(const K8sConnectionEvent &) const = default;
};

// The steps of each cluster's current connection attempt, in memory only. It asks for the
// "Connection Updates" view once, on the first error of an attempt the user started.
// Main thread only; `record` may be called from any thread.
class K8sConnectionDiagnostics : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype maxEvents = 250;

    explicit K8sConnectionDiagnostics(QObject *parent = nullptr);

    void beginAttempt(const QUuid &clusterId, const QString &clusterName, bool userInitiated);
    void record(const QUuid &clusterId, K8sConnectionEventSeverity severity, const QString &stage,
                const QString &message, const std::optional<QString> &remediation = std::nullopt,
                const std::optional<QString> &command = std::nullopt,
                const std::optional<QString> &docsURL = std::nullopt);
    void append(const K8sConnectionEvent &event, const QUuid &clusterId);
    void setFailed(const QUuid &clusterId, bool failed);

    QList<K8sConnectionEvent> events(const QUuid &clusterId) const { return m_events.value(clusterId); }
    bool failed(const QUuid &clusterId) const { return m_failed.value(clusterId); }
    QString clusterName(const QUuid &clusterId) const { return m_clusterNames.value(clusterId); }
    std::optional<QUuid> autoPresentClusterId() const { return m_autoPresent; }
    void clearAutoPresent();
    // Asks the cluster's workspace to show the cluster's diagnostics (the user clicked its hint).
    void requestPresentation(const QUuid &clusterId);

    // What "Copy diagnostics" puts on the clipboard: a "Connection Updates: <name>" header, a
    // blank line, then one line per event ("HH:mm:ss  LEVEL [stage] message", local time) with
    // its remediation ("→ …") and command ("$ …") indented beneath it.
    QString diagnosticsText(const QUuid &clusterId) const;

signals:
    void eventsChanged(const QUuid &clusterId);
    void autoPresentClusterIdChanged();

private:
    QHash<QUuid, QList<K8sConnectionEvent>> m_events;
    QHash<QUuid, bool> m_failed;
    QHash<QUuid, QString> m_clusterNames;
    QSet<QUuid> m_autoPresented;
    QHash<QUuid, bool> m_userInitiated;
    std::optional<QUuid> m_autoPresent;
};

} // namespace obre
