#pragma once

#include "core/DigestText.h"
#include "core/JsonDocument.h"
#include "core/OBRETime.h"
#include "core/SharedRecord.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <expected>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace obre::json {

// Why a JSON value did not read as the record it should hold, and where.
struct DecodeError {
    enum class Kind { typeMismatch, valueNotFound, keyNotFound, dataCorrupted };

    // One step of the path from the top level down: a key, or an index into an array.
    struct Step {
        QString key;
        qsizetype index = -1;
    };

    Kind kind = Kind::dataCorrupted;
    QString typeName; // the type expected (type mismatch, value not found)
    QString key;      // the missing key (key not found)
    QString debugDescription;
    QList<Step> path;

    static DecodeError typeMismatch(const QString &typeName, const Value &found);
    static DecodeError typeMismatch(const QString &typeName, const QJsonValue &found);
    static DecodeError valueNotFound(const QString &typeName);
    static DecodeError keyNotFound(const QString &key);
    static DecodeError dataCorrupted(const QString &debugDescription);

    // Prepend one level of the path as the error travels up.
    DecodeError &at(const QString &key);
    DecodeError &atIndex(qsizetype index);

    // "spec.containers[2].name"; empty at the top level.
    QString pathText() const;
    // The path with array steps written "Index N" ("items", "Index 2", "name").
    QStringList codingPath() const;
    // "Type mismatch for Int64: Expected to decode Int64 but found a string instead. @ spec.replicas";
    // "<root>" stands for an empty path.
    QString description() const;
    // The same, with the path written as the coding path joined by "." ("sessions.Index 0.name"),
    // the form the stored configuration's load errors use.
    QString codingPathDescription() const;

private:
    static DecodeError mismatch(const QString &typeName, Value::Type found);
    QString describe(const QString &where) const;
};

// The type names the errors use.
namespace type {
inline constexpr auto string = "String";
inline constexpr auto integer = "Int64";
inline constexpr auto boolean = "Bool";
inline constexpr auto array = "Array";
inline constexpr auto object = "Dictionary";
} // namespace type

enum class Presence { absent, null, present };

// Reads one JSON object field by field and keeps the first failure with its path.
//
// An optional field is absent when its key is missing or its value is null; a value of
// another type fails the record. A required field must be present and not null. Nested
// records and lists decode whole: their first failure fails this record, and its path is
// extended as it travels up. After the first failure every read returns nothing.
//
//     static Probe read(json::ObjectReader &r)
//     {
//         Probe p;
//         p.periodSeconds = r.integer("periodSeconds");
//         return p;
//     }
//     auto probe = json::decode<Probe>(value); // std::expected<Probe, DecodeError>
class ObjectReader {
public:
    explicit ObjectReader(const Value &value);

    bool ok() const { return !m_error; }
    const std::optional<DecodeError> &error() const { return m_error; }
    const Value &object() const { return m_object; }

    Presence presence(std::string_view key) const;

    std::optional<QString> text(std::string_view key);
    // A text many records repeat, however long (Value::toRepeatedString).
    std::optional<QString> repeatedText(std::string_view key);
    // A text that mostly ends in a digest (Value::toDigestText).
    std::optional<DigestText> digestText(std::string_view key);
    std::optional<qint64> integer(std::string_view key);
    std::optional<bool> boolean(std::string_view key);
    std::optional<QStringList> textList(std::string_view key);
    std::optional<QMap<QString, QString>> textMap(std::string_view key);
    // Any value that is present and not null, unread.
    std::optional<Value> value(std::string_view key);

    // Required fields: a missing key is keyNotFound, null is valueNotFound.
    QString requiredText(std::string_view key);
    qint64 requiredInteger(std::string_view key);
    bool requiredBoolean(std::string_view key);
    // A text read through an enumeration's table (core/EnumTable.h); another text is
    // dataCorrupted.
    template<typename Table>
    auto enumeration(std::string_view key, const Table &table) -> decltype(table.fromRaw(u""))
    {
        const auto raw = text(key);
        if (!raw)
            return std::nullopt;
        if (auto value = table.fromRaw(*raw))
            return value;
        failAt(key, DecodeError::dataCorrupted(QStringLiteral("Cannot initialize from invalid value %1").arg(*raw)));
        return std::nullopt;
    }

