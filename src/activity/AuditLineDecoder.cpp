/*
 * Reads audit log lines without building a JSON document, and writes events as pretty-printed
 * JSON. Both line functions walk a line once, front to back, with the same small Reader: one fills
 * a whole event, the other fetches a single text and skips the rest. Neither repairs or guesses:
 * the first unexpected byte ends the walk with nothing, and the caller falls back to the full
 * decoder. The writer keeps the same bargain by checking every text before it appends a byte, so a
 * refusal leaves the output as it was.
 */
#include "activity/AuditLineDecoder.h"

#include <QDateTime>

#include <array>
#include <cstring>

namespace obre {

namespace {

// The keys an event's line is read for; anything else is skipped.
enum Key : int {
    kAction,
    kCategory,
    kDetails,
    kEnvironment,
    kErrorMessage,
    kFullUserName,
    kId,
    kMacUsername,
    kMachineName,
    kMessage,
    kRedacted,
    kResult,
    kSeverity,
    kSidebarSection,
    kTabKind,
    kTargetId,
    kTargetName,
    kTargetType,
    kTimestamp,
    // Not a key but their number, which sizes the arrays indexed by Key.
    kKeyCount
};

// Position k holds the name of Key k, so a key added to or moved in one list must be added or
// moved in the other.
constexpr std::array<const char *, kKeyCount> keyNames{
    "action",       "category", "details",     "environment", "errorMessage",   "fullUserName", "id",
    "macUsername",  "machineName", "message",  "redacted",    "result",         "severity",     "sidebarSection",
    "tabKind",      "targetId", "targetName",  "targetType",  "timestamp",
};

// Names are compared whole and byte for byte, letter case included. -1 stands for an unknown name,
// whose value the event decoder reads past when it is a text.
int keyOf(QByteArrayView name)
{
    for (int k = 0; k < kKeyCount; ++k)
        if (name == QByteArrayView(keyNames[size_t(k)]))
            return k;
    return -1;
}

// A cursor over the line's bytes, which it neither copies nor owns, so the line must outlive it
// and the raw views it hands out. Each read skips leading white space first. After a failed string
// read the cursor may stand in the middle of the text, so callers give up rather than try again.
class Reader {
public:
    explicit Reader(QByteArrayView text)
        : m_at(text.data())
        , m_end(text.data() + text.size())
    {
    }

    void skipSpace()
    {
        while (m_at < m_end && (*m_at == ' ' || *m_at == '\t' || *m_at == '\r' || *m_at == '\n'))
            ++m_at;
    }
    // Without a match only white space is passed, which lets callers try one alternative after
    // another at the same place.
    bool take(char c)
    {
        skipSpace();
        if (m_at < m_end && *m_at == c) {
            ++m_at;
            return true;
        }
        return false;
    }
    bool peek(char c)
    {
        skipSpace();
        return m_at < m_end && *m_at == c;
    }
    // Only the word's own letters are compared, not what follows them: "trueish" matches "true",
    // and the caller then fails because it finds neither a comma nor a closing brace.
    bool takeWord(const char *word)
    {
        skipSpace();
        const size_t n = std::strlen(word);
        if (size_t(m_end - m_at) < n || std::memcmp(m_at, word, n) != 0)
            return false;
        m_at += n;
        return true;
    }
    bool atEnd()
    {
        skipSpace();
        return m_at == m_end;
    }

    // A string's raw bytes, between its quotes; escaped: whether it holds a backslash.
    bool rawString(QByteArrayView &raw, bool &escaped)
    {
        if (!take('"'))
            return false;
        const char *start = m_at;
        escaped = false;
        // The byte after a backslash is stepped over unseen, so an escaped quote does not end the
        // text: from "a\"b" the raw view is the four bytes a\"b. A line that ends before the
        // closing quote fails.
        while (m_at < m_end && *m_at != '"') {
            if (*m_at == '\\') {
                escaped = true;
                if (++m_at == m_end)
                    return false;
            }
            ++m_at;
        }
        if (m_at == m_end)
            return false;
        raw = QByteArrayView(start, m_at - start);
        ++m_at;
        return true;
    }

