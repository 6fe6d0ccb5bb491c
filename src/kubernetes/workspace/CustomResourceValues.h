#pragma once

#include "kubernetes/models/CustomResourceDefinition.h"

#include <QColor>
#include <QJsonValue>

namespace obre {

// One JSON value of any shape, as a custom resource's spec or status holds it. An object, a list
// or a text is kept as it came; any other value (a number, a flag) is kept as the empty text.
struct RawJSON {
    QJsonValue raw;

    static RawJSON fromJson(const QJsonValue &value);
    bool operator==(const RawJSON &) const = default;
};

// One object of a custom resource kind, schema-free: its metadata, and its spec and status
// untyped. Every other key is ignored.
struct DynamicResource {
    std::optional<kube::ObjectMeta> metadata;
    std::optional<RawJSON> spec;
    std::optional<RawJSON> status;

    // The metadata's uid; a new UUID on every read when there is none.
    QString id() const;
    // Nothing when the value is no JSON object.
    static std::optional<DynamicResource> fromJson(const QJsonValue &value);
};

// The definitions of one API group ("unknown" for definitions without a group).
struct CRDGroup {
    QString id;
    QList<kube::CustomResourceDefinition> crds; // ascending by name
};

// How a well-known API group is shown: its display name, symbol and colour; an unknown group
// shows its own name with the puzzle-piece symbol in grey.
struct CRDGroupPresentation {
    QString displayName;
    QString symbol;
    QColor color;

    static CRDGroupPresentation of(const QString &group);
};

// The name of a definition, "" without one.
QString crdName(const kube::CustomResourceDefinition &crd);
// Only exactly "Namespaced" is namespaced.
bool crdIsNamespaced(const kube::CustomResourceDefinition &crd);
// The REST path of a definition's instances (or of one, when `name` is given): its group, its
// first served version ("v1" when it has none), and "/namespaces/<ns>" for a namespaced
// definition and a namespace other than none, "" and "all".
QString crdResourcePath(const kube::CustomResourceDefinition &crd, const std::optional<QString> &namespaceName,
                        const std::optional<QString> &name = std::nullopt);
// The kind a definition's line and title show: its kind, else its name, else "".
QString crdTitle(const kube::CustomResourceDefinition &crd);
// The groups whose name contains the text, whole, and of the others the definitions whose name
// contains it; groups left empty go. Case-insensitive, the text as typed; empty keeps all.
QList<CRDGroup> filterCRDGroups(const QList<CRDGroup> &groups, const QString &text);
// The instances whose name, or namespace ("default" without one), contains the text,
// case-insensitively, in their order; empty keeps all.
QList<DynamicResource> filterInstances(const QList<DynamicResource> &resources, const QString &text);

// The definitions grouped by API group, groups and definitions ascending by name (stable).
QList<CRDGroup> groupCRDs(QList<kube::CustomResourceDefinition> crds);

} // namespace obre