    // A nested record: T has `static T read(ObjectReader &)`.
    template<typename T>
    std::optional<T> record(std::string_view key);
    template<typename T>
    std::optional<QList<T>> recordList(std::string_view key);
    // A nested record that equal values of the document share.
    template<typename T>
    SharedRecord<T> sharedRecord(std::string_view key);
    // A list of records whose equal decoded forms share one copy (see contentSharedList).
    template<typename T>
    std::optional<QList<T>> contentSharedList(std::string_view key);
    // The same, with `prepare(QList<T> &)` run on the decoded list before it is shared.
    template<typename T, typename Prepare>
    std::optional<QList<T>> contentSharedList(std::string_view key, Prepare &&prepare);

    // Records a failure found by the caller (first one wins).
    void fail(DecodeError error);

    template<typename T>
    std::expected<T, DecodeError> finish(T &&result)
    {
        if (m_error)
            return std::unexpected(std::move(*m_error));
        return std::forward<T>(result);
    }

private:
    // False, with the failure recorded, when a required key is missing or null.
    bool requirePresent(std::string_view key, const char *typeName);
    // The member when it is present and not null; nothing otherwise (and after a failure).
    std::optional<Value> present(std::string_view key) const;
    void failAt(std::string_view key, DecodeError error);

    Value m_object;
    std::optional<DecodeError> m_error;
};

// A record's fields, each declared once as its key and member; decoding and encoding
// (core/JsonObjectWriter.h) both follow the list:
//
//     struct Probe {
//         std::optional<qint64> periodSeconds;
//         static constexpr auto fields() { return std::tuple{json::field("periodSeconds", &Probe::periodSeconds)}; }
//     };
//
// A record with rules of its own provides `static T read(ObjectReader &)` instead.
template<typename T, typename M>
struct Field {
    const char *key;
    M T::*member;
};
template<typename T, typename M>
constexpr Field<T, M> field(const char *key, M T::*member)
{
    return {key, member};
}
// A text field whose values many records repeat, however long they are (images):
// `json::repeatedText("image", &Container::image)` in a field list.
template<typename T>
struct RepeatedTextField : Field<T, std::optional<QString>> {
};
template<typename T>
constexpr RepeatedTextField<T> repeatedText(const char *key, std::optional<QString> T::*member)
{
    return {{key, member}};
}
// A text field that mostly ends in a digest, kept compactly (DigestText):
// `json::digestText("imageID", &ContainerStatus::imageID)` in a field list.
template<typename T>
struct DigestTextField : Field<T, std::optional<DigestText>> {
};
template<typename T>
constexpr DigestTextField<T> digestText(const char *key, std::optional<DigestText> T::*member)
{
    return {{key, member}};
}
// A list of records that drop members telling equal ones apart in JSON (the times of pod
// conditions): equal lists, by the fields the records keep, share one copy.
// `json::contentSharedList("conditions", &PodStatus::conditions)` in a field list; the
// records' fields are texts.
template<typename T, typename E>
struct ContentSharedListField : Field<T, std::optional<QList<E>>> {
};
template<typename T, typename E>
constexpr ContentSharedListField<T, E> contentSharedList(const char *key, std::optional<QList<E>> T::*member)
{
    return {{key, member}};
}

// A list of records that each hold one time (pod conditions and their transition times), the
// times kept apart in the record that holds the list: the conditions of one pod mostly equal
// those of the pods beside it but for their times, so the lists without them share one copy
// and each pod holds its times as seconds, 8 bytes each (`noTime` where one has none). A list
// with a time in any other form than Kubernetes writes keeps its times in place, and the
// list of seconds stays empty. Encoding puts the times back where they came from.
// `json::listTimesApart("conditions", &PodStatus::conditions, &PodCondition::lastTransitionTime,
// &PodStatus::conditionTimes)` in a field list.
inline constexpr qint64 noTime = std::numeric_limits<qint64>::min();
template<typename T, typename E>
struct ListTimesApartField : Field<T, std::optional<QList<E>>> {
    std::optional<QString> E::*time;
    QList<qint64> T::*apart;
};
template<typename T, typename E>
constexpr ListTimesApartField<T, E> listTimesApart(const char *key, std::optional<QList<E>> T::*member,
                                                   std::optional<QString> E::*time, QList<qint64> T::*apart)
{
    return {{key, member}, time, apart};
}

