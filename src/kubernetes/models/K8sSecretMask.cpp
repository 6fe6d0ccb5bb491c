#include "kubernetes/models/K8sSecretMask.h"

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/yaml.h>

#include <QByteArray>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace obre {

namespace {

// Aliases share their node, so a small text can name a tree that never ends or one far larger
// than itself: such a text is not read.
constexpr int maxDepth = 200;
constexpr qsizetype maxVisits = 1'000'000;
constexpr qsizetype shortPiece = 4;

// The text in UTF-8 as yaml-cpp reads it, and for each byte the character it belongs to: a
// node's mark is a byte offset. A leading byte-order mark is left out, as yaml-cpp skips it.
struct Encoded {
    std::string bytes;
    std::vector<qsizetype> charOf; // one more entry than bytes: the text's end
};

Encoded encode(QStringView text)
{
    Encoded out;
    const qsizetype first = text.startsWith(QChar(0xFEFF)) ? 1 : 0;
    out.bytes.reserve(size_t(text.size()) + size_t(text.size()) / 8);
    out.charOf.reserve(size_t(text.size()) + size_t(text.size()) / 8 + 1);
    const auto put = [&out](char c, qsizetype at) {
        out.bytes.push_back(c);
        out.charOf.push_back(at);
    };
    for (qsizetype i = first; i < text.size(); ++i) {
        const qsizetype at = i;
        char32_t cp = text[i].unicode();
        if (QChar::isHighSurrogate(cp) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        } else if (QChar::isSurrogate(cp)) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            put(char(cp), at);
        } else if (cp < 0x800) {
            put(char(0xC0 | (cp >> 6)), at);
            put(char(0x80 | (cp & 0x3F)), at);
        } else if (cp < 0x10000) {
            put(char(0xE0 | (cp >> 12)), at);
            put(char(0x80 | ((cp >> 6) & 0x3F)), at);
            put(char(0x80 | (cp & 0x3F)), at);
        } else {
            put(char(0xF0 | (cp >> 18)), at);
            put(char(0x80 | ((cp >> 12) & 0x3F)), at);
            put(char(0x80 | ((cp >> 6) & 0x3F)), at);
            put(char(0x80 | (cp & 0x3F)), at);
        }
    }
    out.charOf.push_back(text.size());
    return out;
}

bool isWord(const YAML::Node &node, std::string_view word)
{
    if (!node.IsScalar())
        return false;
    const std::string &text = node.Scalar();
    const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c); };
    return text.size() == word.size()
           && std::equal(text.begin(), text.end(), word.begin(),
                         [&](char a, char b) { return lower(static_cast<unsigned char>(a)) == lower(static_cast<unsigned char>(b)); });
}

// Finds the Secrets of a stream and the marks of all its nodes.
class Reader {
public:
    explicit Reader(size_t size)
        : m_size(size)
    {
    }

    bool read(const std::vector<YAML::Node> &documents)
    {
        for (const YAML::Node &document : documents) {
            walk(document, 0);
            if (m_refused)
                return false;
        }
        return true;
    }

    std::vector<size_t> marks;
    std::vector<std::pair<size_t, std::string>> values; // where a Secret value begins, and it

private:
    bool visit(int depth)
    {
        if (++m_visits > maxVisits || depth > maxDepth)
            m_refused = true;
        return !m_refused;
    }

    std::optional<size_t> markOf(const YAML::Node &node)
    {
        const int pos = node.Mark().pos;
        if (pos < 0 || size_t(pos) > m_size) {
            m_refused = true;
            return std::nullopt;
        }
        return size_t(pos);
    }

    // The map's entries with those of its merge keys ("<<: *base"), which YAML reads as its own.
    template <typename Entry>
    void eachEntry(const YAML::Node &map, int depth, const Entry &entry)
    {
        if (!visit(depth))
            return;
        for (auto it = map.begin(); it != map.end() && !m_refused; ++it) {
            if (!isWord(it->first, "<<")) {
                entry(it->first, it->second, depth + 1);
                continue;
            }
            const YAML::Node merged = it->second;
            if (merged.IsMap())
                eachEntry(merged, depth + 1, entry);
            else if (merged.IsSequence())
                for (const YAML::Node &element : merged)
                    if (element.IsMap())
                        eachEntry(element, depth + 1, entry);
        }
    }

