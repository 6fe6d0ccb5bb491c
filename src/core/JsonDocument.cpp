#include "core/JsonDocument.h"

#include "core/JsonReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <simdjson.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory_resource>
#include <tuple>
#include <unordered_map>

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

DecodeError syntaxError(simdjson::error_code error)
{
    return DecodeError::dataCorrupted(
        QStringLiteral("The given data was not valid JSON (%1).").arg(QLatin1String(simdjson::error_message(error))));
}

} // namespace

// Short texts repeat across the objects of a list (images, keys, quantities, kinds);
// reading each once keeps one copy. Longer ones are mostly unique (uids, names, messages)
// and not worth the lookup.
//
// One document's cache keeps its entries, the keys of its decoded values and their scratch
// room in blocks of its own, given back whole with the document: made in the heap between the
// objects read, whose storage outlives the document, the hundreds of thousands of them a large
// list makes would leave it riddled with holes smaller than a page once freed, which the heap
// cannot give back. A pool, which lives on and lets its entries go one by one, keeps them in
// the heap.
class TextCache {
public:
    // A pool's cache.
    TextCache()
        : TextCache(std::pmr::new_delete_resource())
    {
    }
    // One document's, its blocks starting at `firstBlock` bytes.
    explicit TextCache(std::size_t firstBlock)
        : m_blocks(std::in_place, firstBlock)
        , m_memory(&*m_blocks)
        , m_texts(m_memory)
        , m_values(m_memory)
        , m_scratch(m_memory)
    {
    }
    ~TextCache() { releaseValues(); }
    TextCache(const TextCache &) = delete;
    TextCache &operator=(const TextCache &) = delete;

    QString textOf(std::string_view view) { return textOf(view, sharedTextLength); }
    // Keys and texts that records repeat whatever their length (label keys, images).
    QString repeatedTextOf(std::string_view view) { return textOf(view, repeatedTextLength); }
    QString textOf(std::string_view view, std::size_t longest)
    {
        if (view.size() > longest)
            return text(view);
        auto it = m_texts.find(view);
        if (it == m_texts.end()) {
            if (m_pruneAt && m_texts.size() >= m_pruneAt)
                prune();
            it = m_texts.emplace(std::piecewise_construct, std::forward_as_tuple(view),
                                 std::forward_as_tuple(text(view)))
                     .first;
        } else {
            it->second.seen = true;
        }
        return it->second.held;
    }
    std::size_t size() const { return m_texts.size(); }
    // Kept across documents: from this many texts on, those only the cache holds go.
    void keepAcrossDocuments() { m_pruneAt = m_valuesPruneAt = minimumPruneAt; }

    // Decoded values by their text (see Value::decodeShared). One document keeps whole
    // containers and lists; a pool, whose values outlive any one document, only small ones.
    std::size_t longestSharedValue() const { return m_pruneAt ? pooledValueLength : sharedValueLength; }
    const Value::Kept *kept(std::string_view key) const
    {
        const auto it = m_values.find(key);
        return it == m_values.end() ? nullptr : it->second;
    }
    void keep(std::pmr::string key, Value::Kept *value)
    {
        if (m_valuesPruneAt && m_values.size() >= m_valuesPruneAt) {
            // As with texts: a value the cache holds with one object at most is shared with
            // nothing. Objects read one a document (a watch's events) each hold some of their
            // own (their conditions, their containers' states), and keeping those would grow
            // the pool with every object read until it starts afresh.
            std::erase_if(m_values, [this](const auto &entry) {
                if (entry.second->holders() > 2)
                    return false;
                entry.second->release(m_memory);
                return true;
            });
            if (m_values.size() > mostKept)
                releaseValues();
            // A fixed number of insertions past what is still held: a decoded value can be
            // large, and between two prunes the pool keeps the ones of each event's old object.
            m_valuesPruneAt = m_values.size() + valuesBetweenPrunes;
        }
        const auto [it, added] = m_values.emplace(std::move(key), value);
        if (!added)
            value->release(m_memory);
    }
    std::size_t valueCount() const { return m_values.size(); }

    std::pmr::memory_resource *memory() const { return m_memory; }
    std::pmr::string &scratch() { return m_scratch; }

private:
    static constexpr std::size_t sharedTextLength = 24;
    static constexpr std::size_t repeatedTextLength = 256;
    static constexpr std::size_t minimumPruneAt = 4096;
    // Texts met once (versions, addresses, times) that objects still hold would make a pool
    // grow with the objects; past this many it starts afresh, and what repeats comes back.
    static constexpr std::size_t mostKept = 16384;
    static constexpr std::size_t mostKeptUnseen = 1024;
    static constexpr std::size_t sharedValueLength = 8192;
    static constexpr std::size_t pooledValueLength = 512;
    static constexpr std::size_t valuesBetweenPrunes = 1024;

