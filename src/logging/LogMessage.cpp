/*
 * Converts log categories and sources to their text names and back, and stamps new messages with
 * an id and a time. The toRaw() switches are the one place where the names are spelled; parsing
 * walks the value lists and compares against them. A new enum value therefore needs both a case
 * and a list entry.
 */
#include "LogMessage.h"

namespace obre {

namespace {
// The order here is the order allLogCategories() returns. These lists are built during static
// initialization, so don't use them from another static initializer.
const QList<LogCategory> kLogCategories{LogCategory::activity, LogCategory::info, LogCategory::warning,
                                        LogCategory::error};
const QList<LogSource> kLogSources{LogSource::sessions, LogSource::tunnels,   LogSource::files,    LogSource::storage,
                                   LogSource::terminal, LogSource::cameras,   LogSource::security, LogSource::system,
                                   LogSource::runbooks, LogSource::kubernetes};
} // namespace

QString toRaw(LogCategory category)
{
    switch (category) {
    case LogCategory::activity:
        return QStringLiteral("Activity");
    case LogCategory::info:
        return QStringLiteral("Info");
    case LogCategory::warning:
        return QStringLiteral("Warning");
    case LogCategory::error:
        return QStringLiteral("Error");
    }
    // Reached only by a value outside the enum, which gives a null string.
    return {};
}

QString toRaw(LogSource source)
{
    switch (source) {
    case LogSource::sessions:
        return QStringLiteral("Sessions");
    case LogSource::tunnels:
        return QStringLiteral("Tunnels");
    case LogSource::files:
        return QStringLiteral("Files");
    case LogSource::storage:
        return QStringLiteral("Storage");
    case LogSource::terminal:
        return QStringLiteral("Terminal");
    case LogSource::cameras:
        return QStringLiteral("Cameras");
    case LogSource::security:
        return QStringLiteral("Security");
    case LogSource::system:
        return QStringLiteral("System");
    case LogSource::runbooks:
        return QStringLiteral("Runbooks");
    case LogSource::kubernetes:
        return QStringLiteral("Kubernetes");
    }
    return {};
}

std::optional<LogCategory> logCategoryFromRaw(const QString &raw)
{
    // The match is exact: "Info" is found, "info" is not.
    for (LogCategory c : kLogCategories)
        if (toRaw(c) == raw)
            return c;
    return std::nullopt;
}

std::optional<LogSource> logSourceFromRaw(const QString &raw)
{
    for (LogSource s : kLogSources)
        if (toRaw(s) == raw)
            return s;
    return std::nullopt;
}

QList<LogCategory> allLogCategories()
{
    return kLogCategories;
}
QList<LogSource> allLogSources()
{
    return kLogSources;
}

// Each constructed message gets a new random id, while a copy keeps its own. The console model
// relies on this to recognise rows it already shows.
LogMessage::LogMessage()
    : id(QUuid::createUuid())
    , timestamp(QDateTime::currentDateTime())
{
}

LogMessage::LogMessage(const QString &text, LogCategory category, LogSource source)
    : id(QUuid::createUuid())
    , timestamp(QDateTime::currentDateTime())
    , text(text)
    , category(category)
    , source(source)
{
}

} // namespace obre
