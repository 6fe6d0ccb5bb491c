#include "kubernetes/client/KubernetesWatchEngine.h"

#include "core/BackgroundPool.h"
#include "kubernetes/client/K8sDebugLog.h"
#include "kubernetes/client/K8sDecodePool.h"
#include "kubernetes/client/K8sListContinue.h"

#include <QCoroFuture>
#include <QElapsedTimer>

namespace obre {

namespace detail {

namespace {

std::optional<K8sWatchEventType> eventTypeFromRaw(const QString &raw)
{
    static const QHash<QString, K8sWatchEventType> types{
        {QStringLiteral("ADDED"), K8sWatchEventType::added},
        {QStringLiteral("MODIFIED"), K8sWatchEventType::modified},
        {QStringLiteral("DELETED"), K8sWatchEventType::deleted},
        {QStringLiteral("BOOKMARK"), K8sWatchEventType::bookmark},
        {QStringLiteral("ERROR"), K8sWatchEventType::error},
    };
    const auto found = types.constFind(raw);
    return found == types.constEnd() ? std::nullopt : std::optional(*found);
}

} // namespace

K8sLineInfo readLineInfo(const json::Value &root)
{
    K8sLineInfo info;
    const std::optional<json::Value> type = root.member("type");
    const std::optional<json::Value> object = root.member("object");
    if (!type || !object || !object->isObject())
        return info;
    info.type = eventTypeFromRaw(type->toString().value_or(QString()));
    if (info.type == K8sWatchEventType::error) {
        info.errorCode = object->member("code").and_then(&json::Value::toInteger).value_or(0);
        info.errorMessage = object->member("message").and_then(&json::Value::toString).value_or(QString());
    }
    if (const auto metadata = object->member("metadata"))
        info.resourceVersion = metadata->member("resourceVersion").and_then(&json::Value::toString).value_or(QString());
    return info;
}

struct K8sWatchState {
    QPointer<KubernetesAPIClient> client;
    KubernetesWatchEngine::Timing timing;
    std::shared_ptr<QHash<QString, QString>> versions;
    QString path;
    QString effectivePath;
    QString key;
    std::optional<QString> labelSelector;
    K8sWatchCodec codec;

    bool cancelled = false;
    // Waiting for the version of a list made elsewhere (`K8sWatchStart::givenVersion`).
    bool awaitsVersion = false;
    std::shared_ptr<QPromise<void>> versionGiven;
    QPointer<K8sLineStream> stream;
    std::shared_ptr<QPromise<void>> sleeper;
    std::unique_ptr<QObject> timerContext = std::make_unique<QObject>();

