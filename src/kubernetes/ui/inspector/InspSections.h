#pragma once

#include "kubernetes/ui/inspector/InspRows.h"
#include "kubernetes/ui/inspector/InspectorContent.h"

#include <QWidget>

namespace obre {

// The collapsible labels or annotations of an object; null when nothing is left to show.
InspExpandableRow *makeMapSection(const InspMapSection &section, bool expanded, QWidget *parent);
// The collapsible status conditions, in the object's order; null without conditions.
InspExpandableRow *makeConditionsSection(const InspConditionsSection &section, bool expanded, QWidget *parent);

// One condition: a dot and the type in the status's colour, the status, reason and message.
class InspConditionDetailRow : public InspRuledRow {
    Q_OBJECT
public:
    explicit InspConditionDetailRow(const InspCondition &condition, QWidget *parent = nullptr);
};

// One event in two lines: dot, reason, repeat count and age, then the message. Warnings are
// red and tinted.
class InspEventRow : public InspRuledRow {
    Q_OBJECT
public:
    InspEventRow(const kube::KubeEvent &event, const QDateTime &now, QWidget *parent = nullptr);
    bool isWarningRow() const { return m_warning; }

private:
    bool m_warning;
};

// "EVENTS" and the rows of the given events; "No events found" when there are none and the
// query asks for the empty state; null otherwise.
QWidget *makeEventsSection(const QList<kube::KubeEvent> &events, bool showEmptyState, const QDateTime &now,
                           QWidget *parent);

// The band of figures under a header ("Desired", "Ready"…), divided by thin rules.
class InspFigureBand : public QWidget {
    Q_OBJECT
public:
    explicit InspFigureBand(const QList<InspFigure> &figures, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace obre
