#pragma once

#include "core/EnumTable.h"
#include "core/JsonReader.h"
#include "runbooks/model/RunbookVocabulary.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <algorithm>
#include <expected>
#include <optional>
#include <string_view>

// The one JSON form of every runbook file: pretty-printed, keys sorted, "/" unescaped, dates
// as ISO 8601 in UTC with whole seconds ("2026-03-01T09:30:00Z"). Reading is strict: a
// required key must be there and not null, a value of another type or an unknown word fails
// the whole record with its path.
namespace obre::runbookjson {

QByteArray encode(const QJsonObject &object);

// Parses bytes and reads the top-level object as T (T::read(json::ObjectReader &)).
template<typename T>
std::expected<T, json::DecodeError> decode(QByteArrayView bytes)
{
    auto document = json::Document::parse(bytes);
    if (!document)
        return std::unexpected(document.error());
    return json::decode<T>(document->root());
}

QString dateText(const QDateTime &date);
// Which written forms a file's dates may take: whole seconds always, in UTC ("Z") or, for
// the files that allow it, with a numeric offset ("+01:00").
enum class DateForm { utc, utcOrOffset };
// The written form only; a fraction of a second, or an offset where the form refuses one, is refused.
std::optional<QDateTime> parseDate(QStringView text, DateForm form = DateForm::utc);
// The moment as the file keeps it (fractions of a second dropped).
QDateTime wholeSeconds(const QDateTime &date);

QString uuidText(const QUuid &id);

// Records a keyNotFound or valueNotFound failure unless the key holds a value; false then.
bool require(json::ObjectReader &r, std::string_view key, const char *typeName);
// Records a failure found below `key`.
void failAt(json::ObjectReader &r, std::string_view key, json::DecodeError error);

QUuid uuid(json::ObjectReader &r, std::string_view key);
std::optional<QUuid> optionalUuid(json::ObjectReader &r, std::string_view key);
QDateTime date(json::ObjectReader &r, std::string_view key, DateForm form = DateForm::utc);
// Absent when the key is missing or null; another form fails the record.
std::optional<QDateTime> optionalDate(json::ObjectReader &r, std::string_view key, DateForm form = DateForm::utc);
QStringList textList(json::ObjectReader &r, std::string_view key);
QMap<QString, QString> textMap(json::ObjectReader &r, std::string_view key);
QList<qint64> integerList(json::ObjectReader &r, std::string_view key);
QSet<QUuid> uuidSet(json::ObjectReader &r, std::string_view key);
std::optional<QSet<QString>> optionalTextSet(json::ObjectReader &r, std::string_view key);

// A required value read through an enumeration's table.
template<typename E, std::size_t N>
E enumValue(json::ObjectReader &r, std::string_view key, const EnumTable<E, N> &table)
{
    if (!require(r, key, json::type::string))
        return E{};
    return r.enumeration(key, table).value_or(E{});
}

// The words of an array read through a table; a word outside it fails the record.
template<typename E, std::size_t N>
std::optional<EnumSet<E>> optionalEnumSet(json::ObjectReader &r, std::string_view key, const EnumTable<E, N> &table)
{
    const auto texts = r.textList(key);
    if (!texts)
        return std::nullopt;
    EnumSet<E> set;
    for (qsizetype i = 0; i < texts->size(); ++i) {
        const auto value = table.fromRaw(texts->at(i));
        if (!value) {
            failAt(r, key,
                   std::move(json::DecodeError::dataCorrupted(
                                 QStringLiteral("Cannot initialize from invalid value %1").arg(texts->at(i)))
                                 .atIndex(i)));
            return std::nullopt;
        }
        set.insert(*value);
    }
    return set;
}

template<typename E, std::size_t N>
EnumSet<E> enumSet(json::ObjectReader &r, std::string_view key, const EnumTable<E, N> &table)
{
    if (!require(r, key, json::type::array))
        return {};
    return optionalEnumSet(r, key, table).value_or(EnumSet<E>{});
}

// A required list of nested records (T::read).
template<typename T>
QList<T> recordList(json::ObjectReader &r, std::string_view key)
{
    if (!require(r, key, json::type::array))
        return {};
    return r.recordList<T>(key).value_or(QList<T>{});
}

template<typename T>
T record(json::ObjectReader &r, std::string_view key)
{
    if (!require(r, key, json::type::object))
        return T{};
    return r.record<T>(key).value_or(T{});
}

// Sets are written in declaration order (enumerations) or sorted (ids, texts), so the same
// value always gives the same bytes.
template<typename E, std::size_t N>
QJsonArray toArray(EnumSet<E> set, const EnumTable<E, N> &table)
{
    QJsonArray array;
    for (E value : set.values(table))
        array.append(table.toRaw(value));
    return array;
}
QJsonArray toArray(const QSet<QUuid> &ids);
QJsonArray toArray(const QSet<QString> &texts);
QJsonArray toArray(const QStringList &texts);
QJsonObject toObject(const QMap<QString, QString> &texts);

template<typename T>
QJsonArray toArray(const QList<T> &records)
{
    QJsonArray array;
    for (const T &record : records)
        array.append(record.toJson());
    return array;
}

} // namespace obre::runbookjson
