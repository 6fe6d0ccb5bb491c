/*
 * Reads single JSON values and stored texts leniently, answering a mismatch with an empty optional
 * instead of an error. uuid() checks the kind and leaves the characters to parseUuid(); uuidText()
 * writes the form that parseUuid() reads back.
 */
#include "model/JsonFields.h"

#include <limits>

namespace obre::json {

std::optional<QString> string(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<bool> boolean(const QJsonValue &value)
{
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

std::optional<qint64> integer(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    // toInteger() hands back its default when the number is no whole 64-bit value; two
    // different defaults tell a stored 0 from a refusal.
    if (const qint64 n = value.toInteger(0); n != 0)
        return n;
    if (value.toInteger(1) == 0)
        return 0;
    return std::nullopt;
}

static int hexValue(char16_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Negative, so it cannot be mistaken for a digit's value of 0 to 15.
    return -1;
}

std::optional<QUuid> parseUuid(QStringView text)
{
    if (text.size() != 36)
        return std::nullopt;
    uchar bytes[16];
    int n = 0;
    // The hyphens split the text into groups of 8, 4, 4, 4 and 12 digits, all even, so the second
    // digit read by ++i never lands on a hyphen's place. "4F" becomes 4 * 16 + 15 = 79.
    for (qsizetype i = 0; i < 36; ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != u'-')
                return std::nullopt;
            continue;
        }
        const int high = hexValue(text[i].unicode());
        const int low = hexValue(text[++i].unicode());
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes[n++] = uchar(high << 4 | low);
    }
    return QUuid::fromRfc4122(QByteArrayView(bytes, 16));
}

std::optional<QUuid> uuid(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    return parseUuid(value.toString());
}

std::optional<qint64> parseDecimalInt64(QStringView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        ++i;
    }
    // An empty text or a lone sign has no digits to read.
    if (i == text.size())
        return std::nullopt;
    // Accumulate negatively so that the most negative value fits.
    qint64 value = 0;
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    for (; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < '0' || c > '9')
            return std::nullopt;
        const int digit = c - '0';
        // Tests value * 10 - digit for overflow before computing it; the division rounds toward
        // zero. At -922337203685477580 a digit 8 is accepted and gives exactly the minimum, while
        // a digit 9 has the limit -922337203685477579 and is refused.
        if (value < (min + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    // The minimum has no positive counterpart, so negating it would overflow.
    if (value == min)
        return std::nullopt;
    return -value;
}

bool boolFromText(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-'))
        ++i;
    while (i < text.size() && text.at(i) == u'0')
        ++i;
    // Zeros alone, a lone sign or blank text mean false; "007" goes on to its 7 and is true.
    if (i == text.size())
        return false;
    const char16_t c = text.at(i).unicode();
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

QString uuidText(const QUuid &uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace obre::json