    void walk(const YAML::Node &node, int depth)
    {
        if (!visit(depth))
            return;
        if (!node.IsNull())
            if (const auto at = markOf(node))
                marks.push_back(*at);
        if (node.IsMap()) {
            bool secret = false;
            bool secretList = false;
            eachEntry(node, depth, [&](const YAML::Node &key, const YAML::Node &value, int) {
                if (isWord(key, "kind")) {
                    secret = secret || isWord(value, "Secret");
                    secretList = secretList || isWord(value, "SecretList");
                }
            });
            if (secret)
                secretObject(node, depth);
            if (secretList)
                eachEntry(node, depth, [&](const YAML::Node &key, const YAML::Node &value, int at) {
                    if (isWord(key, "items") && value.IsSequence())
                        for (const YAML::Node &item : value)
                            if (item.IsMap())
                                secretObject(item, at);
                });
            for (auto it = node.begin(); it != node.end() && !m_refused; ++it) {
                walk(it->first, depth + 1);
                walk(it->second, depth + 1);
            }
        } else if (node.IsSequence()) {
            for (auto it = node.begin(); it != node.end() && !m_refused; ++it)
                walk(*it, depth + 1);
        }
    }

    void secretObject(const YAML::Node &secret, int depth)
    {
        eachEntry(secret, depth, [&](const YAML::Node &key, const YAML::Node &value, int at) {
            if (isWord(key, "data") || isWord(key, "stringData")) {
                collect(value, 0, at);
            } else if (isWord(key, "metadata") && value.IsMap()) {
                eachEntry(value, at, [&](const YAML::Node &key, const YAML::Node &value, int at) {
                    if (isWord(key, "annotations") && value.IsMap())
                        eachEntry(value, at, [&](const YAML::Node &key, const YAML::Node &value, int at) {
                            if (isWord(key, "kubectl.kubernetes.io/last-applied-configuration"))
                                collect(value, 1, at);
                        });
                });
            }
        });
    }

    // Every scalar under a Secret's data: the keys of its first level are names, kept.
    void collect(const YAML::Node &node, int level, int depth)
    {
        if (!visit(depth))
            return;
        if (node.IsScalar()) {
            if (const auto at = markOf(node))
                values.emplace_back(*at, node.Scalar());
        } else if (node.IsMap()) {
            for (auto it = node.begin(); it != node.end() && !m_refused; ++it) {
                // Merged in, a map's keys are names of the first level too.
                const bool merged = level == 0 && isWord(it->first, "<<");
                if (level > 0 || !it->first.IsScalar())
                    collect(it->first, level + 1, depth + 1);
                if (merged && it->second.IsSequence())
                    for (const YAML::Node &element : it->second)
                        collect(element, 0, depth + 1);
                else
                    collect(it->second, merged ? 0 : level + 1, depth + 1);
            }
        } else if (node.IsSequence()) {
            for (auto it = node.begin(); it != node.end() && !m_refused; ++it)
                collect(*it, level + 1, depth + 1);
        }
    }

    size_t m_size;
    qsizetype m_visits = 0;
    bool m_refused = false;
};

// Takes the events of a stream and keeps none: reading with it shows whether the reader comes
// to an end before a tree is built.
class Discard : public YAML::EventHandler {
public:
    void OnDocumentStart(const YAML::Mark &) override {}
    void OnDocumentEnd() override {}
    void OnNull(const YAML::Mark &, YAML::anchor_t) override {}
    void OnAlias(const YAML::Mark &, YAML::anchor_t) override {}
    void OnScalar(const YAML::Mark &, const std::string &, YAML::anchor_t, const std::string &) override {}
    void OnSequenceStart(const YAML::Mark &, const std::string &, YAML::anchor_t, YAML::EmitterStyle::value) override {}
    void OnSequenceEnd() override {}
    void OnMapStart(const YAML::Mark &, const std::string &, YAML::anchor_t, YAML::EmitterStyle::value) override {}
    void OnMapEnd() override {}
};

