// An object's YAML before and after an edit (a NUL between them; without one, a new object),
// as the audit record of an apply summarises it. The texts are read here with yaml-cpp too, to
// know every value under data and stringData of every Secret in them, which no record may show.
#include "FuzzTarget.h"
#include "kubernetes/models/K8sSecretMask.h"
#include "kubernetes/workspace/YAMLChangeSummary.h"

#include <yaml-cpp/yaml.h>

#include <optional>
#include <vector>

namespace obre::fuzz::yaml_change_summary {

namespace {

// What the texts hold: the values of their Secrets and every key.
struct Secrets {
    QStringList values;
    QStringList keys;
    int budget = 100'000; // nodes visited at most: aliases can repeat a tree many times
};

QString textOf(const YAML::Node &node)
{
    return QString::fromStdString(node.Scalar());
}

void collectScalars(const YAML::Node &node, Secrets &out, int depth)
{
    if (--out.budget < 0 || depth > 64)
        return;
    if (node.IsScalar()) {
        out.values << textOf(node);
    } else if (node.IsSequence() || node.IsMap()) {
        for (const auto &item : node)
            collectScalars(node.IsMap() ? item.second : item, out, depth + 1);
    }
}

void collect(const YAML::Node &node, Secrets &out, int depth, bool isSecret = false)
{
    if (--out.budget < 0 || depth > 64)
        return;
    if (node.IsSequence()) {
        for (const auto &item : node)
            collect(item, out, depth + 1);
        return;
    }
    if (!node.IsMap())
        return;
    const auto member = [&](const char *name) -> std::optional<YAML::Node> {
        for (const auto &pair : node)
            if (pair.first.IsScalar() && pair.first.Scalar() == name)
                return pair.second;
        return std::nullopt;
    };
    const auto kind = member("kind");
    const QString kindText = kind && kind->IsScalar() ? textOf(*kind) : QString();
    isSecret = isSecret || kindText == QLatin1StringView("Secret");
    for (const auto &pair : node) {
        if (pair.first.IsScalar())
            out.keys << textOf(pair.first);
        const bool values = isSecret && pair.first.IsScalar()
                            && (pair.first.Scalar() == "data" || pair.first.Scalar() == "stringData");
        if (values)
            collectScalars(pair.second, out, depth + 1);
        else if (kindText == QLatin1StringView("SecretList") && pair.first.IsScalar() && pair.first.Scalar() == "items"
                 && pair.second.IsSequence())
            for (const auto &item : pair.second)
                collect(item, out, depth + 2, true);
        else
            collect(pair.second, out, depth + 1);
    }
}

// Nothing when yaml-cpp cannot read the text, or reads it without end: yaml-cpp 0.7 finds
// documents for ever in a text that begins with "," and in one holding a NUL.
std::optional<std::vector<YAML::Node>> documents(const QString &text)
{
    const std::string bytes = text.toStdString();
    try {
        if (!yamlReadEnds(bytes))
            return std::nullopt;
        return YAML::LoadAll(bytes);
    } catch (const YAML::Exception &) {
        return std::nullopt;
    }
}

// A value (each of its lines) that may be told apart from the rest of a record: long enough not
// to be a word of any text, and no key or mark of the record itself.
QStringList telling(const Secrets &secrets)
{
    static const QStringList marks{QStringLiteral("<redacted>"), QStringLiteral("… (truncated)")};
    QStringList pieces;
    for (const QString &value : secrets.values)
        for (const QString &line : value.split(u'\n')) {
            const QString piece = line.trimmed();
            if (piece.size() < 6)
                continue;
            const auto within = [&](const QString &text) { return text.contains(piece); };
            // A single word and its colon is how the record shows a key, and the summary may
            // read a key where yaml-cpp reads a plain or an open quoted value.
            const bool keyLike = piece.endsWith(u':') && !piece.chopped(1).contains(u' ');
            if (keyLike || std::ranges::any_of(secrets.keys, within) || std::ranges::any_of(marks, within))
                continue;
            pieces << piece;
        }
    return pieces;
}

Verdict leak(const QStringList &pieces, const QString &where, const QString &text)
{
    for (const QString &piece : pieces)
        if (text.contains(piece))
            return QStringLiteral("a Secret's value \"%1\" in the %2:\n%3").arg(piece, where, text);
    return {};
}

} // namespace

Verdict fuzzOne(const uint8_t *data, size_t size)
{
    const QList<QByteArray> parts = split(data, size, '\0');
    const bool edit = parts.size() > 1;
    const QString oldText = edit ? QString::fromUtf8(parts[0]) : QString();
    const QString newText = QString::fromUtf8(edit ? parts.mid(1).join('\0') : parts[0]);

    const YAMLChangeSummary summary = yamlChangeSummary(oldText, newText);
    const QString created = yamlCreateDiff(newText);

    const auto oldDocuments = documents(oldText);
    const auto newDocuments = documents(newText);
    if (!newDocuments && !created.isEmpty())
        return QStringLiteral("the create diff of a text that is not YAML shows lines:\n%1").arg(created);
    if ((!oldDocuments || !newDocuments) && (!summary.diff.isEmpty() || !summary.changedPaths.isEmpty()))
        return QStringLiteral("the change summary of a text that is not YAML shows lines:\n%1").arg(summary.diff);

    // The summary hides the values of both texts (an edit may move a value out of its Secret),
    // the create diff those of its own.
    Secrets inNew, inBoth;
    for (const auto *texts : {&oldDocuments, &newDocuments})
        if (*texts)
            for (const YAML::Node &document : **texts) {
                collect(document, inBoth, 0);
                if (texts == &newDocuments)
                    collect(document, inNew, 0);
            }
    const QStringList pieces = telling(inBoth);
    if (Verdict v = leak(pieces, QStringLiteral("change summary"), summary.diff); !v.isEmpty())
        return v;
    if (Verdict v = leak(pieces, QStringLiteral("changed paths"), summary.changedPaths.join(u'\n')); !v.isEmpty())
        return v;
    if (Verdict v = leak(telling(inNew), QStringLiteral("create diff"), created); !v.isEmpty())
        return v;
    if (summary.linesAdded < 0 || summary.linesRemoved < 0)
        return QStringLiteral("negative line counts");
    return {};
}

} // namespace obre::fuzz::yaml_change_summary

OBRE_FUZZ_TARGET(yaml_change_summary)
