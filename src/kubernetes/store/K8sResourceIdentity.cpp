/*
 * Reads an object's identity from the end of its API path: the last segment is the name, and the
 * one before it is the plural that the kind registry turns into a kind.
 * "/api/v1/namespaces/web/pods/p1" gives Pod, p1 and web.
 */
#include "kubernetes/store/K8sResourceIdentity.h"

#include "kubernetes/store/K8sKindRegistry.h"

#include <QStringList>

namespace obre {

QString k8sKindForPlural(const QString &plural)
{
    QString lower = plural.toLower();
    if (const K8sKindDescriptor *kind = K8sKindRegistry::shared().findPlural(lower); kind && !kind->kind.isEmpty())
        return kind->kind;
    if (lower.endsWith(QLatin1Char('s')))
        lower.chop(1);
    // A plural of "s" alone is empty by now and has no first letter to raise.
    if (!lower.isEmpty())
        lower[0] = lower[0].toUpper();
    return lower;
}

K8sResourceIdentityParts k8sResourceIdentity(const QString &path)
{
    if (path.split(QLatin1Char('/'), Qt::SkipEmptyParts).size() < 2)
        return {QStringLiteral("Resource"), path, {}};
    // Empty segments keep their places: ".../namespaces//rolebindings/rb" is in the empty
    // namespace, ".../rolebindings/" names the empty name, not the plural.
    QStringList pieces = path.split(QLatin1Char('/'));
    if (pieces.first().isEmpty())
        pieces.removeFirst();
    K8sResourceIdentityParts parts;
    parts.name = pieces.last();
    parts.kind = k8sKindForPlural(pieces.at(pieces.size() - 2));
    const qsizetype at = pieces.indexOf(QStringLiteral("namespaces"));
    // A path that ends in "namespaces" has no segment after it, so the namespace stays empty.
    if (at >= 0 && at + 1 < pieces.size())
        parts.namespaceName = pieces.at(at + 1);
    return parts;
}

} // namespace obre
