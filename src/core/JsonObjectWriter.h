#pragma once

#include "core/DigestText.h"
#include "core/JsonReader.h"
#include "core/OBRETime.h"
#include "core/SharedRecord.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <concepts>
#include <optional>

namespace obre::json {

// Values in their JSON form. Records provide `QJsonObject toJson() const`.
inline QJsonValue toJsonValue(const QString &text)
{
    return text;
}
inline QJsonValue toJsonValue(const DigestText &text)
{
    return text.toString();
}
inline QJsonValue toJsonValue(qint64 number)
{
    return number;
}
inline QJsonValue toJsonValue(bool flag)
{
    return flag;
}
QJsonValue toJsonValue(const QStringList &texts);
QJsonValue toJsonValue(const QMap<QString, QString> &texts);

// A record with a field list: every present field, required ones always.
template<FieldRecord T>
QJsonValue toJsonValue(const T &record);

// A record with its own `toJson()`.
template<typename T>
requires(!FieldRecord<T>) && requires(const T &record)
{
    record.toJson();
}
QJsonValue toJsonValue(const T &record)
{
    return record.toJson();
}

template<typename T>
QJsonValue toJsonValue(const QList<T> &records)
{
    QJsonArray array;
    for (const T &record : records)
        array.append(toJsonValue(record));
    return array;
}

// One value as compact JSON.
QByteArray compactText(const QJsonValue &value);

// Builds one JSON object: optional fields are written only when present (never as null),
// required ones always. `text()` writes the object as compact JSON with its members in the
// order they were added (a QJsonObject keeps its keys sorted); a member whose record has a
// `toJsonText()` of its own is written by it.
class ObjectWriter {
public:
    template<typename T>
    ObjectWriter &add(const char *key, const std::optional<T> &field)
    {
        if (field)
            add(key, *field);
        return *this;
    }
    template<typename T>
    ObjectWriter &add(const char *key, const SharedRecord<T> &field)
    {
        if (field)
            add(key, *field);
        return *this;
    }
    template<typename T>
    ObjectWriter &add(const char *key, const T &field)
    {
        m_object.insert(QLatin1StringView(key), toJsonValue(field));
        if constexpr (requires { field.toJsonText(); })
            m_members.append({key, field.toJsonText()});
        else
            m_members.append({key, QByteArray()});
        return *this;
    }

    QJsonObject take() { return std::move(m_object); }
    QByteArray text() const;

private:
    QJsonObject m_object;
    // Each member's key in the order added, with its own text where its record writes one.
    QList<std::pair<const char *, QByteArray>> m_members;
};

template<typename T, typename F>
void writeFieldOf(ObjectWriter &writer, const F &f, const T &record)
{
    writer.add(f.key, record.*(f.member));
}
// The times kept apart go back into their records.
template<typename T, typename E>
void writeFieldOf(ObjectWriter &writer, const ListTimesApartField<T, E> &f, const T &record)
{
    const std::optional<QList<E>> &list = record.*(f.member);
    const QList<qint64> &times = record.*(f.apart);
    if (!list || times.isEmpty()) {
        writer.add(f.key, list);
        return;
    }
    QList<E> whole = *list;
    for (qsizetype i = 0; i < whole.size() && i < times.size(); ++i)
        if (times[i] != noTime)
            whole[i].*(f.time) = OBRETime::wholeSecondsText(times[i]);
    writer.add(f.key, whole);
}

// A side record's fields are written into the record's own object.
template<typename T, typename R>
void writeFieldOf(ObjectWriter &writer, const SideFields<T, R> &f, const T &record)
{
    if (const SharedRecord<R> &side = record.*(f.member))
        std::apply([&](const auto &...g) { (writeFieldOf(writer, g, *side), ...); }, R::fields());
}

template<FieldRecord T>
QJsonValue toJsonValue(const T &record)
{
    ObjectWriter writer;
    std::apply([&](const auto &...f) { (writeFieldOf(writer, f, record), ...); }, T::fields());
    return writer.take();
}

// The JSON object of a record with a field list.
template<FieldRecord T>
QJsonObject toJson(const T &record)
{
    return toJsonValue(record).toObject();
}

} // namespace obre::json
