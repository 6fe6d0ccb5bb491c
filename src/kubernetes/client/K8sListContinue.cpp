/*
 * Scans the opening of a JSON list body for metadata.continue without building a document.
 * peekK8sContinueToken walks the top-level keys with a TopLevelReader, skips the values it has no
 * use for and stops at the first metadata object. The reader keeps one position that its callers
 * cannot move back, so a failed step ends the scan with nullopt.
 */
#include "kubernetes/client/K8sListContinue.h"

namespace obre {

namespace {

// A forward reader over the top of a JSON document; every step fails (false) on what it does
// not expect or past the end it may read to.
class TopLevelReader {
public:
    // The reader points into the caller's bytes and copies none, so they must outlive it; string
    // hands out views of the same bytes.
    TopLevelReader(const QByteArray &json, qsizetype limit)
        : m_data(json.constData())
        , m_end(std::min(json.size(), limit))
    {
    }

    bool skipSpace()
    {
        while (m_at < m_end && (m_data[m_at] == ' ' || m_data[m_at] == '\n' || m_data[m_at] == '\r'
                                || m_data[m_at] == '\t'))
            ++m_at;
        return m_at < m_end;
    }
    bool take(char c)
    {
        if (!skipSpace() || m_data[m_at] != c)
            return false;
        ++m_at;
        return true;
    }
    // Leaves the character unread. It is false at the limit as well as on another character; the
    // step after it then fails at the limit.
    bool peek(char c) { return skipSpace() && m_data[m_at] == c; }

    // A string's raw bytes between its quotes; `escaped` says whether it held a backslash.
    bool string(QByteArrayView *raw, bool *escaped)
    {
        if (!take('"'))
            return false;
        const qsizetype from = m_at;
        *escaped = false;
        for (; m_at < m_end; ++m_at) {
            if (m_data[m_at] == '\\') {
                *escaped = true;
                // The character after a backslash is passed unseen, so an escaped quote does not
                // end the string.
                ++m_at;
            } else if (m_data[m_at] == '"') {
                *raw = QByteArrayView(m_data + from, m_at - from);
                ++m_at;
                return true;
            }
        }
        return false;
    }

    // Any value: strings whole, containers by their depth, scalars up to what follows them.
    bool skipValue()
    {
        if (!skipSpace())
            return false;
        if (m_data[m_at] == '"') {
            QByteArrayView raw;
            bool escaped = false;
            return string(&raw, &escaped);
        }
        if (m_data[m_at] == '{' || m_data[m_at] == '[') {
            int depth = 0;
            for (; m_at < m_end; ++m_at) {
                const char c = m_data[m_at];
                if (c == '"') {
                    QByteArrayView raw;
                    bool escaped = false;
                    if (!string(&raw, &escaped))
                        return false;
                    // string stops after the closing quote; one step back lets the loop's
                    // increment land on the next character instead of skipping it.
                    --m_at;
                } else if (c == '{' || c == '[') {
                    // Brackets are counted without regard to kind: [{"a":1}] goes 1, 2, 1, 0 and
                    // ends after the last one.
                    ++depth;
                } else if ((c == '}' || c == ']') && --depth == 0) {
                    ++m_at;
                    return true;
                }
            }
            return false;
        }
        const qsizetype from = m_at;
        while (m_at < m_end && m_data[m_at] != ',' && m_data[m_at] != '}' && m_data[m_at] != ']'
               && m_data[m_at] != ' ' && m_data[m_at] != '\n' && m_data[m_at] != '\r' && m_data[m_at] != '\t')
            ++m_at;
        // A scalar has to be followed by something within the limit; otherwise a number cut there,
        // 12 of 1234, would pass for whole.
        return m_at > from && m_at < m_end;
    }

private:
    const char *m_data;
    qsizetype m_end;
    qsizetype m_at = 0;
};

} // namespace

std::optional<QString> peekK8sContinueToken(const QByteArray &listJson, qsizetype scanLimit)
{
    TopLevelReader reader(listJson, scanLimit);
    if (!reader.take('{'))
        return std::nullopt;
    for (bool first = true;; first = false) {
        if (reader.peek('}'))
            return QString(); // no metadata: no next page
        if (!first && !reader.take(','))
            return std::nullopt;
        QByteArrayView key;
        bool escaped = false;
        if (!reader.string(&key, &escaped) || !reader.take(':'))
            return std::nullopt;
        // A metadata that is not an object, such as null, is skipped like other values and the
        // search goes on.
        if (escaped || key != "metadata" || !reader.peek('{')) {
            if (!reader.skipValue())
                return std::nullopt;
            continue;
        }
        reader.take('{');
        for (bool firstField = true;; firstField = false) {
            // The whole metadata object was within reach and held no continue field, so the answer
            // is a definite empty string, not nullopt.
            if (reader.peek('}'))
                return QString();
            if (!firstField && !reader.take(','))
                return std::nullopt;
            QByteArrayView field;
            if (!reader.string(&field, &escaped) || !reader.take(':'))
                return std::nullopt;
            if (escaped || field != "continue") {
                if (!reader.skipValue())
                    return std::nullopt;
                continue;
            }
            QByteArrayView token;
            if (!reader.peek('"') || !reader.string(&token, &escaped) || escaped)
                return std::nullopt;
            return QString::fromUtf8(token);
        }
    }
}

} // namespace obre
