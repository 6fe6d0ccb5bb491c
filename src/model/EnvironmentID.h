#pragma once

#include "core/EnumTable.h"
#include "model/RawValue.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>

namespace obre {

// The environment a session belongs to; it decides the session's safeguards.
enum class EnvironmentID { dev, staging, prod };

inline constexpr EnumTable environments{std::array{
    EnumEntry{EnvironmentID::dev, "dev", "DEV"},
    EnumEntry{EnvironmentID::staging, "staging", "STAGING"},
    EnumEntry{EnvironmentID::prod, "prod", "PROD"},
}};
inline constexpr auto allEnvironments = environments.values();

QString toRaw(EnvironmentID environment);
template<>
std::optional<EnvironmentID> fromRaw<EnvironmentID>(QStringView raw);

// "DEV", "STAGING", "PROD".
QString displayName(EnvironmentID environment);
QStringList displayNames(const QList<EnvironmentID> &environments);
// "#48BB78", "#4A90D9", "#E74C3C".
QString environmentColorHex(EnvironmentID environment);

// The groups every inventory has: "LOCAL" exactly, or an environment's display name after
// upper-casing.
bool isBuiltInGroup(const QString &group);

// Guesses the environment from the words of a session's group, subgroup and name: a word
// is a maximal run of letters and digits, compared in lower case.
EnvironmentID inferEnvironment(const QString &group, const QString &subgroup, const QString &name);

} // namespace obre
