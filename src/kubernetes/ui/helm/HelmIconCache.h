#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QString>
#include <QThread>

#include <functional>
#include <optional>

namespace obre {

class HelmIconLoader;

// The icons of Helm charts, by the address the repository index gives, as 48 × 48 thumbnails:
// in memory, in files under one folder, or fetched. Fetching, decoding and the files run on a
// thread of the cache's own; callers on the UI thread are answered there. Only https addresses
// are fetched (a redirect to anything else is refused), without cookies or credentials, bodies
// under 2 MiB, decoded under a pixel-allocation limit. One fetch serves every caller waiting
// for an address; a failure is not remembered, so the next request tries again.
class HelmIconCache : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString directory = {}; // the icon files; none: memory only
        // Trust for the fetches; the system's when unset.
        std::optional<QSslConfiguration> tls = std::nullopt;
    };

    static constexpr qint64 maxBodyBytes = 2 * 1024 * 1024 - 1;
    static constexpr int thumbSide = 48;
    static constexpr int memoryEntries = 300;

    explicit HelmIconCache(Options options, QObject *parent = nullptr);
    ~HelmIconCache() override;

    // The icon held in memory for exactly this address; a null image when none. Any thread.
    QImage cachedImage(const QString &address) const;
    // Answers `done` on this (the UI) thread with the icon, or a null image when none can be
    // had; at once from memory, else once the loader is through. Nothing is called once
    // `context` is gone.
    void request(const QString &address, QObject *context, std::function<void(const QImage &)> done);

    // Whether an address may be fetched at all: a URL with the scheme "https" and no user info.
    static bool isFetchable(const QString &address);
    // The file of an address: the absolute value of a stable signed 64-bit hash of it, in
    // decimal, then ".png".
    static QString fileName(const QString &address);
    // The first image of the bytes squeezed to the thumbnail square; null when the bytes are
    // no image or would decode to more pixels than an icon plausibly has.
    static QImage makeThumbnail(const QByteArray &bytes);

private:
    friend class HelmIconLoader;
    void remember(const QString &address, const QImage &image);
    void finish(const QString &address, const QImage &image);

    struct Waiter {
        QPointer<QObject> context;
        std::function<void(const QImage &)> done;
    };
    mutable QMutex m_memoryLock;
    QCache<QString, QImage> m_memory;
    QHash<QString, QList<Waiter>> m_waiters; // UI thread only
    QThread m_thread;
    HelmIconLoader *m_loader = nullptr; // lives on m_thread
};

} // namespace obre
