#pragma once

#include "model/RawValue.h"

#include <QString>

#include <array>

namespace obre {

// What opening a session does.
enum class SessionType { ssh, local, web, telnet, rdp };

inline constexpr std::array<SessionType, 5> allSessionTypes{
    SessionType::ssh, SessionType::local, SessionType::web, SessionType::telnet, SessionType::rdp};

QString toRaw(SessionType type);
template <>
std::optional<SessionType> fromRaw<SessionType>(QStringView raw);

} // namespace obre
