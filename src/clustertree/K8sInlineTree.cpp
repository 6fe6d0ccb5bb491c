#include "clustertree/K8sInlineTree.h"

namespace obre {

namespace {

const QString activeSpine = QStringLiteral("#73F97316"); // #F97316 at 45 %
const QString idleSpine = QStringLiteral("#5B6B86");

QString shortId(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper().left(8);
}

QString selectionText(const std::optional<KubernetesNavigationSelection> &selection)
{
    return selection ? shortId(selection->clusterId) + u'/' + title(selection->resource) : QStringLiteral("nil");
}

QString tabText(const std::optional<QUuid> &tab)
{
    return tab ? shortId(*tab) : QStringLiteral("nil");
}

} // namespace

QList<K8sResource> inlineTreeChildren(K8sSection section)
{
    return resources(section);
}

QList<InlineTreeRow> inlineTreeRows(const QUuid &clusterId, const QSet<K8sSection> &expanded,
                                    const std::optional<KubernetesNavigationSelection> &selection)
{
    QList<InlineTreeRow> rows;
    for (K8sSection section : allK8sSections()) {
        const QList<K8sResource> children = inlineTreeChildren(section);
        const std::optional<K8sResource> direct = directResource(section);
        if (direct && children.isEmpty()) {
            InlineTreeRow flat{InlineTreeRow::Kind::flat, section, *direct};
            flat.isActive = isSelected(selection, clusterId, *direct);
            rows.append(flat);
            continue;
        }
        InlineTreeRow header{InlineTreeRow::Kind::expander, section};
        header.isExpanded = expanded.contains(section);
        header.sectionActive = isSectionActive(selection, clusterId, children);
        header.spineColorHex = header.sectionActive ? activeSpine : idleSpine;
        rows.append(header);
        if (!header.isExpanded)
            continue;
        for (qsizetype i = 0; i < children.size(); ++i) {
            InlineTreeRow child{InlineTreeRow::Kind::child, section, children[i]};
            child.isActive = isSelected(selection, clusterId, children[i]);
            child.sectionActive = header.sectionActive;
            child.isLast = i == children.size() - 1;
            child.spineColorHex = header.spineColorHex;
            rows.append(child);
            // A title of 26 characters or more wraps, so it stands apart from its neighbours.
            if (!child.isLast && (title(children[i]).size() > 25 || title(children[i + 1]).size() > 25)) {
                InlineTreeRow gap{InlineTreeRow::Kind::gap, section, children[i]};
                gap.spineColorHex = header.spineColorHex;
                rows.append(gap);
            }
        }
    }
    return rows;
}

QString inlineTreeClickLine(const QString &kind, const QUuid &clusterId, K8sResource resource,
                            const std::optional<QUuid> &selectedTab,
                            const std::optional<KubernetesNavigationSelection> &selection)
{
    return QStringLiteral("kind=inlineTree.%1 click clusterId=%2 resource=%3 beforeTab=%4 beforeSel=%5")
        .arg(kind, shortId(clusterId), title(resource), tabText(selectedTab), selectionText(selection));
}

QString inlineTreeAfterLine(const QString &kind, const std::optional<QUuid> &selectedTab,
                            const std::optional<KubernetesNavigationSelection> &selection)
{
    return QStringLiteral("kind=inlineTree.%1 after  afterTab=%2 afterSel=%3")
        .arg(kind, tabText(selectedTab), selectionText(selection));
}

} // namespace obre
