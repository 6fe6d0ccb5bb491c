#include "core/JsonReader.h"

#include <QHash>

namespace obre::json {

static QString describeFound(Value::Type type)
{
    switch (type) {
    case Value::Type::null:
        return QStringLiteral("null");
    case Value::Type::boolean:
        return QStringLiteral("a boolean");
    case Value::Type::integer:
    case Value::Type::number:
        return QStringLiteral("a number");
    case Value::Type::string:
        return QStringLiteral("a string");
    case Value::Type::array:
        return QStringLiteral("an array");
    case Value::Type::object:
        break;
    }
    return QStringLiteral("a dictionary");
}

DecodeError DecodeError::typeMismatch(const QString &typeName, const Value &found)
{
    return mismatch(typeName, found.type());
}

DecodeError DecodeError::mismatch(const QString &typeName, Value::Type found)
{
    DecodeError e;
    e.kind = Kind::typeMismatch;
    e.typeName = typeName;
    e.debugDescription =
        QStringLiteral("Expected to decode %1 but found %2 instead.").arg(typeName, describeFound(found));
    return e;
}

DecodeError DecodeError::typeMismatch(const QString &typeName, const QJsonValue &found)
{
    static const QHash<QJsonValue::Type, Value::Type> types{{QJsonValue::Bool, Value::Type::boolean},
                                                            {QJsonValue::Double, Value::Type::number},
                                                            {QJsonValue::String, Value::Type::string},
                                                            {QJsonValue::Array, Value::Type::array},
                                                            {QJsonValue::Object, Value::Type::object}};
    return mismatch(typeName, types.value(found.type(), Value::Type::null));
}

DecodeError DecodeError::valueNotFound(const QString &typeName)
{
    DecodeError e;
    e.kind = Kind::valueNotFound;
    e.typeName = typeName;
    e.debugDescription = QStringLiteral("Expected %1 value but found null instead.").arg(typeName);
    return e;
}

DecodeError DecodeError::keyNotFound(const QString &key)
{
    DecodeError e;
    e.kind = Kind::keyNotFound;
    e.key = key;
    e.debugDescription = QStringLiteral("No value associated with key \"%1\".").arg(key);
    return e;
}

DecodeError DecodeError::dataCorrupted(const QString &debugDescription)
{
    DecodeError e;
    e.kind = Kind::dataCorrupted;
    e.debugDescription = debugDescription;
    return e;
}

DecodeError &DecodeError::at(const QString &key)
{
    path.prepend(Step{key, -1});
    return *this;
}

DecodeError &DecodeError::atIndex(qsizetype index)
{
    path.prepend(Step{QString(), index});
    return *this;
}

QString DecodeError::pathText() const
{
    QString text;
    for (const Step &step : path) {
        if (step.index >= 0) {
            text += u'[' + QString::number(step.index) + u']';
        } else {
            if (!text.isEmpty())
                text += u'.';
            text += step.key;
        }
    }
    return text;
}

QStringList DecodeError::codingPath() const
{
    QStringList steps;
    for (const Step &step : path)
        steps << (step.index >= 0 ? QStringLiteral("Index %1").arg(step.index) : step.key);
    return steps;
}

QString DecodeError::description() const
{
    return describe(path.isEmpty() ? QStringLiteral("<root>") : pathText());
}

QString DecodeError::codingPathDescription() const
{
    return describe(path.isEmpty() ? QStringLiteral("<root>") : codingPath().join(u'.'));
}

QString DecodeError::describe(const QString &where) const
{
    switch (kind) {
    case Kind::typeMismatch:
        return QStringLiteral("Type mismatch for %1: %2 @ %3").arg(typeName, debugDescription, where);
    case Kind::valueNotFound:
        return QStringLiteral("Value not found for %1: %2 @ %3").arg(typeName, debugDescription, where);
    case Kind::keyNotFound:
        return QStringLiteral("Missing key '%1': %2 @ %3").arg(key, debugDescription, where);
    case Kind::dataCorrupted:
        break;
    }
    return QStringLiteral("Data corrupted: %1 @ %2").arg(debugDescription, where);
}

static QString keyText(std::string_view key)
{
    return QString::fromUtf8(key.data(), qsizetype(key.size()));
}

ObjectReader::ObjectReader(const Value &value)
    : m_object(value)
{
    if (!value.isObject())
        m_error = value.isNull() ? DecodeError::valueNotFound(QLatin1String(type::object))
                                 : DecodeError::typeMismatch(QLatin1String(type::object), value);
}

Presence ObjectReader::presence(std::string_view key) const
{
    const auto member = m_object.member(key);
    if (!member)
        return Presence::absent;
    return member->isNull() ? Presence::null : Presence::present;
}

std::optional<Value> ObjectReader::present(std::string_view key) const
{
    if (m_error)
        return std::nullopt;
    auto member = m_object.member(key);
    if (!member || member->isNull())
        return std::nullopt;
    return member;
}

void ObjectReader::fail(DecodeError error)
{
    if (!m_error)
        m_error = std::move(error);
}

void ObjectReader::failAt(std::string_view key, DecodeError error)
{
    error.at(keyText(key));
    fail(std::move(error));
}

// A text member read by one of Value's text readers; another type fails the record.
template<typename T>
static std::optional<T> textAs(ObjectReader &reader, std::string_view key, std::optional<T> (Value::*read)() const)
{
    const auto member = reader.value(key);
    if (!member)
        return std::nullopt;
    if (auto text = ((*member).*read)())
        return text;
    reader.fail(std::move(DecodeError::typeMismatch(QLatin1String(type::string), *member).at(keyText(key))));
    return std::nullopt;
}

std::optional<QString> ObjectReader::text(std::string_view key)
{
    return textAs(*this, key, &Value::toString);
}

std::optional<QString> ObjectReader::repeatedText(std::string_view key)
{
    return textAs(*this, key, &Value::toRepeatedString);
}

std::optional<DigestText> ObjectReader::digestText(std::string_view key)
{
    return textAs(*this, key, &Value::toDigestText);
}

std::optional<qint64> ObjectReader::integer(std::string_view key)
{
    const auto member = present(key);
    if (!member)
        return std::nullopt;
    if (auto number = member->toInteger())
        return number;
    if (member->type() == Value::Type::number)
        failAt(key,
               DecodeError::dataCorrupted(
                   QStringLiteral("Parsed JSON number <%1> does not fit in Int64.").arg(*member->toDouble())));
    else
        failAt(key, DecodeError::typeMismatch(QLatin1String(type::integer), *member));
    return std::nullopt;
}

std::optional<bool> ObjectReader::boolean(std::string_view key)
{
    const auto member = present(key);
    if (!member)
        return std::nullopt;
    if (auto flag = member->toBool())
        return flag;
    failAt(key, DecodeError::typeMismatch(QLatin1String(type::boolean), *member));
    return std::nullopt;
}

std::optional<QStringList> ObjectReader::textList(std::string_view key)
{
    const auto member = present(key);
    if (!member)
        return std::nullopt;
    if (!member->isArray()) {
        failAt(key, DecodeError::typeMismatch(QLatin1String(type::array), *member));
        return std::nullopt;
    }
    auto list = member->decodeShared<QStringList>([&]() -> std::expected<QStringList, DecodeError> {
        QStringList list;
        list.reserve(member->size());
        std::optional<DecodeError> failure;
        member->forEachElement([&](qsizetype index, const Value &element) {
            if (failure)
                return;
            if (auto text = element.toString())
                list.append(std::move(*text));
            else
                failure = std::move((element.isNull() ? DecodeError::valueNotFound(QLatin1String(type::string))
                                                      : DecodeError::typeMismatch(QLatin1String(type::string), element))
                                        .atIndex(index));
        });
        if (failure)
            return std::unexpected(std::move(*failure));
        return list;
    });
    if (!list) {
        failAt(key, std::move(list.error()));
        return std::nullopt;
    }
    return std::move(*list);
}

std::optional<QMap<QString, QString>> ObjectReader::textMap(std::string_view key)
{
    const auto member = present(key);
    if (!member)
        return std::nullopt;
    if (!member->isObject()) {
        failAt(key, DecodeError::typeMismatch(QLatin1String(type::object), *member));
        return std::nullopt;
    }
    using Map = QMap<QString, QString>;
    auto map = member->decodeShared<Map>([&]() -> std::expected<Map, DecodeError> {
        Map map;
        std::optional<DecodeError> failure;
        member->forEachMember([&](const QString &name, const Value &element) {
            if (failure)
                return;
            if (auto text = element.toString())
                map.insert(name, std::move(*text));
            else
                failure = std::move((element.isNull() ? DecodeError::valueNotFound(QLatin1String(type::string))
                                                      : DecodeError::typeMismatch(QLatin1String(type::string), element))
                                        .at(name));
        });
        if (failure)
            return std::unexpected(std::move(*failure));
        return map;
    });
    if (!map) {
        failAt(key, std::move(map.error()));
        return std::nullopt;
    }
    return std::move(*map);
}

std::optional<Value> ObjectReader::value(std::string_view key)
{
    return present(key);
}

bool ObjectReader::requirePresent(std::string_view key, const char *typeName)
{
    if (m_error)
        return false;
    const auto member = m_object.member(key);
    if (!member) {
        fail(DecodeError::keyNotFound(keyText(key)));
        return false;
    }
    if (member->isNull()) {
        failAt(key, DecodeError::valueNotFound(QLatin1String(typeName)));
        return false;
    }
    return true;
}

QString ObjectReader::requiredText(std::string_view key)
{
    return requirePresent(key, type::string) ? text(key).value_or(QString()) : QString();
}

qint64 ObjectReader::requiredInteger(std::string_view key)
{
    return requirePresent(key, type::integer) ? integer(key).value_or(0) : 0;
}

bool ObjectReader::requiredBoolean(std::string_view key)
{
    return requirePresent(key, type::boolean) ? boolean(key).value_or(false) : false;
}

} // namespace obre::json
