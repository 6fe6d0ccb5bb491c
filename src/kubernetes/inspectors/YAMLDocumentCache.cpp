/*
 * Holds recently shown YAML texts in memory per cluster and path, and drops the least recently
 * used ones when there are too many entries or bytes. The map, the use order and the byte total
 * must change together: store() adds to all three and invalidate() takes from all three.
 */
#include "kubernetes/inspectors/YAMLDocumentCache.h"

namespace obre {

YAMLDocumentCache::YAMLDocumentCache(qsizetype maxEntries, qsizetype maxBytes)
    : m_maxEntries(maxEntries)
    , m_maxBytes(maxBytes)
{
}

std::optional<QString> YAMLDocumentCache::document(const QUuid &clusterId, const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    const Key key{clusterId, path};
    const auto it = m_entries.constFind(key);
    if (it == m_entries.cend())
        return std::nullopt;
    // Reordering touches only `m_order`, so the iterator into `m_entries` is still valid
    // afterwards.
    touch(key);
    return *it;
}

void YAMLDocumentCache::store(const QString &text, const QUuid &clusterId, const QString &path)
{
    if (path.isEmpty() || text.isEmpty() || isSecretPath(path))
        return;
    const Key key{clusterId, path};
    // Removing the old entry first keeps a replaced text from being counted twice in the bytes or
    // listed twice in the order.
    invalidate(clusterId, path);
    m_entries.insert(key, text);
    m_order.append(key);
    m_bytes += text.size() * qsizetype(sizeof(QChar));
    trim();
}

void YAMLDocumentCache::invalidate(const QUuid &clusterId, const QString &path)
{
    const Key key{clusterId, path};
    const auto it = m_entries.find(key);
    if (it == m_entries.end())
        return;
    m_bytes -= it->size() * qsizetype(sizeof(QChar));
    m_entries.erase(it);
    m_order.removeOne(key);
}

bool YAMLDocumentCache::contains(const QUuid &clusterId, const QString &path) const
{
    return m_entries.contains({clusterId, path});
}

// "/api/v1/namespaces/dev/secrets/db" matches by its second-last part, "/api/v1/secrets" by its
// last. store() refuses such paths, so secrets are not kept here.
bool YAMLDocumentCache::isSecretPath(const QString &path)
{
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    // api/v1/namespaces/<ns>/secrets/<name>, or a cluster-wide list path ending in secrets.
    return parts.size() >= 2 && parts.value(0) == QLatin1StringView("api")
           && (parts.value(parts.size() - 2) == QLatin1StringView("secrets")
               || parts.last() == QLatin1StringView("secrets"));
}

void YAMLDocumentCache::touch(const Key &key)
{
    m_order.removeOne(key);
    m_order.append(key);
}

void YAMLDocumentCache::trim()
{
    // The newest text stays even when it alone is over the byte bound: it is on screen.
    while (m_order.size() > 1 && (m_order.size() > m_maxEntries || m_bytes > m_maxBytes)) {
        // A copy, because invalidate() removes this very element from the list.
        const Key oldest = m_order.first();
        invalidate(oldest.clusterId, oldest.path);
    }
}

} // namespace obre
