#pragma once

#include "monitoring/HostInventory.h"

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QUuid>

namespace obre {

// "inventory_cache.json": session UUID texts to inventories, read entry by entry so that one
// bad entry costs only itself. Entries that don't read are kept as they were and written
// back, so a newer or damaged entry is never lost by a save.
class InventoryCache {
public:
    explicit InventoryCache(QString path);

    const QString &path() const { return m_path; }

    struct Loaded {
        QHash<QUuid, HostInventory> inventories;
        int skipped = 0;
    };
    // A file that is not a JSON object is moved aside (".unreadable") so the next save
    // doesn't overwrite it.
    Loaded load();
    // Written whole, atomically, mode 0600. False when it could not be written.
    bool save(const QHash<QUuid, HostInventory> &inventories);
    // Drops a kept unreadable entry of the id.
    void forget(const QUuid &id);

    static QString keyOf(const QUuid &id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

private:
    QString m_path;
    QJsonObject m_unreadable; // entries kept as they were read
};

} // namespace obre
