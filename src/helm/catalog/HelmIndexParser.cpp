/*
 * Reads a repository index line by line, using indentation instead of a general YAML parser.
 * Inside the "entries:" section, two blanks introduce a chart name or a version item, four a field
 * or list item of that version, and six the details of a maintainer; other depths are ignored.
 * parse() feeds the lines to one Reader, which collects a version's parts until a later line shows
 * that the version is complete. The result is ordered by chart name, while a chart's versions keep
 * their order in the text.
 */
#include "helm/catalog/HelmIndexParser.h"

#include "helm/HelmText.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <map>

namespace obre::HelmIndexParser {

namespace {

using namespace Qt::StringLiterals;
using helmtext::trimBlanks;

// The field texts, lists and maintainers belong to the one version being read; flushVersion()
// files them under currentChart and empties them. Finished versions gather in chartsByName, so a
// chart name that occurs twice in the index ends up as one chart.
struct Reader {
    bool inEntries = false;
    std::optional<QString> currentChart;
    // While this is set, the list items that follow belong to that key. A field that is no list
    // key clears it, so the items below "dependencies:" are ignored.
    std::optional<QString> currentListKey;
    QHash<QString, QString> versionFields;
    QStringList urls, keywords, sources;
    QList<HelmMaintainer> maintainers;
    std::optional<HelmMaintainer> currentMaintainer;
    std::map<QString, QList<HelmChartVersion>> chartsByName; // ordered by name

    void flushMaintainer()
    {
        if (currentMaintainer) {
            maintainers.append(*currentMaintainer);
            currentMaintainer.reset();
        }
    }

    std::optional<QString> field(const QString &key) const
    {
        const auto it = versionFields.constFind(key);
        return it == versionFields.cend() ? std::nullopt : std::optional<QString>(*it);
    }

    // Has to run before currentChart changes, because it files under the name current at that
    // moment. Without a chart or a version text nothing is filed, but the state is emptied all the
    // same, so no field leaks into the next version.
    void flushVersion()
    {
        flushMaintainer();
        const QString version = versionFields.value(u"version"_s);
        if (currentChart && !version.isEmpty()) {
            HelmChartVersion v;
            v.version = version;
            v.appVersion = field(u"appVersion"_s);
            v.description = field(u"description"_s);
            v.digest = field(u"digest"_s);
            v.home = field(u"home"_s);
            v.icon = field(u"icon"_s);
            v.created = parseCreated(field(u"created"_s));
            v.urls = urls;
            if (!maintainers.isEmpty())
                v.maintainers = maintainers;
            if (!keywords.isEmpty())
                v.keywords = keywords;
            if (!sources.isEmpty())
                v.sources = sources;
            // A missing field stays absent; a text other than "true", in whatever case, reads as
            // false.
            if (const auto deprecated = field(u"deprecated"_s))
                v.deprecated = deprecated->toLower() == u"true"_s;
            // The map entry appears with the first accepted version, so a chart without one is
            // left out and current() is not null for the charts parse() returns.
            chartsByName[*currentChart].append(std::move(v));
        }
        versionFields.clear();
        urls.clear();
        keywords.clear();
        sources.clear();
        maintainers.clear();
        currentListKey.reset();
    }

    QStringList *listOf(const QString &key)
    {
        if (key == u"urls"_s)
            return &urls;
        if (key == u"keywords"_s)
            return &keywords;
        if (key == u"sources"_s)
            return &sources;
        return nullptr;
    }

    void handleField(const QString &key, const QString &value)
    {
        // "annotations" has no list in listOf(); naming it here keeps a value on its line from
        // being stored as a field, and its items are passed over.
        static const QStringList listKeys{u"urls"_s, u"keywords"_s, u"sources"_s, u"maintainers"_s, u"annotations"_s};
        if (listKeys.contains(key)) {
            currentListKey = key;
            if (QStringList *list = listOf(key); list && !value.isEmpty())
                list->append(unquote(value));
            return;
        }
        currentListKey.reset();
        const QString unquoted = unquote(value);
        // Empty values are not stored, so field() reports them as absent. A key repeated within a
        // version keeps its last non-empty value.
        if (!unquoted.isEmpty())
            versionFields.insert(key, unquoted);
    }

