#include "kubernetes/workspace/ConfigMapInspectorState.h"

#include "kubernetes/models/ConfigMap.h"

#include <algorithm>

namespace obre {

QList<std::pair<QString, QString>> configMapPairs(const kube::ConfigMap &configMap, bool binary)
{
    const std::optional<kube::Labels> &map = binary ? configMap.binaryData : configMap.data;
    struct Entry {
        QList<uint> order;
        std::pair<QString, QString> pair;
    };
    QList<Entry> entries;
    if (map)
        for (auto it = map->cbegin(); it != map->cend(); ++it)
            entries.append({it.key().normalized(QString::NormalizationForm_C).toUcs4(), {it.key(), it.value()}});
    std::ranges::stable_sort(entries, {}, &Entry::order);
    QList<std::pair<QString, QString>> pairs;
    pairs.reserve(entries.size());
    for (Entry &entry : entries)
        pairs.append(std::move(entry.pair));
    return pairs;
}

void ConfigMapInspectorState::setSelectedKeys(const QHash<QString, QString> &keys)
{
    if (keys == m_selectedKeys)
        return;
    m_selectedKeys = keys;
    emit selectedKeysChanged();
}

std::optional<QString> ConfigMapInspectorState::selectedKey(const QString &uid) const
{
    const auto found = m_selectedKeys.constFind(uid);
    return uid.isEmpty() || found == m_selectedKeys.cend() ? std::nullopt : std::optional(*found);
}

void ConfigMapInspectorState::setSelectedKey(const QString &uid, const QString &key)
{
    if (uid.isEmpty())
        return;
    QHash<QString, QString> keys = m_selectedKeys;
    if (key.isEmpty())
        keys.remove(uid);
    else
        keys.insert(uid, key);
    setSelectedKeys(keys);
}

QString ConfigMapInspectorState::keyToShow(const kube::ConfigMap &configMap, const QString &current) const
{
    const QString uid = configMap.metadata ? configMap.metadata->uid.value_or(QString()) : QString();
    if (const auto remembered = selectedKey(uid))
        return *remembered;
    const auto firstKey = [&configMap](bool binary) {
        const auto pairs = configMapPairs(configMap, binary);
        return pairs.isEmpty() ? QString() : pairs.first().first;
    };
    const bool hasCurrent = !current.isEmpty()
        && ((configMap.data && configMap.data->contains(current))
            || (configMap.binaryData && configMap.binaryData->contains(current)));
    if (hasCurrent)
        return current;
    if (configMap.data && !configMap.data->isEmpty())
        return firstKey(false);
    return firstKey(true);
}

} // namespace obre

#include "moc_ConfigMapInspectorState.cpp"
