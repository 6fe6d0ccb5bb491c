#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace obre {

namespace kube {
struct ConfigMap;
}

// The key the user last chose in each ConfigMap's inspector, per cluster and object, so that
// coming back to a ConfigMap shows the same key. Held for the run only; the window owns it.
// UI thread.
class ConfigMapInspectorState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Nothing for an object without a uid or one never chosen in.
    std::optional<QString> selectedKey(const QUuid &clusterId, const QString &uid) const;
    // An empty key forgets the choice; nothing is kept for an object without a uid.
    void setSelectedKey(const QUuid &clusterId, const QString &uid, const QString &key);

    // The key an inspector shows: the remembered one; else `current` while the map still has
    // it; else the first data key, else the first binary key (ascending); else none.
    QString keyToShow(const QUuid &clusterId, const kube::ConfigMap &configMap, const QString &current) const;

signals:
    void changed();

private:
    QHash<QPair<QUuid, QString>, QString> m_keys;
};

} // namespace obre
