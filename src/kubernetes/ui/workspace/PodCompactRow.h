#pragma once

#include "kubernetes/models/Pod.h"

#include <QColor>

class QPainter;
class QRect;

namespace obre {

// The colour of a pod's phase in compact lists: red for a crash-looping pod whatever its
// phase, else green Running, amber Pending, red Failed, grey for anything else.
QColor podCompactPhaseColor(const kube::Pod &pod);

// The height of a compact pod row as `paintPodCompactRow` draws it.
int podCompactRowHeight();
// A one-line card of a pod for lists of many pods, which paint only the rows in sight: phase
// dot, name over namespace, restarts (when any), phase chip and container count, on a dark
// rounded card whose border turns red while the pod is crash-looping.
void paintPodCompactRow(QPainter &painter, const QRect &rect, const kube::Pod &pod);

} // namespace obre
