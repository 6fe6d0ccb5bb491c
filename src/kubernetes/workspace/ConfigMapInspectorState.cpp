#include "kubernetes/workspace/ConfigMapInspectorState.h"

#include "kubernetes/models/ConfigMap.h"

#include <algorithm>

namespace obre {

std::optional<QString> ConfigMapInspectorState::selectedKey(const QUuid &clusterId, const QString &uid) const
{
    const auto found = m_keys.constFind({clusterId, uid});
    return found == m_keys.cend() ? std::nullopt : std::optional(*found);
}

void ConfigMapInspectorState::setSelectedKey(const QUuid &clusterId, const QString &uid, const QString &key)
{
    if (uid.isEmpty())
        return;
    const QPair<QUuid, QString> at{clusterId, uid};
    if (key.isEmpty() ? m_keys.remove(at) == 0 : m_keys.value(at) == key)
        return;
    if (!key.isEmpty())
        m_keys.insert(at, key);
    emit changed();
}

QString ConfigMapInspectorState::keyToShow(const QUuid &clusterId, const kube::ConfigMap &configMap,
                                           const QString &current) const
{
    const QString uid = configMap.metadata ? configMap.metadata->uid.value_or(QString()) : QString();
    if (!uid.isEmpty())
        if (const auto remembered = selectedKey(clusterId, uid))
            return *remembered;
    const auto firstKey = [](const auto &map) {
        return map && !map->isEmpty() ? *std::min_element(map->keyBegin(), map->keyEnd()) : QString();
    };
    const bool hasCurrent = !current.isEmpty()
        && ((configMap.data && configMap.data->contains(current))
            || (configMap.binaryData && configMap.binaryData->contains(current)));
    if (hasCurrent)
        return current;
    const QString data = firstKey(configMap.data);
    return data.isEmpty() ? firstKey(configMap.binaryData) : data;
}

} // namespace obre

#include "moc_ConfigMapInspectorState.cpp"
