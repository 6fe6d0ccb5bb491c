#include "kubernetes/ui/inspector/BindingSubjectViews.h"

#include "core/OBRETime.h"
#include "kubernetes/store/KubernetesClusterRuntimeState.h"
#include "kubernetes/ui/inspector/InspStyle.h"
#include "kubernetes/ui/inspector/InspectorRows.h"
#include "kubernetes/ui/inspector/K8sInspectorRegistry.h"
#include "kubernetes/ui/inspector/K8sNavLinks.h"
#include "kubernetes/ui/inspector/PolicyRuleViews.h"
#include "kubernetes/workspace/K8sNavigation.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace obre {

namespace {

const QColor nameColor = InspStyle::valueColor;
// Between two cells of the summary strip, with the divider in its middle.
constexpr int cellGap = 8;

// Runs `open` on the navigator once the click is over (it may replace the panel).
std::function<void()> navigate(K8sNavigator *navigator, std::function<void(K8sNavigator &)> open)
{
    return [navigator = QPointer(navigator), open = std::move(open)] {
        if (navigator)
            open(*navigator);
    };
}

// Where the binding's role reference leads; "ClusterRole" stands for a cluster binding's
// missing kind, as the API server reads it.
BindingRoleRef roleOf(const std::optional<kube::RoleRef> &ref, bool clusterBinding, const QString &namespaceName,
                      const K8sInspectorContext &context)
{
    BindingRoleRef role;
    role.kind = ref ? ref->kind.value_or(QString()) : QString();
    role.name = ref ? ref->name.value_or(QString()) : QString();
    role.namespaceName = clusterBinding ? QString() : namespaceName;
    const QString kind = role.kind.isEmpty() && clusterBinding ? QStringLiteral("ClusterRole") : role.kind;
    role.found = context.state && !role.name.isEmpty()
        && k8sref::role(*context.state, context.clusterId, kind, role.name, role.namespaceName).has_value();
    return role;
}

// A namespace as a link to its inspector, with the link's menu; plain text without a
// navigator to open it with.
QWidget *namespaceLink(const QString &namespaceName, const QFont &font, const QUuid &clusterId,
                       K8sNavigator *navigator, QWidget *parent)
{
    if (navigator)
        return new NamespaceLink(namespaceName, clusterId, *navigator, parent);
    return new InspText(namespaceName, font, InspStyle::accent, parent);
}

QString shownText(const QWidget *widget)
{
    if (const auto *text = qobject_cast<const InspText *>(widget))
        return text->text();
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return label->text();
    return {};
}

} // namespace

InspLinkText::InspLinkText(const QString &text, const QFont &font, const QColor &color, std::function<void()> onTap,
                           QWidget *parent)
    : InspText(text, font, color, parent)
    , m_onTap(std::move(onTap))
{
    setCursor(Qt::PointingHandCursor);
}

void InspLinkText::click() const
{
    if (m_onTap)
        QMetaObject::invokeMethod(const_cast<InspLinkText *>(this), m_onTap, Qt::QueuedConnection);
}

void InspLinkText::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        click();
}

QColor subjectKindColor(const QString &kind)
{
    if (kind == u"ServiceAccount")
        return {0x22, 0xC5, 0x5E};
    if (kind == u"User")
        return InspStyle::accent;
    if (kind == u"Group")
        return InspStyle::secondaryInfo;
    return InspStyle::tertiary;
}

