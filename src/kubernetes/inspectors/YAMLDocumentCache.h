#pragma once

#include <QHash>
#include <QHashFunctions>
#include <QString>
#include <QUuid>

namespace obre {

// The YAML text of Kubernetes objects, by cluster and API path, kept across tab switches.
class YAMLDocumentCache {
public:
    struct Key {
        QUuid clusterId;
        QString path;

        bool operator==(const Key &) const = default;
    };

    static YAMLDocumentCache &shared();

    QHash<Key, QString> entries;
};

inline size_t qHash(const YAMLDocumentCache::Key &key, size_t seed = 0)
{
    return qHashMulti(seed, key.clusterId, key.path);
}

} // namespace obre
