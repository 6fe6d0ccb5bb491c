/*
 * Reads JSON values strictly and, on failure, builds an error that says what was expected and
 * where. The typed readers return a std::expected; a value of the wrong kind goes through
 * refuse(), which tells null from a mismatch. An error starts with an empty path, and each
 * container reader on the way out prepends the key or index it was at, so the finished path reads
 * from the top down. description() turns kind, text and path into one line.
 */
#include "model/DecodingError.h"

namespace obre {

static QString describeFound(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("a boolean");
    case QJsonValue::Double:
        return QStringLiteral("a number");
    case QJsonValue::String:
        return QStringLiteral("a string");
    case QJsonValue::Array:
        return QStringLiteral("an array");
    case QJsonValue::Object:
        return QStringLiteral("a dictionary");
    // Undefined is what Qt gives for an absent member or element, hence the wording "nothing".
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("nothing");
}

DecodingError DecodingError::typeMismatch(const QString &typeName, const QJsonValue &found)
{
    DecodingError e;
    e.kind = Kind::typeMismatch;
    e.typeName = typeName;
    // The two-argument arg() fills both places in one pass, so a "%1" inside a type name is not
    // substituted again.
    e.debugDescription = QStringLiteral("Expected to decode %1 but found %2 instead.").arg(typeName, describeFound(found));
    return e;
}

DecodingError DecodingError::valueNotFound(const QString &typeName)
{
    DecodingError e;
    e.kind = Kind::valueNotFound;
    e.typeName = typeName;
    e.debugDescription = QStringLiteral("Expected %1 value but found null instead.").arg(typeName);
    return e;
}

DecodingError DecodingError::keyNotFound(const QString &key)
{
    DecodingError e;
    e.kind = Kind::keyNotFound;
    e.key = key;
    e.debugDescription = QStringLiteral("No value associated with key \"%1\".").arg(key);
    return e;
}

DecodingError DecodingError::dataCorrupted(const QString &debugDescription)
{
    DecodingError e;
    e.kind = Kind::dataCorrupted;
    e.debugDescription = debugDescription;
    return e;
}

DecodingError &DecodingError::at(const QString &key)
{
    // Prepending lets the innermost level be recorded first: "name", then index 0, then "sessions"
    // gives sessions.Index 0.name.
    codingPath.prepend(key);
    return *this;
}

DecodingError &DecodingError::atIndex(qsizetype index)
{
    codingPath.prepend(QStringLiteral("Index %1").arg(index));
    return *this;
}

QString DecodingError::description() const
{
    const QString path = codingPath.isEmpty() ? QStringLiteral("<root>") : codingPath.join(u'.');
    switch (kind) {
    case Kind::typeMismatch:
        return QStringLiteral("Type mismatch for %1: %2 @ %3").arg(typeName, debugDescription, path);
    case Kind::valueNotFound:
        return QStringLiteral("Value not found for %1: %2 @ %3").arg(typeName, debugDescription, path);
    case Kind::keyNotFound:
        return QStringLiteral("Missing key '%1': %2 @ %3").arg(key, debugDescription, path);
    // This kind carries no type name or key, so its line, built after the switch, has only the
    // text and the path.
    case Kind::dataCorrupted:
        break;
    }
    return QStringLiteral("Data corrupted: %1 @ %2").arg(debugDescription, path);
}

namespace strict {

static std::unexpected<DecodingError> refuse(const QString &typeName, const QJsonValue &value)
{
    // Only a JSON null counts as a missing value; Undefined is not null to Qt and becomes a type
    // mismatch that found "nothing".
    if (value.isNull())
        return std::unexpected(DecodingError::valueNotFound(typeName));
    return std::unexpected(DecodingError::typeMismatch(typeName, value));
}

std::expected<QString, DecodingError> string(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    return refuse(QStringLiteral("String"), value);
}

std::expected<qint64, DecodingError> integer(const QJsonValue &value)
{
    if (value.isDouble()) {
        // toInteger() returns its default for a number that is not a whole 64-bit value, so a
        // result of 0 is ambiguous. Asking again with default 1 settles it: a stored 0 gives 0
        // both times, while 1.5 gives 0 and then 1 and is reported as corrupted data, not as a
        // wrong type.
        if (const qint64 n = value.toInteger(0); n != 0)
            return n;
        if (value.toInteger(1) == 0)
            return 0;
        return std::unexpected(DecodingError::dataCorrupted(
            QStringLiteral("Parsed JSON number <%1> does not fit in Int64.").arg(value.toDouble())));
    }
    return refuse(QStringLiteral("Int64"), value);
}

std::expected<bool, DecodingError> boolean(const QJsonValue &value)
{
    if (value.isBool())
        return value.toBool();
    return refuse(QStringLiteral("Bool"), value);
}

std::expected<QJsonArray, DecodingError> array(const QJsonValue &value)
{
    if (value.isArray())
        return value.toArray();
    return refuse(QStringLiteral("Array"), value);
}

std::expected<QJsonObject, DecodingError> object(const QJsonValue &value)
{
    if (value.isObject())
        return value.toObject();
    return refuse(QStringLiteral("Dictionary"), value);
}

std::expected<QStringList, DecodingError> stringList(const QJsonValue &value)
{
    auto items = array(value);
    if (!items)
        return std::unexpected(items.error());
    QStringList list;
    list.reserve(items->size());
    for (qsizetype i = 0; i < items->size(); ++i) {
        auto text = string(items->at(i));
        if (!text) {
            // The element's error knows only its own value; the position is added here, and a
            // caller may prepend its key in turn.
            text.error().atIndex(i);
            return std::unexpected(text.error());
        }
        list << *text;
    }
    return list;
}

std::expected<QMap<QString, QString>, DecodingError> stringMap(const QJsonValue &value)
{
    auto members = object(value);
    if (!members)
        return std::unexpected(members.error());
    QMap<QString, QString> map;
    for (auto it = members->constBegin(); it != members->constEnd(); ++it) {
        auto text = string(it.value());
        if (!text) {
            // One bad member refuses the whole map, and its key goes onto the path.
            text.error().at(it.key());
            return std::unexpected(text.error());
        }
        map.insert(it.key(), *text);
    }
    return map;
}

std::expected<QMap<QString, QStringList>, DecodingError> stringListMap(const QJsonValue &value)
{
    auto members = object(value);
    if (!members)
        return std::unexpected(members.error());
    QMap<QString, QStringList> map;
    for (auto it = members->constBegin(); it != members->constEnd(); ++it) {
        auto list = stringList(it.value());
        if (!list) {
            // stringList() has already put the element's index on the path, so a bad second item
            // under "a" reads a.Index 1.
            list.error().at(it.key());
            return std::unexpected(list.error());
        }
        map.insert(it.key(), *list);
    }
    return map;
}

std::expected<QJsonValue, DecodingError> member(const QJsonObject &object, const QString &key)
{
    // Looking up by iterator keeps an absent key apart from one that holds null; the latter is
    // returned as a value.
    const auto it = object.constFind(key);
    if (it == object.constEnd())
        return std::unexpected(DecodingError::keyNotFound(key));
    return it.value();
}

} // namespace strict
} // namespace obre
