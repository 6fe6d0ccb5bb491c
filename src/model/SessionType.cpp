/*
 * Forwards both text conversions of SessionType to the one shared table.
 */
#include "model/SessionType.h"

namespace obre {

QString toRaw(SessionType type)
{
    return sessionTypes.toRaw(type);
}

template<>
std::optional<SessionType> fromRaw<SessionType>(QStringView raw)
{
    return sessionTypes.fromRaw(raw);
}

} // namespace obre