    void cancel()
    {
        cancelled = true;
        if (stream)
            stream->close();
        if (auto waiting = std::exchange(sleeper, nullptr))
            waiting->finish();
        if (auto waiting = std::exchange(versionGiven, nullptr))
            waiting->finish();
    }
};

} // namespace detail

using detail::K8sWatchState;

namespace {

void watchLog(const QString &message, K8sDebugLog::Level level = K8sDebugLog::Level::info)
{
    K8sDebugLog::shared().log(message, level);
}

// How one stream ended.
enum class PassEnd { ended, expired, failed, cancelled };

struct PassResult {
    PassEnd end = PassEnd::ended;
    QString error;
    // The stream opened and either brought lines or stayed open a while: whatever broke it
    // afterwards (a lost network, a NAT time-out, a proxy reset) says nothing about the next
    // attempt, so the back-off starts over.
    bool healthy = false;
};

QFuture<detail::K8sDecodedLines> decodeLater(const detail::K8sWatchCodec &codec, QList<QByteArray> lines)
{
    return QtConcurrent::run(k8sDecodePool(), codec.decodeLines, std::move(lines));
}

using DecodedPage = std::expected<detail::K8sDecodedList, QString>;

QFuture<DecodedPage> decodeListLater(const detail::K8sWatchCodec &codec, QByteArray body, std::shared_ptr<void> held)
{
    return QtConcurrent::run(
        backgroundPool(),
        [decode = codec.decodeList, held = std::move(held)](QByteArray body) { return decode(std::move(body), held); },
        std::move(body));
}

// Moves the items of every page behind those of the first, on a worker: the grown list moves
// every item listed so far, which is no work for the UI thread. What the later pages keep once
// emptied (their moved-from objects and rows) is freed there too, when the caller handed over
// its hold of them.
QFuture<void> joinPagesLater(const detail::K8sWatchCodec &codec, QList<std::shared_ptr<void>> pages)
{
    return QtConcurrent::run(backgroundPool(), [append = codec.appendPage, pages = std::move(pages)]() mutable {
        for (qsizetype i = 1; i < pages.size(); ++i)
            append(pages.first(), pages[i]);
        pages.clear();
    });
}

// Hands what a list held on to a worker to free as the list ends, however it ends: the copy of
// the consumer's objects a relist took from goes with the last hold of it, and it holds every
// block of them that changed meanwhile.
struct FreedOnAWorker {
    std::shared_ptr<void> held;
    ~FreedOnAWorker()
    {
        if (held && held.use_count() == 1)
            bulkPool()->start([held = std::move(held)]() mutable { held.reset(); });
    }
};

QCoro::Task<> sleepFor(std::shared_ptr<K8sWatchState> state, std::chrono::milliseconds delay)
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    state->sleeper = promise;
    state->timing.queue->after(delay, state->timerContext.get(), [promise] {
        if (!promise->future().isFinished())
            promise->finish();
    });
    QFuture<void> done = promise->future();
    co_await done;
    state->sleeper.reset();
}

// A fresh list, read in pages: the consumer's whole picture, and the version the next stream
// starts from. A continue token that expired meanwhile starts the list again in one piece.
// Pages are decoded on workers side by side while the next ones are on their way, once a
// page's continue token could be read ahead: decoding a page takes a few times longer than
// the server takes to send the next, and a wake relists every watch of every cluster at once.
QCoro::Task<PassResult> relist(std::shared_ptr<K8sWatchState> state)
{
    // What the consumer holds as the list begins: the items it holds in their listed version
    // are taken from it, so that only what changed is decoded and made anew.
    const FreedOnAWorker taken{state->codec.heldObjects ? state->codec.heldObjects() : nullptr};
    const std::shared_ptr<void> &held = taken.held;
    QList<QFuture<DecodedPage>> decoding; // in page order
    QList<std::shared_ptr<void>> pages;   // decoded, in page order
    QString version;
    QString lastToken; // the continue token of the last page decoded
    QString next;
    bool paged = true;
    QString failure;
    // Takes the oldest page still decoding once it is done; false when it did not decode.
    const auto takeOldest = [&] {
        DecodedPage list = decoding.takeFirst().takeResult();
        if (!list) {
            failure = QStringLiteral("list of %1: %2").arg(state->effectivePath, list.error());
            return false;
        }
        pages.append(std::move(list->items));
        version = list->resourceVersion;
        lastToken = list->continueToken;
        return true;
    };
    for (;;) {
        K8sQuery query;
        if (state->labelSelector)
            query.append({QStringLiteral("labelSelector"), *state->labelSelector});
        if (paged)
            query.append({QStringLiteral("limit"), QString::number(KubernetesWatchEngine::listPageSize)});
        if (!next.isEmpty())
            query.append({QStringLiteral("continue"), next});
        K8sResult<K8sBody> body = co_await state->client->getJson(state->effectivePath, query);
        if (state->cancelled)
            co_return PassResult{PassEnd::cancelled, {}};
        if (!body && !next.isEmpty() && body.error().kind == KubernetesError::Kind::httpError
            && body.error().status == 410) {
            paged = false;
            next.clear();
            decoding.clear();
            pages.clear();
            continue;
        }
        // Pages before come first: a list that failed to decode says so, whatever followed. So
        // does the page whose continue token only its decode tells.
        const std::optional<QString> ahead = !body ? std::optional<QString>(QString())
                                             : paged ? peekK8sContinueToken(body->data)
                                                     : QString();
        if (body)
            decoding.append(decodeListLater(state->codec, std::move(body->data), held));
        const bool more = ahead && !ahead->isEmpty();
        while (!decoding.isEmpty() && (!more || decoding.size() > KubernetesWatchEngine::listPagesDecoding)) {
            QFuture<DecodedPage> oldest = decoding.first();
            co_await oldest;
            if (state->cancelled)
                co_return PassResult{PassEnd::cancelled, {}};
            if (!takeOldest())
                co_return PassResult{PassEnd::failed, failure};
        }
        if (!body)
            co_return PassResult{PassEnd::failed, body.error().description()};
        next = more ? *ahead : paged ? lastToken : QString();
        if (next.isEmpty())
            break;
    }
    const std::shared_ptr<void> whole = pages.first();
    if (pages.size() > 1) {
        QFuture<void> joining = joinPagesLater(state->codec, std::exchange(pages, {}));
        co_await joining;
        if (state->cancelled)
            co_return PassResult{PassEnd::cancelled, {}};
    }
    state->codec.deliver(whole, {}, 0);
    // No stream can start without a version: the list is read again after the retry wait
    // rather than at once, which would ask the server in a loop.
    if (version.isEmpty())
        co_return PassResult{PassEnd::failed, QStringLiteral("list of %1 has no resourceVersion").arg(state->effectivePath)};
    state->versions->insert(state->key, version);
    co_return PassResult{};
}

// Waits until the watch is given the version it begins from, or is cancelled.
QCoro::Task<> waitForVersion(std::shared_ptr<K8sWatchState> state)
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    state->versionGiven = promise;
    QFuture<void> given = promise->future();
    co_await given;
    state->versionGiven.reset();
}

