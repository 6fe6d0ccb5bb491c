/*
 * Builds the JSON text in one byte buffer as the caller walks its data. Each key or value first
 * goes through beforeValue(), which settles the comma and line break from two flags and the depth;
 * containers raise the depth and end through close(). The caller must pair each begin with its end
 * and follow each key with one value. take() ends the document and hands the buffer over.
 */
#include "model/JsonWriter.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>

#include <algorithm>
#include <charconv>

namespace obre {

JsonWriter::JsonWriter()
{
    m_out.reserve(1 << 16);
}

void JsonWriter::newline()
{
    m_out += '\n';
    m_out.append(m_depth * 2, ' ');
}

void JsonWriter::beforeValue()
{
    // A value after its key stays on the key's line: the key has already written the comma and
    // indentation.
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (m_depth == 0)
        return;
    if (!m_empty)
        m_out += ',';
    m_empty = false;
    newline();
}

void JsonWriter::beginObject()
{
    beforeValue();
    m_out += '{';
    ++m_depth;
    m_empty = true;
}

void JsonWriter::close(char bracket)
{
    // The depth drops first so that the bracket lines up with the line that opened the container.
    // An empty container gets no line break and comes out as {} or [].
    --m_depth;
    if (!m_empty)
        newline();
    m_out += bracket;
    // The flag now speaks for the enclosing container, which holds at least the one just closed.
    m_empty = false;
}

void JsonWriter::endObject()
{
    close('}');
}

void JsonWriter::beginArray()
{
    beforeValue();
    m_out += '[';
    ++m_depth;
    m_empty = true;
}

void JsonWriter::endArray()
{
    close(']');
}

void JsonWriter::key(QLatin1StringView name)
{
    // Record keys are plain identifiers: nothing to escape.
    beforeValue();
    m_out += '"';
    m_out.append(name.data(), name.size());
    m_out += "\" : ";
    m_afterKey = true;
}

void JsonWriter::key(QStringView name)
{
    beforeValue();
    quoted(name);
    m_out += " : ";
    m_afterKey = true;
}

void JsonWriter::string(QStringView text)
{
    beforeValue();
    quoted(text);
}

void JsonWriter::integer(qint64 value)
{
    beforeValue();
    // The longest value, the 64-bit minimum, takes 20 characters with its sign, so to_chars()
    // cannot run out of room.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    m_out.append(buffer, result.ptr - buffer);
}

void JsonWriter::uuid(const QUuid &id)
{
    // The stored form: 36 characters, upper case, no braces.
    static const char hex[] = "0123456789ABCDEF";
    beforeValue();
    const QByteArray bytes = id.toRfc4122();
    char *p = grow(38);
    *p++ = '"';
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            *p++ = '-';
        *p++ = hex[uchar(bytes[i]) >> 4];
        *p++ = hex[uchar(bytes[i]) & 0xF];
    }
    *p = '"';
}

void JsonWriter::value(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        boolean(value.toBool());
        return;
    case QJsonValue::Double:
        // A whole number within 64 bits is written without fraction or exponent. The second call,
        // with default 1, tells a stored 0 from the 0 that 1.5 falls back to.
        if (const qint64 whole = value.toInteger(0); whole != 0 || value.toInteger(1) == 0) {
            integer(whole);
        } else {
            beforeValue();
            m_out += QByteArray::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
        }
        return;
    case QJsonValue::String:
        string(value.toString());
        return;
    case QJsonValue::Array:
        beginArray();
        for (const QJsonValue &element : value.toArray())
            this->value(element);
        endArray();
        return;
    case QJsonValue::Object: {
        beginObject();
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            key(it.key());
            this->value(it.value());
        }
        endObject();
        return;
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        beforeValue();
        m_out += "null";
        return;
    }
}

void JsonWriter::boolean(bool value)
{
    beforeValue();
    m_out += value ? "true" : "false";
}

char *JsonWriter::grow(qsizetype extra)
{
    const qsizetype size = m_out.size();
    // Growing to at least double the capacity keeps many small appends from copying the buffer
    // each time.
    if (m_out.capacity() < size + extra)
        m_out.reserve(std::max(size + extra, m_out.capacity() * 2));
    m_out.resize(size + extra);
    return m_out.data() + size;
}

void JsonWriter::quoted(QStringView text)
{
    static const char hex[] = "0123456789abcdef";
    // Worst case: six bytes per unit (\u00XX); UTF-8 never needs more than three per unit.
    const qsizetype start = m_out.size();
    // Nothing else may append until the truncate below: begin and p point into the buffer, and a
    // reallocation would leave them dangling.
    char *const begin = grow(text.size() * 6 + 2);
    char *p = begin;
    *p++ = '"';
    const char16_t *u = text.utf16();
    const char16_t *const end = u + text.size();
    while (u < end) {
        const char16_t c = *u++;
        if (c < 0x80) {
            if (c >= 0x20 && c != u'"' && c != u'\\') {
                *p++ = char(c);
                continue;
            }
            *p++ = '\\';
            switch (c) {
            case u'"': *p++ = '"'; break;
            case u'\\': *p++ = '\\'; break;
            case u'\n': *p++ = 'n'; break;
            case u'\r': *p++ = 'r'; break;
            case u'\t': *p++ = 't'; break;
            case u'\b': *p++ = 'b'; break;
            case u'\f': *p++ = 'f'; break;
            default:
                *p++ = 'u';
                *p++ = '0';
                *p++ = '0';
                *p++ = hex[c >> 4];
                *p++ = hex[c & 0xF];
            }
            continue;
        }
        char32_t code = c;
        // A valid pair is two units but one code point, so the second unit is consumed here too.
        // U+1F600 arrives as D83D DE00 and leaves as F0 9F 98 80.
        if (QChar::isHighSurrogate(c) && u < end && QChar::isLowSurrogate(*u)) {
            code = QChar::surrogateToUcs4(c, *u++);
        } else if (QChar::isSurrogate(c)) {
            // A lone half of a pair has no UTF-8 form: it goes back as the escape it was read from.
            *p++ = '\\';
            *p++ = 'u';
            for (int shift = 12; shift >= 0; shift -= 4)
                *p++ = hex[(c >> shift) & 0xF];
            continue;
        }
        // The lead byte carries the length and the top bits; the last six bits are written by the
        // shared line after the branches. U+00E9 gives C3, then A9.
        if (code < 0x800) {
            *p++ = char(0xC0 | (code >> 6));
        } else if (code < 0x10000) {
            *p++ = char(0xE0 | (code >> 12));
            *p++ = char(0x80 | ((code >> 6) & 0x3F));
        } else {
            *p++ = char(0xF0 | (code >> 18));
            *p++ = char(0x80 | ((code >> 12) & 0x3F));
            *p++ = char(0x80 | ((code >> 6) & 0x3F));
        }
        *p++ = char(0x80 | (code & 0x3F));
    }
    *p++ = '"';
    // Gives back the unused part of the worst-case space: "ab" takes 14 bytes at first and keeps
    // 4.
    m_out.truncate(start + (p - begin));
}

QByteArray JsonWriter::take()
{
    m_out += '\n';
    return std::exchange(m_out, {});
}

} // namespace obre