    void line(QStringView raw)
    {
        qsizetype indent = 0;
        while (indent < raw.size() && raw[indent] == QLatin1Char(' '))
            ++indent;
        const QStringView trimmed = trimBlanks(raw);
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
            return;
        if (!inEntries) {
            if (trimmed == u"entries:")
                inEntries = true;
            return;
        }
        const bool item = trimmed.startsWith(u"- ");
        switch (indent) {
        case 0:
            // A line at the margin, such as "generated: ...", ends the section; what follows is
            // skipped until another "entries:" line.
            flushVersion();
            currentChart.reset();
            inEntries = false;
            return;
        case 2:
            if (item) {
                if (!currentChart)
                    return;
                // An item at this depth starts a new version, so the previous one is complete. The
                // text after the dash is already its first field, as in "- version: 1.0.0".
                flushVersion();
                if (const auto kv = splitKeyValue(trimmed.sliced(2)))
                    handleField(kv->first, kv->second);
            } else {
                flushVersion();
                currentChart.reset();
                // A chart is a key alone on its line ("name:"). A line that is no such key (no
                // final colon, a key with a value, a name with a control character such as a
                // NUL or a lone CR) names no chart: its block is skipped.
                if (!trimmed.endsWith(QLatin1Char(':')))
                    return;
                // YAML takes no blank before the colon into the key ("web :" is "web").
                const QStringView name = trimmed.chopped(1).trimmed();
                const bool control = std::any_of(name.begin(), name.end(), [](QChar c) {
                    return c.category() == QChar::Other_Control;
                });
                if (!name.isEmpty() && !control && !name.contains(QLatin1Char(':')))
                    currentChart = name.toString();
            }
            return;
        case 4:
            if (!currentChart)
                return;
            if (item) {
                if (!currentListKey)
                    return;
                const QString text = unquote(trimmed.sliced(2));
                if (QStringList *list = listOf(*currentListKey)) {
                    list->append(text);
                } else if (*currentListKey == u"maintainers"_s) {
                    // "- name: core" opens a maintainer that the lines at indent 6 complete. An
                    // item without a colon is taken whole as the name.
                    flushMaintainer();
                    if (const auto kv = splitKeyValue(text))
                        currentMaintainer = makeMaintainer(kv->first, kv->second);
                    else if (!text.isEmpty())
                        currentMaintainer = HelmMaintainer{text, std::nullopt, std::nullopt};
                }
                return;
            }
            if (const auto kv = splitKeyValue(trimmed)) {
                if (currentListKey == u"maintainers"_s)
                    flushMaintainer();
                handleField(kv->first, kv->second);
            }
            return;
        case 6:
            // Other nested blocks reach this depth too: the "version:" of a dependency is skipped
            // here and cannot overwrite the chart's own.
            if (!currentChart || currentListKey != u"maintainers"_s || !currentMaintainer)
                return;
            if (const auto kv = splitKeyValue(trimmed)) {
                const QString value = unquote(kv->second);
                if (kv->first == u"name"_s)
                    currentMaintainer->name = value;
                else if (kv->first == u"email"_s)
                    currentMaintainer->email = value;
                else if (kv->first == u"url"_s)
                    currentMaintainer->url = value;
            }
            return;
        default:
            return;
        }
    }
};

} // namespace

QString unquote(QStringView text)
{
    const QStringView trimmed = trimBlanks(text);
    // The size test spares a lone quote, which is first and last character at once and would give
    // a negative length. Escapes between the quotes stay as written.
    if (trimmed.size() > 1
        && ((trimmed.front() == QLatin1Char('"') && trimmed.back() == QLatin1Char('"'))
            || (trimmed.front() == QLatin1Char('\'') && trimmed.back() == QLatin1Char('\''))))
        return trimmed.sliced(1, trimmed.size() - 2).toString();
    return trimmed.toString();
}

std::optional<std::pair<QString, QString>> splitKeyValue(QStringView text)
{
    // The first colon separates, so a value may hold more of them: "a: b:c" gives "a" and "b:c".
    // An empty value is valid, which is how "urls:" arrives.
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return std::nullopt;
    const QStringView key = trimBlanks(text.first(colon));
    if (key.isEmpty())
        return std::nullopt;
    return std::pair{key.toString(), trimBlanks(text.sliced(colon + 1)).toString()};
}

std::optional<QDateTime> parseCreated(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    // Full date, "T", time, optional fraction, then "Z" or an offset with a colon.
    static const QRegularExpression form(
        u"^(\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2})(\\.(\\d+))?(Z|[+-]\\d{2}:\\d{2})$"_s);
    const QString value = unquote(*text);
    const QRegularExpressionMatch match = form.match(value);
    if (!match.hasMatch())
        return std::nullopt;
    // Qt reads at most milliseconds: longer fractions (helm writes nanoseconds) are cut.
    QString normalized = match.captured(1);
    // Padding keeps the fraction's value: ".5" becomes ".500", and ".123456789" is cut to ".123".
    if (match.hasCaptured(3))
        normalized += QLatin1Char('.') + match.captured(3).left(3).leftJustified(3, QLatin1Char('0'));
    normalized += match.captured(4);
    const QDateTime date = QDateTime::fromString(normalized, Qt::ISODateWithMs);
    // The pattern checks digits, not ranges, so a month 13 passes it and is rejected here.
    if (!date.isValid())
        return std::nullopt;
    return date.toUTC();
}

HelmMaintainer makeMaintainer(const QString &key, const QString &value)
{
    const QString text = unquote(value);
    if (key == u"email"_s)
        return {QString(), text, std::nullopt};
    if (key == u"url"_s)
        return {QString(), std::nullopt, text};
    return {text, std::nullopt, std::nullopt};
}

QList<HelmChartEntry> parse(QStringView text, const QString &repoId)
{
    Reader reader;
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = text.size();
        QStringView line = text.sliced(start, end - start);
        if (line.endsWith(QLatin1Char('\r'))) // CRLF files read like LF ones
            line.chop(1);
        reader.line(line);
        start = end + 1;
    }
    // The last version has no following line to complete it. If the section has already ended, no
    // chart is current and this files nothing.
    reader.flushVersion();
    QList<HelmChartEntry> charts;
    charts.reserve(qsizetype(reader.chartsByName.size()));
    // std::map orders by QString's operator<, the ordinary case-sensitive code-unit order.
    for (auto &[name, versions] : reader.chartsByName)
        charts.append(HelmChartEntry{repoId, name, std::move(versions)});
    return charts;
}

} // namespace obre::HelmIndexParser
