/*
 * Draws the parts of the pod inspector that plain rows can't express: the unfolding tolerations
 * row, the metrics strip and the card of one container. PodContainerCard does its work in the
 * constructor, which looks up the container's status and metrics by name and then adds rows from
 * top to bottom, leaving out those without data. Unfolding rows get a callback that fills their
 * list, and they share the isOpen and remember hooks of InspBuild, tied together by a key.
 * Callbacks capture values, since the input is a reference that ends with the constructor call.
 */
#include "kubernetes/ui/inspector/PodInspectorWidgets.h"

#include "kubernetes/ui/inspector/InspPanelHeader.h"
#include "kubernetes/ui/inspector/InspRows.h"
#include "kubernetes/ui/inspector/InspShapes.h"
#include "kubernetes/ui/inspector/AutoSparkline.h"
#include "kubernetes/ui/inspector/InspStyle.h"
#include "kubernetes/ui/inspector/InspText.h"
#include "kubernetes/ui/inspector/PodFacts.h"
#include "platform/ui/Symbols.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>

namespace obre {

namespace {

// A small grey tag ("NoSchedule", "ro").
class InspTag : public QWidget {
public:
    InspTag(const QString &text, double points, int radius, QWidget *parent)
        : QWidget(parent)
        , m_text(text)
        , m_font(inspFont(points, QFont::Medium))
        , m_radius(radius)
    {
        // Fixed in both directions, so a layout gives the tag its size hint and never stretches
        // the grey box.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(m_font);
        // The centred text gets 4 extra on the left and right and 1 above and below: a text of 40
        // by 14 asks for 48 by 16.
        return {metrics.horizontalAdvance(m_text) + 8, metrics.height() + 2};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // No pen while filling, or the box would get an outline; the pen for the text is set
        // afterwards.
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(InspStyle::border, 0.4));
        painter.drawRoundedRect(rect(), m_radius, m_radius);
        painter.setFont(m_font);
        painter.setPen(InspStyle::tertiary);
        painter.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
    QFont m_font;
    int m_radius;
};

// A line of an unfolded list, indented, with a faint rule.
InspRuledRow *listLine(QWidget *parent, QHBoxLayout *&row)
{
    // Hands back two things: the line, and through `row` the layout to fill, which the line owns.
    // Callers pass a null parent, and the line gets its owner when it is added to the list's
    // layout.
    auto *line = new InspRuledRow(withOpacity(InspStyle::border, 0.1), parent);
    line->setRuleHeight(0.5);
    row = new QHBoxLayout(line);
    row->setContentsMargins(20, 5, 12, 5);
    row->setSpacing(6);
    return line;
}

InspText *listText(const QString &text, QWidget *parent)
{
    return new InspText(text, inspFont(10.5), InspStyle::valueColor, parent);
}

InspRowData plainRow(const QString &label, const QString &value, bool mono = false)
{
    InspRowData row;
    row.label = label;
    row.value = value;
    row.monospaced = mono;
    return row;
}

} // namespace

InspExpandableRow *makeTolerationsRow(const QList<kube::Toleration> &tolerations, const InspBuild &build)
{
    // One string serves as label, object name and key for the open state. isOpen and remember must
    // see the same key, or the row would not find its state again.
    const QString key = QStringLiteral("Tolerations");
    // Both hooks of `build` may be unset; the row then starts folded and isn't remembered.
    auto *row = new InspExpandableRow(
        key, int(tolerations.size()), QString(), build.isOpen && build.isOpen(key),
        [tolerations](QVBoxLayout *column) {
            // Works on a captured copy, so the callback doesn't depend on the caller's list.
            for (const kube::Toleration &toleration : tolerations) {
                QHBoxLayout *row = nullptr;
                InspRuledRow *line = listLine(nullptr, row);
                // In Kubernetes a toleration without a key, with the operator "Exists", matches
                // every taint, hence the star.
                InspText *keyText = listText(toleration.key.value_or(QStringLiteral("*")), line);
                // The key takes the spare width and gives way first when space is short; operator,
                // value and effect keep their size.
                keyText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
                row->addWidget(keyText, 1);
                if (toleration.operatorName && !toleration.operatorName->isEmpty())
                    row->addWidget(listText(*toleration.operatorName, line));
                if (toleration.value && !toleration.value->isEmpty())
                    row->addWidget(listText(*toleration.value, line));
                if (toleration.effect && !toleration.effect->isEmpty())
                    row->addWidget(new InspTag(*toleration.effect, 9.5, 3, line));
                column->addWidget(line);
            }
        },
        build.parent);
    row->setObjectName(key);
    if (build.remember)
        build.remember(row, key);
    return row;
}

namespace {
// The half-point line between the CPU and memory columns, in a one-point slot.
class StripDivider : public QWidget {
public:
    explicit StripDivider(QWidget *parent)
        : QWidget(parent)
    {
        setFixedWidth(1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(inspLeadingRule(painter, *this, 0.5), withOpacity(InspStyle::border, 0.2));
    }
};
} // namespace

// The figures are the container's when it has an entry, otherwise the pod's, but both curves are
// drawn from the pod's samples. In a pod with two containers the strips show different figures
// over the same curves.
PodMetricsStrip::PodMetricsStrip(const kube::PodMetricState &pod,
                                 const std::optional<kube::ContainerMetricState> &container, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PodMetricsStrip"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 8, 0, 8);
    row->setSpacing(0);
    // Builds one column and returns its layout too, because the two columns need different
    // margins.
    const auto column = [this](const QString &caption, const QString &figure, const QList<kube::MetricSample> &samples,
                               const QColor &color) {
        auto *box = new QWidget(this);
        auto *stack = new QVBoxLayout(box);
        stack->setSpacing(3);
        auto *line = new QHBoxLayout;
        line->setSpacing(5);
        line->addWidget(new InspText(caption, inspFont(9, QFont::Medium), InspStyle::secondary, box));
        auto *value = new InspText(figure, inspFont(9.5, QFont::DemiBold), InspStyle::primary, box);
        // Both figures look alike in the widget tree, so the name "CPU" or "MEM" tells them apart.
        value->setObjectName(caption);
        line->addWidget(value);
        line->addStretch(1);
        stack->addLayout(line);
        QList<double> values;
        for (const kube::MetricSample &sample : samples)
            values << sample.value;
        stack->addWidget(new AutoSparkline(values, color, box));
        return std::pair{box, stack};
    };
    auto [cpu, cpuStack] = column(QStringLiteral("CPU"), container ? container->cpuRaw : pod.cpuRaw, pod.cpuSamples,
                                  InspStyle::accent);
    // 14 keeps the content off the strip's outer edges; the memory column uses 10 on the side of
    // the divider. The equal stretch below gives both columns the same share of the width.
    cpuStack->setContentsMargins(14, 0, 0, 0);
    auto [memory, memoryStack] = column(QStringLiteral("MEM"), container ? container->memoryRaw : pod.memoryRaw,
                                        pod.memorySamples, QColor(0xA7, 0x8B, 0xFA));
    memoryStack->setContentsMargins(10, 0, 14, 0);
    row->addWidget(cpu, 1);
    auto *divider = new StripDivider(this);
    divider->setObjectName(QStringLiteral("PodMetricsDivider"));
    row->addWidget(divider);
    row->addWidget(memory, 1);
}

void PodMetricsStrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The background goes first, as it covers the full rectangle and would hide the rule.
    painter.fillRect(rect(), withOpacity(InspStyle::panel, 0.4));
    painter.fillRect(inspBottomRule(painter, *this, 0.5), withOpacity(InspStyle::border, 0.3));
}

PodContainerCard::PodContainerCard(const Input &input, const InspBuild &build)
    : QWidget(build.parent)
{
    const kube::Container &container = input.container;
    setObjectName(QStringLiteral("container:") + container.name);
    // Points into input.pod, so it is used only while the constructor runs and goes into no
    // callback.
    const kube::ContainerStatus *status = podfacts::containerStatus(input.pod, container.name);
    // A container without a status entry counts as not ready with 0 restarts: an amber dot and no
    // badge.
    const bool ready = status && status->ready.value_or(false);
    const qint64 restarts = status ? status->restartCount.value_or(0) : 0;
    std::optional<kube::ContainerMetricState> metric;
    // Without an entry of this name `metric` stays empty. The strip then shows the pod's figures,
    // and the request rows show the declared amounts.
    if (input.metrics)
        for (const kube::ContainerMetricState &entry : input.metrics->containers)
            if (entry.id == container.name) {
                metric = entry;
                break;
            }

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 6);
    column->setSpacing(0);

