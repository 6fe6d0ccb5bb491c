#include "kubernetes/workspace/YAMLChangeSummary.h"

#include <QSet>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace obre {

namespace {

constexpr int diffLinesEachWay = 60;
constexpr qsizetype diffLimit = 4000;
constexpr qsizetype diffKept = 3980;

QString bounded(QString diff)
{
    if (diff.size() > diffLimit)
        diff = diff.left(diffKept) + u"\n… (truncated)"_s;
    return diff;
}

QStringView trimmedOfBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && (text[begin] == u' ' || text[begin] == u'\t'))
        ++begin;
    while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.mid(begin, end - begin);
}

bool isSecret(const QStringList &lines)
{
    return std::ranges::any_of(lines, [](const QString &line) {
        return !line.startsWith(u' ') && trimmedOfBlanks(line) == u"kind: Secret"_s;
    });
}

bool holdsSecretValue(const QString &path)
{
    return path == u"data"_s || path == u"stringData"_s || path.startsWith(u"data."_s)
        || path.startsWith(u"stringData."_s);
}

// The line as the diff may show it: in a Secret a value under data or stringData becomes
// "<redacted>", its key kept; a continuation line of such a value is left out entirely.
std::optional<QString> shown(const QString &line, const QString &path, bool secret)
{
    if (!secret || !holdsSecretValue(path))
        return line;
    const qsizetype colon = line.indexOf(u':');
    if (path.contains(u'.') && colon > 0) {
        const QStringView value = trimmedOfBlanks(QStringView(line).mid(colon + 1));
        if (value.isEmpty())
            return line;
        return line.left(colon + 1) + u" <redacted>"_s;
    }
    if (path.contains(u'.'))
        return std::nullopt;
    return line; // the "data:" line itself
}

} // namespace

QStringList yamlFieldPaths(const QStringList &lines)
{
    QList<std::pair<qsizetype, QString>> stack;
    QStringList paths;
    paths.reserve(lines.size());
    for (const QString &line : lines) {
        qsizetype indentation = 0;
        while (indentation < line.size() && line[indentation] == u' ')
            ++indentation;
        while (!stack.isEmpty() && stack.last().first >= indentation)
            stack.removeLast();
        const QStringView content = trimmedOfBlanks(line);
        const qsizetype colon = content.indexOf(u':');
        if (colon > 0) {
            QStringView key = trimmedOfBlanks(content.left(colon));
            if (key.startsWith(u"- "))
                key = key.mid(2);
            if (!key.isEmpty() && !key.startsWith(u'#'))
                stack.append({indentation, key.toString()});
        }
        QStringList keys;
        for (const auto &entry : std::as_const(stack))
            keys << entry.second;
        paths << keys.join(u'.');
    }
    return paths;
}

YAMLChangeSummary yamlChangeSummary(const QString &oldText, const QString &newText)
{
    const QStringList oldLines = oldText.split(u'\n');
    const QStringList newLines = newText.split(u'\n');
    const QSet<QString> oldSet(oldLines.begin(), oldLines.end());
    const QSet<QString> newSet(newLines.begin(), newLines.end());
    const QStringList oldPaths = yamlFieldPaths(oldLines);
    const QStringList newPaths = yamlFieldPaths(newLines);
    const bool secret = isSecret(oldLines) || isSecret(newLines);

    YAMLChangeSummary summary;
    QSet<QString> changed;
    QString removedDiff;
    QString addedDiff;
    for (qsizetype i = 0; i < oldLines.size(); ++i) {
        if (newSet.contains(oldLines[i]))
            continue;
        if (summary.linesRemoved++ < diffLinesEachWay)
            if (const auto line = shown(oldLines[i], oldPaths[i], secret))
                removedDiff += u"- "_s + *line + u'\n';
        if (!oldPaths[i].isEmpty())
            changed.insert(oldPaths[i]);
    }
    for (qsizetype i = 0; i < newLines.size(); ++i) {
        if (oldSet.contains(newLines[i]))
            continue;
        if (summary.linesAdded++ < diffLinesEachWay)
            if (const auto line = shown(newLines[i], newPaths[i], secret))
                addedDiff += u"+ "_s + *line + u'\n';
        if (!newPaths[i].isEmpty())
            changed.insert(newPaths[i]);
    }
    QStringList sorted(changed.begin(), changed.end());
    sorted.sort();
    for (const QString &path : std::as_const(sorted)) {
        const bool underKept = std::ranges::any_of(
            summary.changedPaths, [&](const QString &kept) { return path.startsWith(kept + u'.'); });
        if (!underKept)
            summary.changedPaths << path;
    }
    summary.diff = bounded(removedDiff + addedDiff);
    return summary;
}

QString yamlCreateDiff(const QString &text)
{
    const QStringList lines = text.split(u'\n');
    const QStringList paths = yamlFieldPaths(lines);
    const bool secret = isSecret(lines);
    QStringList diff;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (const auto line = shown(lines[i], paths[i], secret))
            diff << u"+ "_s + *line;
    return bounded(diff.join(u'\n'));
}

} // namespace obre