    // A text and whether a document met it again since it came or since the last prune.
    struct Pooled {
        explicit Pooled(QString text)
            : held(std::move(text))
        {
        }
        QString held;
        bool seen = false;
    };

    void prune()
    {
        // A text only the cache holds, or the cache and one other, is shared with nothing:
        // keeping it would cost an entry for each version, time and address the objects read
        // so far still hold, which grows with them until the cache starts afresh. Of what
        // several objects share, what no document met since the last prune stays while there
        // is little of it: a time that the pods restarted in one second hold, or a text that
        // an object and a copy of it hold, never comes again, and kept while held they would
        // pile up for as long as those objects live.
        std::size_t unseen = 0;
        std::erase_if(m_texts, [&](const auto &entry) {
            if (sharers(entry.second.held) <= 2)
                return true;
            unseen += entry.second.seen ? 0 : 1;
            return false;
        });
        if (unseen > mostKeptUnseen)
            std::erase_if(m_texts, [](const auto &entry) { return !entry.second.seen; });
        for (auto &entry : m_texts)
            entry.second.seen = false;
        if (m_texts.size() > mostKept)
            m_texts.clear();
        // Twice what is still held, so that pruning costs a constant share of the insertions.
        m_pruneAt = std::max(minimumPruneAt, 2 * m_texts.size());
    }

    void releaseValues()
    {
        for (const auto &entry : m_values)
            entry.second->release(m_memory);
        m_values.clear();
    }

    static int sharers(const QString &text)
    {
        const QArrayData *data = const_cast<QString &>(text).data_ptr().d_ptr();
        return data ? data->ref_.loadRelaxed() : 0;
    }

    explicit TextCache(std::pmr::memory_resource *memory)
        : m_memory(memory)
        , m_texts(memory)
        , m_values(memory)
        , m_scratch(memory)
    {
    }

    // Declared first: it outlives the containers made in it.
    std::optional<std::pmr::monotonic_buffer_resource> m_blocks;
    std::pmr::memory_resource *m_memory;
    std::size_t m_pruneAt = 0; // 0: one document's, never pruned
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view view) const { return std::hash<std::string_view>()(view); }
    };
    std::pmr::unordered_map<std::pmr::string, Pooled, Hash, std::equal_to<>> m_texts;
    std::size_t m_valuesPruneAt = 0;
    std::pmr::unordered_map<std::pmr::string, Value::Kept *, Hash, std::equal_to<>> m_values;
    std::pmr::string m_scratch;
};

// The first block of a document's cache: about what reading a list of objects keeps in it
// for each byte of its text, so that a large list's blocks are few, and large enough that the
// heap maps each on its own.
static std::size_t firstCacheBlock(qsizetype textSize)
{
    return std::clamp<std::size_t>(std::size_t(std::max<qsizetype>(textSize, 0)) / 4, 1024, std::size_t(64) << 20);
}

struct DocumentData {
    explicit DocumentData(qsizetype textSize = 0)
        : ownTexts(firstCacheBlock(textSize))
    {
    }

    dom::document document;
    dom::element root;
    mutable TextCache ownTexts;
    TextCache *texts = &ownTexts;

    QString textOf(std::string_view view) const { return texts->textOf(view); }
    QString repeatedTextOf(std::string_view view) const { return texts->repeatedTextOf(view); }

    Value value(const dom::element &element) const
    {
        Value v;
        v.m_document = this;
        store(v.m_element, element);
        return v;
    }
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
    const std::string_view view = load<dom::element>(m_element).get_string();
    return m_document ? m_document->textOf(view) : text(view);
}

std::optional<QString> Value::toRepeatedString() const
{
    if (type() != Type::string)
        return std::nullopt;
    const std::string_view view = load<dom::element>(m_element).get_string();
    return m_document ? m_document->repeatedTextOf(view) : text(view);
}

std::optional<DigestText> Value::toDigestText() const
{
    if (type() != Type::string)
        return std::nullopt;
    const std::string_view view = load<dom::element>(m_element).get_string();
    return DigestText::fromUtf8(view, [&](std::string_view part) {
        return m_document ? m_document->repeatedTextOf(part) : text(part);
    });
}

