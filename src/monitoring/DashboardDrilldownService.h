#pragma once

#include "model/Session.h"
#include "monitoring/DashboardDrilldown.h"
#include "monitoring/HostProbeRun.h"
#include "monitoring/ProbeTasks.h"

#include <QHash>
#include <QObject>
#include <QUuid>

namespace obre {

// The drill-down sections of every SSH host and kind, and the disk-usage scan of each
// host, fetched over ssh on request and kept until refreshed. One probe per host and kind
// (and one scan per host) runs at a time; a refreshed kind's running probe is stopped and
// its result never lands. UI thread only.
class DashboardDrilldownService : public QObject {
    Q_OBJECT
public:

    explicit DashboardDrilldownService(HostProbeEnvironment environment, QObject *parent = nullptr);

    // The session's UUID text (upper case), "_" and the kind's raw value.
    static QString stateKey(const Session &session, DashboardDrilldownKind kind);

    const QHash<QString, DrilldownSections> &sectionData() const { return m_sections; }
    const QHash<QString, DrilldownState> &probeStates() const { return m_states; }
    const QHash<QUuid, DrilldownSections> &duData() const { return m_duData; }
    const QHash<QUuid, DrilldownState> &duStates() const { return m_duStates; }

    DrilldownState state(const Session &session, DashboardDrilldownKind kind) const
    {
        return m_states.value(stateKey(session, kind));
    }
    // The kind's sections while it is available.
    std::optional<DrilldownSections> sections(const Session &session, DashboardDrilldownKind kind) const;

    void probe(const Session &session, DashboardDrilldownKind kind);
    void refresh(const Session &session, DashboardDrilldownKind kind);
    void scanDiskUsage(const Session &session);
    // Stops the session's running scan; its state becomes the cancelled failure.
    void cancelDiskUsage(const Session &session);
    // Forgets the session's scan state and result.
    void resetDiskUsage(const Session &session);
    // The failure text of a scan the user stopped.
    static QString diskUsageCancelledMessage();

signals:
    void sectionsChanged();

private:
    HostProbeEnvironment m_environment;
    QHash<QString, DrilldownSections> m_sections;
    QHash<QString, DrilldownState> m_states;
    QHash<QUuid, DrilldownSections> m_duData;
    QHash<QUuid, DrilldownState> m_duStates;
    ProbeTasks<QString> m_tasks;
    ProbeTasks<QUuid> m_duTasks;
};

} // namespace obre