QCoro::Task<PassResult> streamPass(std::shared_ptr<K8sWatchState> state, QString version)
{
    K8sQuery query{{QStringLiteral("watch"), QStringLiteral("true")},
                   {QStringLiteral("timeoutSeconds"), QString::number(KubernetesWatchEngine::watchTimeoutSeconds)},
                   {QStringLiteral("allowWatchBookmarks"), QStringLiteral("true")},
                   {QStringLiteral("resourceVersion"), version}};
    if (state->labelSelector)
        query.append({QStringLiteral("labelSelector"), *state->labelSelector});
    K8sResult<K8sOpenStream> opened = co_await state->client->streamLines(state->effectivePath, query);
    if (state->cancelled)
        co_return PassResult{PassEnd::cancelled, {}};
    if (!opened)
        co_return PassResult{PassEnd::failed, opened.error().description()};
    std::unique_ptr<K8sLineStream> stream = std::move(opened->lines);
    state->stream = stream.get();
    const int status = stream->status();
    if (status == 410)
        co_return PassResult{PassEnd::expired, QStringLiteral("resource version %1 expired").arg(version)};
    if (status < 200 || status > 299)
        co_return PassResult{
            PassEnd::failed,
            KubernetesError::httpError(status, QStringLiteral("watch ") + state->effectivePath).description()};
    watchLog(QStringLiteral("Watch[%1] stream connected (rv:%2)").arg(state->effectivePath, version));
    QElapsedTimer open;
    open.start();
    bool delivered = false;

    for (;;) {
        QList<QByteArray> lines = co_await stream->nextLines(KubernetesWatchEngine::maxBatchLines);
        if (state->cancelled)
            co_return PassResult{PassEnd::cancelled, {}};
        if (lines.isEmpty()) {
            const bool healthy = delivered || open.elapsed() >= KubernetesWatchEngine::healthyStreamTime.count();
            if (const auto error = stream->error())
                co_return PassResult{PassEnd::failed, error->description(), healthy};
            co_return PassResult{PassEnd::ended, {}, healthy};
        }
        lines.removeIf([](const QByteArray &line) { return line.trimmed().isEmpty(); });
        if (lines.isEmpty())
            continue;
        QFuture<detail::K8sDecodedLines> decoding = decodeLater(state->codec, std::move(lines));
        co_await decoding;
        if (state->cancelled)
            co_return PassResult{PassEnd::cancelled, {}};
        const detail::K8sDecodedLines decoded = decoding.result();
        std::optional<QString> expired;
        qsizetype upTo = 0;
        for (; upTo < decoded.lines.size(); ++upTo) {
            const detail::K8sLineInfo &info = decoded.lines[upTo];
            if (info.type == K8sWatchEventType::error) {
                if (info.errorCode == 410) {
                    expired = info.errorMessage;
                    break;
                }
                // Said, not dropped: the consumer ignores an error event, so the server's failure
                // would otherwise leave no trace at all.
                watchLog(QStringLiteral("Watch[%1] error event: %2 %3")
                             .arg(state->effectivePath, QString::number(info.errorCode), info.errorMessage),
                         K8sDebugLog::Level::warn);
            } else if (info.type) {
                delivered = true;
            }
            // Any line with a version moves the resume point, before and whether or not its
            // object decodes; an error's status object seldom carries one.
            if (info.type && !info.resourceVersion.isEmpty())
                state->versions->insert(state->key, info.resourceVersion);
            if (const auto &failure = decoded.failures[upTo])
                watchLog(QStringLiteral("Watch decode[%1]: %2").arg(state->effectivePath, *failure),
                         K8sDebugLog::Level::warn);
        }
        state->codec.deliver(nullptr, decoded, upTo);
        if (state->cancelled)
            co_return PassResult{PassEnd::cancelled, {}};
        // A server that keeps compacting must not be relisted in a loop: expiry never counts as
        // a healthy run.
        if (expired)
            co_return PassResult{PassEnd::expired, *expired};
    }
}

