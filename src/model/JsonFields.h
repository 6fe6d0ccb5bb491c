#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringView>
#include <QUuid>

#include <optional>

// Readers for single JSON values as the saved records read them: each gives nothing when
// the value is missing, null or of another kind, so the record can take its fallback.
namespace obre::json {

std::optional<QString> string(const QJsonValue &value);
std::optional<bool> boolean(const QJsonValue &value);
// A JSON number that is a whole number within 64 bits.
std::optional<qint64> integer(const QJsonValue &value);
// A text in the standard 36-character UUID form (either letter case).
std::optional<QUuid> uuid(const QJsonValue &value);

// The standard 36-character form only (no braces).
std::optional<QUuid> parseUuid(QStringView text);

// Decimal text with an optional leading "+" or "-", digits only, within 64 bits.
std::optional<qint64> parseDecimalInt64(QStringView text);
// True when, after leading white space and an optional sign and zeros, the text begins
// with "Y", "y", "T", "t" or a digit 1 to 9.
bool boolFromText(QStringView text);

// The stored form of a UUID: 36 characters, upper case, no braces.
QString uuidText(const QUuid &uuid);

} // namespace obre::json