bool isSeparator(QStringView line)
{
    if (!line.startsWith(u"---") && !line.startsWith(u"..."))
        return false;
    return line.size() == 3 || line[3] == u' ' || line[3] == u'\t' || line[3] == u'\r';
}

void addPieces(QStringView value, QSet<QString> &pieces)
{
    for (const QStringView line : value.split(u'\n')) {
        const QStringView piece = line.trimmed();
        if (!piece.isEmpty())
            pieces.insert(piece.toString());
    }
}

// What a base64 value decodes to, when it is text.
std::optional<QString> decodedText(QStringView value)
{
    QByteArray compact;
    for (const QChar c : value) {
        if (c.isSpace())
            continue;
        if (c.unicode() > 0x7F || !(c.isLetterOrNumber() || c == u'+' || c == u'/' || c == u'='))
            return std::nullopt;
        compact.append(char(c.unicode()));
    }
    if (compact.size() < 4 || compact.size() % 4 != 0)
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(*decoded);
    if (utf8.hasError())
        return std::nullopt;
    if (std::ranges::any_of(text, [](QChar c) { return c.category() == QChar::Other_Control && !c.isSpace(); }))
        return std::nullopt;
    return text;
}

QString leadingBlanks(const QString &line)
{
    qsizetype n = 0;
    while (n < line.size() && (line[n] == u' ' || line[n] == u'\t'))
        ++n;
    return line.left(n);
}

} // namespace

// yaml-cpp 0.7 finds empty documents for ever where a "," stands at the start of the text or
// right after a scalar, an anchor or a key, without taking it in: a stream of more documents
// than it has bytes is one such.
bool yamlReadEnds(const std::string &bytes)
{
    std::istringstream stream(bytes);
    YAML::Parser parser(stream);
    Discard discard;
    size_t documents = 0;
    while (parser.HandleNextDocument(discard))
        if (++documents > bytes.size())
            return false;
    return true;
}

std::optional<K8sSecretMask> K8sSecretMask::read(const QString &text)
{
    // YAML allows no NUL, and one in the first bytes would make the reader take the text for
    // UTF-16 or UTF-32, its marks no longer offsets into these bytes. A lone carriage return,
    // NEL and the Unicode line and paragraph separators break lines for kubectl's reader but
    // not for yaml-cpp, which would read the lines around them as one.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == 0 || c == 0x85 || c == 0x2028 || c == 0x2029
            || (c == u'\r' && (i + 1 == text.size() || text[i + 1] != u'\n')))
            return std::nullopt;
    }
    const Encoded encoded = encode(text);
    std::vector<YAML::Node> documents;
    try {
        if (!yamlReadEnds(encoded.bytes))
            return std::nullopt;
        documents = YAML::LoadAll(encoded.bytes);
    } catch (const YAML::Exception &) {
        return std::nullopt;
    }
    Reader reader(encoded.bytes.size());
    if (!reader.read(documents))
        return std::nullopt;

    std::ranges::sort(reader.marks);
    // A value reaches up to the next node, its text's end unknown; a document marker ends it too.
    struct Range {
        qsizetype begin;
        qsizetype end;
    };
    std::vector<Range> ranges;
    ranges.reserve(reader.values.size());
    QSet<QString> pieces;
    for (const auto &[at, value] : reader.values) {
        const auto next = std::ranges::upper_bound(reader.marks, at);
        const size_t end = next == reader.marks.end() ? encoded.bytes.size() : *next;
        ranges.push_back({encoded.charOf[at], encoded.charOf[end]});
        const QString valueText = QString::fromStdString(value);
        addPieces(valueText, pieces);
        if (const auto decoded = decodedText(valueText))
            addPieces(*decoded, pieces);
    }
    std::ranges::sort(ranges, {}, &Range::begin);

    K8sSecretMask mask;
    mask.m_pieces = QStringList(pieces.begin(), pieces.end());
    std::ranges::sort(mask.m_pieces, [](const QString &a, const QString &b) {
        return a.size() != b.size() ? a.size() > b.size() : a < b;
    });
    const QStringList lines = text.split(u'\n');
    mask.m_lines.reserve(lines.size());
    size_t next = 0;         // the first range not yet begun
    qsizetype reach = 0;     // how far the ranges begun so far reach
    qsizetype lineStart = 0;
    for (const QString &line : lines) {
        qsizetype blank = 0;
        while (blank < line.size() && (line[blank] == u' ' || line[blank] == u'\t'))
            ++blank;
        const qsizetype content = lineStart + blank;
        const qsizetype lineEnd = lineStart + line.size();
        if (isSeparator(line)) {
            while (next < ranges.size() && ranges[next].begin < lineStart)
                ++next;
            reach = 0;
        }
        while (next < ranges.size() && ranges[next].begin < content)
            reach = std::max(reach, ranges[next++].end);
        if (reach > content)
            mask.m_lines.append(std::nullopt);
        else if (next < ranges.size() && ranges[next].begin < lineEnd)
            mask.m_lines.append(line.left(ranges[next].begin - lineStart) + redacted);
        else
            mask.m_lines.append(line);
        lineStart = lineEnd + 1;
    }
    return mask;
}

