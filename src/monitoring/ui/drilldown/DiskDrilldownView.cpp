/*
 * Builds the disk page from the probe's text sections: build() parses the df and lsblk text, sorts
 * the mounts into groups by category, and then adds the summary cards and the detailed blocks from
 * those lists. The helpers above it make single rows and labels. Long groups are capped or folded
 * away, and blocks without data show a note or are left out. The session and the service are only
 * kept to be passed to the usage scan section near the end, which gets them anew with each build.
 */
#include "monitoring/ui/drilldown/DiskDrilldownView.h"

#include "monitoring/DashboardDrilldownService.h"
#include "monitoring/drilldown/DiskGpuThermalParsers.h"
#include "monitoring/ui/drilldown/DiskUsageScanSection.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace obre {

namespace {

// The name is tested before the rotational flag, so "nvme0n1" is "NVMe" whatever that flag says.
// For other names an unknown flag gives the neutral "Disk", and the dereference below is reached
// only when the flag is set.
QString diskKindLabel(const PhysicalDiskInfo &disk)
{
    if (disk.name.startsWith(QStringLiteral("nvme")))
        return QStringLiteral("NVMe");
    if (!disk.rotational)
        return QStringLiteral("Disk");
    return *disk.rotational ? QStringLiteral("HDD") : QStringLiteral("SSD");
}

// Takes the labels of diskKindLabel(), so a change of wording there must be made here too. "HDD"
// and the neutral "Disk" share amber.
QString diskKindColor(const QString &kind)
{
    if (kind == u"NVMe")
        return DDColors::green;
    if (kind == u"SSD")
        return DDColors::sky;
    return DDColors::amber;
}

// Tells a section that did not arrive ("No data") from one that arrived but shows no array
// ("None").
QString raidStatusText(bool present, bool arrayDetected)
{
    if (!present)
        return QStringLiteral("No data");
    return arrayDetected ? QStringLiteral("Array detected") : QStringLiteral("None");
}

// 1 gives "1 disk", while 0 and 3 give "0 disks" and "3 disks". The noun must be one that takes a
// plain "s".
QString plural(qsizetype n, const QString &noun)
{
    return QStringLiteral("%1 %2%3").arg(n).arg(noun, n == 1 ? QString() : QStringLiteral("s"));
}

QWidget *diskRow(const PhysicalDiskInfo &disk)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("diskPhysicalRow"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(12, 5, 12, 5);
    column->setSpacing(2);
    auto *top = new QWidget;
    auto *line = new QHBoxLayout(top);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(5);
    const QString kind = diskKindLabel(disk);
    line->addWidget(makeBadge({kind, diskKindColor(kind)}));
    line->addWidget(ddLabel(disk.name, 11, QFont::DemiBold, ddColor(DDColors::primary)));
    line->addStretch();
    line->addWidget(ddLabel(disk.size, 11, QFont::Medium, ddColor(DDColors::primary)));
    column->addWidget(top);
    // The model gets a second line only when it is known, so a row without one is shorter.
    if (disk.model)
        column->addWidget(ddElidedLabel(*disk.model, 10, QFont::Normal, ddColor(DDColors::tertiary), Qt::ElideRight));
    return box;
}

// Two lines, mount point with size and filesystem with usage, then a thin bar. The stretch of 1
// gives the elided labels the spare width, so long paths shorten while the figures on the right
// keep their place.
QWidget *mountRow(const DiskMountInfo &mount)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("diskMountRow"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(12, 5, 12, 5);
    column->setSpacing(3);
    auto *first = new QWidget;
    auto *line1 = new QHBoxLayout(first);
    line1->setContentsMargins(0, 0, 0, 0);
    line1->setSpacing(4);
    line1->addWidget(ddElidedLabel(mount.mountpoint, 10, QFont::Medium, ddColor(DDColors::primary, 0.85)), 1);
    line1->addWidget(ddLabel(mount.sizeText(), 9, QFont::Normal, ddColor(DDColors::tertiary)));
    column->addWidget(first);
    auto *second = new QWidget;
    auto *line2 = new QHBoxLayout(second);
    line2->setContentsMargins(0, 0, 0, 0);
    line2->setSpacing(4);
    line2->addWidget(ddElidedLabel(mount.filesystem, 9, QFont::Normal, ddColor(DDColors::tertiary)), 1);
    // Without a percentage both the figure and the bar are left out, so an unknown usage does not
    // look like an empty disk.
    const std::optional<double> percent = mount.usedPercent();
    if (percent)
        line2->addWidget(ddLabel(QString::asprintf("%.0f%%", *percent), 9, QFont::Medium, ddColor(mount.usageColor())));
    column->addWidget(second);
    if (percent)
        column->addWidget(new DDBar(*percent / 100, true, ddColor(mount.usageColor(), 0.75),
                                    ddColor(DDColors::track, 0.4), 3, 1.5));
    return box;
}

// The small heading above the network and container groups inside the mounts block.
QLabel *groupCaption(const QString &text)
{
    QLabel *caption = ddLabel(text, 8, QFont::Bold, ddColor(DDColors::tertiary), nullptr, 0.5);
    caption->setContentsMargins(12, 6, 12, 2);
    return caption;
}

} // namespace