SubjectRow::SubjectRow(const kube::RBACSubject &subject, const QString &parentNamespace, bool isClusterScopedParent,
                       const QUuid &clusterId, K8sNavigator *navigator, QWidget *parent)
    : InspRuledRow(QColor(255, 255, 255, int(255 * 0.05)), parent)
{
    setMinimumHeight(28);
    const QString kind = subject.kind.value_or(QStringLiteral("Unknown"));
    const QString name = subject.name.value_or(QStringLiteral("<no name>"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(20, 0, 12, 0);
    row->setSpacing(0);
    const QColor color = subjectKindColor(kind);
    row->addWidget(new InspTag(kind, color, withOpacity(color, 0.14), 4, true, this));
    row->addSpacing(8);
    const QFont font = inspFont(10.5);
    if (kind == u"ServiceAccount") {
        // As the authorizer reads it, and as the account's own inspector matches it.
        const QString accountNamespace = subject.namespaceName && !subject.namespaceName->isEmpty()
            ? *subject.namespaceName
            : parentNamespace;
        if (!accountNamespace.isEmpty()) {
            row->addWidget(namespaceLink(accountNamespace, font, clusterId, navigator, this));
            row->addSpacing(2);
            row->addWidget(new InspText(QStringLiteral("/"), font, InspStyle::tertiary, this));
            row->addSpacing(2);
        }
        auto *account = new InspLinkText(name, font, nameColor,
                                         navigate(navigator,
                                                  [name, accountNamespace, clusterId](K8sNavigator &nav) {
                                                      nav.openServiceAccountReference(name, accountNamespace, clusterId);
                                                  }),
                                         this);
        account->setToolTip(QStringLiteral("Open ServiceAccount '") + name + QStringLiteral("' in ") + accountNamespace);
        row->addWidget(account);
    } else {
        auto *text = new InspText(name, font, nameColor, this);
        text->setElideMode(Qt::ElideMiddle);
        row->addWidget(text);
        if ((kind == u"User" || kind == u"Group") && (!subject.namespaceName || isClusterScopedParent))
            row->addWidget(new InspText(QStringLiteral("  cluster-scoped"), inspFont(9),
                                        withOpacity(InspStyle::tertiary, 0.7), this));
    }
    row->addStretch(1);
}

QStringList SubjectRow::texts() const
{
    QStringList texts;
    for (const QObject *child : children()) {
        if (const auto *tag = qobject_cast<const InspTag *>(child))
            texts << tag->text();
        else if (const auto *text = qobject_cast<const InspText *>(child))
            texts << text->text();
        else if (const auto *link = qobject_cast<const NamespaceLink *>(child))
            texts << link->text();
    }
    return texts;
}

QList<InspLinkText *> SubjectRow::links() const
{
    return findChildren<InspLinkText *>();
}

BindingSummaryStrip::BindingSummaryStrip(const std::optional<QString> &namespaceName, const BindingRoleRef &role,
                                         qint64 subjectsCount, const QString &age, const QUuid &clusterId,
                                         K8sNavigator *navigator, std::function<void()> onTapRole, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(cellGap);
    auto cell = [this, row](const QString &caption, QWidget *value) {
        m_values.append(value);
        // The cells are narrow: the whole value on hover.
        if (value->toolTip().isEmpty())
            value->setToolTip(shownText(value));
        auto *column = new QVBoxLayout;
        column->setSpacing(2);
        auto *title = new InspText(caption, inspFont(8, QFont::DemiBold), InspStyle::secondary, this);
        column->addWidget(title);
        column->addWidget(value);
        column->addStretch(1);
        row->addLayout(column, 1);
    };
    const QFont valueFont = inspFont(11, QFont::Medium);
    if (namespaceName && !namespaceName->isEmpty())
        cell(QStringLiteral("NAMESPACE"), namespaceLink(*namespaceName, valueFont, clusterId, navigator, this));
    else
        cell(QStringLiteral("NAMESPACE"), new InspText(QStringLiteral("cluster-scoped"), valueFont, nameColor, this));
    cell(QStringLiteral("ROLE KIND"), new InspText(role.kind.isEmpty() ? insp::dash() : role.kind, valueFont, nameColor, this));
    InspText *roleName = nullptr;
    if (role.name.isEmpty())
        roleName = new InspText(insp::dash(), valueFont, InspStyle::tertiary, this);
    else if (!role.found) {
        roleName = new InspText(role.name + QStringLiteral(" (not found)"), valueFont, InspStyle::tertiary, this);
        roleName->setToolTip(role.kind + QStringLiteral(" '") + role.name + QStringLiteral("' is not in the cluster"));
    }
    else {
        roleName = new InspLinkText(role.name, valueFont, InspStyle::accent, std::move(onTapRole), this);
        roleName->setToolTip(QStringLiteral("Open ") + role.kind + QStringLiteral(" '") + role.name + u'\'');
    }
    roleName->setElideMode(Qt::ElideMiddle);
    cell(QStringLiteral("ROLE NAME"), roleName);
    cell(QStringLiteral("SUBJECTS"), new InspText(QString::number(subjectsCount), inspFont(13, QFont::Bold),
                                                   subjectsCount == 0 ? InspStyle::error : InspStyle::primary, this));
    cell(QStringLiteral("AGE"), new InspText(age, valueFont, nameColor, this));
}

QStringList BindingSummaryStrip::values() const
{
    QStringList values;
    for (const QWidget *value : m_values)
        values << shownText(value);
    return values;
}

void BindingSummaryStrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), withOpacity(InspStyle::panel, 0.4));
    const QColor line = withOpacity(InspStyle::border, 0.4);
    painter.fillRect(QRectF(0, height() - 0.5, width(), 0.5), line);
    // Dividers midway between the cells.
    const double cellWidth = (width() - 24 - 4 * cellGap) / 5.0;
    for (int i = 1; i < 5; ++i) {
        const double x = 12 + i * cellWidth + (i - 0.5) * cellGap;
        painter.fillRect(QRectF(x, (height() - 30) / 2.0, 0.5, 30), line);
    }
}