void K8sSecretMask::alsoHide(const K8sSecretMask &other)
{
    QSet<QString> pieces(m_pieces.begin(), m_pieces.end());
    for (const QString &piece : other.m_pieces)
        pieces.insert(piece);
    m_pieces = QStringList(pieces.begin(), pieces.end());
    std::ranges::sort(m_pieces, [](const QString &a, const QString &b) {
        return a.size() != b.size() ? a.size() > b.size() : a < b;
    });
}

bool K8sSecretMask::holdsValue(QStringView text) const
{
    QStringView end = text;
    while (!end.isEmpty() && end.back().isSpace())
        end.chop(1);
    for (const QString &piece : m_pieces) {
        if (piece.size() >= shortPiece) {
            if (text.contains(piece))
                return true;
            continue;
        }
        if (text.contains(u'"' + piece + u'"') || text.contains(u'\'' + piece + u'\'')
            || end.endsWith(u": "_s + piece))
            return true;
    }
    return false;
}

QString K8sSecretMask::hideValues(const QString &line) const
{
    if (!holdsValue(line))
        return line;
    const qsizetype colon = line.indexOf(u':');
    if (colon > 0 && !holdsValue(QStringView(line).left(colon)))
        return line.left(colon + 1) + u' ' + redacted;
    return leadingBlanks(line) + redacted;
}

QString K8sSecretMask::redact(const QString &text) const
{
    std::vector<std::pair<qsizetype, qsizetype>> hidden; // begin, end
    const auto find = [&](const QString &needle, qsizetype inner, qsizetype length) {
        for (qsizetype at = text.indexOf(needle); at >= 0; at = text.indexOf(needle, at + 1))
            hidden.emplace_back(at + inner, at + inner + length);
    };
    for (const QString &piece : m_pieces) {
        if (piece.size() >= shortPiece) {
            find(piece, 0, piece.size());
        } else {
            find(u'"' + piece + u'"', 1, piece.size());
            find(u'\'' + piece + u'\'', 1, piece.size());
        }
    }
    if (hidden.empty())
        return text;
    std::ranges::sort(hidden);
    QString out;
    qsizetype copied = 0;
    for (qsizetype i = 0; i < qsizetype(hidden.size());) {
        const qsizetype begin = hidden[i].first;
        qsizetype end = hidden[i].second;
        for (++i; i < qsizetype(hidden.size()) && hidden[i].first <= end; ++i)
            end = std::max(end, hidden[i].second);
        out += QStringView(text).mid(copied, begin - copied);
        out += redacted;
        copied = end;
    }
    out += QStringView(text).mid(copied);
    return out;
}

} // namespace obre
