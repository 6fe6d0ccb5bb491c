#include "kubernetes/workspace/K8sNamespaceName.h"

#include "core/BlankText.h"

#include <QRegularExpression>

namespace obre {

using namespace Qt::StringLiterals;

QString trimmedNamespaceName(const QString &typed)
{
    return trimBlanks(typed);
}

bool isValidNamespaceName(const QString &typed)
{
    // Anchored on the whole text: "$" alone would let a trailing line feed through.
    static const QRegularExpression label(QRegularExpression::anchoredPattern(u"[a-z0-9]([a-z0-9\\-]*[a-z0-9])?"_s));
    const QString name = trimmedNamespaceName(typed);
    return !name.isEmpty() && name.size() <= 63 && label.match(name).hasMatch();
}

QString namespaceManifest(const QString &typed)
{
    return u"apiVersion: v1\nkind: Namespace\nmetadata:\n  name: "_s + trimmedNamespaceName(typed);
}

} // namespace obre
