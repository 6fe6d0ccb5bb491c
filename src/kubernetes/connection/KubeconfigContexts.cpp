#include "kubernetes/connection/KubeconfigContexts.h"

#include "core/BlankText.h"
#include "kubernetes/connection/KubeYAMLParser.h"

#include <yaml-cpp/yaml.h>

namespace obre {

namespace {

QString withoutQuotes(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    auto quote = [](QChar c) { return c == u'"' || c == u'\''; };
    while (start < end && quote(text[start]))
        ++start;
    while (end > start && quote(text[end - 1]))
        --end;
    return text.sliced(start, end - start);
}

QString scannedValue(const QString &trimmed, qsizetype prefix)
{
    return withoutQuotes(trimBlanks(QStringView(trimmed).sliced(prefix).toString()));
}

} // namespace

DetectedKubeContexts scanKubeContexts(const QString &yaml)
{
    DetectedKubeContexts found;
    bool inContexts = false;
    for (const QString &line : yaml.split(u'\n')) {
        const QString trimmed = trimBlanks(line);
        if (trimmed.isEmpty() || trimmed.startsWith(u'#'))
            continue;
        qsizetype indent = 0;
        while (indent < line.size() && line[indent] == u' ')
            ++indent;
        bool listLine = indent > 0;
        if (indent == 0) {
            if (trimmed.startsWith(QLatin1String("current-context:")))
                found.current = scannedValue(trimmed, 16);
            if (trimmed == QLatin1String("contexts:"))
                inContexts = true;
            else if (trimmed.startsWith(u'-'))
                listLine = true;
            else
                inContexts = false;
        }
        if (!listLine || !inContexts)
            continue;
        QString value;
        if (trimmed.startsWith(QLatin1String("name:")))
            value = scannedValue(trimmed, 5);
        else if (trimmed.startsWith(QLatin1String("- name:")))
            value = scannedValue(trimmed, 7);
        if (!value.isEmpty())
            found.names << value;
    }
    return found;
}

std::optional<KubeConfig> readKubeconfigForDetection(const QString &yaml)
{
    // The reader forgives text that is not YAML by reading it as empty; such text is scanned
    // line by line instead.
    YAML::Node root;
    try {
        root = YAML::Load(yaml.toStdString());
    } catch (const YAML::Exception &) {
        return std::nullopt;
    }
    if (!root.IsMap())
        return std::nullopt;
    auto config = KubeConfig::fromTree(root);
    if (!config)
        return std::nullopt;
    return std::move(*config);
}

DetectedKubeContexts detectKubeContexts(const QString &yaml)
{
    if (yaml.isEmpty())
        return {};
    const auto config = readKubeconfigForDetection(yaml);
    return config ? detectedContextsOf(*config) : scanKubeContexts(yaml);
}

DetectedKubeContexts detectedContextsOf(const KubeConfig &config)
{
    DetectedKubeContexts found;
    for (const KubeNamedContext &context : config.contexts) {
        if (context.name.isEmpty())
            continue;
        found.names << context.name;
        if (const KubeNamedUser *user = config.user(context.context.user); user && user->user.exec)
            found.execCommandLines.insert(context.name, execPluginCommandLine(*user->user.exec));
    }
    found.current = config.currentContext;
    return found;
}

QString chooseKubeContext(const QString &present, const DetectedKubeContexts &detected)
{
    if (!present.isEmpty() && detected.names.contains(present))
        return present;
    if (!detected.current.isEmpty())
        return detected.current;
    return detected.names.value(0);
}

std::optional<KubeExecConfig> execPluginFor(const QString &yaml, const QString &context)
{
    const auto config = KubeConfig::parse(yaml);
    if (!config)
        return std::nullopt;
    const KubeNamedContext *named = config->context(context.isEmpty() ? config->currentContext : context);
    if (!named)
        return std::nullopt;
    const KubeNamedUser *user = config->user(named->context.user);
    if (!user || !user->user.exec)
        return std::nullopt;
    return user->user.exec;
}

QString execPluginCommandLine(const KubeExecConfig &exec)
{
    QStringList words{exec.command};
    words << exec.args;
    for (QString &word : words)
        if (word.isEmpty() || word.contains(u' ') || word.contains(u'\'') || word.contains(u'"'))
            word = u'\'' + QString(word).replace(u'\'', QLatin1String("'\\''")) + u'\'';
    return words.join(u' ');
}

} // namespace obre
