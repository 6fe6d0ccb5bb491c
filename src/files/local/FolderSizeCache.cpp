#include "files/local/FolderSizeCache.h"

#include <QFile>

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace obre::localfiles {

namespace {

constexpr uint32_t changeMask = IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO
    | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// A quarter of the user's inotify watches at most: other programs need theirs.
int watchBudget(int wanted)
{
    QFile limit(QStringLiteral("/proc/sys/fs/inotify/max_user_watches"));
    if (!limit.open(QIODevice::ReadOnly))
        return wanted;
    bool ok = false;
    const int max = limit.readAll().trimmed().toInt(&ok);
    return ok && max > 0 ? std::min(wanted, max / 4) : wanted;
}

} // namespace

FolderSizeCache::FolderSizeCache(int maxEntries, int maxWatches)
    : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    , m_maxEntries(maxEntries)
    , m_maxWatches(watchBudget(maxWatches))
{
}

FolderSizeCache::~FolderSizeCache()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void FolderSizeCache::drainEvents()
{
    if (m_fd < 0)
        return;
    alignas(inotify_event) char buffer[16384];
    while (true) {
        const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
        if (got <= 0)
            return;
        for (ssize_t at = 0; at < got;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                // Events were lost: nothing kept can be trusted.
                for (auto it = m_watches.begin(); it != m_watches.end(); ++it)
                    it->lastChange = ++m_clock;
                const QStringList all = m_entries.keys();
                for (const QString &path : all)
                    dropEntry(path);
                continue;
            }
            const auto found = m_watches.find(event->wd);
            if (found == m_watches.end())
                continue;
            found->lastChange = ++m_clock;
            const QList<QString> affected = m_entriesByWatch.value(event->wd);
            for (const QString &path : affected)
                dropEntry(path);
            if (event->mask & IN_IGNORED) {
                m_watches.erase(found);
                m_entriesByWatch.remove(event->wd);
            }
        }
    }
}

void FolderSizeCache::release(const QList<int> &watches)
{
    for (int wd : watches) {
        const auto found = m_watches.find(wd);
        if (found == m_watches.end())
            continue;
        if (--found->users <= 0) {
            m_watches.erase(found);
            m_entriesByWatch.remove(wd);
            inotify_rm_watch(m_fd, wd);
        }
    }
}

void FolderSizeCache::dropEntry(const QString &path)
{
    const auto found = m_entries.find(path);
    if (found == m_entries.end())
        return;
    const QList<int> watches = found->watches;
    m_entries.erase(found);
    m_order.remove(path);
    for (int wd : watches) {
        const auto users = m_entriesByWatch.find(wd);
        if (users != m_entriesByWatch.end())
            users->removeOne(path);
    }
    release(watches);
}

std::optional<qint64> FolderSizeCache::cachedSize(const QString &realPath)
{
    QMutexLocker lock(&m_mutex);
    drainEvents();
    const auto found = m_entries.constFind(realPath);
    if (found == m_entries.cend())
        return std::nullopt;
    return found->bytes;
}

FolderSizeCache::Walk FolderSizeCache::beginWalk()
{
    QMutexLocker lock(&m_mutex);
    drainEvents();
    return Walk{m_clock, {}, m_fd >= 0};
}

void FolderSizeCache::watch(Walk &walk, const QString &realPath)
{
    if (!walk.complete)
        return;
    QMutexLocker lock(&m_mutex);
    if (m_watches.size() >= m_maxWatches) {
        walk.complete = false;
        return;
    }
    const int wd = inotify_add_watch(m_fd, QFile::encodeName(realPath).constData(), changeMask);
    if (wd < 0) {
        walk.complete = false;
        return;
    }
    WatchState &state = m_watches[wd];
    ++state.users;
    walk.watches << wd;
}

void FolderSizeCache::finishWalk(Walk &walk, const QString &realPath, std::optional<qint64> bytes)
{
    QMutexLocker lock(&m_mutex);
    drainEvents();
    const bool changed = std::any_of(walk.watches.cbegin(), walk.watches.cend(), [&](int wd) {
        const auto found = m_watches.constFind(wd);
        return found == m_watches.cend() || found->lastChange > walk.startedAt;
    });
    if (!bytes || !walk.complete || changed) {
        release(walk.watches);
        walk.watches.clear();
        return;
    }
    dropEntry(realPath);
    m_entries.insert(realPath, Entry{*bytes, walk.watches});
    m_order.push_back(realPath);
    for (int wd : walk.watches)
        m_entriesByWatch[wd] << realPath;
    walk.watches.clear();
    while (int(m_entries.size()) > m_maxEntries && !m_order.empty())
        dropEntry(m_order.front());
}

int FolderSizeCache::size()
{
    QMutexLocker lock(&m_mutex);
    drainEvents();
    return int(m_entries.size());
}

int FolderSizeCache::watchCount()
{
    QMutexLocker lock(&m_mutex);
    return int(m_watches.size());
}

} // namespace obre::localfiles
