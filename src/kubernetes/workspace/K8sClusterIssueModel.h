#pragma once

#include "kubernetes/workspace/KubernetesIssueList.h"

#include <QAbstractListModel>

namespace obre {

// The issues of one cluster as a list model, in the detector's order, for the cluster's
// issues page. A rescan that finds the same issues changes nothing; a changed list is shown
// anew. UI thread.
class K8sClusterIssueModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { SeverityRole = Qt::UserRole + 1, MessageRole, TargetRole, IdRole };

    using QAbstractListModel::QAbstractListModel;

    void setIssues(QList<KubernetesIssueRef> issues);
    const QList<KubernetesIssueRef> &issues() const { return m_issues; }
    const KubernetesIssueRef &issueAt(int row) const { return m_issues.at(row); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QList<KubernetesIssueRef> m_issues;
};

} // namespace obre
