#pragma once

#include "kubernetes/models/Pod.h"

#include <QColor>
#include <QWidget>

class QLabel;
class QPainter;

namespace obre {

// The colour of a pod's phase in compact lists: red for a crash-looping pod whatever its
// phase, else green Running, amber Pending, red Failed, grey for anything else.
QColor podCompactPhaseColor(const kube::Pod &pod);

// The height of a compact pod row as `paintPodCompactRow` draws it.
int podCompactRowHeight();
// Draws the compact row of `pod` into `rect` as `PodCompactRow` shows it: for lists of many
// pods, which paint only the rows in sight.
void paintPodCompactRow(QPainter &painter, const QRect &rect, const kube::Pod &pod);

// A one-line card of a pod for short lists: phase dot, name over namespace, restarts, phase
// chip and container count; its border turns red while the pod is crash-looping.
class PodCompactRow : public QWidget {
    Q_OBJECT
public:
    PodCompactRow(const kube::Pod &pod, bool isRunning, QWidget *parent = nullptr);

    bool isCrashLooping() const { return m_crashLooping; }
    QColor borderColor() const;
    // The texts in order: name, namespace, restarts (when any), phase, containers.
    QStringList texts() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_phase;
    bool m_crashLooping;
    QList<QLabel *> m_texts;
};

} // namespace obre
