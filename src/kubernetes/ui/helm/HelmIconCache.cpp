#include "kubernetes/ui/helm/HelmIconCache.h"


#include <QBuffer>
#include <QtEndian>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QSet>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace obre {

namespace {

constexpr int requestTimeoutMs = 8'000;
constexpr int totalTimeoutMs = 20'000;
constexpr int maxRedirects = 5;
// A picture above this many pixels is no chart icon; it is refused before it is decoded.
constexpr qint64 maxPixels = 4096 * 4096;
constexpr int allocationLimitMb = 96;

} // namespace

// The cache's worker: every fetch, decode and file of the cache, on the cache's own thread.
class HelmIconLoader : public QObject {
public:
    HelmIconLoader(HelmIconCache *cache, HelmIconCache::Options options)
        : m_cache(cache), m_options(std::move(options))
    {
    }

    void load(const QString &address)
    {
        const QImage held = m_cache->cachedImage(address);
        if (!held.isNull())
            return deliver(address, held);
        if (const QImage stored = readFile(address); !stored.isNull()) {
            m_cache->remember(address, stored);
            return deliver(address, stored);
        }
        if (m_inflight.contains(address))
            return;
        m_inflight.insert(address);
        fetch(address);
    }

private:
    QString filePath(const QString &address) const
    {
        return m_options.directory.isEmpty() ? QString()
                                             : QDir(m_options.directory).filePath(HelmIconCache::fileName(address));
    }

    QImage readFile(const QString &address) const
    {
        const QString path = filePath(address);
        if (path.isEmpty())
            return {};
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || file.size() > HelmIconCache::maxBodyBytes)
            return {};
        return HelmIconCache::makeThumbnail(file.readAll());
    }

    void writeFile(const QString &address, const QImage &image) const
    {
        const QString path = filePath(address);
        if (path.isEmpty() || !QDir().mkpath(m_options.directory))
            return;
        QSaveFile file(path);
        // Icon files are kept for good: later runs find them again.
        if (file.open(QIODevice::WriteOnly) && image.save(&file, "PNG"))
            file.commit();
    }

    QNetworkAccessManager &network()
    {
        if (!m_network) {
            m_network = new QNetworkAccessManager(this);
            m_network->setCookieJar(new RefusingCookieJar(m_network));
            m_network->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
        }
        return *m_network;
    }

    void fetch(const QString &address)
    {
        QNetworkRequest request{QUrl(address)};
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
        request.setMaximumRedirectsAllowed(maxRedirects);
        request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        request.setTransferTimeout(requestTimeoutMs);
        if (m_options.tls)
            request.setSslConfiguration(*m_options.tls);
        QNetworkReply *reply = network().get(request);
        auto body = std::make_shared<QByteArray>();
        auto refused = std::make_shared<bool>(false);
        const auto refuse = [reply, refused] {
            *refused = true;
            reply->abort();
        };
        // Every hop stays on https.
        connect(reply, &QNetworkReply::redirected, reply, [reply, refuse](const QUrl &to) {
            if (HelmIconCache::isFetchable(reply->url().resolved(to).toString()))
                emit reply->redirectAllowed();
            else
                refuse();
        });
        connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, refuse] {
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            if (length.isValid() && length.toLongLong() > HelmIconCache::maxBodyBytes)
                refuse();
        });
        connect(reply, &QNetworkReply::readyRead, reply, [reply, body, refuse] {
            body->append(reply->readAll());
            if (body->size() > HelmIconCache::maxBodyBytes)
                refuse();
        });
        QTimer::singleShot(totalTimeoutMs, reply, [refuse] { refuse(); });
        connect(reply, &QNetworkReply::finished, this, [this, reply, body, refused, address] {
            reply->deleteLater();
            m_inflight.remove(address);
            if (*refused || reply->error() != QNetworkReply::NoError
                || reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
                return deliver(address, {});
            body->append(reply->readAll());
            if (body->size() > HelmIconCache::maxBodyBytes)
                return deliver(address, {});
            const QImage image = HelmIconCache::makeThumbnail(*body);
            if (!image.isNull()) {
                writeFile(address, image);
                m_cache->remember(address, image);
            }
            deliver(address, image);
        });
    }

    void deliver(const QString &address, const QImage &image)
    {
        QMetaObject::invokeMethod(
            m_cache, [cache = m_cache, address, image] { cache->finish(address, image); }, Qt::QueuedConnection);
    }

    // Neither hands out nor keeps a cookie.
    class RefusingCookieJar : public QNetworkCookieJar {
    public:
        using QNetworkCookieJar::QNetworkCookieJar;
        QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
        bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
    };

    HelmIconCache *m_cache;
    const HelmIconCache::Options m_options;
    QNetworkAccessManager *m_network = nullptr;
    QSet<QString> m_inflight;
};

HelmIconCache::HelmIconCache(Options options, QObject *parent) : QObject(parent), m_memory(memoryEntries)
{
    m_thread.setObjectName(QStringLiteral("HelmIconCache"));
    m_loader = new HelmIconLoader(this, std::move(options));
    m_loader->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_loader, &QObject::deleteLater);
    m_thread.start(QThread::LowPriority);
}

HelmIconCache::~HelmIconCache()
{
    m_thread.quit();
    m_thread.wait();
}

QImage HelmIconCache::cachedImage(const QString &address) const
{
    if (address.isEmpty())
        return {};
    QMutexLocker locker(&m_memoryLock);
    const QImage *image = m_memory.object(address);
    return image ? *image : QImage();
}

void HelmIconCache::request(const QString &address, QObject *context, std::function<void(const QImage &)> done)
{
    if (const QImage held = cachedImage(address); !held.isNull() || !isFetchable(address)) {
        done(held);
        return;
    }
    QList<Waiter> &waiters = m_waiters[address];
    waiters.append({context, std::move(done)});
    if (waiters.size() == 1)
        QMetaObject::invokeMethod(m_loader, [loader = m_loader, address] { loader->load(address); });
}

bool HelmIconCache::isFetchable(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    return url.isValid() && url.scheme() == u"https" && url.userInfo().isEmpty() && !url.host().isEmpty();
}

QString HelmIconCache::fileName(const QString &address)
{
    // The first eight bytes of the SHA-256, read as a signed 64-bit number: the same in every run.
    const QByteArray digest = QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Sha256);
    const qint64 hash = qFromBigEndian<qint64>(digest.constData());
    // The magnitude of the lowest value does not fit a qint64; it is written as it is.
    const quint64 magnitude = hash < 0 ? quint64(0) - quint64(hash) : quint64(hash);
    return QString::number(magnitude) + QStringLiteral(".png");
}

QImage HelmIconCache::makeThumbnail(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(allocationLimitMb);
    const QByteArray format = reader.format();
    if (format.startsWith("svg")) {
        // Drawn straight at the thumbnail's size, whatever size the drawing claims.
        reader.setScaledSize(QSize(thumbSide, thumbSide));
    } else {
        const QSize size = reader.size();
        if (size.isValid() && qint64(size.width()) * size.height() > maxPixels)
            return {};
    }
    const QImage image = reader.read();
    if (image.isNull())
        return {};
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
        .scaled(thumbSide, thumbSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void HelmIconCache::remember(const QString &address, const QImage &image)
{
    QMutexLocker locker(&m_memoryLock);
    m_memory.insert(address, new QImage(image));
}

void HelmIconCache::finish(const QString &address, const QImage &image)
{
    const QList<Waiter> waiters = m_waiters.take(address);
    for (const Waiter &waiter : waiters)
        if (waiter.context)
            waiter.done(image);
}

} // namespace obre
