/*
 * Keeps the rows and folder sizes of one folder on the browser's own thread while workers do the
 * disk work. load() lists a folder on the background pool; applyFirst() may show its first rows,
 * and apply() puts the whole listing in place and queues the sizes. Each measurement comes back
 * through record() into m_pendingSizes, and flushPendingSizes() publishes what has gathered in one
 * signal. Work is not awaited: it carries the value m_loadGeneration or m_sizeGeneration had when
 * it started, and a result whose number is no longer current is dropped.
 */
#include "files/local/LocalFileBrowser.h"

#include "core/BackgroundPool.h"
#include "files/local/FolderSizeService.h"
#include "files/local/LocalFileListing.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace obre::localfiles {

struct LocalFileBrowser::Listing {
    std::expected<QList<LocalFileItem>, ListingError> result;
    // The folders measured without being asked, found on the worker: resolving paths may
    // touch the disk.
    QStringList automaticSizes;
    // The first entries read of a folder still being read.
    bool first = false;
};

namespace {

// Rows enough for a tall window; a folder with more shows these while the rest is read.
constexpr qsizetype firstScreenful = 200;

// Runs on the worker. The cheap tests come first, since realPath() may touch the disk. The list
// holds the paths as listed, not the resolved ones, because the size maps are keyed by
// item.path().
QStringList automaticallyMeasured(const QList<LocalFileItem> &items, const LocalFilePlaces &places)
{
    QStringList folders;
    for (const LocalFileItem &item : items) {
        if (!item.isDirectory || item.isSymlink || !item.modified || LocalFilePlaces::isHeavyName(item.name()))
            continue;
        const QString path = item.path();
        const QString real = realPath(path);
        if (places.personalFolders.contains(real) || places.isRestrictedRealPath(real))
            continue;
        folders << path;
    }
    return folders;
}

} // namespace

// m_ownSizes has to be declared before m_sizes, which binds to the service it owns. A service
// given in the options is only borrowed and has to outlive the browser's use of it.
LocalFileBrowser::LocalFileBrowser(const QString &startPath, Options options, QObject *parent)
    : QObject(parent)
    , m_places(options.places ? *options.places : LocalFilePlaces::system())
    , m_ownSizes(options.sizes ? nullptr : std::make_unique<FolderSizeService>())
    , m_sizes(options.sizes ? *options.sizes : *m_ownSizes)
    , m_automaticSizes(options.automaticFolderSizes)
    , m_currentPath(m_places.confine(startPath))
{
    m_flushTimer.setSingleShot(true);
    m_flushTimer.setInterval(options.flushDelayMs);
    connect(&m_flushTimer, &QTimer::timeout, this, &LocalFileBrowser::flushPendingSizes);
}

// Cancelling first lets the browser's own service, destroyed after this body, wait only until its
// walks next check for cancellation.
LocalFileBrowser::~LocalFileBrowser()
{
    cancelSizeCalculations();
}

bool LocalFileBrowser::canGoUp() const
{
    return realPath(m_currentPath) != m_places.root;
}

void LocalFileBrowser::navigate(const QString &path)
{
    // The sizes shown go when the new listing comes: a folder that fails to open leaves the
    // listing and its sizes as they were.
    load(m_places.confine(path));
}

void LocalFileBrowser::goUp()
{
    if (!canGoUp())
        return;
    const QString parent = QDir::cleanPath(m_currentPath + QStringLiteral("/.."));
    if (parent != m_currentPath)
        navigate(parent);
}

void LocalFileBrowser::refresh()
{
    forgetSizes();
    load();
}

void LocalFileBrowser::fileChanged(const QString &path)
{
    const QString file = QDir::cleanPath(path);
    const QString folder = QFileInfo(file).path();
    if (m_loading) {
        // A listing of the file's folder under way may have read it before it changed: it is
        // read again. A listing of another folder (a navigation) is left to finish.
        if (folder == QDir::cleanPath(m_loadingPath))
            load(m_loadingPath);
        return;
    }
    if (folder != QDir::cleanPath(m_currentPath))
        return;
    const quint64 generation = m_loadGeneration;
    // Two saves in a row: only the later reading applies, whichever comes back first.
    const quint64 reading = ++m_lastFileReading;
    m_fileReadings.insert(file, reading);
    auto *watcher = new QFutureWatcher<std::optional<LocalFileItem>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation, reading, file] {
        watcher->deleteLater();
        // Readings count from 1, and value() gives 0 for a missing file. If readings 1 and 2 are
        // out and 2 returns first, it removes the entry, and 1 then finds 0 and is dropped.
        if (m_fileReadings.value(file) != reading)
            return;
        m_fileReadings.remove(file);
        // A newer listing shows the file as it is.
        if (generation != m_loadGeneration || m_loading)
            return;
        const std::optional<LocalFileItem> described = watcher->result();
        const auto row = std::find_if(m_items.begin(), m_items.end(),
                                      [&](const LocalFileItem &item) { return QDir::cleanPath(item.path()) == file; });
        // A row that came, went or changed between file and folder alters the listing itself, so
        // it is read again; otherwise the row is updated where it stands.
        if (row == m_items.end() || !described || described->isDirectory != row->isDirectory) {
            load();
            return;
        }
        row->isSymlink = described->isSymlink;
        row->size = described->size;
        row->permissions = described->permissions;
        row->modified = described->modified;
        emit itemsChanged();
    });
    watcher->setFuture(QtConcurrent::run(backgroundPool(), [file] { return describeFile(file); }));
}

