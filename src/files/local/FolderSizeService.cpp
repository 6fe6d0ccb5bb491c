/*
 * Measures folders on a pool of its own and answers from a cache where it can. A request resolves
 * its path, turns restricted and personal folders away, asks the cache, and only then walks the
 * tree on the same pool thread. The walk keeps an explicit stack of folders instead of recursing
 * and tells the cache about each folder before opening it. Once begun, a walk ends in exactly one
 * finishWalk() on each way out, with no size when it was cancelled or the top folder would not
 * open.
 */
#include "files/local/FolderSizeService.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPromise>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace obre::localfiles {

namespace {

// Inode numbers are unique only within one filesystem, so the device is part of the identity.
struct FileId {
    dev_t device;
    ino_t inode;
    bool operator==(const FileId &) const = default;
};

size_t qHash(const FileId &id, size_t seed = 0)
{
    return ::qHash(quint64(id.inode), seed) ^ ::qHash(quint64(id.device));
}

} // namespace

FolderSizeService::FolderSizeService(const LocalFilePlaces &places)
    : m_places(places)
{
    m_pool.setMaxThreadCount(parallelWalks);
}

FolderSizeService::~FolderSizeService()
{
    // Requests still queued are dropped; running ones must be waited for, as their lambdas use
    // this object's places and cache.
    m_pool.clear();
    m_pool.waitForDone();
}

QFuture<std::optional<qint64>> FolderSizeService::size(const QString &path, Progress progress)
{
    return QtConcurrent::run(&m_pool, [this, path, progress](QPromise<std::optional<qint64>> &promise) {
        const QString real = realPath(path);
        if (promise.isCanceled() || m_places.isRestrictedRealPath(real) || m_places.personalFolders.contains(real)) {
            promise.addResult(std::nullopt);
            return;
        }
        if (const std::optional<qint64> cached = m_cache.cachedSize(real)) {
            promise.addResult(cached);
            return;
        }
        promise.addResult(measure(real, [&promise] { return promise.isCanceled(); }, progress));
    });
}

std::optional<qint64> FolderSizeService::measure(const QString &realPath, const std::function<bool()> &cancelled,
                                                 const Progress &progress)
{
    const QByteArray top = QFile::encodeName(realPath);
    struct stat topStat {};
    if (::lstat(top.constData(), &topStat) != 0)
        return std::nullopt;
    if (!S_ISDIR(topStat.st_mode))
        return qint64(topStat.st_size);
    const QString topName = realPath.section(QLatin1Char('/'), -1);
    // A heavy top folder is a known zero, not a failure, and begins no walk.
    if (LocalFilePlaces::isHeavyName(topName))
        return 0;

    FolderSizeCache::Walk walk = m_cache.beginWalk();
    QSet<FileId> visited{FileId{topStat.st_dev, topStat.st_ino}};
    std::vector<QByteArray> pending{top};
    qint64 total = 0;
    bool first = true;
    QElapsedTimer sinceProgress;
    sinceProgress.start();
    quint64 entries = 0;

    while (!pending.empty()) {
        if (cancelled()) {
            m_cache.finishWalk(walk, realPath, std::nullopt);
            return std::nullopt;
        }
        const QByteArray folder = std::move(pending.back());
        pending.pop_back();
        // Watched before it is opened: a change made while the folder is being read then reaches
        // the cache, which would otherwise keep a stale total.
        m_cache.watch(walk, QFile::decodeName(folder));
        const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
        DIR *dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
        if (!dir) {
            // fdopendir() owns the descriptor only when it succeeds.
            if (fd >= 0)
                ::close(fd);
            if (first) {
                m_cache.finishWalk(walk, realPath, std::nullopt);
                return std::nullopt;
            }
            continue; // an unreadable subfolder counts nothing
        }
        first = false;
        m_foldersRead.fetch_add(1);
        while (const dirent *entry = ::readdir(dir)) {
            const char *name = entry->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            // Asked once every 1024 entries, counted across folders, so that one huge folder can
            // still be cancelled midway.
            if ((++entries & 1023) == 0 && cancelled()) {
                ::closedir(dir);
                m_cache.finishWalk(walk, realPath, std::nullopt);
                return std::nullopt;
            }
            struct stat st {};
            if (::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            if (!S_ISDIR(st.st_mode)) {
                // The length counts, not the blocks on disk; a file with several hard links counts
                // once for each name met.
                total += st.st_size;
                continue;
            }
            // The top path is resolved and links are not entered, so a joined path is itself a
            // real path and can be compared with the personal folders.
            const QByteArray child = folder == "/" ? folder + name : folder + '/' + name;
            const QString childPath = QFile::decodeName(child);
            if (LocalFilePlaces::isHeavyName(QFile::decodeName(name)) || m_places.personalFolders.contains(childPath)
                || m_places.isRestrictedRealPath(childPath))
                continue;
            // Bind mounts can loop back: a folder is counted once.
            if (visited.contains(FileId{st.st_dev, st.st_ino}))
                continue;
            visited.insert(FileId{st.st_dev, st.st_ino});
            pending.push_back(child);
        }
        ::closedir(dir);
        if (progress && sinceProgress.elapsed() >= 100) {
            progress(total);
            sinceProgress.restart();
        }
    }
    m_cache.finishWalk(walk, realPath, total);
    return total;
}

} // namespace obre::localfiles
