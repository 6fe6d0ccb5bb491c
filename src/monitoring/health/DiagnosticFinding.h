#pragma once

#include "monitoring/AppIssue.h"

#include <QMap>
#include <QString>
#include <QUuid>

#include <optional>

namespace obre {

// One problem a detector found; the issues store turns it into an AppIssue field for field.
struct DiagnosticFinding {
    QString title;
    IssueSeverity severity = IssueSeverity::info;
    QString message;
    QString source;
    QMap<QString, QString> details;
    QString issueId; // the same problem gives the same id on every run
    IssueCategory category = IssueCategory::system;
    std::optional<HealthTargetType> targetType;
    std::optional<QUuid> targetId;
    std::optional<QString> targetName;
    std::optional<IssueFix> fix;
    std::optional<IssueNavigationTarget> navigationTarget;

    bool operator==(const DiagnosticFinding &) const = default;

    AppIssue toIssue(const QDateTime &detectedAt) const;
};

} // namespace obre
