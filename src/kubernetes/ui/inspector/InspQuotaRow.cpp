/*
 * Shows one quota resource as a single ruled line with name, amount and percentage side by side.
 * All three texts are made in the constructor and there is no setter, so a changed quota needs a
 * new row. The accessors read back what the labels hold instead of keeping second copies.
 */
#include "kubernetes/ui/inspector/InspQuotaRow.h"

#include "kubernetes/store/K8sQuotaFigure.h"
#include "kubernetes/ui/inspector/InspText.h"

#include <QHBoxLayout>

namespace obre {

InspQuotaRow::InspQuotaRow(const QString &resource, const QString &used, const QString &hard, double fraction,
                           QWidget *parent)
    : InspRuledRow(QColor(255, 255, 255, int(255 * 0.05)), parent)
    , m_resource(resource)
{
    // The name has a fixed 116 points and the percentage its own width, so the amount, the one
    // item with a stretch, takes the rest. Both long texts are cut in the middle, keeping their
    // two ends.
    setMinimumHeight(26);
    auto *name = new InspText(resource, inspFont(10.5), QColor(0xA0, 0xA0, 0xA0), this);
    name->setFixedWidth(116);
    name->setElideMode(Qt::ElideMiddle);
    name->setContentsMargins(0, 1, 0, 0);
    m_amount = new InspText(used + QStringLiteral(" / ") + hard, inspFont(10.5), QColor(0xC4, 0xCA, 0xD4), this);
    m_amount->setElideMode(Qt::ElideMiddle);
    // The grade's colour and the percentage share one rule with the quota cells of the tables.
    m_percent = new InspText(QString::number(quotaFigure::percent(fraction)) + u'%', inspFont(10, QFont::DemiBold),
                             QColor::fromRgba(quotaFigure::color(fraction)), this);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(20, 5, 14, 5);
    layout->setSpacing(0);
    layout->addWidget(name, 0, Qt::AlignTop);
    layout->addWidget(m_amount, 1, Qt::AlignTop);
    layout->addWidget(m_percent, 0, Qt::AlignTop);
}

QString InspQuotaRow::usedOfHard() const
{
    return m_amount->text();
}

QString InspQuotaRow::percentText() const
{
    return m_percent->text();
}

QColor InspQuotaRow::percentColor() const
{
    return m_percent->color();
}

} // namespace obre
