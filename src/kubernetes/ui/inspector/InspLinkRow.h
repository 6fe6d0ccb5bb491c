#pragma once

#include "kubernetes/ui/inspector/InspRows.h"
#include "kubernetes/ui/inspector/InspectorContent.h"

#include <functional>

namespace obre {

struct K8sInspectorContext;

// A property row whose value names another object of the cluster: the value in the link
// tint, a pointing hand over it and `onTap` on a click. Without `onTap` (the object is not in
// the cluster) the value is dimmed and ignores the pointer.
// Its label is dimmer than a property's, unless it stands among property rows as one of them.
enum class InspLinkLabel { link, property };

class InspLinkRow : public InspRow {
    Q_OBJECT
public:
    InspLinkRow(const QString &label, const QString &value, bool monospaced, std::function<void()> onTap,
                QWidget *parent = nullptr, InspLinkLabel labelStyle = InspLinkLabel::link);
    bool isLive() const { return isLink(); }
};

namespace insp {

// A link row as a block of an inspector's content.
InspWidgetBlock linkRow(const QString &label, const QString &value, bool monospaced, std::function<void()> onTap,
                        InspLinkLabel labelStyle = InspLinkLabel::link);

// Whether the cluster's live state holds a node of this exact name (never for an empty one).
bool isKnownNode(const K8sInspectorContext &context, const QString &name);
// Shows the named node in the inspector when the cluster's live state has it at the time of
// the click; none when there is nothing to show it with.
std::function<void()> nodeLink(const K8sInspectorContext &context, const QString &name);
// A property row whose value is a `NodeLink` of the name: live while the cluster's state lists
// the node, greyed with its note otherwise, and following the node list as it changes. The
// link row above when the inspector has no navigator or store to build one with.
InspBlock nodeLinkRow(const K8sInspectorContext &context, const QString &label, const QString &name);
// Opens the named workload or pod of the namespace through the window's navigator (which
// reveals the inspector); none without a navigator or a name, or for a kind that is not a
// workload or pod.
std::function<void()> objectLink(const K8sInspectorContext &context, const QString &kind, const QString &namespaceName,
                                 const QString &name);

} // namespace insp

} // namespace obre
