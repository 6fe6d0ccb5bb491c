/*
 * Parses a block of text into keys and values once, in the constructor, and answers lookups from
 * the resulting hash. raw returns the stored value even when it is empty, while text drops values
 * that are only white space. number and integer pass the stored value to the static parsers, which
 * accept the whole text or nothing. Their empty result therefore covers both a missing key and a
 * malformed value.
 */
#include "monitoring/KeyValueOutput.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace obre {

namespace {

// The result is a view into the caller's characters, so it must not outlive them. Text of blanks
// only gives an empty view.
QStringView trimmedBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

} // namespace

KeyValueOutput::KeyValueOutput(QStringView output)
{
    qsizetype start = 0;
    const qsizetype size = output.size();
    // The end of a line is never past size, so start can equal size and give one last empty line.
    // That line, like the one between the two characters of "\r\n", has no colon and is dropped.
    while (start <= size) {
        qsizetype end = start;
        while (end < size && output[end] != u'\n' && output[end] != u'\r')
            ++end;
        const QStringView line = output.sliced(start, end - start);
        // Only the first colon separates: "TIME:12:30" gives the key "TIME" and the value "12:30".
        if (const qsizetype colon = line.indexOf(u':'); colon >= 0) {
            const QStringView key = trimmedBlanks(line.first(colon));
            if (!key.isEmpty())
                m_values.insert(key.toString(), trimmedBlanks(line.sliced(colon + 1)).toString());
        }
        start = end + 1;
    }
}

std::optional<QString> KeyValueOutput::raw(const QString &key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<QString> KeyValueOutput::text(const QString &key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return std::nullopt;
    QString value = it->trimmed();
    if (value.isEmpty())
        return std::nullopt;
    return value;
}

std::optional<double> KeyValueOutput::number(const QString &key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd() || *it == QLatin1StringView("N/A"))
        return std::nullopt;
    return parseNumber(*it);
}

std::optional<qint64> KeyValueOutput::integer(const QString &key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return std::nullopt;
    return parseInteger(*it);
}

std::optional<double> KeyValueOutput::parseNumber(QStringView text)
{
    if (text.isEmpty() || text.front().isSpace() || text.back().isSpace())
        return std::nullopt;
    // Only the characters of a decimal number: letters would let "inf", "nan" and
    // hexadecimal forms through, and a decimal comma must not read as anything.
    char buffer[64] = {};
    // At most 63 characters fit; longer text is refused, not cut.
    if (text.size() >= qsizetype(sizeof buffer))
        return std::nullopt;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (!((c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'+' || c == u'e' || c == u'E'))
            return std::nullopt;
        buffer[i] = char(c);
    }
    if (buffer[0] == '+') { // from_chars takes no plus sign
        // Skipping the plus of "+-5" would leave "-5", which from_chars accepts.
        if (text.size() == 1 || buffer[1] == '-' || buffer[1] == '+')
            return std::nullopt;
        start = 1;
    }
    double value = 0;
    const char *end = buffer + text.size();
    const auto [stop, error] = std::from_chars(buffer + start, end, value);
    // A partial parse is refused too: "1.2.3" stops at the second point, short of end.
    if (error != std::errc() || stop != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<qint64> KeyValueOutput::parseInteger(QStringView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (!text.isEmpty() && (text[0] == u'+' || text[0] == u'-')) {
        negative = text[0] == u'-';
        i = 1;
    }
    if (i >= text.size())
        return std::nullopt;
    quint64 magnitude = 0;
    // The negative range reaches one further than the positive one.
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const quint64 digit = c.unicode() - u'0';
        // Tested before multiplying, so magnitude never passes limit. For a positive number at
        // 922337203685477580, a next digit 7 passes and 8 is refused; with a minus sign 8 passes
        // as well.
        if (magnitude > (limit - digit) / 10)
            return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    // Negating while still unsigned lets the lowest qint64 through, whose magnitude no positive
    // qint64 can hold.
    return negative ? qint64(0 - magnitude) : qint64(magnitude);
}

} // namespace obre
