#pragma once

#include "files/local/FolderSizeCache.h"
#include "files/local/LocalFilePlaces.h"

#include <QFuture>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <optional>

namespace obre::localfiles {

// Measures folders in the background: the logical size of everything below a folder, links
// never followed, heavy folders (by name) and personal and restricted folders (by real path)
// not read. A few folders are measured at once; the rest wait their turn. Cancelling a
// request's future stops its walk at the next entry.
class FolderSizeService {
public:
    // Called on the walking thread with the bytes counted so far, at most every 100 ms.
    using Progress = std::function<void(qint64 bytesSoFar)>;

    static constexpr int parallelWalks = 4;

    explicit FolderSizeService(const LocalFilePlaces &places = LocalFilePlaces::system());
    ~FolderSizeService();

    // None when the folder must not or could not be measured (restricted, personal, unreadable,
    // cancelled).
    QFuture<std::optional<qint64>> size(const QString &path, Progress progress = {});

    // The walk itself, blocking; public for the benchmark.
    std::optional<qint64> measure(const QString &realPath, const std::function<bool()> &cancelled,
                                  const Progress &progress);

    FolderSizeCache &cache() { return m_cache; }
    const LocalFilePlaces &places() const { return m_places; }
    // Folders read by walks so far (a cached answer reads none).
    quint64 foldersRead() const { return m_foldersRead.load(); }

private:
    LocalFilePlaces m_places;
    FolderSizeCache m_cache;
    QThreadPool m_pool;
    std::atomic<quint64> m_foldersRead{0};
};

} // namespace obre::localfiles
