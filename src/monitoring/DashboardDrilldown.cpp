#include "monitoring/DashboardDrilldown.h"

#include "monitoring/ProbeScripts.h"

namespace obre {

const QString &drilldownScript(DashboardDrilldownKind kind)
{
    switch (kind) {
    case DashboardDrilldownKind::ram:
        return ProbeScripts::drilldownRam();
    case DashboardDrilldownKind::disk:
        return ProbeScripts::drilldownDisk();
    case DashboardDrilldownKind::gpu:
        return ProbeScripts::drilldownGpu();
    case DashboardDrilldownKind::thermals:
        return ProbeScripts::drilldownThermals();
    case DashboardDrilldownKind::cpu:
        break;
    }
    return ProbeScripts::drilldownCpu();
}

std::optional<QString> DrilldownSections::section(const QString &name) const
{
    const auto it = sections.constFind(name);
    if (it == sections.constEnd() || it->isEmpty())
        return std::nullopt;
    return *it;
}

DrilldownSections DrilldownSections::parse(QStringView output, const QDateTime &now)
{
    static const QString marker = QStringLiteral("__DD__");
    DrilldownSections result;
    result.collectedAt = now;
    std::optional<QString> open;
    qsizetype bodyStart = -1;
    qsizetype bodyEnd = -1;
    const auto store = [&] {
        if (!open)
            return;
        const QStringView body = bodyStart < 0 ? QStringView() : output.sliced(bodyStart, bodyEnd - bodyStart);
        result.sections.insert(*open, body.trimmed().toString());
    };
    qsizetype start = 0;
    while (start <= output.size()) {
        qsizetype end = output.indexOf(u'\n', start);
        if (end < 0)
            end = output.size();
        const QStringView line = output.sliced(start, end - start);
        if (line.startsWith(marker)) {
            store();
            const QStringView name = line.sliced(marker.size());
            if (name == QLatin1StringView("END"))
                return result;
            open = name.toString();
            bodyStart = -1;
        } else if (open) {
            if (bodyStart < 0)
                bodyStart = start;
            bodyEnd = end;
        }
        start = end + 1;
    }
    store();
    return result;
}

} // namespace obre
