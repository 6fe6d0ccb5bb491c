/*
 * Keeps the steps of the store's runbooks in memory and answers text queries over them. A change
 * of the store's list or of a watched folder leads to refresh(), which hands copies of the project
 * list and the last entries to readEntries() on a background pool. The finished handler swaps the
 * result in, adjusts the watched folders and emits updated(). One read is awaited at a time, and
 * requests arriving meanwhile collapse into one more. search() works only on the entries it is
 * given and calls snippet() for script hits.
 */
#include "runbooks/explorer/RunbookSearchIndex.h"

#include "core/BackgroundPool.h"
#include "core/BlankText.h"

#include <QFileInfo>
#include <QTextBoundaryFinder>
#include <QtConcurrent/QtConcurrentRun>

namespace obre {

QString RunbookSearchHit::badge(Kind kind)
{
    switch (kind) {
    case Kind::runbook:
        return QStringLiteral("RUNBOOK");
    case Kind::step:
        return QStringLiteral("STEP");
    case Kind::script:
        return QStringLiteral("SCRIPT");
    }
    return {};
}

QString RunbookSearchHit::badgeColor(Kind kind)
{
    switch (kind) {
    case Kind::runbook:
        return QStringLiteral("#818CF8");
    case Kind::step:
        return QStringLiteral("#64B5F6");
    case Kind::script:
        return QStringLiteral("#4ADE80");
    }
    return {};
}

// Covers the same fields as operator==, so equal hits hash alike. Each optional is mixed in after
// a bool, which keeps a missing value apart from a present but empty one.
size_t qHash(const RunbookSearchHit &hit, size_t seed) noexcept
{
    size_t hash = qHashMulti(seed, hit.id, int(hit.kind), hit.projectId, hit.projectName);
    hash = hit.stepId ? qHashMulti(hash, true, *hit.stepId) : qHashMulti(hash, false);
    hash = hit.stepTitle ? qHashMulti(hash, true, *hit.stepTitle) : qHashMulti(hash, false);
    hash = hit.runtime ? qHashMulti(hash, true, int(*hit.runtime)) : qHashMulti(hash, false);
    hash = hit.snippet ? qHashMulti(hash, true, *hit.snippet) : qHashMulti(hash, false);
    return hit.highlight ? qHashMulti(hash, true, hit.highlight->first, hit.highlight->second) : qHashMulti(hash, false);
}

namespace {

QString canonicalId(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// Grapheme boundaries of the text, as UTF-16 positions, both ends included.
QList<qsizetype> graphemeBoundaries(const QString &text)
{
    // Positions count UTF-16 units: "e" plus a combining accent plus "x" gives 0, 2, 3. An empty
    // text gives the single bound 0, so the list is never empty and last() is valid.
    QList<qsizetype> bounds{0};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() > 0)
        bounds << finder.position();
    if (bounds.last() != text.size())
        bounds << text.size();
    return bounds;
}

// Reads the runbooks whose pipeline changed; `known` holds the last read of each.
QList<RunbookSearchEntry> readEntries(const QList<RunbookProject> &projects, const QHash<QUuid, RunbookSearchEntry> &known)
{
    QList<RunbookSearchEntry> out;
    for (const RunbookProject &project : projects) {
        const QString path = project.filePath(RunbookProjectStore::pipelineFileName);
        // Taken before the file is read: if the pipeline is replaced in between, the entry carries
        // the older time and the next refresh reads it again.
        const QDateTime modified = QFileInfo(path).lastModified();
        const auto it = known.constFind(project.id);
        // The project is taken fresh even when the steps are reused, so a renamed runbook is found
        // under its new name. A missing file has an invalid time and is never treated as
        // unchanged.
        if (it != known.cend() && it->pipelineModified == modified && modified.isValid()) {
            out << RunbookSearchEntry{project, it->steps, modified};
            continue;
        }
        RunbookSearchEntry entry{project, {}, modified};
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            if (const auto pipeline = RunbookPipeline::decode(file.readAll()))
                entry.steps = pipeline->steps;
        // Added even without steps, so a runbook whose pipeline does not decode can still be found
        // by name or description.
        out << entry;
    }
    return out;
}

} // namespace

RunbookSearchIndex::RunbookSearchIndex(RunbookProjectStore &store, QObject *parent) : QObject(parent), m_store(store)
{
    connect(&m_store, &RunbookProjectStore::projectsChanged, this, &RunbookSearchIndex::refresh);
    // Pipelines are replaced through a rename: watching the folders sees the new file.
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &RunbookSearchIndex::refresh);
    // Runs on the thread of the index, so the members need no lock. The entries must be replaced
    // before watchFolders(), which reads them, and before updated(), whose listeners may call
    // entries(). The flag is cleared before refresh() so that a request during the new read can
    // set it again.
    connect(&m_reading, &QFutureWatcher<QList<RunbookSearchEntry>>::finished, this, [this] {
        m_entries = m_reading.result();
        m_ready = true;
        watchFolders();
        emit updated();
        if (std::exchange(m_again, false))
            refresh();
    });
}

RunbookSearchIndex::~RunbookSearchIndex()
{
    // Blocks until a read still in progress has ended, so no worker outlives the index.
    m_reading.waitForFinished();
}

void RunbookSearchIndex::refresh()
{
    if (m_reading.isRunning()) {
        m_again = true;
        return;
    }
    // Built as a separate copy because the worker must not touch m_entries, which the UI thread
    // goes on using during the read.
    QHash<QUuid, RunbookSearchEntry> known;
    for (const RunbookSearchEntry &entry : std::as_const(m_entries))
        known.insert(entry.project.id, entry);
    m_reading.setFuture(QtConcurrent::run(backgroundPool(), readEntries, m_store.projects(), known));
}

