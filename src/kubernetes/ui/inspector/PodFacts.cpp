/*
 * Turns a pod record into the texts, colours, number series and port choices of the inspector, and
 * holds the rules of the port-forward form. No state is kept between calls, and selectPort alone
 * changes an argument. portChoices gives the list that a sheet's selectedPortIndex counts into, so
 * resetForwardSheet, selectPort and remotePort agree only while they work from the same pod's
 * ports. Optional values that are missing end as a default text, an empty list, a null pointer or
 * no value.
 */
#include "kubernetes/ui/inspector/PodFacts.h"

#include "kubernetes/ui/inspector/InspStyle.h"

#include <QHashFunctions>
#include <QSet>

#include <algorithm>

namespace obre::podfacts {

namespace {

QString phaseOf(const kube::Pod &pod)
{
    return pod.status ? pod.status->phase.value_or(QStringLiteral("Unknown")) : QStringLiteral("Unknown");
}

} // namespace

QString statusText(const kube::Pod &pod)
{
    // A crash loop hides the phase, so a pod whose phase is still "Running" reads
    // "CrashLoopBackOff".
    return pod.isCrashLooping() ? QStringLiteral("CrashLoopBackOff") : phaseOf(pod);
}

QColor statusColor(const kube::Pod &pod)
{
    // Tested before the phase, since a pod in trouble can still report "Running". An OOM kill
    // changes the colour alone; statusText goes on showing the phase.
    if (pod.isCrashLooping() || pod.wasOOMKilled())
        return InspStyle::error;
    const QString phase = phaseOf(pod);
    if (phase == u"Running")
        return InspStyle::healthy;
    if (phase == u"Pending")
        return InspStyle::warning;
    if (phase == u"Failed")
        return InspStyle::error;
    return InspStyle::tertiary;
}

std::optional<QColor> qosColor(const QString &qosClass)
{
    if (qosClass == u"Guaranteed")
        return InspStyle::healthy;
    if (qosClass == u"Burstable")
        return InspStyle::warning;
    return std::nullopt;
}

// The result points into `pod`, so it must not outlive that pod or a change of its status list.
// Null covers a pod without status, without container statuses or without that name.
const kube::ContainerStatus *containerStatus(const kube::Pod &pod, const QString &container)
{
    if (!pod.status || !pod.status->containerStatuses)
        return nullptr;
    for (const kube::ContainerStatus &status : *pod.status->containerStatuses)
        if (status.name && *status.name == container)
            return &status;
    return nullptr;
}

std::optional<ContainerStateText> containerState(const kube::ContainerStatus *status)
{
    if (!status || !status->state)
        return std::nullopt;
    const kube::ContainerState &state = *status->state;
    if (state.running)
        return ContainerStateText{QStringLiteral("Running"), InspStyle::healthy};
    if (state.waiting)
        return ContainerStateText{state.waiting->reason.value_or(QStringLiteral("Waiting")), InspStyle::warning};
    if (state.terminated)
        return ContainerStateText{state.terminated->reason.value_or(QStringLiteral("Terminated")), InspStyle::error};
    // A state with none of the three parts still gives a row with a placeholder; a missing state
    // gives none.
    return ContainerStateText{kube::kNoFigure, InspStyle::tertiary};
}

QString portsText(const QList<kube::ContainerPort> &ports)
{
    QStringList texts;
    for (const kube::ContainerPort &port : ports) {
        QString text = QString::number(port.containerPort.value_or(0));
        // A port without a protocol stays a bare number: 80 and 53/UDP give "80  53/UDP".
        if (port.protocol)
            text += u'/' + *port.protocol;
        texts << text;
    }
    return texts.join(QStringLiteral("  "));
}

QString probeText(const kube::Probe &probe)
{
    // The fallbacks 0, 10 and 3 are the values Kubernetes itself uses when a probe leaves these
    // fields out.
    return QStringLiteral("delay:%1s  period:%2s  fail:%3\u00D7")
        .arg(probe.initialDelaySeconds.value_or(0))
        .arg(probe.periodSeconds.value_or(10))
        .arg(probe.failureThreshold.value_or(3));
}

std::optional<RestartBadge> restartBadge(qint64 restarts)
{
    if (restarts < 1)
        return std::nullopt;
    return RestartBadge{QString::number(restarts) + QChar(0x21BA), restarts >= 6 ? InspStyle::error : InspStyle::warning};
}

bool showsMetricsStrip(const std::optional<kube::PodMetricState> &metrics)
{
    return metrics && (metrics->cpuSamples.size() > 1 || metrics->memorySamples.size() > 1);
}

QList<double> normalisedSeries(const QList<double> &values)
{
    if (values.isEmpty())
        return {};
    const double top = *std::max_element(values.cbegin(), values.cend());
    // Written as a negation so that a NaN maximum also returns here, and the division below never
    // sees a zero.
    if (!(top > 0))
        return values;
    QList<double> scaled;
    scaled.reserve(values.size());
    // 2, 4, 1 become 0.5, 1, 0.25. Negative values stay negative, as there is no lower bound.
    for (double value : values)
        scaled << std::min(value / top, 1.0);
    return scaled;
}

QString PortChoice::label() const
{
    QStringList parts{QString::number(port)};
    if (portName && !portName->isEmpty())
        parts << *portName;
    parts << proto;
    return parts.join(QStringLiteral(" \u00B7 ")) + QStringLiteral("  (") + containerName + u')';
}

size_t qHash(const PortChoice &choice, size_t seed)
{
    // An absent and an empty port name are unequal for operator==; hashing has_value keeps them
    // apart although both give an empty text.
    return qHashMulti(seed, choice.id, choice.containerName, choice.port, choice.portName.has_value(),
                      choice.portName.value_or(QString()), choice.proto);
}

QList<PortChoice> portChoices(const kube::Pod &pod)
{
    QList<PortChoice> choices;
    if (!pod.spec || !pod.spec->containers)
        return choices;
    QSet<QString> seen;
    for (const kube::Container &container : *pod.spec->containers) {
        for (const kube::ContainerPort &port : container.ports.value_or(QList<kube::ContainerPort>())) {
            if (!port.containerPort)
                continue;
            // Kubernetes takes a port without protocol as TCP. Upper case makes "tcp" and "TCP"
            // the same id.
            const QString proto = port.protocol.value_or(QStringLiteral("TCP")).toUpper();
            const QString id = container.name + u'.' + QString::number(*port.containerPort) + u'.' + proto;
            // The first of two equal ids wins and keeps its port name. The same number under TCP
            // and UDP gives two ids, such as "app.53.TCP" and "app.53.UDP", and so two choices.
            if (seen.contains(id))
                continue;
            seen.insert(id);
            choices.append({id, container.name, *port.containerPort, port.name, proto});
        }
    }
    return choices;
}

ForwardSheet resetForwardSheet(const kube::Pod &pod)
{
    ForwardSheet sheet;
    const QString name = kube::nameOrEmpty(pod.metadata);
    const QList<PortChoice> choices = portChoices(pod);
    // With an empty list selectPort would return without filling anything, so the fields are set
    // here.
    if (choices.isEmpty()) {
        sheet.localPort = QStringLiteral("8080");
        sheet.label = name;
        return sheet;
    }
    selectPort(sheet, pod, 0);
    return sheet;
}

void selectPort(ForwardSheet &sheet, const kube::Pod &pod, int index)
{
    const QList<PortChoice> choices = portChoices(pod);
    // A list widget without a current row reports -1; the sheet then keeps its former fields.
    if (index < 0 || index >= choices.size())
        return;
    sheet.selectedPortIndex = index;
    const QString port = QString::number(choices.at(index).port);
    sheet.localPort = port;
    // Port and label are replaced together, even where the user had typed another text.
    sheet.label = kube::nameOrEmpty(pod.metadata) + u':' + port;
}

std::optional<PortNumber> portNumber(const QString &text)
{
    // The rule of every port the user types: digits only, 1…65535, no blanks.
    const auto checked = PortNumber::parse(text);
    return checked ? std::optional(*checked) : std::nullopt;
}

std::optional<qint64> remotePort(const ForwardSheet &sheet, const QList<PortChoice> &choices)
{
    // The typed remote port counts only for a pod without declared ports; otherwise the list
    // decides and manualRemotePort is ignored.
    if (choices.isEmpty()) {
        const auto typed = portNumber(sheet.manualRemotePort);
        return typed ? std::optional<qint64>(typed->value()) : std::nullopt;
    }
    if (sheet.selectedPortIndex < 0 || sheet.selectedPortIndex >= choices.size())
        return std::nullopt;
    return choices.at(sheet.selectedPortIndex).port;
}

bool canAddForward(const ForwardSheet &sheet, const QList<PortChoice> &choices)
{
    // The label is no condition, because forwardLabel fills in for an empty one.
    return portNumber(sheet.localPort) && remotePort(sheet, choices);
}

QString forwardLabel(const ForwardSheet &sheet, const kube::Pod &pod, qint64 remotePort)
{
    if (!sheet.label.isEmpty())
        return sheet.label;
    return kube::nameOrEmpty(pod.metadata) + u':' + QString::number(remotePort);
}

} // namespace obre::podfacts
