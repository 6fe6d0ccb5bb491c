// What a host's probe scripts print, read by the parser the first line names ("lscpu",
// "nvidia-smi", "inventory"… see `parsers`; another first line picks one by its first byte).
// A figure outside its range (a negative size, a share above 100 %) is not available: it is
// left out, never shown; and what the inventory probe read survives the inventory cache.
#include "FuzzTarget.h"
#include "core/JsonDocument.h"
#include "core/JsonReader.h"
#include "monitoring/HostInventory.h"
#include "monitoring/HostRuntimeMetrics.h"
#include "monitoring/drilldown/CpuMemoryParsers.h"
#include "monitoring/drilldown/DiskGpuThermalParsers.h"

#include <QJsonDocument>
#include <QTimeZone>

#include <cmath>
#include <optional>

namespace obre::fuzz::probe_output {

namespace {

// The figures of one reading, each with the range it must lie in when present.
class Figures {
public:
    // Both ends are allowed: 0 and 100 pass, 100.5 fails.
    void share(const char *what, std::optional<double> value) { check(what, value, 0, 100); }
    // The upper bound is infinity, which sets no limit on finite values; an infinite size still
    // fails, in check().
    void size(const char *what, std::optional<double> value) { check(what, value, 0, HUGE_VAL); }
    // Whole numbers cannot be NaN or infinite, so the sign is all there is to test. An absent
    // count passes.
    void count(const char *what, std::optional<qint64> value)
    {
        if (value && *value < 0 && m_verdict.isEmpty())
            m_verdict = QStringLiteral("%1 is %2").arg(QLatin1StringView(what)).arg(*value);
    }
    // For figures that may be negative, such as temperatures: NaN and the infinities fail, -40
    // passes.
    void finite(const char *what, std::optional<double> value) { check(what, value, -HUGE_VAL, HUGE_VAL); }
    Verdict verdict() const { return m_verdict; }

private:
    // An absent value passes, since leaving a figure out is the right answer to bad input. The
    // first figure out of range is kept and later ones do not overwrite it, so the verdict names
    // the earliest in reading order, for instance "the CPU use is 100.5".
    void check(const char *what, std::optional<double> value, double low, double high)
    {
        if (value && !(std::isfinite(*value) && *value >= low && *value <= high) && m_verdict.isEmpty())
            m_verdict = QStringLiteral("%1 is %2").arg(QLatin1StringView(what)).arg(*value);
    }
    // Empty as long as no figure has failed, which is also what a passing Verdict looks like.
    QString m_verdict;
};

using Parser = void (*)(QStringView text, Figures &figures);

// CPU use is checked as a size and not as a share: a process busy on several cores can rightly
// show 250 %. The text call's result is dropped; it runs so that a crash while formatting the
// figures shows up too.
void ps(QStringView text, Figures &f)
{
    for (const ProcessUsageInfo &p : parsePsAux(text)) {
        f.size("a process's CPU use", p.cpuPercent);
        f.share("a process's memory use", p.memPercent);
        f.count("a process's resident size", p.rssKB);
        p.rssText();
    }
}

void lscpu(QStringView text, Figures &f)
{
    const LscpuInfo info = parseLscpu(text);
    f.count("the sockets", info.sockets);
    f.count("the cores per socket", info.coresPerSocket);
    f.count("the threads per core", info.threadsPerCore);
    f.count("the CPUs", info.cpuCount);
    f.size("the lowest clock", info.minMHz);
    f.size("the highest clock", info.maxMHz);
    info.mhzRangeText();
    // The clean-up of the model name gets whatever the text held, so it is run on raw input here
    // as well.
    if (info.modelName)
        cleanCPUModelName(*info.modelName);
}

void meminfo(QStringView text, Figures &f)
{
    const MeminfoSummary m = parseMeminfo(text);
    // The first entry spells out std::pair because the list's element type is deduced from it; the
    // braced entries after it cannot supply one.
    for (const auto &[what, value] :
         {std::pair{"the memory", m.memTotalKB}, {"the available memory", m.memAvailableKB},
          {"the used memory", m.memUsedKB}, {"the cache", m.cachedKB}, {"the buffers", m.buffersKB},
          {"the swap", m.swapTotalKB}, {"the free swap", m.swapFreeKB}, {"the used swap", m.swapUsedKB},
          {"the huge page size", m.hugepageSizeKB}, {"the huge pages", m.hugePagesTotal}, {"the dirty pages", m.dirtyKB}})
        f.count(what, value);
    m.totalText(), m.usedText(), m.availableText(), m.cachedText();
}

void mpstat(QStringView text, Figures &f)
{
    for (const MpstatCpuUsage &cpu : parseMpstat(text))
        f.share("a CPU's use", cpu.usagePercent);
}

void df(QStringView text, Figures &f)
{
    // Two percentages are checked for each mount, the field and the one usedPercent() returns, so
    // neither can leave 0 to 100 unnoticed.
    for (const DiskMountInfo &m : parseDfMounts(text)) {
        f.count("a mount's size", m.sizeKB);
        f.count("a mount's used space", m.usedKB);
        f.count("a mount's free space", m.availKB);
        f.share("a mount's use", m.usePercent);
        f.share("a mount's shown use", m.usedPercent());
        m.sizeText(), m.usedText(), m.usageColor();
    }
}

// No figure is checked here: the parser just has to get through the text without a crash, a
// sanitizer report or a hang.
void lsblk(QStringView text, Figures &)
{
    parseLsblk(text);
}

void lspci(QStringView text, Figures &)
{
    for (const LspciDevice &device : parseLspci(text))
        device.vendor(), device.isDisplayController();
}

void nvidiaSmi(QStringView text, Figures &f)
{
    for (const NvidiaGPUInfo &g : parseNvidiaSmiCsv(text)) {
        f.share("a GPU's use", g.utilizationGPU);
        f.share("a GPU's memory use", g.utilizationMem);
        f.size("a GPU's used memory", g.memUsedMB);
        f.size("a GPU's memory", g.memTotalMB);
        f.finite("a GPU's temperature", g.temperatureC);
        f.size("a GPU's power draw", g.powerW);
        g.memoryText();
    }
}

void thermals(QStringView text, Figures &f)
{
    // Both parsers read the same text and their readings are joined, so one input exercises the
    // two formats.
    for (const ThermalReading &t : parseSysfsThermals(text) + parseNvidiaThermals(text))
        f.finite("a temperature", t.celsius);
}

void du(QStringView text, Figures &f)
{
    for (const DuTopEntry &entry : parseDuTop(text))
        f.size("a folder's size", entry.bytes);
}

// A fixed time instead of the clock, so that a kept input gives the same ages and the same
// inventory on each replay.
const QDateTime probedAt = QDateTime(QDate(2026, 3, 1), QTime(12, 0), QTimeZone::utc());

void metrics(QStringView text, Figures &f)
{
    const auto reading = parseMetrics(text, QUuid(), probedAt);
    // Refusing the text is no failure, but the error's message is still built to exercise that
    // path.
    if (!reading) {
        reading.error().message();
        return;
    }
    const HostRuntimeMetrics &m = *reading;
    f.share("the CPU use", m.cpuUsagePercent);
    f.size("the used memory", m.ramUsedGB);
    f.size("the memory", m.ramTotalGB);
    f.share("the memory use", m.ramPercent());
    f.size("the used disk", m.diskUsedGB);
    f.size("the disk", m.diskTotalGB);
    f.size("the free disk", m.diskAvailGB);
    f.share("the disk use", m.diskPercent());
    f.count("the physical disks", std::optional<qint64>(m.diskPhysicalCount));
    f.count("the container disks", std::optional<qint64>(m.diskContainerCount));
    f.share("the GPU use", m.gpuUsagePercent);
    // The GPU information is a variant; these figures exist just in the alternative that holds
    // nvidia-smi's reading.
    if (const auto *smi = std::get_if<GpuInfo::SmiAvailable>(&m.gpuInfo.value)) {
        f.share("the GPU's use", smi->utilPct);
        f.size("the GPU's used memory", smi->memUsedMB);
        f.size("the GPU's memory", smi->memTotalMB);
    }
    for (const TopProcess &p : m.topProcesses)
        f.size("a top process's CPU use", p.cpuPercent);
    m.ageText(probedAt);
}

// Writes the inventory as JSON, parses those bytes, decodes them and compares the result with the
// original. Each stage has its own verdict, quoting the saved text, so a failure tells whether the
// syntax, the decoding or a changed value is to blame.
Verdict cacheRoundTrip(const HostInventory &inventory)
{
    const QByteArray saved = QJsonDocument(inventory.toJson()).toJson(QJsonDocument::Compact);
    const auto document = json::Document::parse(saved);
    if (!document)
        return QStringLiteral("the cache cannot read what it wrote: %1").arg(QString::fromUtf8(saved));
    const auto read = json::decode<HostInventory>(document->root());
    if (!read)
        return QStringLiteral("the cache refuses what it wrote (%1): %2")
            .arg(read.error().description(), QString::fromUtf8(saved));
    if (!(*read == inventory))
        return QStringLiteral("the cache reads back another inventory than it wrote: %1").arg(QString::fromUtf8(saved));
    return {};
}

// Returns a verdict of its own besides filling the figures, so it does not fit Parser and fuzzOne
// calls it directly.
Verdict inventory(QStringView text, Figures &f)
{
    const HostInventory inv = HostInventory::parse(text, QUuid::fromString(u"{7d3b8f0e-2a41-4c55-9e0a-5b7f3c2d1e60}"), probedAt);
    f.count("the cores", inv.cpuCores);
    f.count("the threads", inv.cpuThreads);
    f.size("the memory", inv.ramGB);
    inv.osSummary(), inv.cpuSummary(), inv.ageText(probedAt);
    return cacheRoundTrip(inv);
}

// The order matters to inputs whose first line names no parser: they pick an entry by its index,
// so inserting or moving one sends them to another parser. The null entry stands for the
// inventory, the one case fuzzOne handles apart.
const std::pair<const char *, Parser> parsers[] = {
    {"ps", ps},         {"lscpu", lscpu},         {"meminfo", meminfo}, {"mpstat", mpstat},
    {"df", df},         {"lsblk", lsblk},         {"lspci", lspci},     {"nvidia-smi", nvidiaSmi},
    {"thermal", thermals}, {"du", du},             {"metrics", metrics}, {"inventory", nullptr},
};

} // namespace

Verdict fuzzOne(const uint8_t *data, size_t size)
{
    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype lineEnd = input.indexOf(u'\n');
    // Without a line break the whole input is the name and the text is empty. With "df\nabc" the
    // break is at 2, the name is "df" and the text starts at 3.
    const QString name = input.left(lineEnd < 0 ? input.size() : lineEnd);
    const QStringView text = QStringView(input).mid(lineEnd < 0 ? input.size() : lineEnd + 1);
    // One past the last index means that no name matched.
    qsizetype which = std::size(parsers);
    for (qsizetype i = 0; i < qsizetype(std::size(parsers)); ++i)
        if (name == QLatin1StringView(parsers[i].first))
            which = i;
    // The raw byte is used, not the decoded character: 'A' is 65, and 65 % 12 gives 5, lsblk. The
    // first line stays cut off the text in this case too. An empty input has no byte to read and
    // goes to ps.
    if (which == qsizetype(std::size(parsers)))
        which = size ? data[0] % std::size(parsers) : 0;

    Figures figures;
    if (parsers[which].second) {
        parsers[which].second(text, figures);
        return figures.verdict();
    }
    // The inventory has to run before the figures are asked for their verdict, as it fills them. A
    // figure out of range is reported ahead of a cache failure.
    const Verdict cache = inventory(text, figures);
    return figures.verdict().isEmpty() ? cache : figures.verdict();
}

} // namespace obre::fuzz::probe_output

// No options are given, so the defaults of TargetOptions apply: 10 seconds and 4096 bytes.
OBRE_FUZZ_TARGET(probe_output)
