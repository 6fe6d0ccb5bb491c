#include "kubernetes/runtime/K8sConnectionDiagnostics.h"

#include <QMetaObject>
#include <QPointer>

namespace obre {

QString toRaw(K8sConnectionEventSeverity severity)
{
    switch (severity) {
    case K8sConnectionEventSeverity::info:
        return QStringLiteral("info");
    case K8sConnectionEventSeverity::warning:
        return QStringLiteral("warning");
    case K8sConnectionEventSeverity::error:
        return QStringLiteral("error");
    }
    return {};
}

std::optional<K8sConnectionEventSeverity> connectionEventSeverityFromRaw(QStringView raw)
{
    for (auto severity :
         {K8sConnectionEventSeverity::info, K8sConnectionEventSeverity::warning, K8sConnectionEventSeverity::error}) {
        if (raw == toRaw(severity))
            return severity;
    }
    return std::nullopt;
}

K8sConnectionDiagnostics::K8sConnectionDiagnostics(QObject *parent)
    : QObject(parent)
{
}

void K8sConnectionDiagnostics::beginAttempt(const QUuid &clusterId, const QString &clusterName, bool userInitiated)
{
    m_events.insert(clusterId, {});
    m_failed.insert(clusterId, false);
    m_clusterNames.insert(clusterId, clusterName);
    m_autoPresented.remove(clusterId);
    m_userInitiated.insert(clusterId, userInitiated);
    emit eventsChanged(clusterId);
    record(clusterId, K8sConnectionEventSeverity::info, QStringLiteral("Connect"),
           QStringLiteral("Starting connection to %1…").arg(clusterName));
}

void K8sConnectionDiagnostics::record(const QUuid &clusterId, K8sConnectionEventSeverity severity, const QString &stage,
                                      const QString &message, const std::optional<QString> &remediation,
                                      const std::optional<QString> &command, const std::optional<QString> &docsURL)
{
    K8sConnectionEvent event;
    event.severity = severity;
    event.stage = stage;
    event.message = message;
    event.remediation = remediation;
    event.command = command;
    event.docsURL = docsURL;
    // Even on the main thread the event joins the list a turn later, so that the appends run in
    // the order they were queued whichever thread recorded them.
    QMetaObject::invokeMethod(
        this, [this, event, clusterId] { append(event, clusterId); }, Qt::QueuedConnection);
}

void K8sConnectionDiagnostics::append(const K8sConnectionEvent &event, const QUuid &clusterId)
{
    QList<K8sConnectionEvent> &events = m_events[clusterId];
    events.append(event);
    if (events.size() > maxEvents)
        events.remove(0, events.size() - maxEvents);
    // The flag is set before the change is told: a reader of the failed flag answers the signal.
    const bool error = event.severity == K8sConnectionEventSeverity::error;
    if (error)
        m_failed.insert(clusterId, true);
    emit eventsChanged(clusterId);
    if (!error)
        return;
    if (m_userInitiated.value(clusterId) && !m_autoPresented.contains(clusterId)) {
        m_autoPresented.insert(clusterId);
        m_autoPresent = clusterId;
        emit autoPresentClusterIdChanged();
    }
}

void K8sConnectionDiagnostics::setFailed(const QUuid &clusterId, bool failed)
{
    m_failed.insert(clusterId, failed);
    emit eventsChanged(clusterId);
}

void K8sConnectionDiagnostics::clearAutoPresent()
{
    if (!m_autoPresent)
        return;
    m_autoPresent.reset();
    emit autoPresentClusterIdChanged();
}

void K8sConnectionDiagnostics::requestPresentation(const QUuid &clusterId)
{
    m_autoPresent = clusterId;
    emit autoPresentClusterIdChanged();
}

QString K8sConnectionDiagnostics::diagnosticsText(const QUuid &clusterId) const
{
    const auto named = m_clusterNames.constFind(clusterId);
    QStringList lines{QStringLiteral("Connection Updates: ")
                          + (named == m_clusterNames.cend() ? clusterId.toString(QUuid::WithoutBraces).toUpper()
                                                            : *named),
                      QString()};
    const QString indent(20, QLatin1Char(' '));
    for (const K8sConnectionEvent &event : m_events.value(clusterId)) {
        const QString level = toRaw(event.severity).toUpper().leftJustified(5, QLatin1Char(' '), true);
        lines << event.timestamp.toLocalTime().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("  ") + level
                     + QStringLiteral(" [") + event.stage + QStringLiteral("] ") + event.message;
        if (event.remediation)
            lines << indent + QStringLiteral("\u2192 ") + *event.remediation;
        if (event.command)
            lines << indent + QStringLiteral("$ ") + *event.command;
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace obre

#include "moc_K8sConnectionDiagnostics.cpp"
