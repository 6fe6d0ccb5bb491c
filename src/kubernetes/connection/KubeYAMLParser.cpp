#include "kubernetes/connection/KubeYAMLParser.h"

#include <QRegularExpression>

#include <vector>

namespace obre::KubeYAMLParser {

namespace {

bool isPlain(const YAML::Node &node)
{
    return node.Tag() == "?";
}

// YAML 1.2 core schema: what a plain scalar reads as other than text.
bool isTypedPlainScalar(const QString &value)
{
    static const QRegularExpression typed(QStringLiteral(
        R"(^(~|null|Null|NULL|true|True|TRUE|false|False|FALSE|[-+]?[0-9]+|0o[0-7]+|0x[0-9a-fA-F]+|)"
        R"([-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?|[-+]?\.(inf|Inf|INF)|\.(nan|NaN|NAN))$)"));
    return value.isEmpty() || typed.match(value).hasMatch();
}

YAML::Node member(const YAML::Node &map, const char *key)
{
    if (!map.IsMap())
        return YAML::Node(YAML::NodeType::Undefined);
    // Lookup on a const node never inserts.
    return map[key];
}

QString scalarText(const YAML::Node &node)
{
    return QString::fromStdString(node.Scalar());
}

std::optional<QString> textOf(const YAML::Node &node)
{
    if (!node.IsDefined() || !node.IsScalar())
        return std::nullopt;
    const QString value = scalarText(node);
    if (isPlain(node) && isTypedPlainScalar(value))
        return std::nullopt;
    return value;
}

} // namespace

namespace {

// Walks the tree as every reader and writer will, aliases expanded, keys included.
class TreeCheck {
public:
    std::optional<QString> check(const YAML::Node &node)
    {
        for (const YAML::Node &ancestor : m_path)
            if (ancestor.is(node))
                return QStringLiteral("a YAML alias refers to a node that contains it");
        if (qsizetype(m_path.size()) >= maxDepth)
            return QStringLiteral("the YAML nests deeper than %1 levels").arg(maxDepth);
        if (++m_nodes > maxNodes)
            return QStringLiteral("the YAML holds more than %1 nodes once its aliases are expanded").arg(maxNodes);
        if (!node.IsMap() && !node.IsSequence())
            return std::nullopt;
        m_path.push_back(node);
        std::optional<QString> found;
        for (auto it = node.begin(); it != node.end() && !found; ++it) {
            if (node.IsMap()) {
                found = check(it->first);
                if (!found)
                    found = check(it->second);
            } else {
                found = check(*it);
            }
        }
        m_path.pop_back();
        return found;
    }

private:
    std::vector<YAML::Node> m_path;
    qsizetype m_nodes = 0;
};

} // namespace

std::optional<QString> refusal(const YAML::Node &root)
{
    return TreeCheck().check(root);
}

std::expected<YAML::Node, QString> load(const QString &text)
{
    YAML::Node root;
    try {
        root = YAML::Load(text.toStdString());
    } catch (const YAML::Exception &) {
        return YAML::Node(YAML::NodeType::Map);
    }
    if (!root.IsMap())
        return YAML::Node(YAML::NodeType::Map);
    if (auto why = refusal(root))
        return std::unexpected(*why);
    return root;
}

namespace {

bool isNullScalar(const QString &value)
{
    return value.isEmpty() || value == u"~" || value == u"null" || value == u"Null" || value == u"NULL";
}

void emitNode(YAML::Emitter &out, const YAML::Node &node)
{
    if (node.IsMap()) {
        out << YAML::BeginMap;
        for (const auto &member : node) {
            out << YAML::Key << YAML::DoubleQuoted << member.first.Scalar() << YAML::Value;
            emitNode(out, member.second);
        }
        out << YAML::EndMap;
    } else if (node.IsSequence()) {
        out << YAML::BeginSeq;
        for (const YAML::Node &element : node)
            emitNode(out, element);
        out << YAML::EndSeq;
    } else if (node.IsScalar()) {
        const QString value = scalarText(node);
        // A plain scalar that YAML types (a flag or a number) stays plain and keeps its type;
        // every text is quoted so that it reads back as the same text.
        if (isPlain(node) && isNullScalar(value))
            out << YAML::Null;
        else if (isPlain(node) && isTypedPlainScalar(value))
            out << node.Scalar();
        else
            out << YAML::DoubleQuoted << node.Scalar();
    } else {
        out << YAML::Null;
    }
}

} // namespace

QString toText(const YAML::Node &root)
{
    YAML::Emitter out;
    emitNode(out, root);
    return QString::fromUtf8(out.c_str()) + QLatin1Char('\n');
}

std::optional<QString> text(const YAML::Node &map, const char *key)
{
    return textOf(member(map, key));
}

std::optional<bool> boolean(const YAML::Node &map, const char *key)
{
    const YAML::Node node = member(map, key);
    if (!node.IsDefined() || !node.IsScalar() || !isPlain(node))
        return std::nullopt;
    const QString value = scalarText(node);
    if (value == u"true" || value == u"True" || value == u"TRUE")
        return true;
    if (value == u"false" || value == u"False" || value == u"FALSE")
        return false;
    return std::nullopt;
}

std::optional<YAML::Node> mapping(const YAML::Node &map, const char *key)
{
    const YAML::Node node = member(map, key);
    if (!node.IsDefined() || !node.IsMap())
        return std::nullopt;
    return node;
}

QList<YAML::Node> mappings(const YAML::Node &map, const char *key)
{
    QList<YAML::Node> result;
    const YAML::Node node = member(map, key);
    if (node.IsDefined() && node.IsSequence())
        for (const YAML::Node &element : node)
            if (element.IsMap())
                result.append(element);
    return result;
}

QList<QString> texts(const YAML::Node &map, const char *key)
{
    QList<QString> result;
    const YAML::Node node = member(map, key);
    if (node.IsDefined() && node.IsSequence())
        for (const YAML::Node &element : node)
            if (auto value = textOf(element))
                result.append(*value);
    return result;
}

std::optional<QByteArray> decodeBase64(const QString &text)
{
    QByteArray alphabet;
    alphabet.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '+' || u == '/'
            || u == '=')
            alphabet.append(char(u));
    }
    auto decoded = QByteArray::fromBase64Encoding(alphabet, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        return std::nullopt;
    return decoded.decoded;
}

} // namespace obre::KubeYAMLParser