QCoro::Task<> runWatch(std::shared_ptr<K8sWatchState> state)
{
    std::chrono::milliseconds delay = KubernetesWatchEngine::firstRetryDelay;
    int attempt = 1;
    // An expired version since the last healthy stream was listed again at once.
    bool relistedAtOnce = false;
    while (!state->cancelled && state->client) {
        const std::optional<QString> version =
            state->versions->contains(state->key) ? std::optional(state->versions->value(state->key)) : std::nullopt;
        if (!version && state->awaitsVersion) {
            QCoro::Task<> waiting = waitForVersion(state);
            co_await waiting;
            continue;
        }
        // Plain statements: g++ 12 miscompiles co_await inside a conditional expression.
        PassResult result;
        if (version) {
            QCoro::Task<PassResult> pass = streamPass(state, *version);
            result = co_await pass;
        } else {
            QCoro::Task<PassResult> pass = relist(state);
            result = co_await pass;
        }
        state->stream.clear();
        if (result.end == PassEnd::cancelled || state->cancelled)
            co_return;
        if (result.healthy)
            relistedAtOnce = false;
        if (result.end == PassEnd::ended) {
            delay = KubernetesWatchEngine::firstRetryDelay;
            attempt = 1;
            continue;
        }
        if (result.healthy) {
            delay = KubernetesWatchEngine::firstRetryDelay;
            attempt = 1;
        }
        if (result.end == PassEnd::expired) {
            state->awaitsVersion = false; // from here on the watch lists for itself
            // The next pass lists afresh: at once the first time after a healthy stream (a
            // computer waking finds every version expired, and lists as a connect would), after
            // the wait from then on, which keeps a server that keeps compacting from being asked
            // in a loop.
            state->versions->remove(state->key);
            result.error = QStringLiteral("%1 — relisting").arg(result.error);
            if (!std::exchange(relistedAtOnce, true)) {
                watchLog(QStringLiteral("Watch[%1] attempt %2 error: %3 — retry in 0s")
                             .arg(state->path, QString::number(attempt), result.error),
                         K8sDebugLog::Level::warn);
                continue;
            }
        }
        watchLog(QStringLiteral("Watch[%1] attempt %2 error: %3 — retry in %4s")
                     .arg(state->path, QString::number(attempt), result.error,
                          QString::number(delay.count() / 1000)),
                 K8sDebugLog::Level::warn);
        // The wait is the one the warning names.
        QCoro::Task<> sleeping = sleepFor(state, delay);
        co_await sleeping;
        delay = std::min(delay * 2, KubernetesWatchEngine::maxRetryDelay);
        ++attempt;
    }
}

} // namespace