    // The header line: readiness, name, restarts and the shell button.
    auto *header = new InspRuledRow(withOpacity(InspStyle::border, 0.3), this);
    header->setRuleHeight(0.5);
    header->setBackground(withOpacity(InspStyle::panel, 0.3));
    header->setFixedHeight(32);
    auto *line = new QHBoxLayout(header);
    line->setContentsMargins(12, 0, 12, 0);
    line->setSpacing(7);
    line->addWidget(new InspDot(ready ? InspStyle::healthy : InspStyle::warning, 6, header));
    auto *name = new InspText(container.name, inspFont(11.5, QFont::DemiBold), InspStyle::primary, header);
    name->setObjectName(QStringLiteral("name"));
    line->addWidget(name);
    if (const auto badge = podfacts::restartBadge(restarts)) {
        auto *text = new InspText(badge->text, inspFont(9, QFont::DemiBold), badge->color, header);
        text->setObjectName(QStringLiteral("restarts"));
        line->addWidget(text);
    }
    // The stretch takes up the free width, which pushes the shell button to the right edge.
    line->addStretch(1);
    auto *shell = new QToolButton(header);
    shell->setObjectName(QStringLiteral("shell"));
    shell->setAutoRaise(true);
    shell->setCursor(Qt::PointingHandCursor);
    shell->setIcon(Symbols::icon(QStringLiteral("terminal"), InspStyle::healthy));
    shell->setIconSize({11, 11}); // a 9-point symbol, as the kit draws one
    shell->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    shell->setToolTip(QStringLiteral("Open shell in ") + container.name);
    const QString podName = kube::nameOrEmpty(input.pod.metadata);
    const QString namespaceName = kube::namespaceOrDefault(input.pod.metadata);
    // Everything is captured by value because `input` is a reference to the caller's object, while
    // the button can be clicked long after the constructor.
    connect(shell, &QToolButton::clicked, this,
            [run = input.runInTerminal, open = input.openShell, kubectl = input.kubectl, podName, namespaceName,
             containerName = container.name] {
                // openShell has priority; runInTerminal is the fallback with a ready kubectl
                // command. With neither set a click does nothing.
                if (open)
                    open(containerName);
                else if (run)
                    run(QStringLiteral("pod: ") + podName,
                        containerShellArguments(kubectl, podName, namespaceName, containerName));
            });
    line->addWidget(shell);
    m_shell = shell;
    column->addWidget(header);

