#include "terminal/RunbookDriverError.h"

namespace obre {

QString RunbookDriverError::description() const
{
    switch (kind) {
    case Case::unsupportedTarget:
        return runtime + QStringLiteral(" steps cannot target ") + runbookTargetKinds.toRaw(target);
    case Case::missingBinary:
        return name + QStringLiteral(" not found on PATH");
    case Case::scriptUnavailable:
        return QStringLiteral("Script '") + path + QStringLiteral("' unavailable: ") + reason;
    case Case::kubeContextUnavailable:
        return QStringLiteral("Kubernetes context unavailable: ") + reason;
    case Case::sessionUnavailable:
        return QStringLiteral("Session unavailable: ") + reason;
    }
    return {};
}

} // namespace obre