namespace insp {

InspectorContent bindingContent(const std::optional<kube::ObjectMeta> &metadata,
                                const std::optional<QList<kube::RBACSubject>> &subjects,
                                const std::optional<kube::RoleRef> &roleRef, bool clusterBinding,
                                const K8sInspectorContext &context)
{
    const QString name = kube::nameOrEmpty(metadata);
    const QString namespaceName = clusterBinding ? QString() : kube::namespaceOrDefault(metadata);
    const qint64 subjectCount = subjects ? subjects->size() : 0;
    const BindingRoleRef role = roleOf(roleRef, clusterBinding, namespaceName, context);
    const QString shownKind = !role.kind.isEmpty() ? role.kind : (clusterBinding ? QStringLiteral("ClusterRole") : insp::dash());
    const QString shownName = role.name.isEmpty() ? insp::dash() : role.name;
    const QString age = kube::ageText(metadata, context.now);
    const QUuid clusterId = context.clusterId;
    K8sNavigator *navigator = context.navigator;
    const std::function<void()> openRole =
        navigate(navigator, [kind = clusterBinding && role.kind.isEmpty() ? QStringLiteral("ClusterRole") : role.kind,
                             role, clusterId](K8sNavigator &nav) {
            nav.openRoleReference(kind, role.name, role.namespaceName, clusterId);
        });

    InspectorContent content;
    content.header.title = (clusterBinding ? QStringLiteral("ClusterRoleBinding: ") : QStringLiteral("RoleBinding: "))
        + name;
    if (!clusterBinding)
        content.header.subtitle = namespaceName;
    content.header.statusDotColor = subjectCount > 0 ? InspStyle::healthy : InspStyle::error;
    content.header.iconSystemName = clusterBinding ? QStringLiteral("link.badge.plus") : QStringLiteral("link");
    content.header.actions = {yamlAction(context.openYaml)};
    content.header.chips = {
        {clusterBinding ? QStringLiteral("ClusterRoleBinding") : QStringLiteral("RoleBinding"), InspStyle::accent},
        clusterBinding ? InspChip{QStringLiteral("\u2192 ClusterRole/") + role.name, InspStyle::secondaryInfo}
                       : InspChip{QStringLiteral("\u2192 ") + role.kind + u'/' + role.name, InspStyle::tertiary},
        {QString::number(subjectCount) + QStringLiteral(" subjects"),
         subjectCount > 0 ? InspStyle::tertiary : InspStyle::error}};
    content.header.age = age;
    content.header.chipBand = true;

    QList<InspBlock> &blocks = content.blocks;
    blocks.append(InspWidgetBlock{[=](const InspBuild &build) -> QWidget * {
        return new BindingSummaryStrip(clusterBinding ? std::nullopt : std::optional(namespaceName), role, subjectCount,
                                       age, clusterId, navigator, openRole, build.parent);
    }});
    blocks.append(InspSectionTitle{QStringLiteral("PROPERTIES")});
    blocks.append(createdRow(metadata, context.now));
    blocks.append(row(QStringLiteral("Name"), name));
    if (clusterBinding)
        blocks.append(colouredRow(QStringLiteral("Scope"), QStringLiteral("cluster-scoped"), InspStyle::tertiary));
    else
        blocks.append(namespaceLinkRow(namespaceName, clusterId, navigator));
    blocks.append(row(QStringLiteral("Subjects"), QString::number(subjectCount)));
    blocks.append(row(QStringLiteral("Role kind"), shownKind));
    blocks.append(row(QStringLiteral("Role name"), shownName));

    blocks.append(InspSectionTitle{QStringLiteral("SUBJECTS")});
    if (subjectCount == 0)
        blocks.append(entryRow(insp::dash(), QStringLiteral("no subjects \u2014 binding grants no access"), 2));
    else
        for (const kube::RBACSubject &subject : *subjects)
            blocks.append(InspWidgetBlock{[=](const InspBuild &build) -> QWidget * {
                return new SubjectRow(subject, namespaceName, clusterBinding, clusterId, navigator, build.parent);
            }});

    blocks.append(InspSectionTitle{QStringLiteral("ROLE REFERENCE")});
    blocks.append(row(QStringLiteral("Kind"), shownKind));
    if (role.name.isEmpty())
        blocks.append(row(QStringLiteral("Name"), insp::dash()));
    else if (!role.found)
        // A reference to a role the cluster does not have grants nothing until one is made.
        blocks.append(colouredRow(QStringLiteral("Name"), role.name + QStringLiteral(" (not found)"),
                                  InspStyle::tertiary));
    else {
        InspRowData link = colouredRow(QStringLiteral("Name"), role.name, InspStyle::accent);
        link.onTap = openRole;
        blocks.append(link);
    }
    InspRowData group = row(QStringLiteral("API group"),
                            roleRef && roleRef->apiGroup ? *roleRef->apiGroup : QStringLiteral("rbac.authorization.k8s.io"));
    group.monospaced = true;
    blocks.append(group);
    appendMetadataMaps(blocks, metadata);
    InspEventsQuery events;
    events.kind = clusterBinding ? QStringLiteral("ClusterRoleBinding") : QStringLiteral("RoleBinding");
    events.namespaceName = namespaceName;
    events.name = name;
    events.uid = metadata ? metadata->uid.value_or(QString()) : QString();
    events.showEmptyState = true;
    blocks.append(events);
    return content;
}

} // namespace insp

} // namespace obre
