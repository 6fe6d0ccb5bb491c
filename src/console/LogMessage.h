/*
 * Defines a console line and the two enumerations that classify it, each paired with a table of
 * its texts. One table serves both directions, so a value is written and read back through the
 * same entry. The meta-type declaration at the end lets a line be held in a QVariant.
 */
#pragma once

#include "core/EnumTable.h"

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QUuid>

#include <optional>

namespace obre {

enum class LogCategory { activity, info, warning, error };

// The area of the application that wrote a console line.
enum class LogSource { sessions, tunnels, files, storage, terminal, cameras, security, system, runbooks, kubernetes };

// A new enumerator needs an entry here as well: toRaw() falls back to the first entry, so a
// category left out would be written as "Activity".
inline constexpr EnumTable logCategories{std::array{
    EnumEntry{LogCategory::activity, "Activity"},
    EnumEntry{LogCategory::info, "Info"},
    EnumEntry{LogCategory::warning, "Warning"},
    EnumEntry{LogCategory::error, "Error"},
}};

inline constexpr EnumTable logSources{std::array{
    EnumEntry{LogSource::sessions, "Sessions"},
    EnumEntry{LogSource::tunnels, "Tunnels"},
    EnumEntry{LogSource::files, "Files"},
    EnumEntry{LogSource::storage, "Storage"},
    EnumEntry{LogSource::terminal, "Terminal"},
    EnumEntry{LogSource::cameras, "Cameras"},
    EnumEntry{LogSource::security, "Security"},
    EnumEntry{LogSource::system, "System"},
    EnumEntry{LogSource::runbooks, "Runbooks"},
    EnumEntry{LogSource::kubernetes, "Kubernetes"},
}};

QString toRaw(LogCategory category);
QString toRaw(LogSource source);
std::optional<LogCategory> logCategoryFromRaw(const QString &raw);
std::optional<LogSource> logSourceFromRaw(const QString &raw);
QList<LogCategory> allLogCategories();
QList<LogSource> allLogSources();

// One console line. Every construction takes a fresh id and the current time.
struct LogMessage {
    LogMessage();
    LogMessage(const QString &text, LogCategory category, LogSource source);

    QUuid id;
    QDateTime timestamp;
    QString text;
    LogCategory category = LogCategory::info;
    LogSource source = LogSource::system;

    // Compares id and timestamp too: a copy equals its original, but two lines built separately
    // from the same text do not.
    bool operator==(const LogMessage &) const = default;
};

} // namespace obre

Q_DECLARE_METATYPE(obre::LogMessage)
