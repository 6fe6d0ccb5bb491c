#pragma once

#include "core/JsonReader.h"

#include <QString>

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

} // namespace obre::identity
