#include "core/JsonDocument.h"

#include "core/JsonReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <simdjson.h>

#include <cmath>
#include <cstring>

namespace obre::json {

namespace dom = simdjson::dom;

static_assert(sizeof(dom::element) == sizeof(Value::Cursor) && std::is_trivially_copyable_v<dom::element>);
static_assert(sizeof(dom::object::iterator) == sizeof(Value::Cursor)
              && std::is_trivially_copyable_v<dom::object::iterator>);
static_assert(sizeof(dom::array::iterator) == sizeof(Value::Cursor)
              && std::is_trivially_copyable_v<dom::array::iterator>);

namespace {

template<typename T>
T load(const Value::Cursor &cursor)
{
    T out;
    std::memcpy(static_cast<void *>(&out), cursor.bytes, sizeof(T));
    return out;
}

template<typename T>
void store(Value::Cursor &cursor, const T &in)
{
    std::memcpy(cursor.bytes, static_cast<const void *>(&in), sizeof(T));
}

QString text(std::string_view view)
{
    return QString::fromUtf8(view.data(), qsizetype(view.size()));
}

} // namespace

struct Document::Parsed {
    dom::parser parser;
    dom::element root;
};

Value::Value()
{
    // A default value reads as null: the parser's default element points at no document,
    // so it is never dereferenced; type() checks for it.
    std::memset(m_element.bytes, 0, sizeof m_element.bytes);
}

static bool isEmpty(const Value::Cursor &cursor)
{
    static const Value::Cursor zero{};
    return std::memcmp(cursor.bytes, zero.bytes, sizeof zero.bytes) == 0;
}

Value::Type Value::type() const
{
    if (isEmpty(m_element))
        return Type::null;
    switch (load<dom::element>(m_element).type()) {
    case dom::element_type::ARRAY:
        return Type::array;
    case dom::element_type::OBJECT:
        return Type::object;
    case dom::element_type::INT64:
        return Type::integer;
    case dom::element_type::UINT64:
    case dom::element_type::DOUBLE:
        return Type::number;
    case dom::element_type::STRING:
        return Type::string;
    case dom::element_type::BOOL:
        return Type::boolean;
    case dom::element_type::NULL_VALUE:
        break;
    }
    return Type::null;
}

std::optional<qint64> Value::toInteger() const
{
    switch (type()) {
    case Type::integer:
        return qint64(int64_t(load<dom::element>(m_element).get_int64()));
    case Type::number: {
        const dom::element element = load<dom::element>(m_element);
        if (element.is_uint64())
            return std::nullopt; // beyond the signed range
        const double d = element.get_double();
        // Whole numbers only, and only where a double is exact.
        if (std::trunc(d) == d && std::fabs(d) <= 9007199254740992.0)
            return qint64(d);
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<double> Value::toDouble() const
{
    const Type t = type();
    if (t != Type::integer && t != Type::number)
        return std::nullopt;
    const dom::element element = load<dom::element>(m_element);
    if (t == Type::integer)
        return double(int64_t(element.get_int64()));
    if (element.is_uint64())
        return double(uint64_t(element.get_uint64()));
    return double(element.get_double());
}

std::optional<bool> Value::toBool() const
{
    if (type() != Type::boolean)
        return std::nullopt;
    return bool(load<dom::element>(m_element).get_bool());
}

std::optional<QString> Value::toString() const
{
    if (type() != Type::string)
        return std::nullopt;
    return text(std::string_view(load<dom::element>(m_element).get_string()));
}

std::optional<Value> Value::member(std::string_view key) const
{
    if (type() != Type::object)
        return std::nullopt;
    dom::element found;
    if (load<dom::element>(m_element).get_object().at_key(key).get(found) != simdjson::SUCCESS)
        return std::nullopt;
    Value value;
    store(value.m_element, found);
    return value;
}

qsizetype Value::size() const
{
    switch (type()) {
    case Type::object:
        return qsizetype(load<dom::element>(m_element).get_object().size());
    case Type::array:
        return qsizetype(load<dom::element>(m_element).get_array().size());
    default:
        return 0;
    }
}

bool Value::firstMember(Cursor &cursor, QString &key, Value &value) const
{
    if (type() != Type::object)
        return false;
    const dom::object object = load<dom::element>(m_element).get_object();
    const auto it = object.begin();
    if (!(it != object.end()))
        return false;
    store(cursor, it);
    key = text(it.key());
    store(value.m_element, it.value());
    return true;
}

bool Value::nextMember(Cursor &cursor, QString &key, Value &value) const
{
    const dom::object object = load<dom::element>(m_element).get_object();
    auto it = load<dom::object::iterator>(cursor);
    ++it;
    if (!(it != object.end()))
        return false;
    store(cursor, it);
    key = text(it.key());
    store(value.m_element, it.value());
    return true;
}

bool Value::firstElement(Cursor &cursor, Value &value) const
{
    if (type() != Type::array)
        return false;
    const dom::array array = load<dom::element>(m_element).get_array();
    const auto it = array.begin();
    if (!(it != array.end()))
        return false;
    store(cursor, it);
    store(value.m_element, *it);
    return true;
}

bool Value::nextElement(Cursor &cursor, Value &value) const
{
    const dom::array array = load<dom::element>(m_element).get_array();
    auto it = load<dom::array::iterator>(cursor);
    ++it;
    if (!(it != array.end()))
        return false;
    store(cursor, it);
    store(value.m_element, *it);
    return true;
}

QJsonValue Value::toQt() const
{
    switch (type()) {
    case Type::null:
        return QJsonValue(QJsonValue::Null);
    case Type::boolean:
        return *toBool();
    case Type::integer:
        return *toInteger();
    case Type::number:
        return *toDouble();
    case Type::string:
        return *toString();
    case Type::array: {
        QJsonArray array;
        forEachElement([&](qsizetype, const Value &element) { array.append(element.toQt()); });
        return array;
    }
    case Type::object: {
        QJsonObject object;
        forEachMember([&](const QString &key, const Value &member) { object.insert(key, member.toQt()); });
        return object;
    }
    }
    return {};
}

Document::Document(std::unique_ptr<Parsed> parsed)
    : m_parsed(std::move(parsed))
{
}
Document::Document(Document &&) noexcept = default;
Document &Document::operator=(Document &&) noexcept = default;
Document::~Document() = default;

std::expected<Document, DecodeError> Document::parse(QByteArrayView json)
{
    auto parsed = std::make_unique<Parsed>();
    const auto error = parsed->parser.parse(json.data(), size_t(json.size()), true).get(parsed->root);
    if (error == simdjson::SUCCESS)
        return Document(std::move(parsed));
    if (error == simdjson::NUMBER_ERROR) {
        // Valid JSON may hold numbers beyond 64 bits, which this parser refuses. Qt's parser
        // reads them as doubles, so the record holding one fails rather than the whole text.
        QJsonParseError qtError;
        const QJsonDocument document = QJsonDocument::fromJson(json.toByteArray(), &qtError);
        if (qtError.error == QJsonParseError::NoError)
            return fromQt(document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object()));
    }
    return std::unexpected(DecodeError::dataCorrupted(
        QStringLiteral("The given data was not valid JSON (%1).").arg(QLatin1String(simdjson::error_message(error)))));
}

// Qt writes whole doubles without an exponent, and numbers beyond 64 bits written that way
// are refused by the parser; such a value stands as 1e19, still a number no 64-bit integer
// holds.
static QJsonValue withParsableNumbers(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Double: {
        const double d = value.toDouble();
        return std::isfinite(d) && std::fabs(d) >= 1.8e19 ? QJsonValue(1e19) : value;
    }
    case QJsonValue::Array: {
        QJsonArray array = value.toArray();
        for (auto it = array.begin(); it != array.end(); ++it)
            *it = withParsableNumbers(*it);
        return array;
    }
    case QJsonValue::Object: {
        QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            *it = withParsableNumbers(*it);
        return object;
    }
    default:
        return value;
    }
}

Document Document::fromQt(const QJsonValue &value)
{
    // Wrapped in an array so that scalars go through the same parser.
    const QByteArray text = QJsonDocument(QJsonArray{withParsableNumbers(value)}).toJson(QJsonDocument::Compact);
    auto parsed = std::make_unique<Parsed>();
    dom::element array;
    if (parsed->parser.parse(text.constData(), size_t(text.size()), true).get(array) == simdjson::SUCCESS)
        if (array.at(0).get(parsed->root) != simdjson::SUCCESS)
            parsed->root = dom::element();
    return Document(std::move(parsed));
}

Value Document::root() const
{
    Value value;
    if (m_parsed)
        store(value.m_element, m_parsed->root);
    return value;
}

} // namespace obre::json
