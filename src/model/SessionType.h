/*
 * Defines the session kinds and the single table that pairs each with its stored text.
 */
#pragma once

#include "core/EnumTable.h"
#include "model/RawValue.h"

#include <QString>

#include <array>

namespace obre {

// What opening a session does.
enum class SessionType { ssh, local, web, telnet, rdp };

// These texts end up in saved sessions: after a change here, Session::fromJson would read older
// records as SSH.
inline constexpr EnumTable sessionTypes{std::array{
    EnumEntry{SessionType::ssh, "SSH"},
    EnumEntry{SessionType::local, "Local"},
    EnumEntry{SessionType::web, "Web"},
    EnumEntry{SessionType::telnet, "Telnet"},
    EnumEntry{SessionType::rdp, "RDP"},
}};
inline constexpr auto allSessionTypes = sessionTypes.values();

QString toRaw(SessionType type);
template<>
std::optional<SessionType> fromRaw<SessionType>(QStringView raw);

} // namespace obre
