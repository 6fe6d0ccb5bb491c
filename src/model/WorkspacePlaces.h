#pragma once

#include "core/EnumTable.h"
#include "model/RawValue.h"

#include <QHashFunctions>
#include <QString>
#include <QUuid>

#include <array>

namespace obre {

// The sections of a host dashboard tab.
enum class DashboardSection { overview, cpu, ram, disk, gpu, processes, thermal, raw };

inline constexpr EnumTable dashboardSections{std::array{
    EnumEntry{DashboardSection::overview, "overview"},
    EnumEntry{DashboardSection::cpu, "cpu"},
    EnumEntry{DashboardSection::ram, "ram"},
    EnumEntry{DashboardSection::disk, "disk"},
    EnumEntry{DashboardSection::gpu, "gpu"},
    EnumEntry{DashboardSection::processes, "processes"},
    EnumEntry{DashboardSection::thermal, "thermal"},
    EnumEntry{DashboardSection::raw, "raw"},
}};
inline constexpr auto allDashboardSections = dashboardSections.values();

QString toRaw(DashboardSection section);
template<>
std::optional<DashboardSection> fromRaw<DashboardSection>(QStringView raw);

// The sections of the monitoring page.
enum class MonitoringSection {
    overview,
    cpu,
    ram,
    disk,
    gpu,
    processes,
    thermal,
    stream,
    connectivity,
    runtime,
    issues,
    raw
};

// Display names are the section titles.
inline constexpr EnumTable monitoringSections{std::array{
    EnumEntry{MonitoringSection::overview, "overview", "Overview"},
    EnumEntry{MonitoringSection::cpu, "cpu", "CPU"},
    EnumEntry{MonitoringSection::ram, "ram", "RAM"},
    EnumEntry{MonitoringSection::disk, "disk", "Disk"},
    EnumEntry{MonitoringSection::gpu, "gpu", "GPU"},
    EnumEntry{MonitoringSection::processes, "processes", "Processes"},
    EnumEntry{MonitoringSection::thermal, "thermal", "Thermal"},
    EnumEntry{MonitoringSection::stream, "stream", "Stream"},
    EnumEntry{MonitoringSection::connectivity, "connectivity", "Connectivity"},
    EnumEntry{MonitoringSection::runtime, "runtime", "Runtime"},
    EnumEntry{MonitoringSection::issues, "issues", "Issues"},
    EnumEntry{MonitoringSection::raw, "raw", "Raw"},
}};
inline constexpr auto allMonitoringSections = monitoringSections.values();

QString toRaw(MonitoringSection section);
template<>
std::optional<MonitoringSection> fromRaw<MonitoringSection>(QStringView raw);
QString title(MonitoringSection section);
// The symbol name of the section's icon.
QString iconName(MonitoringSection section);

// What the monitoring page looks at: a host, tunnel, port forward or RDP session by id, or
// everything.
struct MonitoringTarget {
    enum class Kind { host, tunnel, kubernetesPortForward, rdp, global };

    Kind kind = Kind::global;
    QUuid id; // null for global

    static MonitoringTarget host(const QUuid &id) { return {Kind::host, id}; }
    static MonitoringTarget tunnel(const QUuid &id) { return {Kind::tunnel, id}; }
    static MonitoringTarget kubernetesPortForward(const QUuid &id) { return {Kind::kubernetesPortForward, id}; }
    static MonitoringTarget rdp(const QUuid &id) { return {Kind::rdp, id}; }
    static MonitoringTarget global() { return {}; }

    bool operator==(const MonitoringTarget &) const = default;
};

inline size_t qHash(const MonitoringTarget &target, size_t seed = 0)
{
    return qHashMulti(seed, int(target.kind), target.id);
}

// Where a node of the topology view leads.
struct TopologyNodeDestination {
    enum class Kind { kubernetesCluster, kubernetesWebUISession, localMachine };

    Kind kind = Kind::localMachine;
    QUuid id; // the cluster record or the web-UI tab; null for the local machine

    static TopologyNodeDestination kubernetesCluster(const QUuid &id) { return {Kind::kubernetesCluster, id}; }
    static TopologyNodeDestination kubernetesWebUISession(const QUuid &id)
    {
        return {Kind::kubernetesWebUISession, id};
    }
    static TopologyNodeDestination localMachine() { return {}; }

    bool operator==(const TopologyNodeDestination &) const = default;
};

inline size_t qHash(const TopologyNodeDestination &destination, size_t seed = 0)
{
    return qHashMulti(seed, int(destination.kind), destination.id);
}

// The sub-panel of a web tab's dashboard.
enum class WebDashboardSubpanel { web };

} // namespace obre
