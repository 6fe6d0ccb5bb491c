#include "kubernetes/workspace/ConfigMapLanguage.h"

#include "kubernetes/models/ConfigMap.h"

#include <QTextBoundaryFinder>

namespace obre {

namespace {

std::optional<EditorLanguage> languageOfExtension(const QString &key)
{
    const qsizetype dot = key.lastIndexOf(u'.');
    if (dot < 0)
        return std::nullopt;
    const QString extension = key.mid(dot + 1).toLower();
    static const QHash<QString, EditorLanguage> known{
        {QStringLiteral("yaml"), EditorLanguage::yaml},       {QStringLiteral("yml"), EditorLanguage::yaml},
        {QStringLiteral("json"), EditorLanguage::json},       {QStringLiteral("md"), EditorLanguage::markdown},
        {QStringLiteral("markdown"), EditorLanguage::markdown}, {QStringLiteral("sh"), EditorLanguage::shell},
        {QStringLiteral("bash"), EditorLanguage::shell},      {QStringLiteral("tf"), EditorLanguage::terraform},
        {QStringLiteral("tfvars"), EditorLanguage::terraform}, {QStringLiteral("crt"), EditorLanguage::plainText},
        {QStringLiteral("pem"), EditorLanguage::plainText},   {QStringLiteral("cer"), EditorLanguage::plainText},
        {QStringLiteral("key"), EditorLanguage::plainText},   {QStringLiteral("pub"), EditorLanguage::plainText},
    };
    const auto it = known.constFind(extension);
    return it == known.cend() ? std::nullopt : std::optional(*it);
}

// "name: value" with a name free of spaces; only the first colon counts.
bool isMappingLine(QStringView line)
{
    const qsizetype colon = line.indexOf(u':');
    return colon > 0 && !line.first(colon).contains(u' ');
}

} // namespace

EditorLanguage detectConfigMapLanguage(const QString &key, const QString &value)
{
    if (const auto byName = languageOfExtension(key))
        return *byName;
    const QString trimmed = value.trimmed();
    if (trimmed.contains(QLatin1StringView("-----BEGIN ")) && trimmed.contains(QLatin1StringView("-----END ")))
        return EditorLanguage::plainText;
    if (trimmed.startsWith(u'{') || trimmed.startsWith(u'['))
        return EditorLanguage::json;
    if (trimmed.startsWith(QLatin1StringView("---")))
        return EditorLanguage::yaml;
    if (!trimmed.contains(u'\n'))
        return EditorLanguage::plainText;
    const QList<QStringView> lines = QStringView(trimmed).split(u'\n', Qt::SkipEmptyParts);
    qsizetype mapping = 0;
    for (QStringView line : lines)
        if (isMappingLine(line))
            ++mapping;
    return mapping > lines.size() / 2 ? EditorLanguage::yaml : EditorLanguage::plainText;
}

QString languageBadgeText(EditorLanguage language)
{
    switch (language) {
    case EditorLanguage::yaml: return QStringLiteral("yaml");
    case EditorLanguage::json: return QStringLiteral("json");
    case EditorLanguage::markdown: return QStringLiteral("md");
    case EditorLanguage::shell: return QStringLiteral("sh");
    case EditorLanguage::terraform: return QStringLiteral("tf");
    default: return QStringLiteral("text");
    }
}

QString configMapValueSizeText(const QString &value)
{
    // Characters as a reader counts them: one per grapheme cluster.
    qsizetype characters = 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, value);
    while (finder.toNextBoundary() > 0)
        ++characters;
    // Lines split at line feeds that stand alone: a carriage return and line feed is one
    // character, so it splits nothing.
    qsizetype lines = 1;
    for (qsizetype i = 0; i < value.size(); ++i)
        if (value[i] == u'\n' && (i == 0 || value[i - 1] != u'\r'))
            ++lines;
    if (lines < 2)
        return QString::number(characters) + QStringLiteral(" chars");
    return QStringLiteral("%1 chars \u00B7 %2 lines").arg(characters).arg(lines);
}

ConfigMapPreviewText configMapPreview(const kube::ConfigMap &configMap, const QString &selectedKey)
{
    if (selectedKey.isEmpty())
        return {QString(), EditorLanguage::plainText, true};
    if (configMap.data && configMap.data->contains(selectedKey)) {
        const QString value = configMap.data->value(selectedKey);
        return {value, detectConfigMapLanguage(selectedKey, value), false};
    }
    if (configMap.binaryData && configMap.binaryData->contains(selectedKey))
        return {configMap.binaryData->value(selectedKey), EditorLanguage::plainText, false};
    return {};
}

} // namespace obre
