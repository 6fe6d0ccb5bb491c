/*
 * Builds the temperature page from up to five sources. Zones and NVIDIA readings are parsed into
 * numbers, so they feed the summary cards and get tinted bars, while lm-sensors lines are turned
 * into rows one by one and the hwmon and IPMI texts go to addLineRows. In build() each section
 * appears if its source has something and ends with its own divider, so a missing source leaves no
 * gap.
 */
#include "monitoring/ui/drilldown/ThermalsDrilldownView.h"

#include "monitoring/drilldown/DiskGpuThermalParsers.h"
#include "monitoring/drilldown/DrilldownText.h"

#include <algorithm>

namespace obre {

namespace {

// Both limits are inclusive and work on the unrounded value: 69.6 is shown as "70 °C" by degrees()
// but is still green.
QString thermalTint(double celsius)
{
    if (celsius >= 90)
        return DDColors::red;
    if (celsius >= 70)
        return DDColors::amber;
    return DDColors::green;
}

QString degrees(double celsius)
{
    // asprintf reads its format as UTF-8, so the degree sign depends on this source being stored
    // as UTF-8.
    return QString::asprintf("%.0f °C", celsius);
}

// A heading, a reading, or nothing.
QWidget *sensorsLineRow(const QString &line)
{
    // Tested before the degree signs, because a heading carries no reading and would be dropped by
    // the next check.
    if (line.endsWith(u':')) {
        QLabel *heading = ddLabel(line.chopped(1), 9, QFont::DemiBold, ddColor(DDColors::tertiary));
        heading->setObjectName(QStringLiteral("sensorsHeading"));
        heading->setContentsMargins(12, 6, 12, 1);
        return heading;
    }
    // Adapter names, fan speeds and voltages end here, since they carry no temperature unit.
    if (!line.contains(QStringLiteral("°C")) && !line.contains(QStringLiteral("°F")))
        return nullptr;
    const QStringList pieces = line.split(QLatin1Char(':'));
    if (pieces.size() < 2)
        return nullptr;
    // "Core 0:   +45.0°C  (high = +80.0°C)" gives the key "Core 0" and the value "+45.0°C".
    // Trimming comes first, as section() would otherwise return the empty text before the first
    // blank.
    const QString value = drilldown::trimBlanks(pieces[1]).toString();
    return makeKVRow({drilldown::trimBlanks(pieces[0]).toString(), value.section(QLatin1Char(' '), 0, 0), 100});
}

} // namespace

ThermalsDrilldownView::ThermalsDrilldownView(const DrilldownSections &sections, QWidget *parent)
    : DrilldownPage(parent)
{
    setObjectName(QStringLiteral("thermalsDrilldownView"));
    setSections(sections);
}

void ThermalsDrilldownView::build()
{
    const auto hottestFirst = [](const ThermalReading &a, const ThermalReading &b) { return a.celsius > b.celsius; };
    QList<ThermalReading> zones = parseSysfsThermals(text(QStringLiteral("THERM_ZONES")));
    const QList<ThermalReading> gpus = parseNvidiaThermals(text(QStringLiteral("THERM_NVIDIA")));
    // A separate list, so sorting it leaves zones and gpus in their parsed order. The sort is
    // stable: at equal temperatures zones stay ahead of GPUs.
    QList<ThermalReading> summary = zones + gpus;
    std::stable_sort(summary.begin(), summary.end(), hottestFirst);

    if (!summary.isEmpty()) {
        QList<DDSummaryCard> cards;
        for (const ThermalReading &reading : summary.mid(0, 4))
            cards.append({QStringLiteral("thermometer.medium"), reading.label, degrees(reading.celsius), std::nullopt,
                          std::nullopt, thermalTint(reading.celsius), false});
        addSummaryGrid(cards);
        addDivider();
    } else {
        QWidget *notice = makeUnavailable({QStringLiteral("No thermal sensors found on this host"),
                                           QStringLiteral("Install lm-sensors, check IPMI permissions, or connect nvidia-smi"),
                                           QStringLiteral("sensors / sysfs / ipmitool")});
        notice->setContentsMargins(0, 12, 0, 0);
        add(notice);
    }

    if (has(QStringLiteral("THERM_SENSORS"))) {
        addHeader(QStringLiteral("lm-sensors"), QStringLiteral("sensors"));
        // Counts the lines that are not empty, even those that give no row, and stops at the 31st.
        // The limit therefore bounds the input read, not the rows shown.
        qsizetype considered = 0;
        for (const QStringView line : drilldown::lines(text(QStringLiteral("THERM_SENSORS")))) {
            if (line.isEmpty())
                continue;
            if (considered++ == 30)
                break;
            if (QWidget *row = sensorsLineRow(line.toString()))
                add(row);
        }
        addDivider();
    }
    if (!zones.isEmpty()) {
        std::stable_sort(zones.begin(), zones.end(), hottestFirst);
        addHeader(QStringLiteral("Thermal Zones"), QStringLiteral("/sys/class/thermal/*/temp"));
        // A full bar stands for 110 °C here but for 100 °C in the GPU section, so 55 °C fills 0.5
        // of a zone's bar and 0.55 of a GPU's.
        for (const ThermalReading &zone : zones)
            add(makeBarRow({zone.label, degrees(zone.celsius), std::min(1.0, zone.celsius / 110), thermalTint(zone.celsius)}));
        addDivider();
    }
    if (has(QStringLiteral("THERM_HWMON"))) {
        addHeader(QStringLiteral("hwmon Sensors"), QStringLiteral("/sys/class/hwmon/*/temp*"));
        addLineRows(text(QStringLiteral("THERM_HWMON")));
        addDivider();
    }
    if (!gpus.isEmpty()) {
        addHeader(QStringLiteral("NVIDIA GPU Temperatures"), QStringLiteral("nvidia-smi --query-gpu=temperature.gpu"));
        for (const ThermalReading &gpu : gpus)
            add(makeBarRow({gpu.label, degrees(gpu.celsius), std::min(1.0, gpu.celsius / 100), thermalTint(gpu.celsius)}));
        addDivider();
    }
    if (has(QStringLiteral("THERM_IPMI"))) {
        addHeader(QStringLiteral("IPMI Temperature Sensors"), QStringLiteral("ipmitool sdr type Temperature"));
        addLineRows(text(QStringLiteral("THERM_IPMI")));
        addDivider();
    }
    addRawAndEnd({{QStringLiteral("sensors"), text(QStringLiteral("THERM_SENSORS"))},
                  {QStringLiteral("sysfs zones"), text(QStringLiteral("THERM_ZONES"))},
                  {QStringLiteral("hwmon"), text(QStringLiteral("THERM_HWMON"))},
                  {QStringLiteral("nvidia-smi"), text(QStringLiteral("THERM_NVIDIA"))},
                  {QStringLiteral("ipmitool"), text(QStringLiteral("THERM_IPMI"))}});
}

} // namespace obre
