#include "kubernetes/webui/WebUIReadiness.h"

namespace obre {

QString WebUIReadiness::label() const
{
    switch (state) {
    case Case::resolving:
        return QStringLiteral("Resolving backend…");
    case Case::forwarding:
        return QStringLiteral("Starting port-forward…");
    case Case::probing:
        return QStringLiteral("Verifying connectivity…");
    case Case::ready:
        return QStringLiteral("Ready");
    case Case::failed:
        return QStringLiteral("Failed: ") + reason;
    case Case::stopped:
        return QStringLiteral("Stopped");
    }
    return {};
}

} // namespace obre
