#pragma once

#include "files/local/LocalFileItem.h"
#include "files/local/LocalFilePlaces.h"

#include <QFutureWatcher>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTimer>

#include <memory>
#include <optional>

namespace obre::localfiles {

class FolderSizeService;

// The model of one local-files tab: the folder shown (never outside the places' root), its
// listing read in the background, and the size of each of its folders, measured by the
// service and published in batches. Only the newest load's result is applied, and size
// results of a folder that has been left are dropped.
class LocalFileBrowser : public QObject {
    Q_OBJECT
public:
    struct Options {
        const LocalFilePlaces *places = nullptr;  // the system's by default
        FolderSizeService *sizes = nullptr;       // the browser's own service by default
        bool automaticFolderSizes = true;
        int flushDelayMs = 250;
    };

    explicit LocalFileBrowser(const QString &startPath, Options options, QObject *parent = nullptr);
    explicit LocalFileBrowser(const QString &startPath, QObject *parent = nullptr)
        : LocalFileBrowser(startPath, Options{}, parent)
    {
    }
    ~LocalFileBrowser() override;

    const QList<LocalFileItem> &items() const { return m_items; }
    QString currentPath() const { return m_currentPath; }
    QString rootPath() const { return m_places.root; }
    bool isLoading() const { return m_loading; }
    std::optional<QString> error() const { return m_error; }
    const QHash<QString, FolderSizeState> &folderSizes() const { return m_folderSizes; }
    // Bytes counted so far by folders still being measured.
    const QHash<QString, qint64> &partialSizes() const { return m_partialSizes; }
    bool canGoUp() const;
    const LocalFilePlaces &places() const { return m_places; }

    void navigate(const QString &path);
    void goUp();
    // Lists the folder, or the current one when none is given.
    void load(const std::optional<QString> &path = std::nullopt);
    // Forgets the sizes and lists the current folder again.
    void refresh();
    // A file this program wrote: its row takes the file's new size, date and mode, keeping
    // its place and identity; the folder is listed again when the file came or went. Nothing
    // for a file of another folder.
    void fileChanged(const QString &path);
    // Marks the folder as being measured and measures it; nothing for a file, or for a folder
    // already measured or being measured.
    void calculateFolderSize(const LocalFileItem &item);
    void cancelSizeCalculations();
    // Cancels the measuring under way and forgets the folders it was measuring, so that they can
    // be measured again; the sizes already known stay.
    void stopSizeCalculations();

signals:
    void itemsChanged();
    void currentPathChanged(const QString &path);
    void loadingChanged(bool loading);
    void errorChanged();
    void folderSizesChanged();

private:
    struct Listing;
    void apply(quint64 generation, const QString &target, const QString &previous, const Listing &listing);
    void applyFirst(quint64 generation, const QString &target, const Listing &listing);
    void forgetSizes();
    void startAutomaticSizes(const QStringList &queued);
    void requestSize(const QString &path);
    void record(quint64 generation, const QString &path, FolderSizeState state);
    void flushPendingSizes();
    void setLoading(bool loading);
    void setError(std::optional<QString> error);

    LocalFilePlaces m_places;
    std::unique_ptr<FolderSizeService> m_ownSizes;
    FolderSizeService &m_sizes;
    bool m_automaticSizes;
    QList<LocalFileItem> m_items;
    QString m_currentPath;
    // The folder of the listing under way.
    QString m_loadingPath;
    bool m_loading = false;
    std::optional<QString> m_error;
    QHash<QString, FolderSizeState> m_folderSizes;
    QHash<QString, qint64> m_partialSizes;
    QHash<QString, FolderSizeState> m_pendingSizes;
    QHash<QString, QFutureWatcher<std::optional<qint64>> *> m_sizeTasks;
    quint64 m_loadGeneration = 0;
    // The latest reading asked for of each file this program wrote.
    QHash<QString, quint64> m_fileReadings;
    quint64 m_lastFileReading = 0;
    quint64 m_sizeGeneration = 0;
    QTimer m_flushTimer;
};

} // namespace obre::localfiles
