#include "kubernetes/connection/KubeYAMLParser.h"

#include <QRegularExpression>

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

YAML::Node load(const QString &text)
{
    try {
        YAML::Node root = YAML::Load(text.toStdString());
        if (root.IsMap())
            return root;
    } catch (const YAML::Exception &) {
    }
    return YAML::Node(YAML::NodeType::Map);
}

namespace {

QString quoted(const QString &value)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '"':
            out += QStringLiteral("\\\"");
            break;
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out + QLatin1Char('"');
}

void emitNode(const YAML::Node &node, int depth, QString &out)
{
    const QString indent(2 * (depth + 1), QLatin1Char(' '));
    const QString closing(2 * depth, QLatin1Char(' '));
    if (node.IsMap()) {
        if (node.size() == 0) {
            out += QStringLiteral("{}");
            return;
        }
        out += QStringLiteral("{\n");
        bool first = true;
        for (const auto &member : node) {
            if (!first)
                out += QStringLiteral(",\n");
            first = false;
            out +=
                indent + quoted(member.first.IsScalar() ? scalarText(member.first) : QString()) + QStringLiteral(": ");
            emitNode(member.second, depth + 1, out);
        }
        out += QLatin1Char('\n') + closing + QLatin1Char('}');
    } else if (node.IsSequence()) {
        if (node.size() == 0) {
            out += QStringLiteral("[]");
            return;
        }
        out += QStringLiteral("[\n");
        bool first = true;
        for (const YAML::Node &element : node) {
            if (!first)
                out += QStringLiteral(",\n");
            first = false;
            out += indent;
            emitNode(element, depth + 1, out);
        }
        out += QLatin1Char('\n') + closing + QLatin1Char(']');
    } else if (node.IsScalar()) {
        const QString value = scalarText(node);
        // A plain scalar that YAML types (a flag, number or null) stays unquoted and keeps its type.
        out += isPlain(node) && isTypedPlainScalar(value) && !value.isEmpty() ? value : quoted(value);
    } else {
        out += QStringLiteral("null");
    }
}

} // namespace

// JSON-shaped YAML: every text quoted, so names, tokens and paths read back as text exactly.
QString toText(const YAML::Node &root)
{
    QString out;
    emitNode(root, 0, out);
    return out + QLatin1Char('\n');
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
