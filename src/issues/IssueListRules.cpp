#include "issues/IssueListRules.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <vector>

namespace obre {

using namespace Qt::StringLiterals;

namespace {

int urgency(IssueSeverity severity)
{
    switch (severity) {
    case IssueSeverity::critical:
        return 2;
    case IssueSeverity::warning:
        return 1;
    case IssueSeverity::info:
        return 0;
    }
    return 0;
}

int compareText(const QString &a, const QString &b)
{
    return QString::localeAwareCompare(a.toCaseFolded(), b.toCaseFolded());
}

} // namespace

IssueSort sortFor(IssueSortMode mode)
{
    switch (mode) {
    case IssueSortMode::newestFirst:
        return {IssueSortColumn::date, true};
    case IssueSortMode::oldestFirst:
        return {IssueSortColumn::date, false};
    case IssueSortMode::severity:
        return {IssueSortColumn::status, true};
    }
    return {};
}

std::optional<IssueSortMode> sortModeOf(const IssueSort &sort)
{
    for (IssueSortMode mode : issueSortModes.values())
        if (sortFor(mode) == sort)
            return mode;
    return std::nullopt;
}

QString sortMenuTitle(const IssueSort &sort)
{
    if (const std::optional<IssueSortMode> mode = sortModeOf(sort))
        return issueSortModes.toRaw(*mode);
    const QString title = issueSortColumns.displayName(sort.column).toLower();
    return title.left(1).toUpper() + title.mid(1) + (sort.newestFirst ? u" ↓"_s : u" ↑"_s);
}

IssueSort clickedColumn(IssueSort sort, IssueSortColumn column)
{
    if (sort.column == column)
        return {column, !sort.newestFirst};
    return {column, true};
}

bool matchesFilter(const AppIssue &issue, const IssueListFilter &filter)
{
    if (filter.category && issue.category != *filter.category)
        return false;
    if (filter.severity && issue.severity != *filter.severity)
        return false;
    if (filter.searchText.isEmpty())
        return true;
    const QString needle = filter.searchText.toLower();
    return issue.title.toLower().contains(needle) || issue.message.toLower().contains(needle)
        || (issue.targetName && issue.targetName->toLower().contains(needle));
}

bool isOrderedBefore(const AppIssue &a, const AppIssue &b, const IssueSort &sort)
{
    int order = 0; // > 0 when a's value is the later, larger or more urgent one
    switch (sort.column) {
    case IssueSortColumn::date:
        order = a.detectedAt == b.detectedAt ? 0 : (a.detectedAt > b.detectedAt ? 1 : -1);
        break;
    case IssueSortColumn::subject:
        order = compareText(a.title, b.title);
        break;
    case IssueSortColumn::status:
        order = urgency(a.severity) - urgency(b.severity);
        break;
    case IssueSortColumn::target:
        order = compareText(a.targetName.value_or(QString()), b.targetName.value_or(QString()));
        break;
    case IssueSortColumn::category:
        order = compareText(issueCategories.displayName(a.category), issueCategories.displayName(b.category));
        break;
    }
    return sort.newestFirst ? order > 0 : order < 0;
}

QList<AppIssue> filteredIssues(const QList<AppIssue> &issues, const QSet<QString> &ignoredIds,
                               const IssueListFilter &filter, const IssueSort &sort)
{
    // Thousands of issues: the sort moves pointers, and each kept issue is copied once.
    std::vector<const AppIssue *> kept;
    kept.reserve(std::size_t(issues.size()));
    for (const AppIssue &issue : issues)
        if ((filter.showIgnored || !ignoredIds.contains(issue.id)) && matchesFilter(issue, filter))
            kept.push_back(&issue);
    std::stable_sort(kept.begin(), kept.end(),
                     [&sort](const AppIssue *a, const AppIssue *b) { return isOrderedBefore(*a, *b, sort); });
    QList<AppIssue> sorted;
    sorted.reserve(qsizetype(kept.size()));
    for (const AppIssue *issue : kept)
        sorted.append(*issue);
    return sorted;
}

int IssuePaging::totalPages() const
{
    const int size = std::max(pageSize, 1);
    return std::max(1, int((count + size - 1) / size));
}

qsizetype IssuePaging::first() const
{
    const qsizetype start = qsizetype(currentPage - 1) * pageSize;
    return start < 0 || start >= count ? 0 : start;
}

qsizetype IssuePaging::end() const
{
    const qsizetype start = qsizetype(currentPage - 1) * pageSize;
    if (start < 0 || start >= count)
        return first();
    return std::min(count, start + pageSize);
}

QString IssuePaging::rangeText() const
{
    const qsizetype from = count > 0 ? qsizetype(currentPage - 1) * pageSize + 1 : 0;
    const qsizetype to = std::min(count, qsizetype(currentPage) * pageSize);
    return u"%1–%2 of %3"_s.arg(from).arg(to).arg(count);
}

QString issueAge(const QDateTime &detectedAt, const QDateTime &now)
{
    const qint64 s = detectedAt.msecsTo(now) / 1000;
    if (s <= 59)
        return QString::number(s) + (s == 1 ? u" sec ago"_s : u" secs ago"_s);
    if (s < 3600) {
        const qint64 m = s / 60;
        return QString::number(m) + (m == 1 ? u" min ago"_s : u" mins ago"_s);
    }
    if (s < 86400)
        return QString::number(s / 3600) + u"h ago"_s;
    return QString::number(s / 86400) + u"d ago"_s;
}

QString issueDetectedText(const QDateTime &detectedAt, const QDateTime &now)
{
    const QDateTime local = detectedAt.toLocalTime();
    const QDate day = local.date();
    const QDate today = now.toLocalTime().date();
    QString date;
    if (day == today)
        date = u"Today"_s;
    else if (day == today.addDays(-1))
        date = u"Yesterday"_s;
    else if (day == today.addDays(1))
        date = u"Tomorrow"_s; // a host whose clock runs ahead
    else
        date = QLocale().toString(day, u"MMM d, yyyy"_s);
    return date + u" at "_s + QLocale().toString(local.time(), QLocale::ShortFormat);
}

std::optional<QString> issueTargetLabel(const AppIssue &issue)
{
    if (issue.targetName && !issue.targetName->isEmpty())
        return issue.targetName;
    for (const QString &key : {u"Cluster"_s, u"cluster"_s, u"Host"_s, u"host"_s, u"node"_s, u"namespace"_s}) {
        const QString value = issue.details.value(key);
        if (!value.isEmpty())
            return value;
    }
    const qsizetype colon = issue.title.indexOf(u':');
    if (colon >= 0) {
        QString rest = issue.title.mid(colon + 1);
        while (!rest.isEmpty() && (rest.front() == u' ' || rest.front() == u'\t'))
            rest.remove(0, 1);
        while (!rest.isEmpty() && (rest.back() == u' ' || rest.back() == u'\t'))
            rest.chop(1);
        if (!rest.isEmpty())
            return rest;
    }
    return std::nullopt;
}

QString IssueAttention::percentText() const
{
    return QString::number(qint64(std::round(ratio() * 100.0))) + u'%';
}

QString severityColor(IssueSeverity severity)
{
    switch (severity) {
    case IssueSeverity::critical:
        return u"#F87171"_s;
    case IssueSeverity::warning:
        return u"#F59E0B"_s;
    case IssueSeverity::info:
        return u"#6E6E6E"_s;
    }
    return u"#6E6E6E"_s;
}

QString severitySymbol(IssueSeverity severity)
{
    switch (severity) {
    case IssueSeverity::critical:
        return u"xmark.circle.fill"_s;
    case IssueSeverity::warning:
        return u"exclamationmark.triangle.fill"_s;
    case IssueSeverity::info:
        return u"info.circle.fill"_s;
    }
    return {};
}

QString categoryDotColor(IssueCategory category)
{
    switch (category) {
    case IssueCategory::tunnel:
        return u"#22D3EE"_s;
    case IssueCategory::host:
    case IssueCategory::metrics:
        return u"#64B5F6"_s;
    case IssueCategory::auth:
        return u"#F87171"_s;
    case IssueCategory::sftp:
        return u"#FB923C"_s;
    case IssueCategory::web:
        return u"#34C759"_s;
    case IssueCategory::system:
        return u"#6E6E6E"_s;
    case IssueCategory::kubernetes:
        return u"#38BDF8"_s;
    case IssueCategory::rdp:
        return u"#A78BFA"_s;
    }
    return u"#6E6E6E"_s;
}

} // namespace obre
