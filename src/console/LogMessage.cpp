/*
 * Converts log categories and sources to their stored texts and back through the header's two
 * tables, and stamps new console lines. Parsing matches exactly: "Error" gives LogCategory::error,
 * while "error" gives nullopt.
 */
#include "console/LogMessage.h"

namespace obre {

QString toRaw(LogCategory category)
{
    return logCategories.toRaw(category);
}

QString toRaw(LogSource source)
{
    return logSources.toRaw(source);
}

std::optional<LogCategory> logCategoryFromRaw(const QString &raw)
{
    return logCategories.fromRaw(raw);
}

std::optional<LogSource> logSourceFromRaw(const QString &raw)
{
    return logSources.fromRaw(raw);
}

QList<LogCategory> allLogCategories()
{
    // The table's order becomes the list's order, so moving an entry there reorders what callers
    // receive here.
    const auto values = logCategories.values();
    return {values.begin(), values.end()};
}

QList<LogSource> allLogSources()
{
    const auto values = logSources.values();
    return {values.begin(), values.end()};
}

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
