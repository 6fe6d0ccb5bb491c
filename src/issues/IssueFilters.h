#pragma once

#include "monitoring/AppIssue.h"

#include <QObject>

#include <optional>

namespace obre {

// The window's issue filters: the issues sidebar panel sets them, the issues page reads them.
// One per window, kept as a child of the window's object given to of().
class IssueFilters : public QObject {
    Q_OBJECT
public:
    static IssueFilters &of(QObject &window);

    std::optional<IssueCategory> category() const { return m_category; }
    std::optional<IssueSeverity> severity() const { return m_severity; }
    void setCategory(std::optional<IssueCategory> category);
    void setSeverity(std::optional<IssueSeverity> severity);

signals:
    void changed();

private:
    using QObject::QObject;
    std::optional<IssueCategory> m_category;
    std::optional<IssueSeverity> m_severity;
};

} // namespace obre
