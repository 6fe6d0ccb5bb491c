#pragma once

#include <QString>

namespace obre {

struct K8sResourceIdentityParts {
    QString kind;
    QString name;
    QString namespaceName;

    bool operator==(const K8sResourceIdentityParts &) const = default;
};

// The kind of an API collection's plural ("statefulsets" → "StatefulSet"), for every kind the
// program knows; another plural loses its "s" and gains a capital.
QString k8sKindForPlural(const QString &plural);

// Kind, name and namespace of an object's API path; "Resource" and the path as name when the
// path names no object.
K8sResourceIdentityParts k8sResourceIdentity(const QString &path);

} // namespace obre
