/*
 * Shows one button per range and keeps the selected one highlighted. A click stores and styles the
 * new range before rangeChosen is emitted, so a slot that reads selection() already sees it.
 * Calling setSelection from code emits nothing, so an owner can write the range back from its slot
 * without starting a loop.
 */
#include "monitoring/ui/MonitoringHistoryRangePicker.h"

#include "monitoring/ui/MonitoringPainting.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace obre {

MonitoringHistoryRangePicker::MonitoringHistoryRangePicker(const QList<MonitoringHistoryRange> &available,
                                                           MonitoringHistoryRange selection, QWidget *parent)
    : QWidget(parent)
    , m_selection(selection)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    // With no choice to offer the picker hides itself and makes no buttons. setSelection still
    // works then: it stores the range and finds nothing to restyle.
    if (available.size() < 2) {
        hide();
        return;
    }
    for (const MonitoringHistoryRange range : available) {
        auto *button = new QPushButton(monitoringHistoryRanges.displayName(range), this);
        button->setObjectName(monitoringHistoryRanges.toRaw(range));
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QPushButton::clicked, this, [this, range] {
            setSelection(range);
            emit rangeChosen(range);
        });
        row->addWidget(button);
        m_buttons.append({range, button});
    }
    row->addStretch();
    restyle();
}

void MonitoringHistoryRangePicker::setSelection(MonitoringHistoryRange range)
{
    m_selection = range;
    restyle();
}

// Rewrites every button, so the former selection loses its highlight in the same pass. A selection
// that was not among the offered ranges leaves all of them plain.
void MonitoringHistoryRangePicker::restyle()
{
    for (const auto &[range, button] : std::as_const(m_buttons)) {
        const bool selected = range == m_selection;
        button->setFont(monitoringFont(11, selected ? QFont::DemiBold : QFont::Normal));
        button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 4px;"
                                             " padding: 3px 8px; }")
                                  .arg(selected ? QStringLiteral("#E8E8E8") : QStringLiteral("#A0A0A0"),
                                       selected ? QStringLiteral("#34373F") : QStringLiteral("transparent")));
    }
}

} // namespace obre

#include "moc_MonitoringHistoryRangePicker.cpp"
