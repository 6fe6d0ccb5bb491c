#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QLatin1StringView>
#include <QStringView>

#include <optional>
#include <string>

namespace obre {

// What of a manifest may be shown where a Secret's values must not be: an audit record, the
// console, the debug log. The text is read as YAML: every document of a stream, JSON, flow
// maps, anchors and aliases, merge keys and keys spelt in quotes. Every map whose kind is
// Secret (at the top, among a List's items, anywhere deeper) and every item of a SecretList is
// a Secret; every value under its data and stringData is a Secret value, and so is kubectl's
// last-applied-configuration annotation, which copies them all.
class K8sSecretMask {
public:
    static constexpr QLatin1StringView redacted{"<redacted>"};

    // Nothing when the text is not YAML, or nests too deep or grows too large once its aliases
    // are expanded: nothing of such a text may be shown, only counted.
    static std::optional<K8sSecretMask> read(const QString &text);

    // The lines of the text (split at "\n") as they may be shown: a line on which a value
    // begins is cut there and ends in "<redacted>"; a line within a value (a block scalar's
    // lines, a quoted text's continuation) is absent.
    const QList<std::optional<QString>> &lines() const { return m_lines; }

    // The values of `other` are hidden here too: an edit may move a value out of its Secret.
    void alsoHide(const K8sSecretMask &other);

    // Whether a text holds one of the values: a value's line, or a line of what a base64 value
    // decodes to; one shorter than four characters only when quoted or ending a "key: value".
    bool holdsValue(QStringView text) const;
    // A shown line that still holds a value (one copied into a label, say) keeps only its key.
    QString hideValues(const QString &line) const;
    // A free text (an error, a server's answer) with every value in it replaced by "<redacted>".
    QString redact(const QString &text) const;

private:
    QList<std::optional<QString>> m_lines;
    QStringList m_pieces; // longest first
};

// Whether yaml-cpp comes to the end of `bytes`: 0.7 reads some texts without end.
bool yamlReadEnds(const std::string &bytes);

} // namespace obre
