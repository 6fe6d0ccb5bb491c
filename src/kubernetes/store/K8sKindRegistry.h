#pragma once

#include "kubernetes/store/K8sKindDescriptor.h"

#include <QHash>
#include <QList>

#include <memory>
#include <vector>

namespace obre {

// The Kubernetes kinds the program knows, one descriptor each, in the order a refresh lists
// them. UI thread.
class K8sKindRegistry {
public:
    // The built-in kinds; a kind registered later joins them for the rest of the run.
    static K8sKindRegistry &shared();

    // Registers a kind, giving it a key when it names no built-in case. A kind whose key or
    // model type is registered already is refused (nothing changes, nullptr).
    const K8sKindDescriptor *add(K8sKindDescriptor descriptor);

    const K8sKindDescriptor *find(K8sResource resource) const;
    // By the API's group and plural ("apps", "deployments"); by plural alone when `group` is null.
    const K8sKindDescriptor *findPlural(const QString &plural, const std::optional<QString> &group = {}) const;
    const K8sKindDescriptor *findSlot(int listSlot) const;
    // By the API's kind name ("Deployment").
    const K8sKindDescriptor *findKind(QStringView kind) const;
    template<typename T>
    const K8sKindDescriptor *of() const
    {
        return findSlot(k8sListSlot<T>());
    }
    // The table of a kind's page, if it has one.
    const K8sKindTable *table(K8sResource resource) const;
    QList<const K8sKindDescriptor *> kinds() const;
    // What a new object of a page starts from, and the kind it creates ("Pod", "Helm Values").
    std::optional<QString> sample(K8sResource resource) const;
    QString kindName(K8sResource resource) const;

private:
    std::vector<std::unique_ptr<K8sKindDescriptor>> m_kinds;
    QHash<K8sResource, const K8sKindDescriptor *> m_byResource;
    QHash<int, const K8sKindDescriptor *> m_bySlot;
};

} // namespace obre
