#include "monitoring/HostInventory.h"

#include "monitoring/MonitoringTimeText.h"

#include "core/JsonReader.h"
#include "monitoring/KeyValueOutput.h"
#include "monitoring/ProbeFigures.h"

#include <QStringList>
#include <QTimeZone>

#include <cmath>

namespace obre {

namespace {

std::optional<QString> nonEmpty(const KeyValueOutput &values, const QString &key)
{
    std::optional<QString> value = values.raw(key);
    if (value && value->isEmpty())
        return std::nullopt;
    return value;
}

double referenceSeconds(const QDateTime &date)
{
    return double(date.toMSecsSinceEpoch()) / 1000.0 - double(referenceDateOffsetSeconds);
}

QDateTime fromReferenceSeconds(double seconds)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround((seconds + double(referenceDateOffsetSeconds)) * 1000.0)),
                                          Qt::UTC);
}

} // namespace

QString HostInventory::ageText(const QDateTime &now) const
{
    return probeAgeText(probedAt, now);
}

QString probeAgeText(const QDateTime &at, const QDateTime &now)
{
    const qint64 seconds = at.secsTo(now); // a date in the future reads "just now"
    if (seconds < 60)
        return QStringLiteral("just now");
    if (seconds < 3600)
        return QString::number(seconds / 60) + QStringLiteral("m ago");
    return QString::number(seconds / 3600) + QStringLiteral("h ago");
}

std::optional<QString> HostInventory::cpuSummary() const
{
    if (!cpuModel || cpuModel->isEmpty())
        return std::nullopt;
    if (cpuCores)
        return QStringLiteral("%1 (%2 cores)").arg(*cpuModel, QString::number(*cpuCores));
    return *cpuModel;
}

namespace {

// A value in today's texts or in those an earlier version wrote; any other text fails the read.
template<typename Table, typename Legacy>
auto readEnumeration(json::ObjectReader &r, std::string_view key, const Table &table, const Legacy &legacy)
    -> decltype(table.fromRaw(u""))
{
    if (const auto raw = r.text(key))
        if (const auto old = legacy.fromRaw(*raw); old && !table.fromRaw(*raw))
            return old;
    return r.enumeration(key, table);
}

} // namespace

QString HostInventory::osSummary() const
{
    QStringList parts;
    if (distro && !distro->isEmpty())
        parts << *distro;
    if (kernel && !kernel->isEmpty())
        parts << *kernel;
    if (parts.isEmpty())
        return hostOSFamilies.toRaw(osFamily);
    return parts.join(QStringLiteral(" / "));
}

QJsonObject HostInventory::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), id.toString(QUuid::WithoutBraces).toUpper());
    o.insert(QStringLiteral("osFamily"), hostOSFamilies.toRaw(osFamily));
    o.insert(QStringLiteral("deviceKind"), hostDeviceKinds.toRaw(deviceKind));
    const auto put = [&o](const char *key, const auto &value) {
        if (value)
            o.insert(QLatin1StringView(key), *value);
    };
    put("distro", distro);
    put("kernel", kernel);
    put("architecture", architecture);
    put("cpuModel", cpuModel);
    put("cpuCores", cpuCores);
    put("cpuThreads", cpuThreads);
    put("ramGB", ramGB);
    put("gpuModel", gpuModel);
    put("diskSummary", diskSummary);
    o.insert(QStringLiteral("probedAt"), referenceSeconds(probedAt));
    return o;
}