DiskDrilldownView::DiskDrilldownView(Session session, const DrilldownSections &sections,
                                     DashboardDrilldownService *service, QWidget *parent)
    : DrilldownPage(parent)
    , m_session(std::move(session))
    , m_service(service)
{
    // m_session and m_service are already set by the initializer list when the sections are handed
    // over; build() needs both.
    setObjectName(QStringLiteral("diskDrilldownView"));
    setSections(sections);
}

void DiskDrilldownView::build()
{
    // The root section is parsed as a list like the other df text, but only its first entry
    // counts. No entry leaves rootMount empty, which turns the card to "N/A" and drops the root
    // block.
    const QList<DiskMountInfo> rootMounts = parseDfMounts(text(QStringLiteral("DISK_ROOT")));
    const std::optional<DiskMountInfo> rootMount =
        rootMounts.isEmpty() ? std::nullopt : std::optional(rootMounts.first());
    QList<PhysicalDiskInfo> physicalDisks;
    // Entries of a type other than "disk" are dropped, so the count on the card and the rows below
    // cover whole disks only.
    for (const PhysicalDiskInfo &disk : parseLsblk(text(QStringLiteral("DISK_LSBLK"))))
        if (disk.diskType == QStringLiteral("disk"))
            physicalDisks.append(disk);
    QList<DiskMountInfo> localMounts, networkMounts, containerMounts, systemMounts;
    for (const DiskMountInfo &mount : parseDfMounts(text(QStringLiteral("DISK_MOUNTS")))) {
        // Pseudo and loop mounts go into one list, which ends up in the folded group. The switch
        // has no default, so a mount whose category has no case here would land in no list.
        switch (mount.category) {
        case DiskMountCategory::physical: localMounts.append(mount); break;
        case DiskMountCategory::network: networkMounts.append(mount); break;
        case DiskMountCategory::container: containerMounts.append(mount); break;
        case DiskMountCategory::pseudo:
        case DiskMountCategory::loop: systemMounts.append(mount); break;
        }
    }
    const bool raidPresent = has(QStringLiteral("DISK_RAID"));
    const bool array = raidPresent && text(QStringLiteral("DISK_RAID")).contains(QStringLiteral("md"));

    // The card starts out as not available, and the fields are replaced together once a root mount
    // is known.
    DDSummaryCard rootCard{QStringLiteral("internaldrive"), QStringLiteral("/ Root"), QStringLiteral("N/A"),
                           std::nullopt, std::nullopt, DDColors::tertiary, true};
    const std::optional<double> rootPercent = rootMount ? rootMount->usedPercent() : std::nullopt;
    if (rootMount) {
        // A mount whose percentage can't be told still shows its sizes, with "? used" as the value
        // and no bar. The fraction is capped at 1, the full length of the bar.
        rootCard.value = (rootPercent ? QString::asprintf("%.0f%%", *rootPercent) : QStringLiteral("?"))
            + QStringLiteral(" used");
        rootCard.sub = rootMount->usedText() + QStringLiteral(" / ") + rootMount->sizeText();
        if (rootPercent)
            rootCard.fraction = std::min(1.0, *rootPercent / 100);
        rootCard.tint = rootMount->usageColor();
        rootCard.na = false;
    }
    // One label per disk, repeats included: an NVMe disk and two hard disks read "NVMe, HDD, HDD"
    // under "3 disks".
    QStringList kinds;
    for (const PhysicalDiskInfo &disk : physicalDisks)
        kinds.append(diskKindLabel(disk));
    addSummaryGrid({
        rootCard,
        {QStringLiteral("externaldrive"), QStringLiteral("Physical"),
         physicalDisks.isEmpty() ? QStringLiteral("N/A") : plural(physicalDisks.size(), QStringLiteral("disk")),
         physicalDisks.isEmpty() ? std::nullopt : std::optional(kinds.join(QStringLiteral(", "))), std::nullopt,
         DDColors::sky, physicalDisks.isEmpty()},
        {QStringLiteral("shippingbox"), QStringLiteral("Containers"),
         containerMounts.isEmpty() ? QStringLiteral("None") : plural(containerMounts.size(), QStringLiteral("overlay")),
         std::nullopt, std::nullopt, DDColors::orange, containerMounts.isEmpty()},
        {QStringLiteral("rectangle.3.group"), QStringLiteral("RAID"),
         raidStatusText(raidPresent, array),
         std::nullopt, std::nullopt, DDColors::indigo, !array},
    });
    addDivider();

    if (rootMount) {
        addHeader(QStringLiteral("Root Filesystem (/)"), QStringLiteral("df -Pk /"));
        addKV(QStringLiteral("Device"), rootMount->filesystem);
        addKV(QStringLiteral("Mount"), rootMount->mountpoint);
        addKV(QStringLiteral("Total"), rootMount->sizeText());
        addKV(QStringLiteral("Used"), rootMount->usedText());
        addKV(QStringLiteral("Available"), formatKB(rootMount->availKB));
        // One decimal here against none on the card: 41.6 shows as "42% used" above and "41.6%" in
        // this row.
        if (const std::optional<double> percent = rootMount->usedPercent())
            add(makeBarRow({QStringLiteral("Usage"), QString::asprintf("%.1f%%", *percent),
                            std::min(1.0, *percent / 100), rootMount->usageColor()}));
    }
    addDivider();

    addHeader(QStringLiteral("Physical Disks"), QStringLiteral("lsblk -d"));
    for (const PhysicalDiskInfo &disk : physicalDisks) {
        add(diskRow(disk));
        add(makeDivider(0.08));
    }
    // The header stands even without disks, and this note then explains the gap.
    if (physicalDisks.isEmpty())
        add(makeUnavailable({QStringLiteral("lsblk not available or no disks detected"), std::nullopt,
                             QStringLiteral("lsblk -d")}));
    addDivider();

    addHeader(QStringLiteral("Local Mounts"), QStringLiteral("df -Pk"));
    // Shared by the local, network and container groups, which add straight to the page. The
    // folded system group fills its own layout and can't use it.
    const auto addMount = [this](const DiskMountInfo &mount) {
        add(mountRow(mount));
        add(makeDivider(0.08));
    };
    for (const DiskMountInfo &mount : localMounts)
        addMount(mount);
    // Local mounts have a note for the empty case, whereas the network, container and system
    // groups vanish when they have nothing to show.
    if (localMounts.isEmpty())
        add(makeUnavailable({QStringLiteral("No local mounts found"), std::nullopt, std::nullopt}));
    if (!networkMounts.isEmpty()) {
        add(makeDivider(0.10));
        add(groupCaption(QStringLiteral("NETWORK")));
        for (const DiskMountInfo &mount : networkMounts)
            addMount(mount);
    }
    if (!containerMounts.isEmpty()) {
        add(makeDivider(0.10));
        add(groupCaption(QStringLiteral("CONTAINER/OVERLAY")));
        // Container hosts can have an overlay mount per container, so five are shown and the rest
        // are counted: 8 mounts give five rows and "+ 3 more overlay mounts".
        for (qsizetype i = 0; i < std::min<qsizetype>(containerMounts.size(), 5); ++i)
            addMount(containerMounts[i]);
        if (containerMounts.size() > 5) {
            QLabel *more = ddLabel(QStringLiteral("+ %1 more overlay mounts").arg(containerMounts.size() - 5), 10,
                                   QFont::Normal, ddColor(DDColors::tertiary));
            more->setContentsMargins(12, 4, 12, 4);
            add(more);
        }
    }
    if (!systemMounts.isEmpty()) {
        QLabel *label = ddLabel(QStringLiteral("System/pseudo mounts (%1)").arg(systemMounts.size()), 10, QFont::Normal,
                                ddColor(DDColors::tertiary));
        // The title counts all the system mounts, but at most 20 get a row: with 45 it says (45)
        // and lists the first 20. The full df text is in the raw part.
        DDDisclosure *group = addDisclosure(QStringLiteral("system"), label, {12, 6, 12, 6});
        for (qsizetype i = 0; i < std::min<qsizetype>(systemMounts.size(), 20); ++i) {
            group->contentLayout()->addWidget(mountRow(systemMounts[i]));
            group->contentLayout()->addWidget(makeDivider(0.08));
        }
    }
    addDivider();

    addHeader(QStringLiteral("Container Runtime Disk"), QStringLiteral("docker system df"));
    // Kept in a variable because the raw part at the end shows it again. Empty text and text
    // containing "not available" both lead to the note instead of rows.
    const QString docker = text(QStringLiteral("DISK_CTNR"));
    if (!docker.isEmpty() && !docker.contains(QStringLiteral("not available")))
        addLineRows(docker);
    else
        add(makeUnavailable({QStringLiteral("Docker not available on this host"), std::nullopt,
                             QStringLiteral("docker system df")}));

    // Follows the same flag as the RAID card, so the block is there exactly when the card says
    // "Array detected".
    if (array) {
        addDivider();
        addHeader(QStringLiteral("RAID / md Devices"), QStringLiteral("/proc/mdstat"));
        addLineRows(text(QStringLiteral("DISK_RAID")));
    }
    addDivider();
    // The scan section is added whatever the probe returned, since it works from the session and
    // the service rather than from the parsed text.
    add(new DiskUsageScanSection(m_session, m_service));
    addDivider();
    // The raw texts appear here unparsed, including the iostat output, which no block above uses.
    addRawAndEnd({{QStringLiteral("df -Pk /"), text(QStringLiteral("DISK_ROOT"))},
                  {QStringLiteral("df -Pk all"), text(QStringLiteral("DISK_MOUNTS"))},
                  {QStringLiteral("lsblk -d"), text(QStringLiteral("DISK_LSBLK"))},
                  {QStringLiteral("mdstat"), text(QStringLiteral("DISK_RAID"))},
                  {QStringLiteral("iostat"), text(QStringLiteral("DISK_IOSTAT"))},
                  {QStringLiteral("docker df"), docker}});
}

} // namespace obre
