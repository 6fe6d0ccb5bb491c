/*
 * Builds the GPU page from the text of several probe sections: lspci devices, nvidia-smi figures,
 * compute processes and Kubernetes node counts. Setting the sections leads to build, which parses
 * them first, then adds the summary cards, the hardware by vendor, the runtime cards, the
 * processes and nodes if their sections exist, and the raw text last. The helpers above it each
 * turn one device, GPU or line into a widget, or a number into a colour, and keep no state between
 * calls.
 */
#include "monitoring/ui/drilldown/GpuDrilldownView.h"

#include "monitoring/drilldown/DiskGpuThermalParsers.h"
#include "monitoring/drilldown/DrilldownText.h"
#include "platform/ui/Symbols.h"

#include <QHBoxLayout>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>

namespace obre {

namespace {

// By Unicode scalar values, canonically equivalent spellings alike.
bool scalarLess(const QString &a, const QString &b)
{
    // QString's own < compares UTF-16 units, which puts U+1F600 (D83D DE00) before U+FF21; by code
    // point it comes after. Normalising to form C first makes an accented letter and its
    // base-plus-mark spelling compare equal.
    return a.normalized(QString::NormalizationForm_C).toUcs4() < b.normalized(QString::NormalizationForm_C).toUcs4();
}

QString k8sGPUTotalText(const std::optional<QString> &section)
{
    if (!section)
        return QStringLiteral("N/A");
    qint64 sum = 0;
    for (const QString &line : section->split(QLatin1Char('\n'))) {
        // Static, so the pattern is compiled once. The Unicode option lets \s match blanks outside
        // ASCII too, such as a no-break space.
        static const QRegularExpression blanks(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
        const QStringList pieces = line.split(blanks, Qt::SkipEmptyParts);
        if (pieces.size() < 2)
            continue;
        const QString &count = pieces[1];
        const qsizetype digitsFrom = (count.startsWith(u'+') || count.startsWith(u'-')) ? 1 : 0;
        // The size test rejects a lone sign, for which all_of would be true over an empty range.
        // Only ASCII digits pass, so "4Gi" or "1.5" drops the line.
        if (count.size() == digitsFrom
            || !std::all_of(count.begin() + digitsFrom, count.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            continue;
        bool ok = false;
        // A number too large for 64 bits leaves ok false and adds nothing. On overflow the builtin
        // has already stored a wrapped sum, so it must be replaced; overflow needs both operands
        // of the same sign, so the sign of n tells which end was passed.
        const qint64 n = (count.startsWith(u'+') ? count.mid(1) : count).toLongLong(&ok);
        // A sum beyond the 64-bit range stops at its largest value.
        if (ok && __builtin_add_overflow(sum, n, &sum))
            sum = n > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    }
    // A negative total also reads as "0 GPUs".
    if (sum <= 0)
        return QStringLiteral("0 GPUs");
    return QStringLiteral("%1 GPU%2").arg(sum).arg(sum == 1 ? QString() : QStringLiteral("s"));
}

// Takes a percentage from 0 to 100, unlike memoryTint. The limits are exclusive: 85 is still amber
// and 60 still purple.
QString loadTint(double value)
{
    if (value > 85)
        return DDColors::red;
    if (value > 60)
        return DDColors::amber;
    return DDColors::purple;
}

// Takes a share from 0 to 1: 0.75 is amber, 0.9 red, and exactly 0.7 still purple.
QString memoryTint(double fraction)
{
    if (fraction > 0.85)
        return DDColors::red;
    if (fraction > 0.7)
        return DDColors::amber;
    return DDColors::purple;
}

// An ordinary temperature takes the secondary text colour, not purple, so the figure blends in
// with the rest of the stats row until it passes 70.
QString temperatureTint(double celsius)
{
    if (celsius > 85)
        return DDColors::red;
    if (celsius > 70)
        return DDColors::amber;
    return DDColors::secondary;
}

QWidget *symbolText(const QString &symbol, const QString &text, const QString &color)
{
    auto *box = new QWidget;
    auto *line = new QHBoxLayout(box);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(3);
    auto *icon = new QLabel;
    icon->setPixmap(QIcon(Symbols::icon(symbol, ddColor(color))).pixmap(12, 12));
    line->addWidget(icon);
    line->addWidget(ddLabel(text, 10, QFont::Normal, ddColor(color)));
    return box;
}

QWidget *pciDeviceRow(const LspciDevice &device)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("gpuPciDeviceRow"));
    auto *outer = new QVBoxLayout(box);
    // The outer layout has no margins, so the divider isn't pushed in by the 12-point padding of
    // the text above it.
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *stack = new QWidget;
    auto *column = new QVBoxLayout(stack);
    column->setContentsMargins(12, 5, 12, 5);
    column->setSpacing(2);
    QLabel *model = ddSelectableLabel(device.vendorModel, 11, ddColor(DDColors::primary, 0.9));
    // ddSelectableLabel takes no weight, so the medium font is set afterwards.
    model->setFont(monitoringFont(11, QFont::Medium));
    model->setWordWrap(true);
    column->addWidget(model);
    auto *second = new QWidget;
    auto *line = new QHBoxLayout(second);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    line->addWidget(ddLabel(device.classStr, 9, QFont::Normal, ddColor(DDColors::secondary)));
    line->addWidget(ddLabel(QStringLiteral("·"), 9, QFont::Normal, ddColor(DDColors::tertiary)));
    line->addWidget(ddLabel(device.address, 9, QFont::Normal, ddColor(DDColors::tertiary)));
    line->addStretch();
    column->addWidget(second);
    outer->addWidget(stack);
    outer->addWidget(makeDivider(0.08));
    return box;
}

// Shows only the fields the GPU reported. Each field is optional, and a missing one leaves out its
// bar or label instead of showing a zero.
QWidget *gpuCard(const NvidiaGPUInfo &gpu)
{
    auto *frame = new QWidget;
    auto *padding = new QVBoxLayout(frame);
    padding->setContentsMargins(12, 3, 12, 3);
    auto *card = new QWidget;
    card->setObjectName(QStringLiteral("gpuCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    // The selector names the card, so the border and background don't spread to the labels and
    // bars inside it.
    card->setStyleSheet(QStringLiteral("#gpuCard { background: rgba(25, 26, 27, 102); border: 0.7px solid rgba(52, 55, 63, 77);"
                                       " border-radius: 6px; }"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    if (gpu.name) {
        QLabel *name = ddLabel(*gpu.name, 11, QFont::DemiBold, ddColor(DDColors::primary));
        name->setTextInteractionFlags(Qt::TextSelectableByMouse);
        name->setContentsMargins(12, 6, 12, 0);
        column->addWidget(name);
    }
    // The bar wants a share, the tint a percentage. The text is rounded but the tint is not: 85.4
    // reads "85%" and is already red.
    if (gpu.utilizationGPU)
        column->addWidget(makeBarRow({QStringLiteral("GPU Util"), QString::asprintf("%.0f%%", *gpu.utilizationGPU),
                                      *gpu.utilizationGPU / 100, loadTint(*gpu.utilizationGPU)}));
    // The total must be above zero before it can divide. With 6144 of 8192 MB used, f is 0.75 and
    // the bar amber; a used figure above the total is held at a full bar.
    if (gpu.memUsedMB && gpu.memTotalMB && *gpu.memTotalMB > 0) {
        const double f = std::min(1.0, *gpu.memUsedMB / *gpu.memTotalMB);
        column->addWidget(makeBarRow({QStringLiteral("VRAM"), gpu.memoryText().value_or(QString()), f, memoryTint(f)}));
    }
    auto *stats = new QWidget;
    stats->setObjectName(QStringLiteral("gpuStatsRow"));
    auto *line = new QHBoxLayout(stats);
    line->setContentsMargins(12, 0, 12, 6);
    line->setSpacing(12);
    if (gpu.temperatureC)
        line->addWidget(symbolText(QStringLiteral("thermometer.medium"), QString::asprintf("%.0f °C", *gpu.temperatureC),
                                   temperatureTint(*gpu.temperatureC)));
    if (gpu.powerW)
        line->addWidget(symbolText(QStringLiteral("bolt.fill"), QString::asprintf("%.0f W", *gpu.powerW), DDColors::secondary));
    if (gpu.driverVersion)
        line->addWidget(ddLabel(QStringLiteral("Driver ") + *gpu.driverVersion, 9, QFont::Normal, ddColor(DDColors::tertiary)));
    line->addStretch();
    column->addWidget(stats);
    padding->addWidget(card);
    return frame;
}

// Splits one line at comma and space: "1234, python, 512 MiB" becomes "PID 1234", "python" and
// "512 MiB". Returns null with fewer than three pieces, before any widget is made, and the caller
// then adds no row.
QWidget *computeProcessRow(const QString &line)
{
    const QStringList pieces = line.split(QStringLiteral(", "));
    if (pieces.size() < 3)
        return nullptr;
    const auto piece = [&](int i) { return drilldown::trimBlanks(pieces[i]).toString(); };
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("gpuComputeProcessRow"));
    auto *outer = new QVBoxLayout(box);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(12, 4, 12, 4);
    h->addWidget(ddLabel(QStringLiteral("PID ") + piece(0), 10, QFont::Normal, ddColor(DDColors::tertiary)));
    // The stretch of 1 gives the name the width the other two labels leave, and it is the one that
    // shortens when the row is narrow.
    h->addWidget(ddElidedLabel(piece(1), 11, QFont::Normal, ddColor(DDColors::primary, 0.85)), 1);
    h->addWidget(ddLabel(piece(2), 10, QFont::Normal, ddColor(DDColors::secondary)));
    outer->addWidget(row);
    outer->addWidget(makeDivider(0.08));
    return box;
}

} // namespace

// Recognises a reply that says in words that nothing is running, so that it isn't taken for a
// process list. The anchors make the whole trimmed text count: a longer text containing the phrase
// doesn't match, nor does an empty one.
bool isNoComputeProcessesAnswer(const QString &text)
{
    static const QRegularExpression answer(QStringLiteral("^no running (compute )?process(es)? found\\.?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    return answer.match(text.trimmed()).hasMatch();
}

GpuDrilldownView::GpuDrilldownView(const DrilldownSections &sections, QWidget *parent)
    : DrilldownPage(parent)
{
    setObjectName(QStringLiteral("gpuDrilldownView"));
    // Calls the virtual build through rebuild. This works here because the object is already a
    // GpuDrilldownView at this point; from the base constructor, build would still be pure
    // virtual.
    setSections(sections);
}

void GpuDrilldownView::build()
{
    QList<LspciDevice> gpuDevices;
    QList<LspciDevice> relatedDevices;
    // Each device lands in exactly one list: display controllers under the hardware heading, the
    // rest under the related devices.
    for (const LspciDevice &device : parseLspci(text(QStringLiteral("GPU_LSPCI"))))
        (device.isDisplayController() ? gpuDevices : relatedDevices).append(device);
    // The stable sort keeps devices with the same model in the order they were parsed. The related
    // list below is sorted by class instead of model.
    std::stable_sort(gpuDevices.begin(), gpuDevices.end(),
                     [](const LspciDevice &a, const LspciDevice &b) { return scalarLess(a.vendorModel, b.vendorModel); });
    std::stable_sort(relatedDevices.begin(), relatedDevices.end(),
                     [](const LspciDevice &a, const LspciDevice &b) { return scalarLess(a.classStr, b.classStr); });
    const QList<NvidiaGPUInfo> gpus = parseNvidiaSmiCsv(text(QStringLiteral("GPU_SMI_CSV")));
    // Points into gpus, which is const and lives until build returns, so the pointer stays valid.
    // The name, driver and VRAM cards describe this first GPU alone, even on a host with several.
    const NvidiaGPUInfo *first = gpus.isEmpty() ? nullptr : &gpus.first();
    const std::optional<QString> k8s = sections().section(QStringLiteral("GPU_K8S"));

    const bool named = first && first->name;
    const std::optional<QString> memory = first ? first->memoryText() : std::nullopt;
    std::optional<double> vramShare;
    // Left unset without a usable total, so the card gets no fraction instead of a division by
    // zero.
    if (first && first->memUsedMB && first->memTotalMB && *first->memTotalMB > 0)
        vramShare = std::min(1.0, *first->memUsedMB / *first->memTotalMB);
    // The last value of each card marks it as not available. Hardware falls back in steps: the
    // name from nvidia-smi, then "Detected" if lspci listed a display controller, then "None". The
    // Kubernetes card is marked only when its section is missing, so "0 GPUs" counts as a real
    // answer.
    addSummaryGrid({
        {QStringLiteral("display"), QStringLiteral("Hardware"),
         named ? *first->name : gpuDevices.isEmpty() ? QStringLiteral("None") : QStringLiteral("Detected"), std::nullopt,
         std::nullopt, DDColors::purple, !named && gpuDevices.isEmpty()},
        {QStringLiteral("gear.badge"), QStringLiteral("Driver"),
         first && first->driverVersion ? *first->driverVersion : QStringLiteral("N/A"), std::nullopt, std::nullopt,
         DDColors::sky, !(first && first->driverVersion)},
        {QStringLiteral("memorychip"), QStringLiteral("VRAM"), memory.value_or(QStringLiteral("N/A")), std::nullopt,
         vramShare, DDColors::purple, !memory},
        {QStringLiteral("server.rack"), QStringLiteral("K8s GPU"), k8sGPUTotalText(k8s), std::nullopt, std::nullopt,
         DDColors::cyan, !k8s},
    });
    addDivider();

    addHeader(QStringLiteral("GPU Hardware"), QStringLiteral("lspci"));
    if (gpuDevices.isEmpty()) {
        add(makeUnavailable({QStringLiteral("No display or compute GPU detected"),
                             QStringLiteral("lspci found no VGA / 3D / Display controller"),
                             QStringLiteral("lspci | grep -iE 'vga|3d|display'")}));
    } else {
        // The vendor table sets the order of the groups, and the sorted list the order within
        // each. The heading is added at the first matching device, so a vendor without devices
        // leaves no empty heading.
        for (const auto &entry : gpuVendors.entries()) {
            bool headed = false;
            for (const LspciDevice &device : gpuDevices) {
                if (device.vendor() != entry.value)
                    continue;
                if (!headed) {
                    QLabel *heading = ddLabel(gpuVendors.toRaw(entry.value), 9, QFont::DemiBold, ddColor(DDColors::tertiary));
                    heading->setObjectName(QStringLiteral("gpuVendorHeading"));
                    heading->setContentsMargins(12, 6, 12, 2);
                    add(heading);
                    headed = true;
                }
                add(pciDeviceRow(device));
            }
        }
    }

    if (!relatedDevices.isEmpty()) {
        addDivider();
        auto *label = new QWidget;
        auto *line = new QHBoxLayout(label);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(4);
        line->addWidget(ddLabel(QStringLiteral("Related PCI Devices"), 11, QFont::Medium, ddColor(DDColors::secondary)));
        line->addWidget(ddLabel(QStringLiteral("(%1)").arg(relatedDevices.size()), 10, QFont::Normal,
                                ddColor(DDColors::tertiary)));
        line->addStretch();
        // The state is kept under this key, so the group stays open or closed when new sections
        // rebuild the page.
        DDDisclosure *group = addDisclosure(QStringLiteral("related"), label, {12, 6, 12, 6});
        for (const LspciDevice &device : relatedDevices)
            group->contentLayout()->addWidget(pciDeviceRow(device));
    }
    addDivider();

    addHeader(QStringLiteral("NVIDIA Runtime"), QStringLiteral("nvidia-smi"));
    for (const NvidiaGPUInfo &gpu : gpus)
        add(gpuCard(gpu));
    if (gpus.isEmpty()) {
        // Without runtime figures, the lspci result decides the message: an NVIDIA card on the bus
        // means only the tool's output is lacking, so the notice suggests what to install;
        // otherwise it just says the tool isn't available.
        const bool nvidiaHardware = std::any_of(gpuDevices.begin(), gpuDevices.end(),
                                                [](const LspciDevice &d) { return d.vendor() == GPUVendor::nvidia; });
        if (nvidiaHardware)
            add(makeUnavailable({QStringLiteral("NVIDIA hardware detected, but nvidia-smi unavailable"),
                                 QStringLiteral("Install nvidia-utils or CUDA toolkit for runtime stats"),
                                 QStringLiteral("nvidia-smi")}));
        else
            add(makeUnavailable({QStringLiteral("nvidia-smi not available on this host"), std::nullopt,
                                 QStringLiteral("nvidia-smi")}));
    }

    const std::optional<QString> procs = sections().section(QStringLiteral("GPU_SMI_PROCS"));
    // A missing section and the "nothing running" reply both leave out the whole block, heading
    // and divider included.
    if (procs && !isNoComputeProcessesAnswer(*procs)) {
        addDivider();
        addHeader(QStringLiteral("GPU Compute Processes"), QStringLiteral("nvidia-smi --query-compute-apps"));
        for (const QStringView line : drilldown::lines(*procs))
            if (!line.isEmpty())
                if (QWidget *row = computeProcessRow(line.toString()))
                    add(row);
    }

    if (k8s) {
        addDivider();
        addHeader(QStringLiteral("Kubernetes GPU Nodes"), QStringLiteral("kubectl get nodes -o custom-columns"));
        // No limit is passed, so every non-empty line is shown, including those k8sGPUTotalText
        // skips when it counts.
        addLineRows(*k8s);
    }
    addDivider();
    // Sections that are missing appear here as empty text, so the list has the same five entries
    // each time. GPU_SMI is not parsed on this page and shows up only in this block.
    addRawAndEnd({{QStringLiteral("lspci"), text(QStringLiteral("GPU_LSPCI"))},
                  {QStringLiteral("nvidia-smi"), text(QStringLiteral("GPU_SMI"))},
                  {QStringLiteral("smi CSV"), text(QStringLiteral("GPU_SMI_CSV"))},
                  {QStringLiteral("compute apps"), procs.value_or(QString())},
                  {QStringLiteral("kubectl"), k8s.value_or(QString())}});
}

} // namespace obre
