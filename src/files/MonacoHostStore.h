#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <memory>

namespace obre {

// Code-editor instances kept alive across tab switches, by key. UI thread only.
class MonacoHostStore {
public:
    static MonacoHostStore &shared();

    // The editor host kept under each key; released when removed.
    QHash<QString, std::shared_ptr<QObject>> hosts;

    void removeHost(const QString &key) { hosts.remove(key); }
};

} // namespace obre
