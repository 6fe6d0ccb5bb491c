#include "monitoring/DashboardDrilldownService.h"

#include "monitoring/ProbeScripts.h"

namespace obre {

namespace {

using Plain = DrilldownState::Plain;

// Marks the key probing and runs the script; its sections or its failure land under the key.
template<typename Key>
void startSections(DashboardDrilldownService *service, const HostProbeEnvironment &environment,
                   ProbeTasks<Key> &tasks, QHash<Key, DrilldownState> &states, QHash<Key, DrilldownSections> &data,
                   const Key &key, const Session &session, const QString &script, std::chrono::milliseconds timeout)
{
    states.insert(key, DrilldownState::plain(Plain::probing));
    emit service->sectionsChanged();
    tasks.start(key, [&](quint64 generation) {
        return std::make_unique<HostProbeRun>(
            HostProbeKind::drilldown, session, script, timeout, environment,
            [](const QString &output) { return std::any(DrilldownSections::parse(output)); },
            [service, &tasks, &states, &data, key, generation](HostProbeOutcome outcome) {
                if (!tasks.finish(key, generation))
                    return;
                if (outcome.failure) {
                    states.insert(key, DrilldownState::failed(outcome.failure->message));
                } else {
                    data.insert(key, std::any_cast<DrilldownSections>(std::move(outcome.parsed)));
                    states.insert(key, DrilldownState::plain(Plain::available));
                }
                emit service->sectionsChanged();
            });
    });
}

} // namespace

DashboardDrilldownService::DashboardDrilldownService(HostProbeEnvironment environment, QObject *parent)
    : QObject(parent)
    , m_environment(std::move(environment))
{
}

QString DashboardDrilldownService::stateKey(const Session &session, DashboardDrilldownKind kind)
{
    return session.id.toString(QUuid::WithoutBraces).toUpper() + QLatin1Char('_') + dashboardDrilldownKinds.toRaw(kind);
}

std::optional<DrilldownSections> DashboardDrilldownService::sections(const Session &session,
                                                                     DashboardDrilldownKind kind) const
{
    const QString key = stateKey(session, kind);
    if (!m_states.value(key).is(Plain::available))
        return std::nullopt;
    const auto it = m_sections.constFind(key);
    if (it == m_sections.constEnd())
        return std::nullopt;
    return *it;
}

void DashboardDrilldownService::probe(const Session &session, DashboardDrilldownKind kind)
{
    if (session.type != SessionType::ssh)
        return;
    const QString key = stateKey(session, kind);
    const DrilldownState current = m_states.value(key);
    if (current.is(Plain::probing) || current.is(Plain::available))
        return;
    startSections(this, m_environment, m_tasks, m_states, m_sections, key, session, drilldownScript(kind),
                  m_environment.drilldownTimeout);
}

void DashboardDrilldownService::refresh(const Session &session, DashboardDrilldownKind kind)
{
    const QString key = stateKey(session, kind);
    m_tasks.cancel(key);
    if (m_states.remove(key) + m_sections.remove(key) > 0)
        emit sectionsChanged();
    probe(session, kind);
}

void DashboardDrilldownService::scanDiskUsage(const Session &session)
{
    if (session.type != SessionType::ssh)
        return;
    const QUuid id = session.id;
    if (m_duStates.value(id).is(Plain::probing))
        return;
    startSections(this, m_environment, m_duTasks, m_duStates, m_duData, id, session, ProbeScripts::diskUsage(),
                  m_environment.diskUsageTimeout);
}

void DashboardDrilldownService::cancelDiskUsage(const Session &session)
{
    if (!m_duStates.value(session.id).is(Plain::probing))
        return;
    m_duTasks.cancel(session.id);
    m_duStates.insert(session.id, DrilldownState::failed(diskUsageCancelledMessage()));
    emit sectionsChanged();
}

void DashboardDrilldownService::resetDiskUsage(const Session &session)
{
    m_duTasks.cancel(session.id);
    if (m_duStates.remove(session.id) + m_duData.remove(session.id) > 0)
        emit sectionsChanged();
}

QString DashboardDrilldownService::diskUsageCancelledMessage()
{
    return QStringLiteral("Cancelled.");
}

} // namespace obre

#include "moc_DashboardDrilldownService.cpp"
