#pragma once

#include "core/JsonReader.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// Field readers the identity records share on top of json::ObjectReader.
namespace obre::identity {

// A required text read through an enumeration's table; nothing but a listed text passes.
template<typename Table>
auto requiredEnumeration(json::ObjectReader &r, const char *key, const Table &table)
{
    auto value = r.enumeration(key, table);
    if (!value && r.ok())
        (void)r.requiredText(key); // records the missing or null key
    return value.value_or(typename decltype(value)::value_type{});
}

// An optional text turned into a value by `parse`; a text it refuses fails the record.
template<typename Parse>
auto parsedText(json::ObjectReader &r, const char *key, Parse parse) -> decltype(parse(QString()))
{
    const std::optional<QString> text = r.text(key);
    if (!text)
        return std::nullopt;
    auto value = parse(*text);
    if (!value) {
        json::DecodeError error = json::DecodeError::dataCorrupted(QStringLiteral("Invalid value %1").arg(*text));
        r.fail(std::move(error.at(QString::fromLatin1(key))));
    }
    return value;
}

// The same for a required text.
template<typename Parse>
auto requiredParsedText(json::ObjectReader &r, const char *key, Parse parse)
{
    auto value = parsedText(r, key, parse);
    if (!value && r.ok())
        (void)r.requiredText(key);
    return value.value_or(typename decltype(value)::value_type{});
}

// A required list or map of texts: a missing or null key fails the record like any required field.
template<typename Value>
Value requiredValue(json::ObjectReader &r, const char *key, std::optional<Value> value, const char *typeName)
{
    if (!value && r.ok()) {
        if (r.presence(key) == json::Presence::absent)
            r.fail(json::DecodeError::keyNotFound(QString::fromLatin1(key)));
        else
            r.fail(std::move(
                json::DecodeError::valueNotFound(QString::fromLatin1(typeName)).at(QString::fromLatin1(key))));
    }
    return value.value_or(Value{});
}

inline QStringList requiredTextList(json::ObjectReader &r, const char *key)
{
    return requiredValue(r, key, r.textList(key), json::type::array);
}

inline QMap<QString, QString> requiredTextMap(json::ObjectReader &r, const char *key)
{
    return requiredValue(r, key, r.textMap(key), json::type::object);
}

// Only dates whose UTC form has a four-digit year (0001-9999) are taken: others could not be
// written back in the same form.
inline std::optional<QDateTime> parseDate(const QString &text)
{
    const QDateTime when = QDateTime::fromString(text, Qt::ISODateWithMs);
    const int year = when.toUTC().date().year();
    if (!when.isValid() || year < 1 || year > 9999)
        return std::nullopt;
    return when;
}

inline QDateTime requiredDate(json::ObjectReader &r, const char *key)
{
    return requiredParsedText(r, key, parseDate);
}

inline std::optional<QDateTime> optionalDate(json::ObjectReader &r, const char *key)
{
    return parsedText(r, key, parseDate);
}

inline QString writeDate(const QDateTime &when)
{
    return when.toUTC().toString(Qt::ISODateWithMs);
}

} // namespace obre::identity