    // The check is true only when metrics are present, which is what allows the dereference below.
    if (podfacts::showsMetricsStrip(input.metrics))
        column->addWidget(new PodMetricsStrip(*input.metrics, metric, this));

    // `status` may be null here; containerState turns that into no value and the row is left out.
    if (const auto state = podfacts::containerState(status)) {
        InspRowData row = plainRow(QStringLiteral("Status"), state->text);
        row.color = state->color;
        column->addWidget(new InspRow(row, this));
    }
    if (container.image) {
        InspRowData row = plainRow(QStringLiteral("Image"), *container.image, true);
        row.valueLines = 2;
        column->addWidget(new InspRow(row, this));
    }
    const QList<kube::ContainerPort> ports = container.ports.value_or(QList<kube::ContainerPort>());
    // A missing list and an empty one are treated alike, here and for the environment and the
    // mounts: no row.
    if (!ports.isEmpty())
        column->addWidget(new InspRow(plainRow(QStringLiteral("Ports"), podfacts::portsText(ports)), this));

    // Adds one unfolding row and links it to its stored state. Capturing by reference works
    // because the lambda is called only inside this constructor.
    const auto expandable = [&](const QString &label, const QString &keyPrefix, int count, const QString &summary,
                                std::function<void(QVBoxLayout *)> fill) {
        // The container name makes the key unique among the cards: "env:app" and "env:sidecar"
        // unfold independently. The object name is just the label and repeats from card to card.
        const QString key = keyPrefix + container.name;
        auto *row = new InspExpandableRow(label, count, summary, build.isOpen && build.isOpen(key), std::move(fill), this);
        row->setObjectName(label);
        if (build.remember)
            build.remember(row, key);
        column->addWidget(row);
    };
    const QList<kube::EnvVar> env = container.env.value_or(QList<kube::EnvVar>());
    if (!env.isEmpty())
        expandable(QStringLiteral("Environment"), QStringLiteral("env:"), int(env.size()), QString(),
                   [env](QVBoxLayout *list) {
                       // A variable can have no literal value, for instance when it comes from a
                       // secret or a config map; it is listed with a placeholder.
                       for (const kube::EnvVar &variable : env)
                           list->addWidget(new InspKVRow(variable.name, variable.value.value_or(kube::kNoFigure), 1, nullptr));
                   });
    const QList<kube::VolumeMount> mounts = container.volumeMounts.value_or(QList<kube::VolumeMount>());
    if (!mounts.isEmpty())
        expandable(QStringLiteral("Mounts"), QStringLiteral("mounts:"), int(mounts.size()), QString(),
                   [mounts](QVBoxLayout *list) {
                       for (const kube::VolumeMount &mount : mounts) {
                           QHBoxLayout *row = nullptr;
                           InspRuledRow *line = listLine(nullptr, row);
                           row->addWidget(new InspSymbol(QStringLiteral("cylinder"), InspStyle::tertiary, 9, line));
                           InspText *path = listText(mount.mountPath.value_or(kube::kNoFigure), line);
                           // Cut at the start, because the end of a path tells mounts apart: a
                           // long path ending in "/certs/ca.crt" keeps that part.
                           path->setElideMode(Qt::ElideLeft);
                           path->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
                           row->addWidget(path, 1);
                           if (mount.readOnly.value_or(false))
                               row->addWidget(new InspTag(QStringLiteral("ro"), 9, 2, line));
                           list->addWidget(line);
                       }
                   });
    // A local copy, with an empty record when there is none. The probe pointers below and the
    // command lines read from it, so it has to live through the rest of the block.
    const kube::ContainerSeldom seldom = container.seldom.value_or(kube::ContainerSeldom{});
    // Holds pointers to the records, so the three probes can share one loop. Readiness is a field
    // of the container itself, while the other two sit in `seldom`.
    const std::pair<const char *, const kube::SharedRecord<kube::Probe> *> probes[] = {
        {"Liveness", &seldom.livenessProbe},
        {"Readiness", &container.readinessProbe},
        {"Startup", &seldom.startupProbe}};
    // One star reaches the shared record, which is null for a probe that isn't declared; the
    // second reaches the probe itself.
    for (const auto &[label, probe] : probes)
        if (*probe)
            column->addWidget(new InspRow(plainRow(QLatin1StringView(label), podfacts::probeText(**probe)), this));
    // The row depends on the command: arguments alone don't show it. The test for an empty list
    // also protects first() below.
    if (seldom.command && !seldom.command->isEmpty()) {
        // Arguments follow the command, one line for each entry. The command "sh", "-c" with the
        // argument "run" gives three lines, and the folded row shows "sh".
        const QStringList lines = *seldom.command + seldom.args.value_or(QStringList());
        expandable(QStringLiteral("Command"), QStringLiteral("cmd:"), 0, seldom.command->first(),
                   [lines](QVBoxLayout *list) {
                       auto *block = new InspRuledRow(withOpacity(InspStyle::border, 0.15), nullptr);
                       block->setRuleHeight(0.5);
                       block->setBackground(withOpacity(InspStyle::panel, 0.5));
                       auto *stack = new QVBoxLayout(block);
                       // Indented by the label column plus the section padding, so the lines start
                       // further right than the labels.
                       stack->setContentsMargins(InspStyle::labelWidth + InspStyle::sectionLeadingPadding, 6, 12, 6);
                       stack->setSpacing(2);
                       for (const QString &text : lines) {
                           InspText *lineText = listText(text, block);
                           // A script given as one argument is shown whole, however many lines it wraps to.
                           lineText->setMaxLines(std::numeric_limits<int>::max());
                           stack->addWidget(lineText);
                       }
                       list->addWidget(block);
                   });
    }
    // A container without resources gets empty maps, so resourceRow finds no key and adds nothing.
    const kube::Labels requests = container.resources ? container.resources->requests.value_or(kube::Labels()) : kube::Labels();
    const kube::Labels limits = container.resources ? container.resources->limits.value_or(kube::Labels()) : kube::Labels();
    // The declared amount decides whether there is a row, and a live figure replaces it as the
    // text. A CPU request of "100m" with a live "37m" shows "37m"; without metrics it shows
    // "100m". A live figure without a declared request gives no row.
    const auto resourceRow = [&](const QString &label, const kube::Labels &from, const QString &key,
                                 const std::optional<QString> &live) {
        if (!from.contains(key))
            return;
        column->addWidget(new InspRow(plainRow(label, live.value_or(from.value(key)), true), this));
    };
    resourceRow(QStringLiteral("CPU req"), requests, QStringLiteral("cpu"),
                metric ? std::optional(metric->cpuRaw) : std::nullopt);
    // No live figure is passed for limits, so they show the declared amount.
    resourceRow(QStringLiteral("CPU lim"), limits, QStringLiteral("cpu"), std::nullopt);
    resourceRow(QStringLiteral("Mem req"), requests, QStringLiteral("memory"),
                metric ? std::optional(metric->memoryRaw) : std::nullopt);
    resourceRow(QStringLiteral("Mem lim"), limits, QStringLiteral("memory"), std::nullopt);
}

void PodContainerCard::paintEvent(QPaintEvent *)
{
    // Drawn on the card itself, which Qt paints before its child widgets, so a row lying over the
    // rule would cover it.
    QPainter painter(this);
    painter.fillRect(inspBottomRule(painter, *this, 0.5, 6), withOpacity(InspStyle::border, 0.25));
}

} // namespace obre

#include "moc_PodInspectorWidgets.cpp"