K8sWatchHandle::K8sWatchHandle(std::shared_ptr<K8sWatchState> state)
    : m_state(std::move(state))
{
}

K8sWatchHandle::~K8sWatchHandle()
{
    if (m_state)
        m_state->cancel();
}

KubernetesWatchEngine::KubernetesWatchEngine(KubernetesAPIClient *client, Timing timing, QObject *parent)
    : QObject(parent)
    , m_client(client)
    , m_timing(std::move(timing))
    , m_versions(std::make_shared<QHash<QString, QString>>())
{
}

QString KubernetesWatchEngine::namespacedPath(const QString &path, const QString &namespaceName)
{
    if (path.contains(QStringLiteral("/namespaces/")))
        return path;
    if (path.startsWith(QStringLiteral("/api/v1/")))
        return QStringLiteral("/api/v1/namespaces/%1/%2").arg(namespaceName, path.mid(8));
    const QStringList pieces = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (pieces.size() == 4 && pieces[0] == QStringLiteral("apis"))
        return QStringLiteral("/apis/%1/%2/namespaces/%3/%4").arg(pieces[1], pieces[2], namespaceName, pieces[3]);
    return path;
}

QString KubernetesWatchEngine::watchKey(const QString &path, const std::optional<QString> &namespaceName,
                                        const std::optional<QString> &labelSelector)
{
    QStringList parts{path};
    if (namespaceName)
        parts.append(*namespaceName);
    if (labelSelector)
        parts.append(*labelSelector);
    return parts.join(QLatin1Char('|'));
}

std::optional<QString> KubernetesWatchEngine::resourceVersion(const QString &key) const
{
    const auto found = m_versions->constFind(key);
    return found == m_versions->constEnd() ? std::nullopt : std::optional(*found);
}

std::unique_ptr<K8sWatchHandle> KubernetesWatchEngine::start(QString path, std::optional<QString> namespaceName,
                                                             std::optional<QString> labelSelector,
                                                             detail::K8sWatchCodec codec, K8sWatchStart startMode)
{
    auto state = std::make_shared<K8sWatchState>();
    state->client = m_client;
    state->timing = m_timing;
    state->versions = m_versions;
    state->key = watchKey(path, namespaceName, labelSelector);
    const bool narrowed = namespaceName && !namespaceName->isEmpty() && *namespaceName != QStringLiteral("all");
    state->effectivePath = narrowed ? namespacedPath(path, *namespaceName) : path;
    state->path = std::move(path);
    state->labelSelector = std::move(labelSelector);
    state->codec = std::move(codec);
    state->awaitsVersion = startMode == K8sWatchStart::givenVersion;
    // Each watch starts from its own list, or from the one it is given, so its consumer has the
    // whole picture first.
    m_versions->remove(state->key);
    m_watches.insert(state->key, state);
    if (m_client)
        runWatch(state);
    return std::make_unique<K8sWatchHandle>(std::move(state));
}

void KubernetesWatchEngine::startFrom(const QString &key, const QString &resourceVersion)
{
    const std::shared_ptr<K8sWatchState> state = m_watches.value(key).lock();
    if (!state || state->cancelled || !state->awaitsVersion || resourceVersion.isEmpty())
        return;
    state->awaitsVersion = false;
    m_versions->insert(key, resourceVersion);
    if (auto waiting = std::exchange(state->versionGiven, nullptr))
        waiting->finish();
}

void KubernetesWatchEngine::retryNow()
{
    for (const std::weak_ptr<K8sWatchState> &watch : std::as_const(m_watches))
        if (const std::shared_ptr<K8sWatchState> state = watch.lock(); state && !state->cancelled)
            if (auto waiting = std::exchange(state->sleeper, nullptr))
                waiting->finish();
}

bool KubernetesWatchEngine::isFollowing(const QString &key) const
{
    const std::shared_ptr<K8sWatchState> state = m_watches.value(key).lock();
    return state && !state->cancelled && !state->awaitsVersion;
}

} // namespace obre

#include "moc_KubernetesWatchEngine.cpp"
