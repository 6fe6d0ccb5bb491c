#pragma once

#include "kubernetes/ui/inspector/InspectorContent.h"

#include <QUuid>

namespace obre {
class K8sNavigator;
}

// Pieces that several inspectors build alike.
namespace obre::insp {

// "—", what an absent value shows.
inline QString dash()
{
    return QStringLiteral("\u2014");
}
InspRowData row(const QString &label, const QString &value);
// A value in the fixed-width font (names, quantities, selectors).
InspRowData monoRow(const QString &label, const QString &value, int valueLines = 1);
InspRowData colouredRow(const QString &label, const QString &value, const QColor &color);
// "Created": the relative time, with the full time as its help tag.
InspRowData createdRow(const std::optional<kube::ObjectMeta> &metadata, const QDateTime &now);
// The header's age of an object, as it reads at `now` and counting on from its creation.
void setHeaderAge(InspHeader &header, const std::optional<kube::ObjectMeta> &metadata, const QDateTime &now);
// "PROPERTIES" with "Created", "Name" and "Namespace" ("default" when absent).
void appendIdentityRows(QList<InspBlock> &blocks, const std::optional<kube::ObjectMeta> &metadata,
                        const QDateTime &now);
InspectorAction yamlAction(std::function<void()> openYaml);
// A value that opens another object through the navigator, in the link colour; a click does
// nothing without a navigator.
InspRowData linkRow(const QString &label, const QString &value, K8sNavigator *navigator,
                    std::function<void(K8sNavigator &)> open);
// "Namespace" as a link to the namespace's inspector.
InspRowData namespaceRow(const QString &namespaceName, const QUuid &clusterId, K8sNavigator *navigator);
// "PROPERTIES" with "Created", "Name" and the "Namespace" link row ("default" when absent).
void appendLinkedIdentityRows(QList<InspBlock> &blocks, const std::optional<kube::ObjectMeta> &metadata,
                              const QDateTime &now, const QUuid &clusterId, K8sNavigator *navigator);
// "Namespace" as a row whose value is a `NamespaceLink` (the link is the text alone, its
// own menu); the data row above when there is no navigator to open it with.
InspBlock namespaceLinkRow(const QString &namespaceName, const QUuid &clusterId, K8sNavigator *navigator);
// An indented entry of a section (a port, a rule).
InspRowData entryRow(const QString &key, const QString &value, int valueLines = 1);
// The labels and annotations sections of an object.
void appendMetadataMaps(QList<InspBlock> &blocks, const std::optional<kube::ObjectMeta> &metadata);
InspEventsQuery eventsOf(const char *kind, const std::optional<kube::ObjectMeta> &metadata);

} // namespace obre::insp
