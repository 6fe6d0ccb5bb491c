#include "model/WorkspacePlaces.h"

namespace obre {

namespace {

constexpr std::array<const char *, 12> monitoringSectionIcons{"square.grid.2x2",
                                                              "cpu",
                                                              "memorychip",
                                                              "externaldrive",
                                                              "display",
                                                              "list.bullet",
                                                              "thermometer.medium",
                                                              "video",
                                                              "network",
                                                              "clock",
                                                              "exclamationmark.triangle",
                                                              "terminal"};

} // namespace

QString toRaw(DashboardSection section)
{
    return dashboardSections.toRaw(section);
}

template<>
std::optional<DashboardSection> fromRaw<DashboardSection>(QStringView raw)
{
    return dashboardSections.fromRaw(raw);
}

QString toRaw(MonitoringSection section)
{
    return monitoringSections.toRaw(section);
}

template<>
std::optional<MonitoringSection> fromRaw<MonitoringSection>(QStringView raw)
{
    return monitoringSections.fromRaw(raw);
}

QString title(MonitoringSection section)
{
    return monitoringSections.displayName(section);
}

QString iconName(MonitoringSection section)
{
    return QLatin1String(monitoringSectionIcons[size_t(section)]);
}

} // namespace obre
