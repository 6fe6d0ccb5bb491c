#include "kubernetes/webui/KubernetesWebUIService.h"

#include "core/Diagnostics.h"

namespace obre {

void KubernetesWebUIService::stop(const QUuid &sessionId, const QString &reason)
{
    const auto found = sessions.constFind(sessionId);
    if (found == sessions.constEnd())
        return;
    const ActiveSession session = *found;
    sessions.erase(found);
    diagnostic(u"webui.cleanup",
               QStringLiteral("sessionId=%1 pid=%2 localPort=%3 reason=%4")
                   .arg(sessionId.toString(QUuid::WithoutBraces).left(8), QString::number(session.pid),
                        QString::number(session.localPort), reason));
}

bool KubernetesWebUIService::rebind(const QUuid &sessionId)
{
    // Sessions hold no stopped forward to resume until the web workspace launches them.
    diagnostic(u"webui.rebind",
               QStringLiteral("sessionId=%1 no stopped session").arg(sessionId.toString(QUuid::WithoutBraces).left(8)));
    return false;
}

} // namespace obre
