#pragma once

#include <QHash>
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace obre {

// The YAML text of Kubernetes objects, by cluster and API path, kept across tab switches.
// Bounded: past `maxEntries` or `maxBytes` the least recently used texts go. Secrets are
// never kept, so their values do not stay in memory after their viewer closes.
class YAMLDocumentCache {
public:
    struct Key {
        QUuid clusterId;
        QString path;

        bool operator==(const Key &) const = default;
    };

    static constexpr qsizetype defaultMaxEntries = 64;
    static constexpr qsizetype defaultMaxBytes = 8 * 1024 * 1024;

    explicit YAMLDocumentCache(qsizetype maxEntries = defaultMaxEntries, qsizetype maxBytes = defaultMaxBytes);

    // The cached text; none for an empty path or a key not held. A hit counts as a use.
    std::optional<QString> document(const QUuid &clusterId, const QString &path);
    // Replaces the key's text; an empty path or text, or a Secret's path, stores nothing.
    void store(const QString &text, const QUuid &clusterId, const QString &path);
    void invalidate(const QUuid &clusterId, const QString &path);

    bool contains(const QUuid &clusterId, const QString &path) const;
    qsizetype size() const { return m_entries.size(); }

    // Whether the API path names a Secret ("/api/v1/namespaces/<ns>/secrets/<name>").
    static bool isSecretPath(const QString &path);

private:
    void touch(const Key &key);
    void trim();

    qsizetype m_maxEntries;
    qsizetype m_maxBytes;
    qsizetype m_bytes = 0;
    QHash<Key, QString> m_entries;
    QList<Key> m_order; // least recently used first
};

inline size_t qHash(const YAMLDocumentCache::Key &key, size_t seed = 0)
{
    return qHashMulti(seed, key.clusterId, key.path);
}

} // namespace obre
