#pragma once

#include "monitoring/HostMetricHistory.h"

#include <QList>
#include <QWidget>

class QPushButton;

namespace obre {

// One plain button per offered range; the selected one on a grey capsule. A click writes
// its range to the owner (rangeChosen), also when it is already selected. Nothing at all
// under two ranges.
class MonitoringHistoryRangePicker : public QWidget {
    Q_OBJECT
public:
    MonitoringHistoryRangePicker(const QList<MonitoringHistoryRange> &available, MonitoringHistoryRange selection,
                                 QWidget *parent = nullptr);

    MonitoringHistoryRange selection() const { return m_selection; }
    void setSelection(MonitoringHistoryRange range);

signals:
    void rangeChosen(MonitoringHistoryRange range);

private:
    void restyle();

    QList<std::pair<MonitoringHistoryRange, QPushButton *>> m_buttons;
    MonitoringHistoryRange m_selection;
};

} // namespace obre
