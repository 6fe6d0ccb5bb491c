/*
 * Sums up an edit of YAML text as line counts, a bounded diff and the topmost changed keys, with
 * Secret values masked. yamlChangeSummary compares the two texts by line membership, reads both
 * masks, and joins them before it builds paths or diff lines. Paths come from yamlFieldPaths, run
 * over a masked copy of the lines, and are then cut by shownPath. The mask's lines, the text's
 * lines and the paths share one index, so none of these lists may skip an entry. yamlCreateDiff
 * handles a new object with one mask and no comparison.
 */
#include "kubernetes/workspace/YAMLChangeSummary.h"

#include "kubernetes/models/K8sSecretMask.h"

#include <QSet>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace obre {

namespace {

constexpr int diffLinesEachWay = 60;
constexpr qsizetype diffLimit = 4000;
// The note added after a cut has 14 characters, so a cut diff ends at 3994 and stays within the
// limit.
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

// A line within a Secret value keeps its indentation, so that the keys around it keep their
// paths, and opens no key of its own.
QStringList pathLines(const QStringList &lines, const K8sSecretMask &mask)
{
    QStringList out;
    out.reserve(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // The mask must come from the same text as the lines, since both are read by one index. An
        // entry without text marks a line that may not be shown.
        if (const std::optional<QString> &shown = mask.lines()[i]) {
            out << *shown;
            continue;
        }
        qsizetype indentation = 0;
        while (indentation < lines[i].size() && lines[i][indentation] == u' ')
            ++indentation;
        out << QString(indentation, u' ') + u'…';
    }
    return out;
}

// A path is cut before the first key that holds a value.
QString shownPath(const QString &path, const K8sSecretMask &mask)
{
    // When a key holds a value, the path ends before it: "data.token.x" becomes "data" if "token"
    // is such a key. If the first key is one, nothing is left, and yamlChangeSummary drops the
    // empty path.
    if (!mask.holdsValue(path))
        return path;
    QStringList kept;
    for (const QString &key : path.split(u'.')) {
        if (mask.holdsValue(key))
            break;
        kept << key;
    }
    return kept.join(u'.');
}

} // namespace

QStringList yamlFieldPaths(const QStringList &lines)
{
    // The keys enclosing the current line, outermost first, with indentations that strictly
    // increase.
    QList<std::pair<qsizetype, QString>> stack;
    QStringList paths;
    paths.reserve(lines.size());
    for (const QString &line : lines) {
        qsizetype indentation = 0;
        while (indentation < line.size() && line[indentation] == u' ')
            ++indentation;
        // A line closes the keys at its own depth or deeper. The lines "spec:", "  replicas: 3"
        // and "status:" thus give "spec", "spec.replicas" and "status".
        while (!stack.isEmpty() && stack.last().first >= indentation)
            stack.removeLast();
        const QStringView content = trimmedOfBlanks(line);
        const qsizetype colon = content.indexOf(u':');
        if (colon > 0) {
            QStringView key = trimmedOfBlanks(content.left(colon));
            // For "- name: web" the key is "name", kept at the indentation of the dash.
            if (key.startsWith(u"- "))
                key = key.mid(2);
            if (!key.isEmpty() && !key.startsWith(u'#'))
                stack.append({indentation, key.toString()});
        }
        QStringList keys;
        for (const auto &entry : std::as_const(stack))
            keys << entry.second;
        // A line without a key of its own gets the path of the keys around it. Empty paths are
        // added too, to keep one entry for each line.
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

    YAMLChangeSummary summary;
    std::optional<K8sSecretMask> oldMask = K8sSecretMask::read(oldText);
    std::optional<K8sSecretMask> newMask = K8sSecretMask::read(newText);
    if (!oldMask || !newMask) {
        // What a text that is not YAML holds cannot be told apart: it is only counted.
        for (const QString &line : oldLines)
            summary.linesRemoved += newSet.contains(line) ? 0 : 1;
        for (const QString &line : newLines)
            summary.linesAdded += oldSet.contains(line) ? 0 : 1;
        return summary;
    }
    // Both masks take in each other before any path or diff line is made, so the calls below work
    // with the joined masks.
    oldMask->alsoHide(*newMask);
    newMask->alsoHide(*oldMask);
    const QStringList oldPaths = yamlFieldPaths(pathLines(oldLines, *oldMask));
    const QStringList newPaths = yamlFieldPaths(pathLines(newLines, *newMask));

    QSet<QString> changed;
    QString removedDiff;
    QString addedDiff;
    for (qsizetype i = 0; i < oldLines.size(); ++i) {
        if (newSet.contains(oldLines[i]))
            continue;
        // The count goes up for lines past the 60th as well, so it stays the full number. A line
        // the mask withholds uses up one of the 60 places but adds no text.
        if (summary.linesRemoved++ < diffLinesEachWay)
            if (const std::optional<QString> &line = oldMask->lines()[i])
                removedDiff += u"- "_s + oldMask->hideValues(*line) + u'\n';
        if (!oldPaths[i].isEmpty())
            changed.insert(shownPath(oldPaths[i], *oldMask));
    }
    for (qsizetype i = 0; i < newLines.size(); ++i) {
        if (oldSet.contains(newLines[i]))
            continue;
        if (summary.linesAdded++ < diffLinesEachWay)
            if (const std::optional<QString> &line = newMask->lines()[i])
                addedDiff += u"+ "_s + newMask->hideValues(*line) + u'\n';
        if (!newPaths[i].isEmpty())
            changed.insert(shownPath(newPaths[i], *newMask));
    }
    changed.remove(QString());
    QStringList sorted(changed.begin(), changed.end());
    // Sorting puts a key before the keys under it, which the single pass below relies on: "spec",
    // "spec.replicas" and "status" shrink to "spec" and "status".
    sorted.sort();
    for (const QString &path : std::as_const(sorted)) {
        // The added dot keeps "specs" from passing as a child of "spec".
        const bool underKept = std::ranges::any_of(
            summary.changedPaths, [&](const QString &kept) { return path.startsWith(kept + u'.'); });
        if (!underKept)
            summary.changedPaths << path;
    }
    // Removed lines come first, so the cut falls on added lines before it reaches them.
    summary.diff = bounded(removedDiff + addedDiff);
    return summary;
}

QString yamlCreateDiff(const QString &text)
{
    const std::optional<K8sSecretMask> mask = K8sSecretMask::read(text);
    if (!mask)
        return {};
    QString diff;
    for (const std::optional<QString> &line : mask->lines()) {
        if (!line)
            continue;
        // The break goes before a line, not after it, so this diff has no line break at its end.
        if (!diff.isEmpty())
            diff += u'\n';
        diff += u"+ "_s + mask->hideValues(*line);
        if (diff.size() > diffLimit)
            break; // the rest is cut off anyway
    }
    return bounded(std::move(diff));
}

} // namespace obre
