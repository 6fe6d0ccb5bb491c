/*
 * Builds the inspector content of role bindings and cluster role bindings, and the widgets special
 * to it: subject chips and rows, clickable text and the summary strip. bindingContent reads the
 * binding once, works out the shown role and counts, and captures copies in builders that create
 * the strip and the subject rows later. Clicks go through InspLinkText, which queues its callback,
 * to a function made by navigate(), which checks that the navigator still exists before it opens
 * the target. A cluster binding travels through all this with an empty namespace.
 */
#include "kubernetes/ui/inspector/BindingSubjectViews.h"

#include "core/OBRETime.h"
#include "kubernetes/ui/inspector/InspStyle.h"
#include "kubernetes/ui/inspector/InspText.h"
#include "kubernetes/ui/inspector/InspectorRows.h"
#include "kubernetes/ui/inspector/K8sAgeTicker.h"
#include "kubernetes/ui/inspector/K8sInspectorRegistry.h"
#include "kubernetes/ui/inspector/K8sNavLinks.h"
#include "kubernetes/ui/inspector/PolicyRuleViews.h"
#include "kubernetes/workspace/K8sNavigation.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace obre {

namespace {

const QColor nameColor = InspStyle::valueColor;
// Between two cells of the summary strip, with the divider in its middle: narrow enough that
// the captions fit the inspector column.
constexpr int cellGap = 8;

// Runs `open` on the navigator once the click is over (it may replace the panel).
std::function<void()> navigate(K8sNavigator *navigator, std::function<void(K8sNavigator &)> open)
{
    // The link may outlive the navigator. The QPointer turns null when that happens, and the click
    // then does nothing, as it does when no navigator was given.
    return [navigator = QPointer(navigator), open = std::move(open)] {
        if (navigator)
            open(*navigator);
    };
}

// A namespace as a link to its inspector, with the link's menu; plain text without a
// navigator to open it with.
QWidget *namespaceLink(const QString &namespaceName, const QFont &font, const QUuid &clusterId,
                       K8sNavigator *navigator, QWidget *parent)
{
    if (!navigator)
        return new InspText(namespaceName, font, InspStyle::accent, parent);
    // The link takes the navigator by reference, which is why the null case has to be settled
    // first.
    auto *link = new NamespaceLink(namespaceName, clusterId, *navigator, parent);
    link->setFont(font);
    return link;
}

// Swaps only the families for those of the system's fixed font, so size and weight stay as passed;
// the hint guides the choice of a substitute if none of them is found.
QFont fixedPitch(QFont font)
{
    font.setFamilies(QFontDatabase::systemFont(QFontDatabase::FixedFont).families());
    font.setStyleHint(QFont::Monospace);
    return font;
}

// Reads a value back whether it is one of the inspector's own texts or a label; for other widgets
// the result is empty. InspLinkText derives from InspText and is covered by the first test.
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

// The callback is queued, so it runs after the mouse event has returned; run directly, it could
// delete this widget while its handler is still on the stack. The widget is also the context of
// the call: if it is destroyed first, the queued call is dropped. The const_cast is there because
// invokeMethod wants a non-const object.
void InspLinkText::click() const
{
    // Text without a callback ignores the click; calling an empty std::function would throw.
    if (m_onTap)
        QMetaObject::invokeMethod(const_cast<InspLinkText *>(this), m_onTap, Qt::QueuedConnection);
}

void InspLinkText::mouseReleaseEvent(QMouseEvent *event)
{
    // Only a left button released over the text counts, so dragging off it before letting go
    // cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        click();
}

// Kinds are matched exactly, including case. Others, and the "Unknown" that stands in for a
// missing kind, get the tertiary colour.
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

// The background is the text colour at 14 % opacity, so a new kind needs a colour in one place
// only.
SubjectChip::SubjectChip(const QString &kind, QWidget *parent)
    : InspTag(kind, subjectKindColor(kind), withOpacity(subjectKindColor(kind), 0.14), 4, true, parent)
{
    setPadding(6, 2);
    // Starts from the font the tag already has, so that only the letter spacing changes.
    QFont spaced = font();
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    setFont(spaced);
}

// Lays out the chip, then the name in one of three forms: a namespace and a link for a
// ServiceAccount, text cut in the middle for a User or Group, and uncut text for other kinds.
// `parentNamespace` is the binding's namespace and is empty for a cluster binding.
SubjectRow::SubjectRow(const kube::RBACSubject &subject, const QString &parentNamespace, bool isClusterScopedParent,
                       const QUuid &clusterId, K8sNavigator *navigator, QWidget *parent)
    : InspRuledRow(QColor(255, 255, 255, int(255 * 0.05)), parent)
{
    setRuleHeight(0.5);
    setMinimumHeight(28);
    const QString kind = subject.kind.value_or(QStringLiteral("Unknown"));
    const QString name = subject.name.value_or(QStringLiteral("<no name>"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(20, 0, 12, 0);
    row->setSpacing(0);
    m_chip = new SubjectChip(kind, this);
    row->addWidget(m_chip);
    row->addSpacing(8);
    const QFont font = inspFont(10.5);
    if (kind == u"ServiceAccount") {
        // As the authorizer reads it, and as the account's own inspector matches it.
        const QString accountNamespace = subject.namespaceName && !subject.namespaceName->isEmpty()
            ? *subject.namespaceName
            : parentNamespace;
        // A ServiceAccount "builder" without a namespace, in a binding of "dev", shows as
        // "dev/builder". Under a cluster binding there is no namespace to fall back on, so the
        // prefix is left out.
        if (!accountNamespace.isEmpty()) {
            row->addWidget(namespaceLink(accountNamespace, fixedPitch(font), clusterId, navigator, this));
            row->addSpacing(2);
            row->addWidget(new InspText(QStringLiteral("/"), font, InspStyle::tertiary, this));
            row->addSpacing(2);
        }
        // The callback holds its own copies of name, namespace and cluster, as `subject` and the
        // local strings are gone by the time of a click.
        auto *account = new InspLinkText(name, font, nameColor,
                                         navigate(navigator,
                                                  [name, accountNamespace, clusterId](K8sNavigator &nav) {
                                                      nav.openServiceAccountReference(name, accountNamespace, clusterId);
                                                  }),
                                         this);
        account->setToolTip(QStringLiteral("Open ServiceAccount '") + name + QStringLiteral("' in ") + accountNamespace);
        m_name = account;
    } else if (kind == u"User" || kind == u"Group") {
        m_name = new InspText(name, font, nameColor, this);
        m_name->setElideMode(Qt::ElideMiddle);
    } else {
        // Nothing is known of this kind: its name is shown whole.
        m_name = new InspText(name, font, nameColor, this);
        m_name->setElideMode(Qt::ElideNone);
        // The minimum width keeps the layout from squeezing the text below its measured length;
        // the extra pixel leaves room for rounding.
        m_name->setMinimumWidth(QFontMetrics(font).horizontalAdvance(name) + 1);
    }
    row->addWidget(m_name);
    // The note appears for a User or Group when the subject has no namespace field or the binding
    // is a cluster binding. A User that carries a namespace inside a RoleBinding gets no note.
    if ((kind == u"User" || kind == u"Group") && (!subject.namespaceName || isClusterScopedParent))
        row->addWidget(new InspText(QStringLiteral("  cluster-scoped"), inspFont(9),
                                    withOpacity(InspStyle::tertiary, 0.7), this));
    row->addStretch(1);
}

// Walks the direct children, which Qt lists in the order they were created, so the constructor's
// order is the reading order. A ServiceAccount gives kind, namespace, "/" and name, with the slash
// as an entry of its own.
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

// Only the ServiceAccount branch creates such a link, so users, groups and unknown kinds give an
// empty list.
QList<InspLinkText *> SubjectRow::links() const
{
    return findChildren<InspLinkText *>();
}

// Makes five cells in reading order: namespace, role kind, role name, subjects and age.
// `ageSinceMs` lets the age count on; with K8sRow::noAge the text is treated as final and gets a
// tooltip.
BindingSummaryStrip::BindingSummaryStrip(const std::optional<QString> &namespaceName, const QString &roleKind,
                                         const QString &roleName, qint64 subjectsCount, const QString &age,
                                         const QUuid &clusterId, K8sNavigator *navigator,
                                         std::function<void()> onTapRole, QWidget *parent, qint64 ageSinceMs)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(cellGap);
    // Adds one captioned column and records it twice: the value in m_values for values(), the
    // column in m_cells for captions() and the dividers. The caption has to go in first, since
    // captions() takes item 0 of the column. Equal stretch shares the width evenly as far as the
    // contents allow.
    auto cell = [this, row](const QString &caption, QWidget *value) {
        m_values.append(value);
        auto *column = new QVBoxLayout;
        column->setSpacing(2);
        auto *title = new InspText(caption, inspFont(8, QFont::DemiBold), InspStyle::secondary, this);
        title->setLetterSpacing(0.6);
        column->addWidget(title);
        column->addWidget(value);
        column->addStretch(1);
        row->addLayout(column, 1);
        m_cells.append(column);
    };
    // The cells are narrow: the whole value on hover.
    auto whole = [](QWidget *value) {
        // A tooltip the value already has, such as one a link sets for itself, is kept.
        if (value->toolTip().isEmpty())
            value->setToolTip(shownText(value));
        return value;
    };
    const QFont valueFont = inspFont(11, QFont::Medium);
    // An absent namespace and an empty one both mean cluster-scoped.
    if (namespaceName && !namespaceName->isEmpty())
        cell(QStringLiteral("NAMESPACE"), whole(namespaceLink(*namespaceName, valueFont, clusterId, navigator, this)));
    else
        cell(QStringLiteral("NAMESPACE"),
             whole(new InspText(QStringLiteral("cluster-scoped"), valueFont, nameColor, this)));
    cell(QStringLiteral("ROLE KIND"),
         whole(new InspText(roleKind.isEmpty() ? insp::dash() : roleKind, valueFont, nameColor, this)));
    // Clickable even without a name; the role lookup then finds nothing.
    m_role = new InspLinkText(roleName.isEmpty() ? insp::dash() : roleName, valueFont,
                              roleName.isEmpty() ? InspStyle::tertiary : InspStyle::accent, std::move(onTapRole), this);
    m_role->setElideMode(Qt::ElideMiddle);
    // The role has a tooltip of its own that names the target, so it does not pass through
    // whole(); the dash of a nameless role gets none.
    if (!roleName.isEmpty())
        m_role->setToolTip(QStringLiteral("Open ") + roleKind + QStringLiteral(" '") + roleName + u'\'');
    cell(QStringLiteral("ROLE NAME"), m_role);
    // Zero is shown in the error colour, matching the header's dot and subjects chip.
    m_subjects = new InspText(QString::number(subjectsCount), inspFont(13, QFont::Bold),
                              subjectsCount == 0 ? InspStyle::error : InspStyle::primary, this);
    cell(QStringLiteral("SUBJECTS"), whole(m_subjects));
    auto *ageText = new InspText(age, valueFont, nameColor, this);
    ageText->setObjectName(QStringLiteral("age"));
    // An age that counts on would outgrow a tooltip made now; it is short enough to show whole.
    if (ageSinceMs == K8sRow::noAge)
        whole(ageText);
    k8sKeepAgeTrue(*ageText, ageSinceMs);
    cell(QStringLiteral("AGE"), ageText);
}

QStringList BindingSummaryStrip::values() const
{
    QStringList values;
    for (const QWidget *value : m_values)
        values << shownText(value);
    return values;
}

QStringList BindingSummaryStrip::captions() const
{
    QStringList captions;
    for (const QLayout *cell : m_cells)
        captions << shownText(cell->itemAt(0)->widget());
    return captions;
}

void BindingSummaryStrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Painted here because the strip is a plain widget; the fill comes first, or it would cover
    // the rule and the dividers.
    painter.fillRect(rect(), withOpacity(InspStyle::panel, 0.4));
    const QColor line = withOpacity(InspStyle::border, 0.4);
    painter.fillRect(inspBottomRule(painter, *this, 0.5), line);
    // A divider midway between each two cells.
    for (int i = 1; i < m_cells.size(); ++i) {
        // QRect::right() is one less than the true edge, hence the + 1. If one cell ends at 72 and
        // the next starts at 80, the middle is 76; stepping back 0.25 centres the 0.5 wide line on
        // it, at 75.75.
        const double x = (m_cells[i - 1]->geometry().right() + 1 + m_cells[i]->geometry().left()) / 2.0 - 0.25;
        // The divider is 30 high and centred: in a strip 50 high it runs from 10 to 40.
        painter.fillRect(QRectF(x, (height() - 30) / 2.0, 0.5, 30), line);
    }
}

namespace insp {

// Serves both kinds of binding; `clusterBinding` picks the titles, the scope and the fallbacks.
// Header first, then the blocks from top to bottom: strip, properties, subjects, role reference,
// metadata and events.
InspectorContent bindingContent(const std::optional<kube::ObjectMeta> &metadata,
                                const std::optional<QList<kube::RBACSubject>> &subjects,
                                const std::optional<kube::RoleRef> &roleRef, bool clusterBinding,
                                const K8sInspectorContext &context)
{
    const QString name = kube::nameOrEmpty(metadata);
    // Empty for a cluster binding, and passed on as such to the role lookup, the subject rows and
    // the events query.
    const QString namespaceName = clusterBinding ? QString() : kube::namespaceOrDefault(metadata);
    // A missing subject list and an empty one both count as 0 and look the same from here on.
    const qint64 subjectCount = subjects ? subjects->size() : 0;
    const QString roleKind = roleRef ? roleRef->kind.value_or(QString()) : QString();
    const QString roleName = roleRef ? roleRef->name.value_or(QString()) : QString();
    // The stated kind is preferred. Without one, a cluster binding shows "ClusterRole", in line
    // with what its link opens, and a RoleBinding shows a dash.
    const QString shownKind = !roleKind.isEmpty() ? roleKind : (clusterBinding ? QStringLiteral("ClusterRole") : insp::dash());
    const QString shownName = roleName.isEmpty() ? insp::dash() : roleName;
    const QString age = kube::ageText(metadata, context.now);
    const QUuid clusterId = context.clusterId;
    K8sNavigator *navigator = context.navigator;
    // A cluster binding without a kind names a ClusterRole, as the API server reads it.
    const std::function<void()> openRole =
        navigate(navigator, [kind = clusterBinding && roleKind.isEmpty() ? QStringLiteral("ClusterRole") : roleKind,
                             roleName, namespaceName, clusterId](K8sNavigator &nav) {
            nav.openRoleReference(kind, roleName, namespaceName, clusterId);
        });

    InspectorContent content;
    content.header.title = (clusterBinding ? QStringLiteral("ClusterRoleBinding: ") : QStringLiteral("RoleBinding: "))
        + name;
    // A cluster binding has no namespace to show under its title.
    if (!clusterBinding)
        content.header.subtitle = namespaceName;
    content.header.statusDotColor = subjectCount > 0 ? InspStyle::healthy : InspStyle::error;
    content.header.iconSystemName = clusterBinding ? QStringLiteral("link.badge.plus") : QStringLiteral("link");
    // Works on a copy of the shared action, so the changed icon stays within this header.
    InspectorAction yaml = yamlAction(context.openYaml);
    yaml.icon = QStringLiteral("doc.text");
    content.header.actions = {yaml};
    content.header.chips = {
        {clusterBinding ? QStringLiteral("ClusterRoleBinding") : QStringLiteral("RoleBinding"), InspStyle::accent},
        clusterBinding ? InspChip{QStringLiteral("\u2192 ClusterRole/") + roleName, InspStyle::secondaryInfo}
                       : InspChip{QStringLiteral("\u2192 ") + roleKind + u'/' + roleName, InspStyle::tertiary},
        {QString::number(subjectCount) + QStringLiteral(" subjects"),
         subjectCount > 0 ? InspStyle::tertiary : InspStyle::error}};
    content.header.age = age;
    content.header.ageSinceMs = k8sAgeSinceMs(metadata ? metadata->creationTimestamp : std::nullopt);
    content.header.chipBand = true;

    QList<InspBlock> &blocks = content.blocks;
    // The builder runs after this function has returned, so everything is captured by value; for
    // reference parameters such as `metadata` that copies the object itself. Capturing by
    // reference would leave it reading dead objects.
    blocks.append(InspWidgetBlock{[=](const InspBuild &build) -> QWidget * {
        return new BindingSummaryStrip(clusterBinding ? std::nullopt : std::optional(namespaceName), roleKind, roleName,
                                       subjectCount, age, clusterId, navigator, openRole, build.parent,
                                       k8sAgeSinceMs(metadata ? metadata->creationTimestamp : std::nullopt));
    }});
    blocks.append(InspSectionTitle{QStringLiteral("PROPERTIES")});
    blocks.append(createdRow(metadata, context.now));
    blocks.append(row(QStringLiteral("Name"), name));
    // The same place in the list holds either a fixed scope text or a link to the namespace.
    if (clusterBinding)
        blocks.append(colouredRow(QStringLiteral("Scope"), QStringLiteral("cluster-scoped"), InspStyle::tertiary));
    else
        blocks.append(namespaceLinkRow(namespaceName, clusterId, navigator));
    blocks.append(row(QStringLiteral("Subjects"), QString::number(subjectCount)));
    blocks.append(row(QStringLiteral("Role kind"), shownKind));
    blocks.append(monoRow(QStringLiteral("Role name"), shownName));

    blocks.append(InspSectionTitle{QStringLiteral("SUBJECTS")});
    // The count is 0 when the list is absent, so in the other branch `subjects` holds a value and
    // can be dereferenced.
    if (subjectCount == 0)
        blocks.append(entryRow(insp::dash(), QStringLiteral("no subjects \u2014 binding grants no access"), 2));
    else
        for (const kube::RBACSubject &subject : *subjects)
            blocks.append(InspWidgetBlock{[=](const InspBuild &build) -> QWidget * {
                // Each builder has its own copy of its subject. The namespace goes along as the
                // fallback for a ServiceAccount that names none.
                return new SubjectRow(subject, namespaceName, clusterBinding, clusterId, navigator, build.parent);
            }});

    blocks.append(InspSectionTitle{QStringLiteral("ROLE REFERENCE")});
    blocks.append(row(QStringLiteral("Kind"), shownKind));
    // Shares its callback with the role name in the strip, so both open the same role.
    InspRowData link = colouredRow(QStringLiteral("Name"), shownName, InspStyle::accent);
    link.monospaced = true;
    link.onTap = openRole;
    blocks.append(link);
    // An absent group is shown as the RBAC group; a group that is present is shown as it stands,
    // even if empty.
    InspRowData group = row(QStringLiteral("API group"),
                            roleRef && roleRef->apiGroup ? *roleRef->apiGroup : QStringLiteral("rbac.authorization.k8s.io"));
    group.monospaced = true;
    blocks.append(group);
    appendMetadataMaps(blocks, metadata);
    InspEventsQuery events;
    // The query names the binding by kind, namespace, name and uid; the uid is left empty when the
    // metadata has none.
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