void LocalFileBrowser::forgetSizes()
{
    // Cancelled before the maps are emptied: the new generation keeps late results from filling
    // them again.
    cancelSizeCalculations();
    m_folderSizes.clear();
    m_partialSizes.clear();
    m_pendingSizes.clear();
    emit folderSizesChanged();
}

void LocalFileBrowser::load(const std::optional<QString> &path)
{
    const QString target = path.value_or(m_currentPath);
    const QString previous = m_currentPath;
    m_loadingPath = target;
    setError(std::nullopt);
    setLoading(true);
    // Older loads are not stopped, only outdated: their workers run on and their results fail the
    // generation test.
    const quint64 generation = ++m_loadGeneration;
    QPointer<LocalFileBrowser> self(this);
    // The worker gets its own copy of the places, so it does not touch the browser, which may be
    // gone before the listing ends.
    const LocalFilePlaces places = m_places;
    // Two results: the first screenful as soon as it is read (a large folder's), then the
    // whole sorted listing.
    auto future = QtConcurrent::run(backgroundPool(), [target, places](QPromise<Listing> &promise) {
        const auto first = [&promise](QList<LocalFileItem> items) {
            promise.addResult(Listing{std::move(items), {}, true});
        };
        Listing listing{listFolder(target, places, first, firstScreenful), {}};
        if (listing.result)
            listing.automaticSizes = automaticallyMeasured(*listing.result, places);
        promise.addResult(std::move(listing));
    });
    auto *watcher = new QFutureWatcher<Listing>(this);
    connect(watcher, &QFutureWatcher<Listing>::resultReadyAt, this, [this, watcher, generation, target](int index) {
        const Listing listing = watcher->resultAt(index);
        if (listing.first)
            applyFirst(generation, target, listing);
    });
    connect(watcher, &QFutureWatcher<Listing>::finished, this, [this, watcher, generation, target, previous] {
        watcher->deleteLater();
        const QFuture<Listing> done = watcher->future();
        // One result, or two when a first screenful was sent; the last is the whole listing either
        // way.
        if (done.resultCount() > 0)
            apply(generation, target, previous, done.resultAt(done.resultCount() - 1));
    });
    watcher->setFuture(future);
}

void LocalFileBrowser::applyFirst(quint64 generation, const QString &target, const Listing &listing)
{
    if (generation != m_loadGeneration || !listing.result)
        return;
    // Still loading: the whole listing replaces these rows when it is read and sorted.
    forgetSizes();
    m_items = *listing.result;
    const bool moved = m_currentPath != target;
    m_currentPath = target;
    emit itemsChanged();
    if (moved)
        emit currentPathChanged(m_currentPath);
}

void LocalFileBrowser::apply(quint64 generation, const QString &target, const QString &previous,
                             const Listing &listing)
{
    if (generation != m_loadGeneration)
        return;
    if (listing.result) {
        forgetSizes();
        m_items = *listing.result;
        // False when applyFirst() has already moved to the target, so one navigation announces its
        // path once.
        const bool moved = m_currentPath != target;
        m_currentPath = target;
        emit itemsChanged();
        if (moved)
            emit currentPathChanged(m_currentPath);
        setLoading(false);
        startAutomaticSizes(listing.automaticSizes);
        return;
    }
    m_currentPath = previous;
    // Only a restricted folder empties the rows; after any other error they stay beside the
    // message.
    if (listing.result.error().kind == ListingError::Kind::restricted) {
        forgetSizes();
        m_items.clear();
        emit itemsChanged();
    }
    setError(listing.result.error().message);
    setLoading(false);
}

void LocalFileBrowser::startAutomaticSizes(const QStringList &queued)
{
    if (!m_automaticSizes)
        return;
    // Every eligible folder is queued; the service measures a few at a time.
    QHash<QString, FolderSizeState> sizes;
    sizes.reserve(queued.size());
    for (const QString &path : queued)
        sizes.insert(path, FolderSizeState::calculating());
    m_folderSizes = sizes;
    emit folderSizesChanged();
    for (const QString &path : queued)
        requestSize(path);
}

