/*
 * Builds the rows, sections, actions and queries that inspectors put into an `InspectorContent`.
 * The builders rest on one another: `row` fills in label and value, and the mono, coloured, entry,
 * created and link rows start from it or from one another and set further fields. The appending
 * functions add blocks to the caller's list in the order in which they should appear. Metadata may
 * be absent, and its missing parts become fallback values, so the number of blocks stays the same.
 */
#include "kubernetes/ui/inspector/InspectorRows.h"

#include "core/OBRETime.h"
#include "kubernetes/ui/inspector/InspStyle.h"
#include "kubernetes/ui/inspector/K8sNavLinks.h"
#include "kubernetes/workspace/K8sNavigation.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

namespace obre::insp {

InspRowData row(const QString &label, const QString &value)
{
    InspRowData made;
    made.label = label;
    made.value = value;
    return made;
}

InspRowData monoRow(const QString &label, const QString &value, int valueLines)
{
    InspRowData made = row(label, value);
    made.monospaced = true;
    made.valueLines = valueLines;
    return made;
}

InspRowData colouredRow(const QString &label, const QString &value, const QColor &color)
{
    InspRowData made = row(label, value);
    made.color = color;
    return made;
}

InspRowData createdRow(const std::optional<kube::ObjectMeta> &metadata, const QDateTime &now)
{
    // Missing metadata and a missing timestamp both end as an empty string, so the row is made
    // either way and `OBRETime::text` decides what it reads.
    const QString created = metadata ? metadata->creationTimestamp.value_or(QString()) : QString();
    InspRowData made = row(QStringLiteral("Created"), OBRETime::text(created, OBRETime::Style::relative, now));
    made.tooltip = OBRETime::text(created, OBRETime::Style::full, now);
    // The text above reads as of `now` and would go stale by itself; the start time goes along
    // with it.
    made.relativeSinceMs = k8sAgeSinceMs(metadata ? metadata->creationTimestamp : std::nullopt);
    return made;
}

void setHeaderAge(InspHeader &header, const std::optional<kube::ObjectMeta> &metadata, const QDateTime &now)
{
    header.age = kube::ageText(metadata, now);
    header.ageSinceMs = k8sAgeSinceMs(metadata ? metadata->creationTimestamp : std::nullopt);
}

void appendIdentityRows(QList<InspBlock> &blocks, const std::optional<kube::ObjectMeta> &metadata, const QDateTime &now)
{
    blocks.append(InspSectionTitle{QStringLiteral("PROPERTIES")});
    blocks.append(createdRow(metadata, now));
    blocks.append(row(QStringLiteral("Name"), kube::nameOrEmpty(metadata)));
    blocks.append(row(QStringLiteral("Namespace"), kube::namespaceOrDefault(metadata)));
}

InspRowData linkRow(const QString &label, const QString &value, K8sNavigator *navigator,
                    std::function<void(K8sNavigator &)> open)
{
    InspRowData made = colouredRow(label, value, InspStyle::accent);
    // The row can outlive the navigator. A `QPointer` turns null when its object is destroyed, so
    // a late click finds null instead of a dangling pointer.
    made.onTap = [navigator = QPointer(navigator), open = std::move(open)] {
        if (navigator)
            open(*navigator);
    };
    return made;
}

InspRowData namespaceRow(const QString &namespaceName, const QUuid &clusterId, K8sNavigator *navigator)
{
    // Name and cluster are captured by value, since the references passed in may no longer exist
    // when the row is clicked.
    InspRowData made = linkRow(QStringLiteral("Namespace"), namespaceName, navigator, [namespaceName, clusterId](K8sNavigator &nav) {
        nav.openNamespaceReference(namespaceName, clusterId);
    });
    made.tooltip = QStringLiteral("View namespace '%1'").arg(namespaceName);
    // The second entry reuses the row's own click handler, so the menu has to be filled after
    // `linkRow` has set `onTap`.
    made.menu = {{QStringLiteral("Copy Namespace"),
                  [namespaceName] { QGuiApplication::clipboard()->setText(namespaceName); }},
                 {QStringLiteral("View Namespace"), made.onTap}};
    return made;
}

void appendLinkedIdentityRows(QList<InspBlock> &blocks, const std::optional<kube::ObjectMeta> &metadata,
                              const QDateTime &now, const QUuid &clusterId, K8sNavigator *navigator)
{
    blocks.append(InspSectionTitle{QStringLiteral("PROPERTIES")});
    blocks.append(createdRow(metadata, now));
    blocks.append(row(QStringLiteral("Name"), kube::nameOrEmpty(metadata)));
    // The one difference from `appendIdentityRows`: this last block may be a widget instead of a
    // data row.
    blocks.append(namespaceLinkRow(kube::namespaceOrDefault(metadata), clusterId, navigator));
}

InspBlock namespaceLinkRow(const QString &namespaceName, const QUuid &clusterId, K8sNavigator *navigator)
{
    if (!navigator)
        return namespaceRow(namespaceName, clusterId, navigator);
    // The function is kept in the block and called when the widget is wanted, not here. The
    // navigator may be gone by then, so it is held weakly and tested again before it is
    // dereferenced; without it no widget is made.
    return InspWidgetBlock{[namespaceName, clusterId, navigator = QPointer(navigator)](const InspBuild &build) -> QWidget * {
        if (!navigator)
            return nullptr;
        auto *row = new InspNavRow(QStringLiteral("Namespace"), new NamespaceLink(namespaceName, clusterId, *navigator),
                                   build.parent);
        row->setLabelColor(InspStyle::labelColor);
        row->setObjectName(QStringLiteral("link:Namespace"));
        return row;
    }};
}

InspRowData entryRow(const QString &key, const QString &value, int valueLines)
{
    InspRowData made = row(key, value);
    made.entry = true;
    made.monospaced = true;
    made.valueLines = valueLines;
    return made;
}

InspectorAction yamlAction(std::function<void()> openYaml)
{
    InspectorAction action;
    action.id = QStringLiteral("yaml");
    action.title = QStringLiteral("YAML");
    action.role = InspectorActionRole::primary;
    action.handler = std::move(openYaml);
    return action;
}

void appendMetadataMaps(QList<InspBlock> &blocks, const std::optional<kube::ObjectMeta> &metadata)
{
    // Both sections are appended even for an object without labels or annotations; they then carry
    // an empty map.
    blocks.append(InspMapSection{InspMapSection::Kind::labels,
                                 metadata ? metadata->labels.value_or(kube::Labels()) : kube::Labels()});
    blocks.append(InspMapSection{InspMapSection::Kind::annotations,
                                 metadata ? metadata->annotations.value_or(kube::Labels()) : kube::Labels()});
}

InspEventsQuery eventsOf(const char *kind, const std::optional<kube::ObjectMeta> &metadata)
{
    InspEventsQuery query;
    // `kind` is read up to its terminating zero and taken as Latin-1.
    query.kind = QLatin1StringView(kind);
    query.namespaceName = kube::namespaceOrDefault(metadata);
    query.name = kube::nameOrEmpty(metadata);
    // An object without a uid leaves this empty, so the query then has just kind, namespace and
    // name to go by.
    query.uid = metadata ? metadata->uid.value_or(QString()) : QString();
    return query;
}

} // namespace obre::insp
