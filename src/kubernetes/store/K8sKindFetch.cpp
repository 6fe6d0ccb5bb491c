#include "kubernetes/store/K8sKindDescriptor.h"

namespace obre {

namespace {

bool isExpired(const KubernetesError &error)
{
    return error.kind == KubernetesError::Kind::httpError && error.status == 410;
}

} // namespace

QCoro::Task<K8sFetchedList> fetchK8sPages(std::shared_ptr<KubernetesAPIClient> client, QString path,
                                          std::function<std::shared_ptr<void>()> newList,
                                          std::function<qsizetype(const void *items)> sizeOf, K8sPageDecoder decode)
{
    K8sFetchedList fetched;
    if (!client) {
        fetched.error = KubernetesError::noConnection();
        co_return fetched;
    }
    std::shared_ptr<void> items = newList();
    QString next;
    bool paged = true;
    for (;;) {
        K8sQuery query;
        if (paged)
            query.append({QStringLiteral("limit"), QString::number(KubernetesStore::listPageSize)});
        if (!next.isEmpty())
            query.append({QStringLiteral("continue"), next});
        K8sResult<K8sBody> body = co_await client->getJson(path, query);
        if (!body && !next.isEmpty() && isExpired(body.error())) {
            paged = false;
            next.clear();
            items = newList();
            continue;
        }
        if (!body) {
            fetched.error = body.error();
            co_return fetched;
        }
        QFuture<K8sListPage> decoding = QtConcurrent::run(
            [decode, items, data = std::move(body->data)]() mutable { return decode(std::move(data), items.get()); });
        co_await decoding;
        const K8sListPage page = decoding.takeResult();
        if (page.error) {
            fetched.error = KubernetesError::decodingFailed(*page.error);
            co_return fetched;
        }
        fetched.resourceVersion = page.resourceVersion;
        next = paged ? page.continueToken : QString();
        if (next.isEmpty())
            break;
    }
    fetched.size = sizeOf(items.get());
    fetched.items = std::move(items);
    co_return fetched;
}

} // namespace obre
