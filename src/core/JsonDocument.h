#pragma once

#include "core/DigestText.h"
#include "core/SharedRecord.h"

#include <QByteArrayView>
#include <QJsonValue>
#include <QAtomicInt>
#include <QString>

#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace obre::json {

struct DecodeError;
class Document;
struct DocumentData;
class TextCache;
class DocumentParser;

// Short texts kept from one document to the next, so that objects read from many small
// documents (the events of a watch, one a line) share them as the objects of one list do;
// without it every event's object holds its own copy of each. A text no object holds any more
// is let go once the pool has grown. Used by one thread at a time.
class TextPool {
public:
    TextPool();
    ~TextPool();
    TextPool(const TextPool &) = delete;
    TextPool &operator=(const TextPool &) = delete;

    // The texts and the decoded values it keeps.
    qsizetype size() const;
    qsizetype valueCount() const;

private:
    friend class Document;
    friend class DocumentParser;
    std::unique_ptr<TextCache> m_texts;
};

// A read-only view of one value inside a parsed Document. Cheap to copy; valid while its
// Document lives.
class Value {
public:
    enum class Type { null, boolean, integer, number, string, array, object };

    Value();

    Type type() const;
    bool isNull() const { return type() == Type::null; }
    bool isObject() const { return type() == Type::object; }
    bool isArray() const { return type() == Type::array; }
    bool isString() const { return type() == Type::string; }

    // Scalars, or nothing when the value is of another type. An integer also reads from a
    // number without fraction inside the signed 64-bit range (80.0).
    std::optional<qint64> toInteger() const;
    std::optional<double> toDouble() const;
    std::optional<bool> toBool() const;
    std::optional<QString> toString() const;
    // A text that many values repeat however long it is (an image): equal ones of a document
    // share their storage as short texts do. Object keys are read so.
    std::optional<QString> toRepeatedString() const;
    // A text that mostly ends in a digest (an image's resolved identifier), its part before the
    // digest shared as toRepeatedString shares a text.
    std::optional<DigestText> toDigestText() const;

    // Object members and array elements; an empty result for other types.
    std::optional<Value> member(std::string_view key) const;
    qsizetype size() const;
    template<typename F>
    void forEachMember(F &&visit) const; // visit(QString key, Value)
    template<typename F>
    void forEachElement(F &&visit) const; // visit(qsizetype index, Value)

    // The value in Qt's form (for encoding untyped values back).
    QJsonValue toQt() const;

    // Equal values of one document, or of the documents read through one pool, decode once:
    // `decode()` (giving std::expected<T, E>) runs for the first, and each equal one after gets
    // a copy of its result, which shares the storage of Qt's containers. So the label sets,
    // resources, environments and mounts that most objects of a list repeat are held once.
    // T is a Qt container; a value with a long text decodes every time.
    template<typename T, typename Decode>
    auto decodeShared(Decode &&decode) const -> decltype(decode());

    // As decodeShared, for a value already decoded whose decoded form drops members that tell
    // equal values apart: equal ones by their content (the decoded form's own key, which
    // `appendContent(std::pmr::string &key, const T &decoded)` appends) get one copy. A long
    // content is not kept.
    template<typename T, typename AppendContent>
    T shareDecoded(T decoded, AppendContent &&appendContent) const;

    // A decoded value kept for equal values after it, made in its cache's memory.
    struct Kept {
        // How many hold its storage, the cache among them.
        virtual int holders() const = 0;
        // Ends it and gives its room back to `memory`, which it was made in.
        virtual void release(std::pmr::memory_resource *memory) = 0;

    protected:
        ~Kept() = default;
    };

    // The parser's element and iterators (a document pointer and a tape index each), held
    // as bytes so that its header stays out of every includer.
    struct Cursor {
        alignas(8) std::byte bytes[16];
    };

private:
    friend class Document;
    friend struct DocumentData;
    const DocumentData *m_document = nullptr;
    Cursor m_element;

    template<typename T>
    struct KeptValue final : Kept {
        explicit KeptValue(const T &decoded)
            : value(decoded)
        {
        }
        T value;
        int holders() const override { return holdersOf(value); }
        void release(std::pmr::memory_resource *memory) override
        {
            this->~KeptValue();
            memory->deallocate(this, sizeof(KeptValue), alignof(KeptValue));
        }
    };
    // Qt's containers offer no count of their holders. Lists and maps alike begin with the
    // pointer to their shared header, and the header begins with that count.
    template<typename T>
    static int holdersOf(const T &value)
    {
        static_assert(sizeof(T) >= sizeof(void *) && alignof(T) >= alignof(void *));
        const void *header = *reinterpret_cast<const void *const *>(&value);
        return header ? static_cast<const QBasicAtomicInt *>(header)->loadRelaxed() : 0;
    }
    template<typename T>
    static int holdersOf(const SharedRecord<T> &value)
    {
        return int(value.holders());
    }
    template<typename T>
    static inline const char sharingTag = 0;
    // Apart from sharingTag, so that a decoded form's key never meets a JSON text's.
    template<typename T>
    static inline const char decodedSharingTag = 0;
    static constexpr std::size_t longestDecodedContent = 512;
    // The value's text after the address of its type's tag, in the cache's scratch room, which
    // the next key made overwrites; empty when it is not kept.
    std::string_view sharingKey(const void *tag) const;
    // The scratch room, holding the tag alone, for a key the caller appends to.
    std::pmr::string &scratchKey(const void *tag) const;
    const Kept *kept(std::string_view key) const;
    // A lasting copy of a key, for keeping the value decoded after it.
    std::pmr::string heldKey(std::string_view key) const;
    template<typename T>
    void keep(std::pmr::string key, const T &decoded) const
    {
        std::pmr::memory_resource *memory = keptMemory();
        void *room = memory->allocate(sizeof(KeptValue<T>), alignof(KeptValue<T>));
        keepMade(std::move(key), new (room) KeptValue<T>(decoded));
    }
    std::pmr::memory_resource *keptMemory() const;
    void keepMade(std::pmr::string key, Kept *value) const;

