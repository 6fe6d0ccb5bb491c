#pragma once

#include "kubernetes/ui/inspector/InspRows.h"

namespace obre {

// One quota dimension: its name, "used / hard" as the quota writes them, and the use as a
// whole percentage in the colour of its grade.
class InspQuotaRow : public InspRuledRow {
    Q_OBJECT
public:
    InspQuotaRow(const QString &resource, const QString &used, const QString &hard, double fraction,
                 QWidget *parent = nullptr);
    const QString &resource() const { return m_resource; }
    QString usedOfHard() const;
    QString percentText() const;
    QColor percentColor() const;

private:
    QString m_resource;
    InspText *m_amount;
    InspText *m_percent;
};

} // namespace obre