HostInventory HostInventory::read(json::ObjectReader &r)
{
    HostInventory inv;
    const QString idText = r.requiredText("id");
    inv.id = QUuid::fromString(idText);
    if (r.ok() && inv.id.isNull())
        r.fail(json::DecodeError::dataCorrupted(QStringLiteral("Invalid UUID string: %1").arg(idText)).at(QStringLiteral("id")));
    if (r.presence("osFamily") != json::Presence::present)
        r.requiredText("osFamily");
    inv.osFamily = readEnumeration(r, "osFamily", hostOSFamilies, legacyHostOSFamilies).value_or(HostOSFamily::unknown);
    if (r.presence("deviceKind") != json::Presence::present)
        r.requiredText("deviceKind");
    inv.deviceKind =
        readEnumeration(r, "deviceKind", hostDeviceKinds, legacyHostDeviceKinds).value_or(HostDeviceKind::unknown);
    inv.distro = r.text("distro");
    inv.kernel = r.text("kernel");
    inv.architecture = r.text("architecture");
    inv.cpuModel = r.text("cpuModel");
    inv.cpuCores = r.integer("cpuCores");
    inv.cpuThreads = r.integer("cpuThreads");
    if (const auto ram = r.value("ramGB")) {
        inv.ramGB = ram->toDouble();
        if (!inv.ramGB)
            r.fail(json::DecodeError::typeMismatch(QStringLiteral("Double"), *ram).at(QStringLiteral("ramGB")));
    }
    inv.gpuModel = r.text("gpuModel");
    inv.diskSummary = r.text("diskSummary");
    const auto probed = r.value("probedAt");
    if (!probed) {
        if (r.ok())
            r.fail(json::DecodeError::keyNotFound(QStringLiteral("probedAt")));
    } else if (const auto seconds = probed->toDouble(); seconds && std::isfinite(*seconds)) {
        inv.probedAt = fromReferenceSeconds(*seconds);
    } else {
        r.fail(json::DecodeError::typeMismatch(QStringLiteral("Double"), *probed).at(QStringLiteral("probedAt")));
    }
    return inv;
}

HostInventory HostInventory::parse(QStringView output, const QUuid &sessionId, const QDateTime &now)
{
    const KeyValueOutput values(output);
    HostInventory inv;
    inv.id = sessionId;
    inv.probedAt = now;
    const QString family = values.raw(QStringLiteral("OS_FAMILY")).value_or(QString()).toLower();
    if (family == QLatin1StringView("linux"))
        inv.osFamily = HostOSFamily::linux;
    else if (family == QLatin1StringView("darwin"))
        inv.osFamily = HostOSFamily::macos;
    else
        // Not "Linux": a FreeBSD, Solaris or AIX host would otherwise read "Linux" on its
        // dashboard and carry the Linux icon in the session list.
        inv.osFamily = HostOSFamily::unknown;
    inv.deviceKind = HostDeviceKind::server;
    inv.distro = nonEmpty(values, QStringLiteral("DISTRO"));
    inv.kernel = nonEmpty(values, QStringLiteral("KERNEL"));
    inv.architecture = nonEmpty(values, QStringLiteral("ARCH"));
    inv.cpuModel = nonEmpty(values, QStringLiteral("CPU_MODEL"));
    inv.gpuModel = nonEmpty(values, QStringLiteral("GPU"));
    inv.diskSummary = nonEmpty(values, QStringLiteral("DISK"));
    // A count below zero is no count: the summary would read "(-8 cores)".
    inv.cpuCores = probefigures::nonNegative(values.integer(QStringLiteral("CPU_CORES")));
    inv.cpuThreads = probefigures::nonNegative(values.integer(QStringLiteral("CPU_THREADS")));
    // A kB count as the kernel keeps it, in 64 bits: a larger one is no reading (and would not
    // come back from the cache as written).
    if (const auto kb = probefigures::inRange(values.number(QStringLiteral("RAM_KB")), 0, 9.2e18); kb && *kb > 0)
        inv.ramGB = *kb / 1048576.0;
    return inv;
}

const HostInventory *InventoryProbeState::inventory() const
{
    const auto *available = std::get_if<Available>(&value);
    return available ? &available->inventory : nullptr;
}

std::optional<QString> InventoryProbeState::failure() const
{
    if (const auto *failed = std::get_if<Failed>(&value))
        return failed->message;
    return std::nullopt;
}

} // namespace obre
