#include "terminal/RunbookDriverError.h"

namespace obre {

QString RunbookDriverError::description() const
{
    switch (kind) {
    case Case::unsupportedTarget:
        return runtime + QStringLiteral(" steps cannot target ") + runbookTargetKinds.toRaw(target);
    case Case::sessionUnavailable:
        return QStringLiteral("Session unavailable: ") + reason;
    }
    return {};
}

} // namespace obre
