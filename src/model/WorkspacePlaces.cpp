#include "model/WorkspacePlaces.h"

namespace obre {

namespace {

struct MonitoringSectionInfo {
    const char *raw;
    const char *title;
    const char *icon;
};

constexpr std::array<MonitoringSectionInfo, 12> monitoringSectionInfo{{
    {"overview", "Overview", "square.grid.2x2"},
    {"cpu", "CPU", "cpu"},
    {"ram", "RAM", "memorychip"},
    {"disk", "Disk", "externaldrive"},
    {"gpu", "GPU", "display"},
    {"processes", "Processes", "list.bullet"},
    {"thermal", "Thermal", "thermometer.medium"},
    {"stream", "Stream", "video"},
    {"connectivity", "Connectivity", "network"},
    {"runtime", "Runtime", "clock"},
    {"issues", "Issues", "exclamationmark.triangle"},
    {"raw", "Raw", "terminal"},
}};

constexpr std::array<const char *, 8> dashboardSectionRaw{"overview", "cpu",       "ram",     "disk",
                                                          "gpu",      "processes", "thermal", "raw"};

} // namespace

QString toRaw(DashboardSection section)
{
    return QLatin1String(dashboardSectionRaw[size_t(section)]);
}

template<>
std::optional<DashboardSection> fromRaw<DashboardSection>(QStringView raw)
{
    for (DashboardSection section : allDashboardSections)
        if (raw == toRaw(section))
            return section;
    return std::nullopt;
}

QString toRaw(MonitoringSection section)
{
    return QLatin1String(monitoringSectionInfo[size_t(section)].raw);
}

template<>
std::optional<MonitoringSection> fromRaw<MonitoringSection>(QStringView raw)
{
    for (MonitoringSection section : allMonitoringSections)
        if (raw == toRaw(section))
            return section;
    return std::nullopt;
}

QString title(MonitoringSection section)
{
    return QLatin1String(monitoringSectionInfo[size_t(section)].title);
}

QString iconName(MonitoringSection section)
{
    return QLatin1String(monitoringSectionInfo[size_t(section)].icon);
}

} // namespace obre