std::optional<Value> Value::member(std::string_view key) const
{
    if (type() != Type::object)
        return std::nullopt;
    dom::element found;
    if (load<dom::element>(m_element).get_object().at_key(key).get(found) != simdjson::SUCCESS)
        return std::nullopt;
    Value value;
    value.m_document = m_document;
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
    key = m_document ? m_document->repeatedTextOf(it.key()) : text(it.key());
    value.m_document = m_document;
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
    key = m_document ? m_document->repeatedTextOf(it.key()) : text(it.key());
    value.m_document = m_document;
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
    value.m_document = m_document;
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
    value.m_document = m_document;
    store(value.m_element, *it);
    return true;
}

// Room for a pod's list of containers, each with its environment, ports, mounts and probes:
// the pods of one workload repeat it whole.
static constexpr std::size_t sharedValueSlots = 512;
static constexpr std::size_t sharedValueMembers = 16;

template<typename T>
static void appendBytes(std::pmr::string &key, const T &value)
{
    key.append(reinterpret_cast<const char *>(&value), sizeof value);
}

// A value's content in a form that is equal exactly for equal values: each value led by its
// type, texts by their length. False once it grows beyond `longest`.
static bool appendContent(std::pmr::string &key, const dom::element &element, std::size_t longest)
{
    const auto appendText = [&key](std::string_view text) {
        appendBytes(key, quint32(text.size()));
        key.append(text);
    };
    switch (element.type()) {
    case dom::element_type::ARRAY: {
        key += '[';
        const dom::array array = element.get_array().value_unsafe();
        for (const dom::element item : array)
            if (!appendContent(key, item, longest))
                return false;
        key += ']';
        break;
    }
    case dom::element_type::OBJECT: {
        key += '{';
        const dom::object object = element.get_object().value_unsafe();
        for (const dom::key_value_pair member : object) {
            appendText(member.key);
            if (!appendContent(key, member.value, longest))
                return false;
        }
        key += '}';
        break;
    }
    case dom::element_type::INT64:
        key += 'i';
        appendBytes(key, int64_t(element.get_int64().value_unsafe()));
        break;
    case dom::element_type::UINT64:
        key += 'u';
        appendBytes(key, uint64_t(element.get_uint64().value_unsafe()));
        break;
    case dom::element_type::DOUBLE:
        key += 'd';
        appendBytes(key, double(element.get_double().value_unsafe()));
        break;
    case dom::element_type::STRING:
        key += 's';
        appendText(element.get_string().value_unsafe());
        break;
    case dom::element_type::BOOL:
        key += element.get_bool().value_unsafe() ? 't' : 'f';
        break;
    case dom::element_type::NULL_VALUE:
        key += 'n';
        break;
    }
    return key.size() <= longest;
}

std::string_view Value::sharingKey(const void *tag) const
{
    if (!m_document || isEmpty(m_element))
        return {};
    // Bounded before the text is made: the sharing pays for small values, which objects repeat.
    const dom::element element = load<dom::element>(m_element);
    if (element.is_array() ? element.get_array().value_unsafe().number_of_slots() > sharedValueSlots
                           : element.is_object() && element.get_object().value_unsafe().size() > sharedValueMembers)
        return {};
    std::pmr::string &key = scratchKey(tag);
    if (!appendContent(key, element, m_document->texts->longestSharedValue()))
        return {};
    return key;
}

std::pmr::string &Value::scratchKey(const void *tag) const
{
    std::pmr::string &key = m_document->texts->scratch();
    key.assign(reinterpret_cast<const char *>(&tag), sizeof tag);
    return key;
}

const Value::Kept *Value::kept(std::string_view key) const
{
    return m_document->texts->kept(key);
}

std::pmr::string Value::heldKey(std::string_view key) const
{
    return std::pmr::string(key, m_document->texts->memory());
}

std::pmr::memory_resource *Value::keptMemory() const
{
    return m_document->texts->memory();
}

