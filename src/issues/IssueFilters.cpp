#include "issues/IssueFilters.h"

namespace obre {

IssueFilters &IssueFilters::of(QObject &window)
{
    if (auto *kept = window.findChild<IssueFilters *>(QString(), Qt::FindDirectChildrenOnly))
        return *kept;
    return *new IssueFilters(&window);
}

void IssueFilters::setCategory(std::optional<IssueCategory> category)
{
    if (category == m_category)
        return;
    m_category = category;
    emit changed();
}

void IssueFilters::setSeverity(std::optional<IssueSeverity> severity)
{
    if (severity == m_severity)
        return;
    m_severity = severity;
    emit changed();
}

} // namespace obre

#include "moc_IssueFilters.cpp"
