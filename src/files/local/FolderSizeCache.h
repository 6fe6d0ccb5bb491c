#pragma once

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>

#include <list>
#include <optional>

namespace obre::localfiles {

// Folder sizes already measured, kept while nothing below the folder changes: every folder a
// walk reads is watched (inotify) before it is read, and any change in one of them (an entry
// added, removed, renamed, written or its attributes changed) drops every size that counted
// it. A walk that could not watch all its folders (the watch budget is spent) is not kept.
// Bounded: the oldest sizes go first. Safe to use from any thread.
class FolderSizeCache {
public:
    // A measurement under way: the folders watched so far and when it began.
    struct Walk {
        quint64 startedAt = 0;
        QList<int> watches;
        bool complete = true;
    };

    explicit FolderSizeCache(int maxEntries = 512, int maxWatches = 8192);
    ~FolderSizeCache();
    FolderSizeCache(const FolderSizeCache &) = delete;
    FolderSizeCache &operator=(const FolderSizeCache &) = delete;

    std::optional<qint64> cachedSize(const QString &realPath);

    Walk beginWalk();
    // Watches a folder before the walk reads it; on failure the walk will not be kept.
    void watch(Walk &walk, const QString &realPath);
    // Keeps the size when the walk watched every folder it read and none changed since it
    // began; otherwise only releases its watches.
    void finishWalk(Walk &walk, const QString &realPath, std::optional<qint64> bytes);

    int size();
    int watchCount();

private:
    struct Entry {
        qint64 bytes = 0;
        QList<int> watches;
    };
    struct WatchState {
        int users = 0;
        quint64 lastChange = 0;
    };

    void drainEvents();
    void release(const QList<int> &watches);
    void dropEntry(const QString &path);

    QMutex m_mutex;
    int m_fd = -1;
    int m_maxEntries;
    int m_maxWatches;
    quint64 m_clock = 0;
    QHash<QString, Entry> m_entries;
    std::list<QString> m_order; // oldest first
    QHash<int, WatchState> m_watches;
    QHash<int, QList<QString>> m_entriesByWatch;
};

} // namespace obre::localfiles
