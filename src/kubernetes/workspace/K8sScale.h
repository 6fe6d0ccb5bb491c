#pragma once

#include "kubernetes/client/KubernetesAPIClient.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace obre {

// A request to change a workload's replica count, made from a deployment's or stateful
// set's row menu. Each request has its own id, so every sheet for it starts afresh.
struct PendingScale {
    QUuid id = QUuid::createUuid();
    QString kind; // "Deployment", "StatefulSet"
    QString namespaceName;
    QString name;
    qint64 current = 0;

    bool operator==(const PendingScale &) const = default;
};

// The target replica count of the scale sheet: stepped by one between 0 and 100. A start
// value outside the range is kept; it can only be stepped back into the range.
struct K8sScaleTarget {
    static constexpr qint64 minimum = 0;
    static constexpr qint64 maximum = 100;

    qint64 current = 0;
    qint64 replicas = 0;

    static K8sScaleTarget startingAt(qint64 current) { return {current, current}; }
    bool canStepDown() const { return replicas > minimum; }
    bool canStepUp() const { return replicas < maximum; }
    void stepDown();
    void stepUp();
    bool isChanged() const { return replicas != current; }
    bool canScale(bool isScaling) const { return !isScaling && isChanged(); }
};

// The "/scale" subresource of the object and the merge patch that sets its replicas.
std::optional<K8sWrite> k8sScaleTarget(const PendingScale &scale);
QJsonObject k8sScalePatch(qint64 replicas);
// "Scale Deployment web → 3".
QString k8sScaleOperationTitle(const PendingScale &scale, qint64 replicas);

} // namespace obre
