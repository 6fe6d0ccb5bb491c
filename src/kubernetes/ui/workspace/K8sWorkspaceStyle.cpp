/*
 * Writes a colour as style sheet text, ignoring the colour's own alpha for `opacity`.
 */
#include "kubernetes/ui/workspace/K8sWorkspaceStyle.h"

namespace obre::k8sstyle {

QString css(const QColor &color, double opacity)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(opacity);
}

} // namespace obre::k8sstyle
