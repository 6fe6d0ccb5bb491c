#pragma once

#include "monitoring/MonitoringThresholds.h"

#include <QWidget>

class QLabel;
class QToolButton;

namespace obre {

// The warning and critical percentages of CPU, memory and disk, edited in the store
// directly: each press takes effect at once, and the store saves only a change.
class MonitoringThresholdEditor : public QWidget {
    Q_OBJECT
public:
    explicit MonitoringThresholdEditor(MonitoringThresholdStore &store, QWidget *parent = nullptr);

    // The buttons and value labels, by kind and level ("cpu.warning"), for the keyboard and tests.
    QToolButton *stepButton(MonitoringMetricKind kind, bool critical, bool up) const;
    QString valueText(MonitoringMetricKind kind, bool critical) const;

private:
    void refresh();
    void step(MonitoringMetricKind kind, bool critical, int delta);

    MonitoringThresholdStore &m_store;
};

} // namespace obre