template<typename T>
concept FieldRecord = requires
{
    T::fields();
};

// Fields most records of a kind leave out, kept together in one record behind a pointer so
// that records without them spend a pointer's room on all of them: the side record's fields
// are read from the record's own object, and it is made only when one of them is present.
// `json::sideFields(&Container::seldom)` in a field list; the side record has a field list.
template<typename T, typename R>
struct SideFields : Field<T, SharedRecord<R>> {
};
template<typename T, typename R>
constexpr SideFields<T, R> sideFields(SharedRecord<R> T::*member)
{
    return {{"", member}};
}

template<typename T, typename E>
void readFieldOf(ObjectReader &r, const ContentSharedListField<T, E> &f, T &record)
{
    record.*(f.member) = r.contentSharedList<E>(f.key);
}

template<typename T, typename E>
void readFieldOf(ObjectReader &r, const ListTimesApartField<T, E> &f, T &record)
{
    QList<qint64> apart;
    record.*(f.member) = r.contentSharedList<E>(f.key, [&](QList<E> &list) {
        QList<qint64> seconds;
        seconds.reserve(list.size());
        bool anyTime = false;
        for (const E &element : std::as_const(list)) {
            const std::optional<QString> &time = element.*(f.time);
            if (!time) {
                seconds.append(noTime);
                continue;
            }
            const auto whole = OBRETime::wholeSeconds(*time);
            if (!whole)
                return;
            seconds.append(*whole);
            anyTime = true;
        }
        if (!anyTime)
            return;
        for (E &element : list)
            (element.*(f.time)).reset();
        apart = std::move(seconds);
    });
    record.*(f.apart) = std::move(apart);
}

template<typename T>
T readRecord(ObjectReader &reader);

// A whole record from one value that must be an object.
template<typename T>
std::expected<T, DecodeError> decode(const Value &value)
{
    ObjectReader reader(value);
    if (!reader.ok())
        return std::unexpected(*reader.error());
    T result = readRecord<T>(reader);
    return reader.finish(std::move(result));
}

// A list of records; the first element that fails fails the list.
template<typename T>
std::expected<QList<T>, DecodeError> decodeList(const Value &value)
{
    if (!value.isArray()) {
        if (value.isNull())
            return std::unexpected(DecodeError::valueNotFound(QLatin1String(type::array)));
        return std::unexpected(DecodeError::typeMismatch(QLatin1String(type::array), value));
    }
    QList<T> list;
    list.reserve(value.size());
    std::optional<DecodeError> failure;
    value.forEachElement([&](qsizetype index, const Value &element) {
        if (failure)
            return;
        auto item = decode<T>(element);
        if (item)
            list.append(std::move(*item));
        else
            failure = std::move(item.error().atIndex(index));
    });
    if (failure)
        return std::unexpected(std::move(*failure));
    return list;
}

template<typename T>
std::optional<T> ObjectReader::record(std::string_view key)
{
    const auto member = present(key);
    if (!member)
        return std::nullopt;
    auto result = decode<T>(*member);
    if (!result) {
        failAt(key, std::move(result.error()));
        return std::nullopt;
    }
    return std::move(*result);
}

template<typename T>
std::optional<QList<T>> ObjectReader::recordList(std::string_view key)
{
    const auto member = present(key);
    if (!member)
        return std::nullopt;
    auto result = member->decodeShared<QList<T>>([&] { return decodeList<T>(*member); });
    if (!result) {
        failAt(key, std::move(result.error()));
        return std::nullopt;
    }
    return std::move(*result);
}

template<typename T>
SharedRecord<T> ObjectReader::sharedRecord(std::string_view key)
{
    const auto member = present(key);
    if (!member)
        return std::nullopt;
    auto result = member->decodeShared<SharedRecord<T>>([&]() -> std::expected<SharedRecord<T>, DecodeError> {
        auto record = decode<T>(*member);
        if (!record)
            return std::unexpected(std::move(record.error()));
        return SharedRecord<T>(std::move(*record));
    });
    if (!result) {
        failAt(key, std::move(result.error()));
        return std::nullopt;
    }
    return std::move(*result);
}

