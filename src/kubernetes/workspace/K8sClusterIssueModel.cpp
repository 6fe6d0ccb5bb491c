/*
 * Holds a list of issues and tells the views about a new one in one of two ways: rows redrawn in
 * place when the ids line up, or a reset of the whole model. setIssues makes that choice, and
 * rowCount and data answer from the same list.
 */
#include "kubernetes/workspace/K8sClusterIssueModel.h"

#include "core/BackgroundPool.h"

#include <QThreadPool>

#include <algorithm>

namespace obre {

namespace {

// What a row shows of an issue.
bool sameRow(const KubernetesIssueRef &a, const KubernetesIssueRef &b)
{
    // A row judged equal keeps its old entry, so a field that data starts to show has to be
    // compared here too.
    return a.id == b.id && a.severity == b.severity && a.title == b.title && a.message == b.message
        && a.targetName == b.targetName;
}

} // namespace

void K8sClusterIssueModel::setIssues(QList<KubernetesIssueRef> issues)
{
    if (issues.size() == m_issues.size()) {
        // The same issues in the same order: only the rows whose text changed are drawn again.
        const auto differs = [&](qsizetype row) { return !sameRow(issues.at(row), m_issues.at(row)); };
        bool sameIds = true;
        // Ids are compared by position: [a, b] becoming [b, a] stops at row 0 and leads to a
        // reset. Two empty lists count as the same and emit nothing.
        for (qsizetype row = 0; row < issues.size() && sameIds; ++row)
            sameIds = issues.at(row).id == m_issues.at(row).id;
        if (sameIds) {
            for (qsizetype row = 0; row < issues.size(); ++row) {
                if (!differs(row))
                    continue;
                // The entry is stored before the signal because views read data() in response.
                m_issues[row] = issues.at(row);
                emit dataChanged(index(int(row)), index(int(row)));
            }
            return;
        }
    }
    beginResetModel();
    // The swap has to sit between the begin and end calls; keeping the old list puts off its
    // release until the views have been told.
    QList<KubernetesIssueRef> old = std::exchange(m_issues, std::move(issues));
    endResetModel();
    // Thousands of replaced issues are freed off the UI thread.
    if (old.size() > 512)
        backgroundPool()->start([old = std::move(old)]() mutable { old = {}; });
}

int K8sClusterIssueModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_issues.size());
}

QVariant K8sClusterIssueModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_issues.size())
        return {};
    const KubernetesIssueRef &issue = m_issues.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return issue.title;
    case SeverityRole:
        return issue.severity;
    case MessageRole:
        return issue.message;
    case TargetRole:
        return issue.targetName;
    case IdRole:
        return issue.id;
    default:
        return {};
    }
}

} // namespace obre

#include "moc_K8sClusterIssueModel.cpp"
