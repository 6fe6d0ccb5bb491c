#include "model/StrictJson.h"

namespace obre {

namespace strict {

static std::unexpected<json::DecodeError> refuse(const QString &typeName, const QJsonValue &value)
{
    if (value.isNull())
        return std::unexpected(json::DecodeError::valueNotFound(typeName));
    return std::unexpected(json::DecodeError::typeMismatch(typeName, value));
}

std::expected<QString, json::DecodeError> string(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    return refuse(QStringLiteral("String"), value);
}

std::expected<qint64, json::DecodeError> integer(const QJsonValue &value)
{
    if (value.isDouble()) {
        if (const qint64 n = value.toInteger(0); n != 0)
            return n;
        if (value.toInteger(1) == 0)
            return 0;
        return std::unexpected(json::DecodeError::dataCorrupted(
            QStringLiteral("Parsed JSON number <%1> does not fit in Int64.").arg(value.toDouble())));
    }
    return refuse(QStringLiteral("Int64"), value);
}

std::expected<bool, json::DecodeError> boolean(const QJsonValue &value)
{
    if (value.isBool())
        return value.toBool();
    return refuse(QStringLiteral("Bool"), value);
}

std::expected<QJsonArray, json::DecodeError> array(const QJsonValue &value)
{
    if (value.isArray())
        return value.toArray();
    return refuse(QStringLiteral("Array"), value);
}

std::expected<QJsonObject, json::DecodeError> object(const QJsonValue &value)
{
    if (value.isObject())
        return value.toObject();
    return refuse(QStringLiteral("Dictionary"), value);
}

std::expected<QStringList, json::DecodeError> stringList(const QJsonValue &value)
{
    auto items = array(value);
    if (!items)
        return std::unexpected(items.error());
    QStringList list;
    list.reserve(items->size());
    for (qsizetype i = 0; i < items->size(); ++i) {
        auto text = string(items->at(i));
        if (!text) {
            text.error().atIndex(i);
            return std::unexpected(text.error());
        }
        list << *text;
    }
    return list;
}

std::expected<QMap<QString, QString>, json::DecodeError> stringMap(const QJsonValue &value)
{
    auto members = object(value);
    if (!members)
        return std::unexpected(members.error());
    QMap<QString, QString> map;
    for (auto it = members->constBegin(); it != members->constEnd(); ++it) {
        auto text = string(it.value());
        if (!text) {
            text.error().at(it.key());
            return std::unexpected(text.error());
        }
        map.insert(it.key(), *text);
    }
    return map;
}

std::expected<QMap<QString, QStringList>, json::DecodeError> stringListMap(const QJsonValue &value)
{
    auto members = object(value);
    if (!members)
        return std::unexpected(members.error());
    QMap<QString, QStringList> map;
    for (auto it = members->constBegin(); it != members->constEnd(); ++it) {
        auto list = stringList(it.value());
        if (!list) {
            list.error().at(it.key());
            return std::unexpected(list.error());
        }
        map.insert(it.key(), *list);
    }
    return map;
}

std::expected<QJsonValue, json::DecodeError> member(const QJsonObject &object, const QString &key)
{
    const auto it = object.constFind(key);
    if (it == object.constEnd())
        return std::unexpected(json::DecodeError::keyNotFound(key));
    return it.value();
}

} // namespace strict
} // namespace obre
