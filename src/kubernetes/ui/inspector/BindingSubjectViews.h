#pragma once

#include "kubernetes/models/RoleBinding.h"
#include "kubernetes/store/K8sRow.h"
#include "kubernetes/ui/inspector/InspRows.h"
#include "kubernetes/ui/inspector/InspText.h"
#include "kubernetes/ui/inspector/InspectorContent.h"
#include "kubernetes/ui/inspector/PolicyRuleViews.h"

#include <QPointer>
#include <QUuid>

#include <functional>

namespace obre {

class K8sNavigator;
struct K8sInspectorContext;

// A text that runs an action when clicked, with a pointing hand over it.
class InspLinkText : public InspText {
    Q_OBJECT
public:
    InspLinkText(const QString &text, const QFont &font, const QColor &color, std::function<void()> onTap,
                 QWidget *parent = nullptr);
    void click() const;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<void()> m_onTap;
};

// The colour of a subject's kind: accounts green, users blue, groups purple, others grey.
QColor subjectKindColor(const QString &kind);

// The kind of one binding subject as a badge in the kind's colour.
class SubjectChip : public InspTag {
    Q_OBJECT
public:
    explicit SubjectChip(const QString &kind, QWidget *parent = nullptr);
};

// One subject of a binding: its kind's badge, then the subject. An account's namespace and name
// are links (a subject without a namespace is one of `parentNamespace`); a user or group not
// tied to a namespace is marked "cluster-scoped".
class SubjectRow : public InspRuledRow {
    Q_OBJECT
public:
    SubjectRow(const kube::RBACSubject &subject, const QString &parentNamespace, bool isClusterScopedParent,
               const QUuid &clusterId, K8sNavigator *navigator, QWidget *parent = nullptr);
    // Every text shown, in order.
    QStringList texts() const;
    QList<InspLinkText *> links() const;
    SubjectChip *chip() const { return m_chip; }
    // The subject's name as drawn.
    InspText *nameText() const { return m_name; }

private:
    SubjectChip *m_chip;
    InspText *m_name;
};

// Five cells under a binding's header: namespace (or "cluster-scoped"), role kind, role name
// (a link to the role), subject count and age.
class BindingSummaryStrip : public QWidget {
    Q_OBJECT
public:
    BindingSummaryStrip(const std::optional<QString> &namespaceName, const QString &roleKind, const QString &roleName,
                        qint64 subjectsCount, const QString &age, const QUuid &clusterId, K8sNavigator *navigator,
                        std::function<void()> onTapRole, QWidget *parent = nullptr,
                        qint64 ageSinceMs = K8sRow::noAge);
    // The cells' values, in order.
    QStringList values() const;
    // The cells' captions, in order.
    QStringList captions() const;
    InspLinkText *roleButton() const { return m_role; }
    InspText *subjectsText() const { return m_subjects; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<QWidget *> m_values;
    QList<QLayout *> m_cells;
    InspLinkText *m_role = nullptr;
    InspText *m_subjects = nullptr;
};

namespace insp {
// The content of a RoleBinding (`namespaceName` set) or ClusterRoleBinding inspector.
InspectorContent bindingContent(const std::optional<kube::ObjectMeta> &metadata,
                                const std::optional<QList<kube::RBACSubject>> &subjects,
                                const std::optional<kube::RoleRef> &roleRef, bool clusterBinding,
                                const K8sInspectorContext &context);
} // namespace insp

} // namespace obre
