#include "kubernetes/store/K8sKindDescriptor.h"

#include "kubernetes/client/K8sDecodePool.h"
#include "kubernetes/client/K8sListContinue.h"

namespace obre {

namespace {

bool isExpired(const KubernetesError &error)
{
    return error.kind == KubernetesError::Kind::httpError && error.status == 410;
}

} // namespace

QString k8sListTypeName(const QString &kind)
{
    // The models of these two kinds carry a prefix of their own.
    if (kind == u"Namespace" || kind == u"Event")
        return QStringLiteral("KubeList<Kube") + kind + u'>';
    return QStringLiteral("KubeList<") + kind + u'>';
}

QCoro::Task<K8sFetchedList> fetchK8sPages(std::shared_ptr<KubernetesAPIClient> client, QString path,
                                          QString typeName, std::function<std::shared_ptr<void>()> newList,
                                          std::function<qsizetype(const void *items)> sizeOf, K8sPageDecoder decode)
{
    K8sFetchedList fetched;
    if (!client) {
        fetched.error = KubernetesError::noConnection();
        co_return fetched;
    }
    std::shared_ptr<void> items = newList();
    auto rows = std::make_shared<QList<K8sRow>>();
    QString next;
    bool paged = true;
    // A page decodes while the next one is on its way, once its continue token could be read
    // ahead; pages are decoded one after another, in order, into the one list.
    std::optional<QFuture<K8sListPage>> decoding;
    // The start and size of the page being decoded, for the report of one that fails (the
    // decode parses the body in place).
    QByteArray decodingHead;
    qsizetype decodingSize = 0;
    auto decoded = [&]() -> std::optional<KubernetesError> {
        const K8sListPage page = decoding->takeResult();
        decoding.reset();
        const QByteArray head = std::exchange(decodingHead, {});
        if (page.error)
            return client->reportDecodeFailure(path, typeName, *page.error, head, decodingSize);
        fetched.resourceVersion = page.resourceVersion;
        next = paged ? page.continueToken : QString();
        return std::nullopt;
    };
    for (;;) {
        K8sQuery query;
        if (paged)
            query.append({QStringLiteral("limit"), QString::number(KubernetesStore::listPageSize)});
        if (!next.isEmpty())
            query.append({QStringLiteral("continue"), next});
        K8sResult<K8sBody> body = co_await client->getJson(path, query);
        // The page before comes first: a list that failed to decode says so, whatever followed.
        if (decoding) {
            QFuture<K8sListPage> before = *decoding;
            co_await before;
            if (auto error = decoded()) {
                fetched.error = std::move(error);
                co_return fetched;
            }
        }
        if (!body && !next.isEmpty() && isExpired(body.error())) {
            paged = false;
            next.clear();
            items = newList();
            rows = std::make_shared<QList<K8sRow>>();
            continue;
        }
        if (!body) {
            fetched.error = body.error();
            co_return fetched;
        }
        const std::optional<QString> ahead = paged ? peekK8sContinueToken(body->data) : QString();
        decodingHead = body->data.left(KubernetesAPIClient::decodePreviewBytes);
        decodingSize = body->data.size();
        decoding = QtConcurrent::run(k8sDecodePool(), [decode, items, rows, data = std::move(body->data)]() mutable {
            return decode(std::move(data), items.get(), rows.get());
        });
        if (ahead && !ahead->isEmpty()) {
            next = *ahead;
            continue;
        }
        QFuture<K8sListPage> last = *decoding;
        co_await last;
        if (auto error = decoded()) {
            fetched.error = std::move(error);
            co_return fetched;
        }
        if (next.isEmpty())
            break;
    }
    fetched.size = sizeOf(items.get());
    fetched.items = std::move(items);
    fetched.rows = std::move(*rows);
    co_return fetched;
}

} // namespace obre
