#pragma once

#include "kubernetes/models/K8sSection.h"
#include "kubernetes/store/KubernetesStore.h"

#include <QList>
#include <QSet>
#include <QUuid>

#include <optional>

namespace obre {

// The rows of a cluster's workspace navigation as the session list shows it under an
// expanded cluster: a flat row per section that opens one page, an expander per section
// with pages, and, only under expanded sections, their pages.
struct InlineTreeRow {
    enum class Kind { flat, expander, child, gap };
    InlineTreeRow(Kind kind = Kind::flat, K8sSection section = K8sSection::overview,
                  K8sResource resource = K8sResource::overview)
        : kind(kind)
        , section(section)
        , resource(resource)
    {
    }
    Kind kind;
    K8sSection section;
    K8sResource resource;       // flat and child rows
    bool isActive = false;      // flat and child rows: the page shown
    bool isExpanded = false;    // expanders
    bool sectionActive = false; // the page shown belongs to the section
    bool isLast = false;        // child rows
    QString spineColorHex;      // expanders, children and gaps

    bool operator==(const InlineTreeRow &) const = default;
};

// The pages listed under a section, in order; empty for a section shown as one row.
QList<K8sResource> inlineTreeChildren(K8sSection section);

QList<InlineTreeRow> inlineTreeRows(const QUuid &clusterId, const QSet<K8sSection> &expanded,
                                    const std::optional<KubernetesNavigationSelection> &selection);

// The texts of the "[K8sNav]" lines around a click: "kind=inlineTree.<kind> click clusterId=…
// resource=… beforeTab=… beforeSel=…" and its "after" partner; ids cut to 8 upper-case
// characters, "nil" for none.
QString inlineTreeClickLine(const QString &kind, const QUuid &clusterId, K8sResource resource,
                            const std::optional<QUuid> &selectedTab,
                            const std::optional<KubernetesNavigationSelection> &selection);
QString inlineTreeAfterLine(const QString &kind, const std::optional<QUuid> &selectedTab,
                            const std::optional<KubernetesNavigationSelection> &selection);

} // namespace obre
