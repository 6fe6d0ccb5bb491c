#pragma once

#include "core/JsonDocument.h"
#include "kubernetes/client/KubernetesAPIClient.h"
#include "kubernetes/models/KubeList.h"
#include "platform/MainQueue.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

namespace obre {

enum class K8sWatchEventType { added, modified, deleted, bookmark, error };

template<class T>
struct K8sWatchEvent {
    K8sWatchEventType type = K8sWatchEventType::added;
    T object;
};

// What one turn of a watch hands its consumer. `relisted`, when present, is the whole current
// list (the watch's start, or recovery from an expired version) and replaces what the
// consumer holds; `events` follow it in stream order. `prepared` is what the watch's
// `prepare` made of `relisted` on the worker that decoded it, one per object decoded
// (`relisted->decoded()`) in their order (empty without a `prepare`).
template<class T, class Prepared = std::monostate>
struct K8sWatchBatch {
    std::optional<kube::ListItems<T>> relisted;
    QList<Prepared> prepared;
    QList<K8sWatchEvent<T>> events;
};

namespace detail {

// One line of a watch stream as the engine itself reads it.
struct K8sLineInfo {
    std::optional<K8sWatchEventType> type;
    QString resourceVersion;
    qint64 errorCode = 0; // the Status code of an ERROR event
    QString errorMessage;
};

// Lines decoded on a worker thread: the engine's view of each line, and the consumer's
// typed batch (a K8sWatchBatch<T> behind the pointer).
struct K8sDecodedLines {
    QList<K8sLineInfo> lines;
    QList<std::optional<QString>> failures; // per line: why it did not decode as the kind
    std::shared_ptr<void> events;           // QList<K8sWatchEvent<T>>, one per delivered line
    QList<qsizetype> eventLines;            // the line each event came from
};

struct K8sDecodedList {
    QString resourceVersion;
    QString continueToken;       // more pages follow when not empty
    std::shared_ptr<void> items; // a K8sWatchBatch<T, Prepared> holding `relisted` and `prepared`
};

// The typed half of one watch, filled in by KubernetesWatchEngine::watch.
struct K8sWatchCodec {
    // Both run on worker threads.
    std::function<K8sDecodedLines(QList<QByteArray>)> decodeLines;
    // `held` is what `heldObjects` gave as the list began (may be null).
    std::function<std::expected<K8sDecodedList, QString>(QByteArray, const std::shared_ptr<void> &held)> decodeList;
    // Worker thread, once every page is decoded: moves a later page's items behind those of
    // the pages before.
    std::function<void(const std::shared_ptr<void> &into, const std::shared_ptr<void> &page)> appendPage;
    // UI thread: the list (may be null) and the events of the lines before `upTo`.
    std::function<void(std::shared_ptr<void> relisted, const K8sDecodedLines &decoded, qsizetype upTo)> deliver;
    // UI thread, as a list begins: the consumer's objects to take unchanged items from (a
    // kube::HeldObjects<T>), or null.
    std::function<std::shared_ptr<void>()> heldObjects;
};

K8sLineInfo readLineInfo(const json::Value &root);
struct K8sWatchState;

// The lines of a watch stream as events of kind T: the engine's view of each line, why one
// did not decode, and the events of those that did. Runs on a worker thread. `texts`, when
// given, is where the short texts of the objects come from and go to (one watch's, kept from
// one batch to the next): an object changed by an event shares them with the others.
// `parser`, given with `texts`, parses the lines (kept from one batch to the next too).
template<class T>
K8sDecodedLines decodeWatchLines(QList<QByteArray> lines, json::TextPool *texts = nullptr,
                                 json::DocumentParser *parser = nullptr)
{
    using Events = QList<K8sWatchEvent<T>>;
    detail::K8sDecodedLines decoded;
    auto events = std::make_shared<Events>();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        auto document = texts && parser ? parser->parseInPlace(std::move(lines[i]), *texts)
                        : texts         ? json::Document::parseInPlace(std::move(lines[i]), *texts)
                                        : json::Document::parseInPlace(std::move(lines[i]));
        if (!document) {
            decoded.lines.append(detail::K8sLineInfo{});
            decoded.failures.append(document.error().description());
            continue;
        }
        const json::Value root = document->root();
        decoded.lines.append(detail::readLineInfo(root));
        const detail::K8sLineInfo &info = decoded.lines.last();
        const std::optional<json::Value> object = root.member("object");
        if (!info.type || !object) {
            decoded.failures.append(info.type ? QStringLiteral("No value associated with key \"object\"")
                                              : QStringLiteral("unknown or missing event type"));
            continue;
        }
        // A bookmark that moves the resume point is the engine's alone; one without a version,
        // and a server's error event, reach the consumer like any other event of the kind.
        if (*info.type == K8sWatchEventType::bookmark && !info.resourceVersion.isEmpty()) {
            decoded.failures.append(std::nullopt);
            continue;
        }
        auto item = json::decode<T>(*object);
        if (!item) {
            decoded.failures.append(item.error().description());
            continue;
        }
        decoded.failures.append(std::nullopt);
        events->append({*info.type, std::move(*item)});
        decoded.eventLines.append(i);
    }
    decoded.events = std::move(events);
    return decoded;
}

} // namespace detail

