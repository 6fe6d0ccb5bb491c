/*
 * Finds the filters among the window's direct children or creates them there, owned by the window,
 * and signals only when the value really changes.
 */
#include "activity/HistoryFilters.h"

namespace obre {

HistoryFilters &HistoryFilters::of(QObject &window)
{
    if (auto *kept = window.findChild<HistoryFilters *>(QString(), Qt::FindDirectChildrenOnly))
        return *kept;
    return *new HistoryFilters(&window);
}

void HistoryFilters::set(const ActivityExternalFilters &value)
{
    if (value == m_value)
        return;
    m_value = value;
    emit changed();
}

} // namespace obre

#include "moc_HistoryFilters.cpp"