void Value::keepMade(std::pmr::string key, Kept *value) const
{
    m_document->texts->keep(std::move(key), value);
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

Document::Document(std::unique_ptr<DocumentData> data)
    : m_data(std::move(data))
{
}
Document::Document(Document &&) noexcept = default;
Document &Document::operator=(Document &&) noexcept = default;
Document::~Document() = default;

std::expected<Document, DecodeError> Document::parse(QByteArrayView json)
{
    return parse(json, false);
}

std::expected<Document, DecodeError> Document::parseInPlace(QByteArray &&json)
{
    const qsizetype size = json.size();
    if (json.capacity() - size < qsizetype(simdjson::SIMDJSON_PADDING))
        json.reserve(size + qsizetype(simdjson::SIMDJSON_PADDING));
    return parse(QByteArrayView(json.constData(), size), true);
}

std::expected<Document, DecodeError> Document::parseInPlace(QByteArray &&json, TextPool &pool)
{
    const qsizetype size = json.size();
    if (json.capacity() - size < qsizetype(simdjson::SIMDJSON_PADDING))
        json.reserve(size + qsizetype(simdjson::SIMDJSON_PADDING));
    return parse(QByteArrayView(json.constData(), size), true, pool.m_texts.get());
}

TextPool::TextPool()
    : m_texts(std::make_unique<TextCache>())
{
    m_texts->keepAcrossDocuments();
}

TextPool::~TextPool() = default;

qsizetype TextPool::size() const
{
    return qsizetype(m_texts->size());
}

qsizetype TextPool::valueCount() const
{
    return qsizetype(m_texts->valueCount());
}

std::expected<Document, DecodeError> Document::parse(QByteArrayView json, bool padded, TextCache *texts)
{
    auto data = std::make_unique<DocumentData>(texts ? 0 : json.size());
    if (texts)
        data->texts = texts;
    simdjson::error_code error;
    {
        // The parser's working buffers go as soon as the document is built.
        dom::parser parser;
        dom::element root;
        error = parser.parse(json.data(), size_t(json.size()), !padded).get(root);
        if (error == simdjson::SUCCESS) {
            data->document = std::move(parser.doc);
            data->root = data->document.root();
            return Document(std::move(data));
        }
    }
    if (error == simdjson::NUMBER_ERROR) {
        // Valid JSON may hold numbers beyond 64 bits, which this parser refuses. Qt's parser
        // reads them as doubles, so the record holding one fails rather than the whole text.
        // Wrapped in an array, since Qt reads no scalar at the top level.
        QJsonParseError qtError;
        const QJsonDocument document = QJsonDocument::fromJson('[' + json.toByteArray() + ']', &qtError);
        if (qtError.error == QJsonParseError::NoError && document.array().size() == 1)
            return fromQt(document.array().at(0));
    }
    return std::unexpected(syntaxError(error));
}

struct DocumentParser::Buffers {
    dom::parser parser;
};

DocumentParser::DocumentParser()
    : m_buffers(std::make_unique<Buffers>())
{
}

DocumentParser::~DocumentParser() = default;

qsizetype DocumentParser::capacity() const
{
    return qsizetype(m_buffers->parser.capacity());
}

std::expected<Document, DecodeError> DocumentParser::parseInPlace(QByteArray &&json, TextPool &pool)
{
    const qsizetype size = json.size();
    if (json.capacity() - size < qsizetype(simdjson::SIMDJSON_PADDING))
        json.reserve(size + qsizetype(simdjson::SIMDJSON_PADDING));
    // The document parsed before is no longer read: what one large text grew the buffers to
    // goes, rather than staying with the parser for as long as it lives.
    if (capacity() > keptCapacity && size <= keptCapacity)
        m_buffers->parser = dom::parser();
    dom::element root;
    const simdjson::error_code error = m_buffers->parser.parse(json.constData(), size_t(size), false).get(root);
    if (error != simdjson::SUCCESS)
        return Document::parse(QByteArrayView(json.constData(), size), true, pool.m_texts.get());
    // The document stays in the parser's buffers; its data only points into them.
    auto data = std::make_unique<DocumentData>();
    data->texts = pool.m_texts.get();
    data->root = root;
    return Document(std::move(data));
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
    auto data = std::make_unique<DocumentData>();
    dom::parser parser;
    dom::element array;
    if (parser.parse(text.constData(), size_t(text.size()), true).get(array) == simdjson::SUCCESS) {
        data->document = std::move(parser.doc);
        if (data->document.root().at(0).get(data->root) != simdjson::SUCCESS)
            data->root = dom::element();
    }
    return Document(std::move(data));
}

Value Document::root() const
{
    return m_data ? m_data->value(m_data->root) : Value();
}

namespace {

// The skeleton of a JSON text: where values begin and end. It checks only what it needs to
// find them; every piece it finds is then parsed, and so checked, in full.
struct Skeleton {
    const char *p;
    const char *end;

    void skipSpace()
    {
        while (p < end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t'))
            ++p;
    }
    bool take(char c)
    {
        skipSpace();
        if (p < end && *p == c) {
            ++p;
            return true;
        }
        return false;
    }
    // After the opening quote; leaves p after the closing one.
    bool skipStringBody()
    {
        while (p < end) {
            const char c = *p++;
            if (c == '"')
                return true;
            if (c == '\\')
                ++p;
        }
        return false;
    }
    // One value from p; false when the text ends first.
    bool skipValue()
    {
        skipSpace();
        if (p >= end)
            return false;
        if (*p == '"') {
            ++p;
            return skipStringBody();
        }
        if (*p == '{' || *p == '[') {
            int depth = 0;
            while (p < end) {
                const char c = *p++;
                if (c == '"') {
                    if (!skipStringBody())
                        return false;
                } else if (c == '{' || c == '[') {
                    ++depth;
                } else if (c == '}' || c == ']') {
                    if (--depth == 0)
                        return true;
                }
            }
            return false;
        }
        while (p < end && *p != ',' && *p != '}' && *p != ']' && *p != ' ' && *p != '\n' && *p != '\r' && *p != '\t')
            ++p;
        return true;
    }
};

} // namespace

std::expected<bool, DecodeError> streamObject(QByteArray &&json, std::string_view arrayKey,
                                              const std::function<void(const Value &)> &rest,
                                              const std::function<void(qsizetype, const Value &)> &element)
{
    const qsizetype size = json.size();
    if (json.capacity() - size < qsizetype(simdjson::SIMDJSON_PADDING))
        json.reserve(size + qsizetype(simdjson::SIMDJSON_PADDING));

    TextCache texts(firstCacheBlock(size));
    dom::parser pieceParser;
    // Each piece is parsed in place: the bytes after it belong to the same padded text.
    auto readPiece = [&](const char *begin, const char *finish, const auto &visit) -> std::optional<DecodeError> {
        dom::element root;
        const auto error = pieceParser.parse(begin, size_t(finish - begin), false).get(root);
        if (error == simdjson::SUCCESS) {
            DocumentData piece;
            piece.texts = &texts;
            visit(piece.value(root));
            return std::nullopt;
        }
        // Numbers beyond 64 bits and the like: the general path reads them, or names the error.
        auto document = Document::parse(QByteArrayView(begin, finish - begin));
        if (!document)
            return std::move(document.error());
        visit(document->root());
        return std::nullopt;
    };

    const auto malformed = std::unexpected(syntaxError(simdjson::TAPE_ERROR));
    bool arrayFound = false;
    QByteArray restText = "{";
    Skeleton text{json.constData(), json.constData() + size};
    text.skipSpace();
    if (text.p < text.end && *text.p != '{') {
        // Read whole, for an error that names what was found.
        auto whole = Document::parse(QByteArrayView(json.constData(), size));
        if (!whole)
            return std::unexpected(std::move(whole.error()));
        return std::unexpected(DecodeError::typeMismatch(QLatin1String(type::object), whole->root()));
    }
    if (!text.take('{'))
        return malformed;
    if (!text.take('}')) {
        do {
            text.skipSpace();
            const char *keyBegin = text.p;
            if (!text.take('"') || !text.skipStringBody())
                return malformed;
            std::optional<QString> key;
            if (auto failure = readPiece(keyBegin, text.p, [&](const Value &v) { key = v.toString(); }))
                return std::unexpected(std::move(*failure));
            if (!key || !text.take(':'))
                return malformed;
            text.skipSpace();
            if (*key == QLatin1StringView(arrayKey.data(), qsizetype(arrayKey.size())) && text.take('[')) {
                arrayFound = true;
                qsizetype index = 0;
                if (!text.take(']')) {
                    do {
                        text.skipSpace();
                        const char *itemBegin = text.p;
                        if (!text.skipValue())
                            return malformed;
                        if (auto failure = readPiece(itemBegin, text.p, [&](const Value &v) { element(index, v); }))
                            return std::unexpected(std::move(*failure));
                        ++index;
                    } while (text.take(','));
                    if (!text.take(']'))
                        return malformed;
                }
                continue;
            }
            if (!text.skipValue())
                return malformed;
            if (restText.size() > 1)
                restText += ',';
            restText.append(keyBegin, text.p - keyBegin);
        } while (text.take(','));
        if (!text.take('}'))
            return malformed;
    }
    text.skipSpace();
    if (text.p != text.end)
        return std::unexpected(syntaxError(simdjson::TRAILING_CONTENT));
    restText += '}';
    auto others = Document::parse(restText);
    if (!others)
        return std::unexpected(std::move(others.error()));
    rest(others->root());
    return arrayFound;
}

} // namespace obre::json
