#pragma once

#include "kubernetes/metrics/MetricFigures.h"
#include "kubernetes/models/Pod.h"
#include "security/CheckedArguments.h"

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

// What the pod inspector derives from a pod, without widgets.
namespace obre::podfacts {

// "CrashLoopBackOff" when a container crash-loops, else the phase ("Unknown" without one).
QString statusText(const kube::Pod &pod);
// Red for a crash loop, an OOM kill or "Failed"; green "Running"; amber "Pending"; grey else.
QColor statusColor(const kube::Pod &pod);
// Green "Guaranteed", amber "Burstable", none for any other class.
std::optional<QColor> qosColor(const QString &qosClass);

// The status entry of a container, matched by exact name.
const kube::ContainerStatus *containerStatus(const kube::Pod &pod, const QString &container);

// One container's "Status" row: text and colour; none without a state.
struct ContainerStateText {
    QString text;
    QColor color;
};
std::optional<ContainerStateText> containerState(const kube::ContainerStatus *status);
// "80/TCP  53/UDP".
QString portsText(const QList<kube::ContainerPort> &ports);
// "delay:0s  period:10s  fail:3×".
QString probeText(const kube::Probe &probe);
// "3↺" for restarts from 1 up, amber to 5, red from 6; none for 0.
struct RestartBadge {
    QString text;
    QColor color;
};
std::optional<RestartBadge> restartBadge(qint64 restarts);
// Whether a container card shows the metrics strip: pod metrics with more than one sample in
// either series.
bool showsMetricsStrip(const std::optional<kube::PodMetricState> &metrics);
// Each value over the series' largest, at most 1; unchanged when the largest is 0 or less.
QList<double> normalisedSeries(const QList<double> &values);

// One forwardable container port.
struct PortChoice {
    QString id; // container.port.PROTOCOL
    QString containerName;
    qint64 port = 0;
    std::optional<QString> portName;
    QString proto;
    // "9090 · metrics · TCP  (app)".
    QString label() const;
    bool operator==(const PortChoice &) const = default;
};
// Covers every field, the name's presence before its text.
size_t qHash(const PortChoice &choice, size_t seed = 0);
QList<PortChoice> portChoices(const kube::Pod &pod);

// The port-forward sheet's fields.
struct ForwardSheet {
    int selectedPortIndex = 0;
    QString localPort;
    QString manualRemotePort;
    QString label;
};
// The fields as the sheet opens: the first port, "<pod>:<port>" as label; without ports
// local port "8080" and the pod's name.
ForwardSheet resetForwardSheet(const kube::Pod &pod);
// Another port chosen: its number as local port, "<pod>:<port>" as label; nothing for an
// index outside the list.
void selectPort(ForwardSheet &sheet, const kube::Pod &pod, int index);
// A typed port: digits only, from 1 to 65535; none otherwise.
std::optional<PortNumber> portNumber(const QString &text);
// The remote port of the sheet; none when the choice or the typed port is not usable.
std::optional<qint64> remotePort(const ForwardSheet &sheet, const QList<PortChoice> &choices);
bool canAddForward(const ForwardSheet &sheet, const QList<PortChoice> &choices);
// The label saved: as typed, else "<pod>:<remote port>".
QString forwardLabel(const ForwardSheet &sheet, const kube::Pod &pod, qint64 remotePort);

} // namespace obre::podfacts