// The texts of a record's fields, each marked present or absent, for finding equal records.
template<typename T>
void appendContentKey(std::pmr::string &key, const T &record)
{
    std::apply(
        [&](const auto &...f) {
            auto append = [&](const auto &value) {
                using V = std::remove_cvref_t<decltype(value)>;
                if constexpr (std::is_same_v<V, std::optional<QString>>) {
                    key += value ? '+' : '-';
                    if (value)
                        key.append(reinterpret_cast<const char *>(value->utf16()), std::size_t(value->size()) * 2);
                } else {
                    static_assert(std::is_same_v<V, QString>, "only text fields are compared");
                    key += '+';
                    key.append(reinterpret_cast<const char *>(value.utf16()), std::size_t(value.size()) * 2);
                }
                // The length after the text, so that no two lists make the same key.
                const auto length = std::uint32_t(key.size());
                key.append(reinterpret_cast<const char *>(&length), sizeof length);
            };
            (append(record.*(f.member)), ...);
        },
        T::fields());
}

template<typename T>
std::optional<QList<T>> ObjectReader::contentSharedList(std::string_view key)
{
    return contentSharedList<T>(key, [](QList<T> &) {});
}

template<typename T, typename Prepare>
std::optional<QList<T>> ObjectReader::contentSharedList(std::string_view key, Prepare &&prepare)
{
    const auto member = present(key);
    if (!member)
        return std::nullopt;
    auto result = decodeList<T>(*member);
    if (!result) {
        failAt(key, std::move(result.error()));
        return std::nullopt;
    }
    prepare(*result);
    return member->shareDecoded(std::move(*result), [](std::pmr::string &key, const QList<T> &records) {
        for (const T &record : records)
            appendContentKey(key, record);
    });
}

// One field by its type: text, integer, flag, text list and text map read as such; a
// QString is a required text; any other optional is a nested record or list of records.
inline void readField(ObjectReader &r, const char *key, std::optional<QString> &out)
{
    out = r.text(key);
}
inline void readField(ObjectReader &r, const char *key, std::optional<qint64> &out)
{
    out = r.integer(key);
}
inline void readField(ObjectReader &r, const char *key, std::optional<bool> &out)
{
    out = r.boolean(key);
}
inline void readField(ObjectReader &r, const char *key, std::optional<QStringList> &out)
{
    out = r.textList(key);
}
inline void readField(ObjectReader &r, const char *key, std::optional<QMap<QString, QString>> &out)
{
    out = r.textMap(key);
}
inline void readField(ObjectReader &r, const char *key, QString &out)
{
    out = r.requiredText(key);
}
inline void readField(ObjectReader &r, const char *key, qint64 &out)
{
    out = r.requiredInteger(key);
}
inline void readField(ObjectReader &r, const char *key, bool &out)
{
    out = r.requiredBoolean(key);
}
template<typename T>
void readField(ObjectReader &r, const char *key, std::optional<T> &out)
{
    out = r.record<T>(key);
}
template<typename T>
void readField(ObjectReader &r, const char *key, std::optional<QList<T>> &out)
{
    out = r.recordList<T>(key);
}

template<typename T>
void readField(ObjectReader &r, const char *key, SharedRecord<T> &out)
{
    out = r.sharedRecord<T>(key);
}

template<typename T, typename M>
void readFieldOf(ObjectReader &r, const Field<T, M> &f, T &record)
{
    readField(r, f.key, record.*(f.member));
}
template<typename T>
void readFieldOf(ObjectReader &r, const RepeatedTextField<T> &f, T &record)
{
    record.*(f.member) = r.repeatedText(f.key);
}

template<typename T>
void readFieldOf(ObjectReader &r, const DigestTextField<T> &f, T &record)
{
    record.*(f.member) = r.digestText(f.key);
}

template<typename T, typename R>
void readFieldOf(ObjectReader &r, const SideFields<T, R> &f, T &record)
{
    const bool anyPresent = std::apply(
        [&](const auto &...g) { return ((r.presence(g.key) == Presence::present) || ...); }, R::fields());
    if (!anyPresent)
        return;
    R side;
    std::apply([&](const auto &...g) { (readFieldOf(r, g, side), ...); }, R::fields());
    record.*(f.member) = std::move(side);
}

template<typename T>
T readRecord(ObjectReader &reader)
{
    if constexpr (FieldRecord<T>) {
        T record;
        std::apply([&](const auto &...f) { (readFieldOf(reader, f, record), ...); }, T::fields());
        return record;
    } else {
        return T::read(reader);
    }
}

} // namespace obre::json
