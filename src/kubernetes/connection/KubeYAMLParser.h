#pragma once

#include <yaml-cpp/yaml.h>

#include <QByteArray>
#include <QList>
#include <QString>

#include <expected>
#include <optional>

namespace obre {

// Kubeconfig files read with a YAML parser, and typed lookups on the tree as kubectl types
// them: a quoted scalar is always text, a plain one is text unless YAML reads it as null, a
// boolean or a number.
namespace KubeYAMLParser {

// Aliases share their node, so a small file can name a tree that never ends (an alias inside
// the node it names) or one far larger than its text. Such trees are refused before anything
// walks them.
inline constexpr int maxDepth = 100;
inline constexpr qsizetype maxNodes = 200'000;

// The document's root mapping; an empty mapping when the text is not YAML or its root is
// not a mapping (a kubeconfig read never fails on its syntax). The error text when aliases
// make the tree recursive, deeper than maxDepth or larger than maxNodes once expanded.
std::expected<YAML::Node, QString> load(const QString &text);
// Why a tree is refused, as load() refuses it.
std::optional<QString> refusal(const YAML::Node &root);
// The tree as a YAML document.
QString toText(const YAML::Node &root);

std::optional<QString> text(const YAML::Node &map, const char *key);
// Only a plain true or false (any of YAML's letter cases); a quoted "true" is text.
std::optional<bool> boolean(const YAML::Node &map, const char *key);
std::optional<YAML::Node> mapping(const YAML::Node &map, const char *key);
// The mapping elements of a sequence; other elements (a bare "-" is null) are skipped.
QList<YAML::Node> mappings(const YAML::Node &map, const char *key);
// The text elements of a sequence, in order; other elements are skipped.
QList<QString> texts(const YAML::Node &map, const char *key);

// Base64 with everything outside its alphabet (line breaks, blanks) skipped; nothing when the
// rest does not decode or is empty.
std::optional<QByteArray> decodeBase64(const QString &text);

} // namespace KubeYAMLParser
} // namespace obre
