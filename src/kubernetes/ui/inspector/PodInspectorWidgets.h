#pragma once

#include "kubernetes/metrics/MetricFigures.h"
#include "kubernetes/models/Pod.h"
#include "kubernetes/ui/inspector/InspectorContent.h"
#include "kubernetes/ui/inspector/K8sShellCommands.h"

#include <QWidget>

#include <functional>

namespace obre {

class InspExpandableRow;

// "Tolerations" with its count, unfolding one line per toleration: key ("*" without one),
// operator, value and the effect chip.
InspExpandableRow *makeTolerationsRow(const QList<kube::Toleration> &tolerations, const InspBuild &build);

// The CPU and memory columns of a container card: the container's figures (the pod's when
// the engine has none for it) over sparklines of the pod's series.
class PodMetricsStrip : public QWidget {
    Q_OBJECT
public:
    PodMetricsStrip(const kube::PodMetricState &pod, const std::optional<kube::ContainerMetricState> &container,
                    QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// One container of the pod inspector: readiness, restarts and a shell button, the metrics
// strip, state, image, ports, environment, mounts, probes, command, requests and limits.
class PodContainerCard : public QWidget {
    Q_OBJECT
public:
    struct Input {
        kube::Pod pod;
        kube::Container container;
        std::optional<kube::PodMetricState> metrics;
        K8sKubectlTarget kubectl;
        std::function<void(const QString &title, const QStringList &program)> runInTerminal;
        std::function<void(const QString &container)> openShell; // preferred over runInTerminal
    };
    PodContainerCard(const Input &input, const InspBuild &build);

    QWidget *shellButton() const { return m_shell; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_shell = nullptr;
};

} // namespace obre
