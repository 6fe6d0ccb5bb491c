#include "kubernetes/workspace/ConfigMapInspectorState.h"

#include "kubernetes/models/ConfigMap.h"

#include <algorithm>

namespace obre {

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
    const auto firstKey = [](const auto &map) {
        return map && !map->isEmpty() ? *std::min_element(map->keyBegin(), map->keyEnd()) : QString();
    };
    const bool hasCurrent = !current.isEmpty()
        && ((configMap.data && configMap.data->contains(current))
            || (configMap.binaryData && configMap.binaryData->contains(current)));
    if (hasCurrent)
        return current;
    if (configMap.data && !configMap.data->isEmpty())
        return firstKey(configMap.data);
    return firstKey(configMap.binaryData);
}

} // namespace obre

#include "moc_ConfigMapInspectorState.cpp"
