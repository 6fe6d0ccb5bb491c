#include "model/SessionType.h"

namespace obre {

QString toRaw(SessionType type)
{
    switch (type) {
    case SessionType::ssh:
        return QStringLiteral("SSH");
    case SessionType::local:
        return QStringLiteral("Local");
    case SessionType::web:
        return QStringLiteral("Web");
    case SessionType::telnet:
        return QStringLiteral("Telnet");
    case SessionType::rdp:
        return QStringLiteral("RDP");
    }
    return {};
}

template <>
std::optional<SessionType> fromRaw<SessionType>(QStringView raw)
{
    for (SessionType type : allSessionTypes)
        if (raw == toRaw(type))
            return type;
    return std::nullopt;
}

} // namespace obre