// The waits of a watch: the queue that runs them.
struct K8sWatchTiming {
    MainQueue *queue = &MainQueue::system();
};

// Where a watch begins: with a list of its own, or from the version of a list someone else
// made (`KubernetesWatchEngine::startFrom`), so that a kind is listed once.
enum class K8sWatchStart { listFirst, givenVersion };

// Stops its watch when destroyed.
class K8sWatchHandle {
public:
    explicit K8sWatchHandle(std::shared_ptr<detail::K8sWatchState> state);
    ~K8sWatchHandle();
    K8sWatchHandle(const K8sWatchHandle &) = delete;
    K8sWatchHandle &operator=(const K8sWatchHandle &) = delete;

private:
    std::shared_ptr<detail::K8sWatchState> m_state;
};

// Keeps lists of one cluster current: each watch lists its kind once (or is given the version of
// a list made elsewhere), then follows the watch stream from the list's version. Lists are read
// in pages of `listPageSize`. Bookmarks keep the version fresh; an expired version
// (410) brings a new list; failures retry after 1, 2, 4 … 30 s, each the wait its warning
// names. A stream that ran healthily (brought lines, or
// stayed open `healthyStreamTime`) and then broke starts the count again: it is retried after
// the first delay. Lines are decoded off the UI thread and
// handed over in batches. UI thread only.
class KubernetesWatchEngine : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 watchTimeoutSeconds = 290;
    static constexpr std::chrono::milliseconds firstRetryDelay{1000};
    static constexpr std::chrono::milliseconds maxRetryDelay{30'000};
    static constexpr std::chrono::milliseconds healthyStreamTime{10'000};
    // Lines handed to the consumer in one turn at most.
    static constexpr qsizetype maxBatchLines = 500;
    static constexpr int listPageSize = 2000;
    // Pages of one list decoded at once at most.
    static constexpr qsizetype listPagesDecoding = 4;

    using Timing = K8sWatchTiming;

    explicit KubernetesWatchEngine(KubernetesAPIClient *client, Timing timing = {}, QObject *parent = nullptr);

    // `prepare`, when given, runs on the worker beside the decode of each page of a list and
    // makes one `Prepared` per object of the page, so the consumer need not on the UI thread.
    // `held`, when given, is asked as each list begins for the objects the consumer holds: an
    // item it holds in the listed version is handed back as that object, not decoded, and
    // nothing is prepared for it (the consumer has it already).
    template<class T, class Prepared = std::monostate>
    std::unique_ptr<K8sWatchHandle>
    watch(QString path, std::optional<QString> namespaceName, std::optional<QString> labelSelector,
          std::type_identity_t<std::function<void(K8sWatchBatch<T, Prepared> &&)>> onBatch,
          K8sWatchStart start = K8sWatchStart::listFirst,
          std::type_identity_t<std::function<QList<Prepared>(const QList<T> &page)>> prepare = {},
          std::type_identity_t<std::function<kube::HeldObjects<T>()>> held = {});

    // Starts the waiting watch of that key (`K8sWatchStart::givenVersion`) from a list's version.
    void startFrom(const QString &key, const QString &resourceVersion);
    // Ends the wait of every watch waiting to retry (the network came back, the computer woke):
    // each tries again at once.
    void retryNow();
    // Whether a watch of that key runs and keeps its kind current: started, and not waiting for
    // the version it is to begin from.
    bool isFollowing(const QString &key) const;

    static QString namespacedPath(const QString &path, const QString &namespaceName);
    static QString watchKey(const QString &path, const std::optional<QString> &namespaceName,
                            const std::optional<QString> &labelSelector);
    // The last version a watch of that key saw.
    std::optional<QString> resourceVersion(const QString &key) const;

private:
    std::unique_ptr<K8sWatchHandle> start(QString path, std::optional<QString> namespaceName,
                                          std::optional<QString> labelSelector, detail::K8sWatchCodec codec,
                                          K8sWatchStart startMode);

    QPointer<KubernetesAPIClient> m_client;
    Timing m_timing;
    std::shared_ptr<QHash<QString, QString>> m_versions;
    QHash<QString, std::weak_ptr<detail::K8sWatchState>> m_watches;
};

template<class T, class Prepared>
std::unique_ptr<K8sWatchHandle>
KubernetesWatchEngine::watch(QString path, std::optional<QString> namespaceName, std::optional<QString> labelSelector,
                             std::type_identity_t<std::function<void(K8sWatchBatch<T, Prepared> &&)>> onBatch,
                             K8sWatchStart startMode,
                             std::type_identity_t<std::function<QList<Prepared>(const QList<T> &)>> prepare,
                             std::type_identity_t<std::function<kube::HeldObjects<T>()>> held)
{
    using Events = QList<K8sWatchEvent<T>>;
    using Listed = K8sWatchBatch<T, Prepared>; // `relisted` and `prepared` only
    detail::K8sWatchCodec codec;
    // The watch decodes one batch at a time, so its pool and parser are never used by two
    // threads at once.
    struct Decoding {
        json::TextPool texts;
        json::DocumentParser parser;
    };
    codec.decodeLines = [decoding = std::make_shared<Decoding>()](QList<QByteArray> lines) {
        return detail::decodeWatchLines<T>(std::move(lines), &decoding->texts, &decoding->parser);
    };
    codec.decodeList = [prepare = std::move(prepare)](
                           QByteArray body, const std::shared_ptr<void> &held) -> std::expected<detail::K8sDecodedList, QString> {
        auto list = kube::decodeList<T>(std::move(body),
                                        held ? *std::static_pointer_cast<kube::HeldObjects<T>>(held) : kube::HeldObjects<T>());
        if (!list)
            return std::unexpected(list.error().description());
        QString version =
            list->metadata && list->metadata->resourceVersion ? *list->metadata->resourceVersion : QString();
        QString next = list->metadata && list->metadata->continueToken ? *list->metadata->continueToken : QString();
        auto page = std::make_shared<Listed>();
        page->relisted = list->takeListed();
        if (prepare)
            page->prepared = prepare(page->relisted->decoded());
        return detail::K8sDecodedList{version, next, std::move(page)};
    };
    codec.appendPage = [](const std::shared_ptr<void> &into, const std::shared_ptr<void> &page) {
        auto &to = *std::static_pointer_cast<Listed>(into);
        auto &from = *std::static_pointer_cast<Listed>(page);
        to.relisted->append(std::move(*from.relisted));
        to.prepared.append(std::move(from.prepared));
    };
    codec.deliver = [onBatch = std::move(onBatch)](std::shared_ptr<void> relisted,
                                                   const detail::K8sDecodedLines &decoded, qsizetype upTo) {
        K8sWatchBatch<T, Prepared> batch;
        if (relisted)
            batch = std::move(*std::static_pointer_cast<Listed>(relisted));
        if (decoded.events) {
            auto &events = *std::static_pointer_cast<Events>(decoded.events);
            qsizetype count = 0;
            while (count < decoded.eventLines.size() && decoded.eventLines[count] < upTo)
                ++count;
            batch.events = count == events.size() ? std::move(events) : events.first(count);
        }
        if (batch.relisted || !batch.events.isEmpty())
            onBatch(std::move(batch));
    };
    if (held) {
        codec.heldObjects = [held = std::move(held)]() -> std::shared_ptr<void> {
            kube::HeldObjects<T> objects = held();
            return objects ? std::make_shared<kube::HeldObjects<T>>(std::move(objects)) : nullptr;
        };
    }
    return start(std::move(path), std::move(namespaceName), std::move(labelSelector), std::move(codec), startMode);
}

} // namespace obre
