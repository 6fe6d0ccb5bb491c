#pragma once

#include "monitoring/ui/MonitoringPainting.h"

#include <QColor>
#include <QList>
#include <QString>

namespace obre {

// A compact table of a host's busiest processes: name and CPU, the first `limit` rows in the
// order given, alternating backgrounds, inside a rounded hairline border.
class MonitoringProcessTable : public MonitoringPanel {
    Q_OBJECT
public:
    struct Process {
        QString name;
        double cpuPercent = 0;
    };

    MonitoringProcessTable(const QList<Process> &processes, int limit, QWidget *parent = nullptr);

    int rowCount() const { return m_rows; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_rows = 0;
    QList<std::pair<QWidget *, QColor>> m_stripes;
};

} // namespace obre