    bool firstMember(Cursor &cursor, QString &key, Value &value) const;
    bool nextMember(Cursor &cursor, QString &key, Value &value) const;
    bool firstElement(Cursor &cursor, Value &value) const;
    bool nextElement(Cursor &cursor, Value &value) const;
};

// A parsed JSON text. Parsing checks the whole text; values are then read through Value.
// Equal short texts read from one document share their storage, so a document is read by
// one thread at a time.
class Document {
public:
    Document(Document &&) noexcept;
    Document &operator=(Document &&) noexcept;
    ~Document();

    // A syntax error is a dataCorrupted error naming the parser's reason.
    static std::expected<Document, DecodeError> parse(QByteArrayView json);
    // Parses in place when the array has room for the parser's padding after its end, which
    // it makes first; large bodies thus need no second copy.
    static std::expected<Document, DecodeError> parseInPlace(QByteArray &&json);
    // As above, its short texts taken from and added to `pool`, which must outlive the
    // document's values.
    static std::expected<Document, DecodeError> parseInPlace(QByteArray &&json, TextPool &pool);
    // A value already held in Qt's form (small stored files), read through the same path.
    static Document fromQt(const QJsonValue &value);

    Value root() const;

private:
    friend class DocumentParser;
    explicit Document(std::unique_ptr<DocumentData> data);
    static std::expected<Document, DecodeError> parse(QByteArrayView json, bool padded, TextCache *texts = nullptr);
    std::unique_ptr<DocumentData> m_data;
};

// Parses one document after another in the same working buffers. Parsing a text on its own
// allocates several times its size (the parser's tape, its index of the text's structure, its
// copy of the strings) and frees it again once read: for many small texts in a row (the lines
// of a watch), those blocks, made and freed between the long-lived objects read from each
// text, leave the heap in pieces that later ones do not fit, and the process's memory keeps
// climbing while what it holds stays flat. A document it parses is valid until the next
// parse. Used by one thread at a time.
class DocumentParser {
public:
    // Buffers grown past this for a larger text are let go before a smaller text is parsed.
    static constexpr qsizetype keptCapacity = 256 * 1024;

    DocumentParser();
    ~DocumentParser();
    DocumentParser(const DocumentParser &) = delete;
    DocumentParser &operator=(const DocumentParser &) = delete;

    // As Document::parseInPlace with a pool.
    std::expected<Document, DecodeError> parseInPlace(QByteArray &&json, TextPool &pool);
    // What the working buffers hold room for, in bytes of text.
    qsizetype capacity() const;

private:
    struct Buffers;
    std::unique_ptr<Buffers> m_buffers;
};

// Reads one large top-level object without holding its parsed form whole: the elements of
// the array under `arrayKey` go one by one to `element(index, value)`, each parsed on its
// own, so that only one element's parsed form is held at a time; then `rest(object)` gets
// an object of all other members (and of `arrayKey` when it holds no array). Values are
// valid during the call only. True when the array was there. A text that is no JSON fails
// as a whole, as with Document::parse; a top level that is no object is a type mismatch.
std::expected<bool, DecodeError> streamObject(QByteArray &&json, std::string_view arrayKey,
                                              const std::function<void(const Value &object)> &rest,
                                              const std::function<void(qsizetype index, const Value &value)> &element);

template<typename T, typename Decode>
auto Value::decodeShared(Decode &&decode) const -> decltype(decode())
{
    const std::string_view key = sharingKey(&sharingTag<T>);
    if (key.empty())
        return decode();
    if (const Kept *found = kept(key))
        return static_cast<const KeptValue<T> *>(found)->value;
    // Copied before the decode, whose nested values make keys of their own in the scratch room.
    std::pmr::string held = heldKey(key);
    auto result = decode();
    if (result)
        keep(std::move(held), *result);
    return result;
}

template<typename T, typename AppendContent>
T Value::shareDecoded(T decoded, AppendContent &&appendContent) const
{
    if (!m_document)
        return decoded;
    std::pmr::string &key = scratchKey(&decodedSharingTag<T>);
    const std::size_t tagSize = key.size();
    appendContent(key, std::as_const(decoded));
    if (key.size() - tagSize > longestDecodedContent)
        return decoded;
    if (const Kept *found = kept(key))
        return static_cast<const KeptValue<T> *>(found)->value;
    keep(heldKey(key), decoded);
    return decoded;
}

template<typename F>
void Value::forEachMember(F &&visit) const
{
    Cursor cursor;
    QString key;
    Value value;
    for (bool more = firstMember(cursor, key, value); more; more = nextMember(cursor, key, value))
        visit(key, value);
}

template<typename F>
void Value::forEachElement(F &&visit) const
{
    Cursor cursor;
    Value value;
    qsizetype index = 0;
    for (bool more = firstElement(cursor, value); more; more = nextElement(cursor, value))
        visit(index++, value);
}

} // namespace obre::json
