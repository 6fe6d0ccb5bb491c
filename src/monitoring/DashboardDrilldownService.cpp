#include "monitoring/DashboardDrilldownService.h"

#include "monitoring/ProbeScripts.h"

namespace obre {

namespace {

using Plain = DrilldownState::Plain;

std::any parsed(const QString &output)
{
    return std::any(DrilldownSections::parse(output));
}

} // namespace

DashboardDrilldownService &DashboardDrilldownService::shared()
{
    static auto *instance = new DashboardDrilldownService(HostProbeEnvironment{});
    return *instance;
}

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
    m_states.insert(key, DrilldownState::plain(Plain::probing));
    emit sectionsChanged();
    m_tasks.start(key, [&](quint64 generation) {
        return std::make_unique<HostProbeRun>(
            HostProbeKind::drilldown, session, drilldownScript(kind), m_environment.drilldownTimeout, m_environment,
            parsed, [this, key, generation](HostProbeOutcome outcome) {
                if (!m_tasks.finish(key, generation))
                    return;
                if (outcome.failure) {
                    m_states.insert(key, DrilldownState::failed(outcome.failure->message));
                } else {
                    m_sections.insert(key, std::any_cast<DrilldownSections>(std::move(outcome.parsed)));
                    m_states.insert(key, DrilldownState::plain(Plain::available));
                }
                emit sectionsChanged();
            });
    });
}

void DashboardDrilldownService::refresh(const Session &session, DashboardDrilldownKind kind)
{
    const QString key = stateKey(session, kind);
    m_tasks.cancel(key);
    if (m_states.remove(key) + m_sections.remove(key) > 0)
        emit sectionsChanged();
    probe(session, kind);
}

void DashboardDrilldownService::probeDiskUsage(const Session &session)
{
    if (session.type != SessionType::ssh)
        return;
    const QUuid id = session.id;
    if (m_duStates.value(id).is(Plain::probing))
        return;
    m_duStates.insert(id, DrilldownState::plain(Plain::probing));
    emit sectionsChanged();
    m_duTasks.start(id, [&](quint64 generation) {
        return std::make_unique<HostProbeRun>(
            HostProbeKind::drilldown, session, ProbeScripts::diskUsage(), m_environment.diskUsageTimeout, m_environment,
            parsed, [this, id, generation](HostProbeOutcome outcome) {
                if (!m_duTasks.finish(id, generation))
                    return;
                if (outcome.failure) {
                    m_duStates.insert(id, DrilldownState::failed(outcome.failure->message));
                } else {
                    m_duData.insert(id, std::any_cast<DrilldownSections>(std::move(outcome.parsed)));
                    m_duStates.insert(id, DrilldownState::plain(Plain::available));
                }
                emit sectionsChanged();
            });
    });
}

} // namespace obre

#include "moc_DashboardDrilldownService.cpp"
