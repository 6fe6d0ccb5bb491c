/*
 * Builds Kubernetes objects as JSON, fills a store with a small cluster made of them, and finds a
 * section's message label in a sheet. The secret helper extends what object returns, and seed
 * turns one mixed array into typed listings for the store. A test seeds the store under a cluster
 * id and can then look up labels in the widget it shows.
 */
#pragma once

#include "WorkspaceFixture.h"

#include "kubernetes/models/ClusterRole.h"
#include "kubernetes/models/Role.h"
#include "kubernetes/models/Secret.h"
#include "kubernetes/models/ServiceAccount.h"

#include <QLabel>

namespace obre::test {

// A null ns or phase leaves its key out altogether, as for a cluster-scoped object without a
// namespace. An empty string is not null and would still be written.
inline QJsonObject object(const char *kind, const char *name, const char *ns = nullptr, const char *phase = nullptr)
{
    QJsonObject metadata{{QStringLiteral("name"), QString::fromUtf8(name)}};
    if (ns)
        metadata.insert(QStringLiteral("namespace"), QString::fromUtf8(ns));
    QJsonObject result{{QStringLiteral("kind"), QString::fromUtf8(kind)}, {QStringLiteral("metadata"), metadata}};
    if (phase)
        result.insert(QStringLiteral("status"), QJsonObject{{QStringLiteral("phase"), QString::fromUtf8(phase)}});
    return result;
}

inline QJsonObject secret(const char *name, const char *ns, const char *type)
{
    // The type belongs at the top level beside kind, not in metadata; null leaves it out.
    QJsonObject result = object("Secret", name, ns);
    if (type)
        result.insert(QStringLiteral("type"), QString::fromUtf8(type));
    return result;
}

// A cluster with two active namespaces (none called default), one terminating, roles of two
// namespaces, cluster roles with a "system:" one, and service accounts.
inline void seed(KubernetesStore &store, const QUuid &id)
{
    // The name "admin" is used by both a Role and a ClusterRole, so a lookup by name alone is
    // ambiguous here.
    const QJsonArray objects{
        object("Namespace", "team-a", nullptr, "Active"),    object("Namespace", "kube-system", nullptr, "Active"),
        object("Namespace", "old", nullptr, "Terminating"),  object("Role", "admin", "team-a"),
        object("Role", "deployer", "kube-system"),           object("ClusterRole", "admin"),
        object("ClusterRole", "Pod Reader"),                 object("ClusterRole", "system:node"),
        object("ServiceAccount", "builder", "team-a"),       object("ServiceAccount", "agent", "kube-system"),
    };
    // Each call gets the whole mixed array and names the type it wants from it.
    store.mergeListing(id, fixtureObjects<kube::KubeNamespace>(objects));
    store.mergeListing(id, fixtureObjects<kube::Role>(objects));
    store.mergeListing(id, fixtureObjects<kube::ClusterRole>(objects));
    store.mergeListing(id, fixtureObjects<kube::ServiceAccount>(objects));
}

// The "— message" beside a section's title.
inline QLabel *message(QWidget &sheet, const QString &section)
{
    // Searches all descendants by exact object name, for example "RBACSectionMessage:Rules" for
    // the section "Rules". The result is null when there is no such label, and otherwise stays
    // owned by its parent widget.
    return sheet.findChild<QLabel *>(QStringLiteral("RBACSectionMessage:") + section);
}

} // namespace obre::test