void LocalFileBrowser::calculateFolderSize(const LocalFileItem &item)
{
    if (!item.isDirectory)
        return;
    const auto found = m_folderSizes.constFind(item.path());
    // A failed size does not stop here, so asking again retries it.
    if (found != m_folderSizes.cend()
        && (found->is(FolderSizeState::Case::calculated) || found->is(FolderSizeState::Case::calculating)))
        return;
    m_folderSizes.insert(item.path(), FolderSizeState::calculating());
    emit folderSizesChanged();
    requestSize(item.path());
}

void LocalFileBrowser::requestSize(const QString &path)
{
    const quint64 generation = m_sizeGeneration;
    QPointer<LocalFileBrowser> self(this);
    auto progress = [self, generation, path](qint64 bytes) {
        // Called on the walking thread: the maps belong to the browser's thread, so the number is
        // posted there.
        QMetaObject::invokeMethod(
            self.data(),
            [self, generation, path, bytes] {
                // A posted number can arrive after the folder was left or its measurement ended;
                // without the task test it would put a partial size back beside the final one.
                if (self && generation == self->m_sizeGeneration && self->m_sizeTasks.contains(path)) {
                    self->m_partialSizes.insert(path, bytes);
                    // A running timer is left alone: progress can come every 100 ms or so, and
                    // restarting a 250 ms timer each time would put the update off for the whole
                    // walk.
                    if (!self->m_flushTimer.isActive())
                        self->m_flushTimer.start();
                }
            },
            Qt::QueuedConnection);
    };
    if (QFutureWatcher<std::optional<qint64>> *old = m_sizeTasks.take(path)) {
        // Disconnected before it is cancelled, or the old task would record a failure for a path
        // that is being measured anew in the same generation.
        old->disconnect(this);
        old->cancel();
        old->deleteLater();
    }
    auto *watcher = new QFutureWatcher<std::optional<qint64>>(this);
    m_sizeTasks.insert(path, watcher);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation, path] {
        watcher->deleteLater();
        if (m_sizeTasks.value(path) == watcher)
            m_sizeTasks.remove(path);
        const std::optional<qint64> bytes =
            watcher->future().isCanceled() || watcher->future().resultCount() == 0 ? std::nullopt : watcher->result();
        record(generation, path, bytes ? FolderSizeState::calculated(*bytes) : FolderSizeState::failed());
    });
    watcher->setFuture(m_sizes.size(path, progress));
}

void LocalFileBrowser::record(quint64 generation, const QString &path, FolderSizeState state)
{
    // A result for a folder that has been left, or from before a refresh, changes nothing.
    if (generation != m_sizeGeneration)
        return;
    m_pendingSizes.insert(path, state);
    // start() restarts a running timer, so results less than the delay apart share one signal: at
    // 0, 100 and 200 ms with a delay of 250, it comes at 450.
    m_flushTimer.start();
}

void LocalFileBrowser::flushPendingSizes()
{
    for (auto it = m_pendingSizes.cbegin(); it != m_pendingSizes.cend(); ++it) {
        m_folderSizes.insert(it.key(), it.value());
        m_partialSizes.remove(it.key());
    }
    m_pendingSizes.clear();
    // Also sent when nothing was pending, as new partial sizes start the same timer.
    emit folderSizesChanged();
}

void LocalFileBrowser::cancelSizeCalculations()
{
    // disconnect() silences the watchers, but progress already posted can only be told apart by
    // the new generation.
    ++m_sizeGeneration;
    for (QFutureWatcher<std::optional<qint64>> *watcher : std::as_const(m_sizeTasks)) {
        watcher->disconnect(this);
        watcher->cancel();
        watcher->deleteLater();
    }
    m_sizeTasks.clear();
    m_flushTimer.stop();
}

void LocalFileBrowser::stopSizeCalculations()
{
    // Flushed first, because cancelling stops the timer and sizes already measured would stay
    // unpublished.
    if (!m_pendingSizes.isEmpty())
        flushPendingSizes();
    const QStringList running = m_sizeTasks.keys();
    cancelSizeCalculations();
    bool changed = false;
    for (const QString &path : running) {
        const auto found = m_folderSizes.constFind(path);
        // A folder left marked as calculating would be refused by calculateFolderSize() from then
        // on.
        if (found != m_folderSizes.cend() && found->is(FolderSizeState::Case::calculating)) {
            m_folderSizes.remove(path);
            changed = true;
        }
        // remove() stands on the left so that it runs even when changed is already true.
        changed = m_partialSizes.remove(path) > 0 || changed;
    }
    if (changed)
        emit folderSizesChanged();
}

void LocalFileBrowser::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    emit loadingChanged(loading);
}

void LocalFileBrowser::setError(std::optional<QString> error)
{
    if (m_error == error)
        return;
    m_error = std::move(error);
    emit errorChanged();
}

} // namespace obre::localfiles

#include "moc_LocalFileBrowser.cpp"