void RunbookSearchIndex::watchFolders()
{
    // Only the difference is applied, so folders that stay keep their watch. The empty checks
    // avoid calling the watcher with nothing to change.
    QStringList folders;
    for (const RunbookSearchEntry &entry : std::as_const(m_entries))
        folders << entry.project.folderPath;
    const QStringList watched = m_watcher.directories();
    QStringList gone;
    for (const QString &folder : watched)
        if (!folders.contains(folder))
            gone << folder;
    if (!gone.isEmpty())
        m_watcher.removePaths(gone);
    QStringList added;
    for (const QString &folder : folders)
        if (!watched.contains(folder))
            added << folder;
    if (!added.isEmpty())
        m_watcher.addPaths(added);
}

std::pair<QString, std::optional<std::pair<qsizetype, qsizetype>>>
RunbookSearchIndex::snippet(const QString &script, qsizetype matchStart, qsizetype matchLength,
                            const QString &normalizedQuery)
{
    const QList<qsizetype> bounds = graphemeBoundaries(script);
    // The grapheme index at or before a UTF-16 position.
    const auto graphemeAt = [&](qsizetype position) {
        // upper_bound finds the first bound past the position, and the one before it starts the
        // grapheme. With bounds 0, 2, 3, position 1 gives index 0 and position 2 gives index 1.
        const auto it = std::upper_bound(bounds.cbegin(), bounds.cend(), position);
        return qsizetype(std::distance(bounds.cbegin(), it)) - 1;
    };
    const qsizetype first = graphemeAt(matchStart);
    qsizetype last = graphemeAt(matchStart + matchLength);
    // A match ending inside a grapheme takes in the whole of it, so the cut never splits a
    // character.
    if (bounds[last] < matchStart + matchLength)
        ++last;
    const qsizetype graphemes = bounds.size() - 1;
    // The subtraction is limited to what exists on each side. In 100 plain characters with a match
    // at 50 of length 4, from is 10 and to is 94; a match at 3 starts the cut at 0.
    const qsizetype from = first - std::min<qsizetype>(first, 40);
    const qsizetype to = last + std::min<qsizetype>(graphemes - last, 40);
    QString cut = script.mid(bounds[from], bounds[to] - bounds[from]);
    cut.replace(u'\n', QStringLiteral(" \u23CE "));
    cut.replace(u'\t', QStringLiteral("    "));
    std::optional<std::pair<qsizetype, qsizetype>> highlight;
    // Looked up again because the cut and the replacements move the match: in "a\nfoo" it sits at
    // 2, in the cut at 4. A query with a tab or line break inside finds nothing here, and the
    // snippet goes without highlight.
    if (const qsizetype at = cut.toLower().indexOf(normalizedQuery); at >= 0)
        highlight = std::pair{at, normalizedQuery.size()};
    return {cut, highlight};
}

QList<RunbookSearchHit> RunbookSearchIndex::search(const QList<RunbookSearchEntry> &entries, const QString &query)
{
    const QString needle = trimSpacesAndTabs(query).toLower();
    QList<RunbookSearchHit> hits;
    // Every string contains the empty one, so a blank query would otherwise match everything.
    if (needle.isEmpty())
        return hits;
    for (const RunbookSearchEntry &entry : entries) {
        const RunbookMetadata &meta = entry.project.metadata;
        const QString projectId = canonicalId(entry.project.id);
        RunbookSearchHit base;
        base.projectId = entry.project.id;
        base.projectName = meta.name;
        // A name match suppresses the separate description hit and shows the description as its
        // snippet, so a runbook gives at most one hit of its own. Both keep the default kind,
        // runbook.
        if (meta.name.toLower().contains(needle)) {
            RunbookSearchHit hit = base;
            hit.id = QStringLiteral("rb:") + projectId;
            if (!meta.description.isEmpty())
                hit.snippet = meta.description;
            hits << hit;
        } else if (meta.description.toLower().contains(needle)) {
            RunbookSearchHit hit = base;
            hit.id = QStringLiteral("rb-desc:") + projectId;
            hit.snippet = meta.description;
            hits << hit;
        }
        for (const RunbookPipelineStep &step : entry.steps) {
            RunbookSearchHit stepBase = base;
            stepBase.stepId = step.id;
            stepBase.stepTitle = step.title.isEmpty() ? QStringLiteral("step") : step.title;
            stepBase.runtime = step.runtime;
            const QString ids = projectId + u'/' + canonicalId(step.id);
            if (step.title.toLower().contains(needle)) {
                RunbookSearchHit hit = stepBase;
                hit.kind = RunbookSearchHit::Kind::step;
                hit.id = QStringLiteral("st:") + ids;
                hits << hit;
            }
            // Matched on the lower-cased script: its positions are the script's own only when
            // lower-casing kept the length, which holds for the scripts' texts in practice;
            // otherwise the match is looked up again case-insensitively.
            const QString lowered = step.script.toLower();
            qsizetype at = lowered.indexOf(needle);
            if (at < 0)
                continue;
            qsizetype length = needle.size();
            if (lowered.size() != step.script.size()) {
                at = step.script.indexOf(needle, 0, Qt::CaseInsensitive);
                if (at < 0)
                    at = 0, length = 0;
            }
            RunbookSearchHit hit = stepBase;
            hit.kind = RunbookSearchHit::Kind::script;
            hit.id = QStringLiteral("sc:") + ids;
            auto [cut, highlight] = snippet(step.script, at, length, needle);
            hit.snippet = cut;
            hit.highlight = highlight;
            hits << hit;
        }
    }
    return hits;
}

} // namespace obre

#include "moc_RunbookSearchIndex.cpp"