    // A string as text; false for \u escapes, which the full decoder handles.
    bool string(QString &out)
    {
        QByteArrayView raw;
        bool escaped = false;
        if (!rawString(raw, escaped))
            return false;
        if (!escaped) {
            out = QString::fromUtf8(raw);
            return true;
        }
        QByteArray plain;
        plain.reserve(raw.size());
        for (qsizetype i = 0; i < raw.size(); ++i) {
            const char c = raw[i];
            if (c != '\\') {
                plain += c;
                continue;
            }
            // The index stays in range because rawString() refuses a text whose backslash has
            // nothing after it.
            switch (raw[++i]) {
            case '"':
                plain += '"';
                break;
            case '\\':
                plain += '\\';
                break;
            case '/':
                plain += '/';
                break;
            case 'b':
                plain += '\b';
                break;
            case 'f':
                plain += '\f';
                break;
            case 'n':
                plain += '\n';
                break;
            case 'r':
                plain += '\r';
                break;
            case 't':
                plain += '\t';
                break;
            default:
                return false;
            }
        }
        // UTF-8 is decoded only after unescaping. Working on bytes until then does no harm, as no
        // byte of a multi-byte character can equal a backslash.
        out = QString::fromUtf8(plain);
        return true;
    }

private:
    const char *m_at;
    const char *m_end;
};

bool validUuid(const QString &text, QUuid &out)
{
    // QUuid also parses other spellings, such as one in braces; the length keeps to the plain
    // 36-character form.
    if (text.size() != 36)
        return false;
    out = QUuid::fromString(text);
    // A failed parse gives the null id, the same value as the all-zero text, so that text has to
    // be recognised by its spelling.
    return !out.isNull() || text == QLatin1String("00000000-0000-0000-0000-000000000000");
}

// The JSON document writer's escaping of a text (valid UTF-16 only), except that every forward
// slash is escaped as "\/".
void appendEscaped(QByteArray &out, const QString &text)
{
    out += '"';
    const QByteArray utf8 = text.toUtf8();
    const char *p = utf8.constData();
    const char *end = p + utf8.size();
    while (p < end) {
        const char *run = p;
        // Bytes that need no escape are copied in runs. The cast matters where char is signed: the
        // bytes of non-ASCII characters would be negative there and taken for control characters.
        while (p < end && static_cast<unsigned char>(*p) >= 0x20 && *p != '"' && *p != '\\' && *p != '/')
            ++p;
        out.append(run, p - run);
        if (p == end)
            break;
        const auto u = static_cast<unsigned char>(*p++);
        out += '\\';
        switch (u) {
        case '"':
            out += '"';
            break;
        case '\\':
            out += '\\';
            break;
        case '/':
            out += '/';
            break;
        case '\b':
            out += 'b';
            break;
        case '\f':
            out += 'f';
            break;
        case '\n':
            out += 'n';
            break;
        case '\r':
            out += 'r';
            break;
        case '\t':
            out += 't';
            break;
        default: {
            static constexpr char hex[] = "0123456789abcdef";
            out += "u00";
            out += hex[u >> 4];
            out += hex[u & 0xf];
        }
        }
    }
    out += '"';
}

} // namespace

std::optional<AuditEvent> decodeIndexedAuditLine(QByteArrayView line, const ActivityEntry &entry)
{
    Reader in(line);
    if (!in.take('{'))
        return std::nullopt;
    AuditEvent e;
    // The time, category, severity and result come from the entry, which holds them already
    // parsed. Their texts in the line are still read below, but only to get past them and to note
    // that the keys are there.
    e.timestamp = QDateTime::fromSecsSinceEpoch(entry.secs, Qt::UTC);
    e.category = entry.category;
    e.severity = entry.severity;
    e.result = entry.result;
    std::array<bool, kKeyCount> seen{};
    bool first = true;
    // The closing brace is tried before the comma, so an empty object passes, while a comma right
    // before the brace fails at the name that must follow it.
    while (!in.take('}')) {
        if (!first && !in.take(','))
            return std::nullopt;
        first = false;
        QByteArrayView name;
        bool escaped = false;
        // Names are compared raw, so one written with an escape could be a known key in disguise;
        // such a line is given up.
        if (!in.rawString(name, escaped) || escaped || !in.take(':'))
            return std::nullopt;
        const int key = keyOf(name);
        if (key >= 0) {
            // Repeats are looked for among the known keys only; an unknown name may occur twice.
            if (seen[size_t(key)])
                return std::nullopt;
            seen[size_t(key)] = true;
        }
        if (key == kRedacted) {
            if (in.takeWord("true"))
                e.redacted = true;
            else if (in.takeWord("false"))
                e.redacted = false;
            else
                return std::nullopt;
            continue;
        }
        if (key == kDetails) {
            if (!in.take('{'))
                return std::nullopt;
            bool firstDetail = true;
            while (!in.take('}')) {
                if (!firstDetail && !in.take(','))
                    return std::nullopt;
                firstDetail = false;
                QString detailKey, detailValue;
                if (!in.string(detailKey) || !in.take(':') || !in.string(detailValue))
                    return std::nullopt;
                if (e.details.contains(detailKey))
                    return std::nullopt; // the full decoder settles duplicates
                e.details.insert(detailKey, detailValue);
            }
            continue;
        }
        if (!in.peek('"'))
            return std::nullopt; // a null, a number or an object: left to the full decoder
        QString text;
        if (!in.string(text))
            return std::nullopt;
        switch (key) {
        case kAction:
            e.action = text;
            break;
        case kEnvironment:
            e.environment = text;
            break;
        case kErrorMessage:
            e.errorMessage = text;
            break;
        case kFullUserName:
            e.fullUserName = text;
            break;
        case kId:
            if (!validUuid(text, e.id))
                return std::nullopt;
            break;
        case kMacUsername:
            e.macUsername = text;
            break;
        case kMachineName:
            e.machineName = text;
            break;
        case kMessage:
            e.message = text;
            break;
        case kSidebarSection:
            e.sidebarSection = text;
            break;
        case kTabKind:
            e.tabKind = text;
            break;
        case kTargetId: {
            QUuid id;
            if (!validUuid(text, id))
                return std::nullopt;
            e.targetId = id;
            break;
        }
        case kTargetName:
            e.targetName = text;
            break;
        case kTargetType:
            // A type name that is not recognised gives up the whole line instead of leaving the
            // type unset.
            e.targetType = auditTargetTypeFromRaw(text);
            if (!e.targetType)
                return std::nullopt;
            break;
        default:
            break; // category, severity, result and the time are the entry's; others are unknown
        }
    }
    // Only white space may follow the closing brace.
    if (!in.atEnd())
        return std::nullopt;
    // These keys must be present. The others (environment, error message, full user name, machine
    // name, sidebar section, tab kind and the three target keys) may be absent and then stay
    // unset.
    for (int k : {kAction, kCategory, kDetails, kId, kMacUsername, kMessage, kRedacted, kResult, kSeverity, kTimestamp})
        if (!seen[size_t(k)])
            return std::nullopt;
    return e;
}

std::optional<QString> indexedLineText(QByteArrayView line, QByteArrayView key)
{
    Reader in(line);
    if (!in.take('{'))
        return std::nullopt;
    std::optional<QString> found;
    bool first = true;
    while (!in.take('}')) {
        if (!first && !in.take(','))
            return std::nullopt;
        first = false;
        QByteArrayView name;
        bool escaped = false;
        if (!in.rawString(name, escaped) || escaped || !in.take(':'))
            return std::nullopt;
        if (name == key) {
            if (found)
                return std::nullopt; // twice: the full decoder settles it
            QString text;
            if (!in.peek('"') || !in.string(text))
                return std::nullopt;
            found = std::move(text);
            continue;
        }
        // Skipped: a text, true or false, or the details' object of texts.
        QByteArrayView raw;
        if (in.peek('"')) {
            if (!in.rawString(raw, escaped))
                return std::nullopt;
        } else if (in.take('{')) {
            // Names inside this object are never compared with the key, so a detail called
            // "action" is not mistaken for the event's own.
            bool firstDetail = true;
            while (!in.take('}')) {
                if ((!firstDetail && !in.take(',')) || !in.rawString(raw, escaped) || !in.take(':')
                    || !in.rawString(raw, escaped))
                    return std::nullopt;
                firstDetail = false;
            }
        } else if (!in.takeWord("true") && !in.takeWord("false")) {
            return std::nullopt;
        }
    }
    if (!in.atEnd())
        return std::nullopt;
    return found ? found : std::optional(QString());
}

bool appendExportedEventJson(QByteArray &out, const AuditEvent &e)
{
    // An absent text counts as valid, as nothing is written for it.
    const auto valid = [](const std::optional<QString> &text) { return !text || text->isValidUtf16(); };
    if (!e.macUsername.isValidUtf16() || !e.action.isValidUtf16() || !e.message.isValidUtf16()
        || !valid(e.fullUserName) || !valid(e.machineName) || !valid(e.targetName) || !valid(e.environment)
        || !valid(e.tabKind) || !valid(e.sidebarSection) || !valid(e.errorMessage))
        return false;
    for (auto it = e.details.cbegin(); it != e.details.cend(); ++it) {
        for (QChar c : it.key())
            if (c.unicode() >= 0x80)
                return false;
        if (!it.value().isValidUtf16())
            return false;
    }
    // Eight spaces: the element's brace stands at four and its keys one step further in. The
    // entries of details go to twelve.
    constexpr const char *indent = "        ";
    bool first = true;
    const auto key = [&](const char *name) {
        // Each key finishes the line before it. The first opens the element and later ones add the
        // comma, so an optional key that is left out leaves no stray comma behind.
        out += first ? "    {\n" : ",\n";
        first = false;
        out += indent;
        out += '"';
        out += name;
        out += "\": ";
    };
    const auto text = [&](const char *name, const QString &value) {
        key(name);
        appendEscaped(out, value);
    };
    const auto optional = [&](const char *name, const std::optional<QString> &value) {
        if (value)
            text(name, *value);
    };
    // The calls from here on stand in alphabetical order of their keys, which is what sorts the
    // output; a new key has to go in at its sorted place.
    text("action", e.action);
    text("category", toRaw(e.category));
    key("details");
    out += "{\n";
    for (auto it = e.details.cbegin(); it != e.details.cend(); ++it) {
        out += "            ";
        appendEscaped(out, it.key());
        out += ": ";
        appendEscaped(out, it.value());
        // The last entry takes no comma. With no details at all, the closing brace simply follows
        // on its own line.
        out += std::next(it) == e.details.cend() ? "\n" : ",\n";
    }
    out += indent;
    out += '}';
    optional("environment", e.environment);
    optional("errorMessage", e.errorMessage);
    optional("fullUserName", e.fullUserName);
    text("id", AuditEvent::formatUuid(e.id));
    text("macUsername", e.macUsername);
    optional("machineName", e.machineName);
    text("message", e.message);
    key("redacted");
    out += e.redacted ? "true" : "false";
    text("result", toRaw(e.result));
    text("severity", toRaw(e.severity));
    optional("sidebarSection", e.sidebarSection);
    optional("tabKind", e.tabKind);
    if (e.targetId)
        text("targetId", AuditEvent::formatUuid(*e.targetId));
    optional("targetName", e.targetName);
    if (e.targetType)
        text("targetType", toRaw(*e.targetType));
    text("timestamp", AuditEvent::formatTimestamp(e.timestamp));
    // No comma or newline after the brace: joining the elements is up to the caller.
    out += "\n    }";
    return true;
}

} // namespace obre
