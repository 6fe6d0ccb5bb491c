#pragma once

#include "core/EnumTable.h"
#include "monitoring/AppIssue.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace obre {

// The column that orders the issues table.
enum class IssueSortColumn { date, subject, status, target, category };
inline constexpr EnumTable issueSortColumns{std::array{
    EnumEntry{IssueSortColumn::date, "date", "DATE"},
    EnumEntry{IssueSortColumn::subject, "subject", "SUBJECT"},
    EnumEntry{IssueSortColumn::status, "status", "STATUS"},
    EnumEntry{IssueSortColumn::target, "target", "TARGET"},
    EnumEntry{IssueSortColumn::category, "category", "CATEGORY"},
}};

// The sort menu's choices; each one sets the column sort.
enum class IssueSortMode { newestFirst, oldestFirst, severity };
inline constexpr EnumTable issueSortModes{std::array{
    EnumEntry{IssueSortMode::newestFirst, "Newest first"},
    EnumEntry{IssueSortMode::oldestFirst, "Oldest first"},
    EnumEntry{IssueSortMode::severity, "Severity"},
}};

struct IssueSort {
    IssueSortColumn column = IssueSortColumn::date;
    bool newestFirst = true; // the direction flag: newest, Z to A, most urgent first

    bool operator==(const IssueSort &) const = default;
};

IssueSort sortFor(IssueSortMode mode);
// The mode whose sort this is, if any.
std::optional<IssueSortMode> sortModeOf(const IssueSort &sort);
// What the sort menu shows: its choice for this sort, else the column title and the direction
// a column click left, so the menu never names an order the list is not in.
QString sortMenuTitle(const IssueSort &sort);
// A click on a column title: the same column flips the direction, another starts at true.
IssueSort clickedColumn(IssueSort sort, IssueSortColumn column);

// What narrows the issues page's list.
struct IssueListFilter {
    bool showIgnored = false;
    std::optional<IssueCategory> category;
    std::optional<IssueSeverity> severity;
    QString searchText;

    bool isEmpty() const { return !category && !severity && searchText.isEmpty(); }
};

bool matchesFilter(const AppIssue &issue, const IssueListFilter &filter);
bool isOrderedBefore(const AppIssue &a, const AppIssue &b, const IssueSort &sort);
// The store's list (all issues, in its order), without the ignored ones unless asked,
// filtered and sorted stably.
QList<AppIssue> filteredIssues(const QList<AppIssue> &issues, const QSet<QString> &ignoredIds,
                               const IssueListFilter &filter, const IssueSort &sort);

// One page of a list.
struct IssuePaging {
    qsizetype count = 0;
    int pageSize = 20;
    int currentPage = 1;

    int totalPages() const;
    qsizetype first() const; // index of the page's first entry
    qsizetype end() const;   // one past its last entry; first() when the page is empty
    // "first–last of count"
    QString rangeText() const;
    bool canGoBack() const { return currentPage >= 2; }
    bool canGoForward() const { return currentPage < totalPages(); }
};

// How long ago an issue was detected: "5 secs ago", "1 min ago", "3h ago", "2d ago".
QString issueAge(const QDateTime &detectedAt, const QDateTime &now);
// When an issue was detected, in local time: a medium date with a short time, the day near
// `now` by its word ("Today", "Yesterday", "Tomorrow").
QString issueDetectedText(const QDateTime &detectedAt, const QDateTime &now);
// What an issue concerns: its target, else a cluster, host, node or namespace of its details,
// else its title after the first colon.
std::optional<QString> issueTargetLabel(const AppIssue &issue);

// Critical and warning issues among the active ones, as the page's attention block shows them.
struct IssueAttention {
    int attention = 0;
    int total = 0;
    double ratio() const { return total > 0 ? double(attention) / total : 0.0; }
    QString percentText() const;
};

// Severity and category presentation shared by the issue views.
QString severityColor(IssueSeverity severity);
QString severitySymbol(IssueSeverity severity);
QString categoryDotColor(IssueCategory category);

} // namespace obre
