#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <QList>

#include <optional>
#include <utility>

namespace obre {

namespace kube {
struct ConfigMap;
}

// The entries of a ConfigMap's `data` (or, with `binary`, its `binaryData`) by key: code point
// by code point after canonical composition, capitals before small letters.
QList<std::pair<QString, QString>> configMapPairs(const kube::ConfigMap &configMap, bool binary);

// The key the user last chose in each ConfigMap's inspector, by the ConfigMap's uid, so that
// coming back to a ConfigMap shows the same key. Held for the run only, entries of ConfigMaps
// gone included; the window owns the one instance. UI thread.
class ConfigMapInspectorState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // uid → selected key.
    const QHash<QString, QString> &selectedKeys() const { return m_selectedKeys; }
    void setSelectedKeys(const QHash<QString, QString> &keys);

    // Nothing for an object without a uid or one never chosen in.
    std::optional<QString> selectedKey(const QString &uid) const;
    // An empty key forgets the choice; nothing is kept for an object without a uid.
    void setSelectedKey(const QString &uid, const QString &key);

    // The key an inspector shows: the remembered one, unchecked against the map's keys; else
    // `current` while the map still has it; else the first data key, else the first binary key
    // (ascending); else none.
    QString keyToShow(const kube::ConfigMap &configMap, const QString &current) const;

signals:
    void selectedKeysChanged();

private:
    QHash<QString, QString> m_selectedKeys;
};

} // namespace obre
