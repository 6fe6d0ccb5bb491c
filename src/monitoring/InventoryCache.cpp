/*
 * Keeps host inventories in one JSON object file. Loading splits its members into decoded
 * inventories, handed to the caller, and unreadable ones held in the object; saving starts from
 * the held ones, so load has to run before the first save for them to survive it.
 */
#include "monitoring/InventoryCache.h"

#include "core/Diagnostics.h"
#include "core/JsonDocument.h"
#include "core/JsonReader.h"
#include "platform/AtomicFile.h"

#include <QFile>
#include <QJsonDocument>

namespace obre {

InventoryCache::InventoryCache(QString path)
    : m_path(std::move(path))
{
}

InventoryCache::Loaded InventoryCache::load()
{
    Loaded loaded;
    QFile file(m_path);
    // A missing file gives an empty result with nothing skipped and no diagnostic.
    if (!file.open(QIODevice::ReadOnly))
        return loaded;
    const QByteArray bytes = file.readAll();
    file.close();
    auto document = json::Document::parse(bytes);
    if (!document || !document->root().isObject()) {
        const QString aside = m_path + QStringLiteral(".unreadable");
        // QFile::rename does not overwrite, so an earlier aside file is removed first; only the
        // latest is kept.
        QFile::remove(aside);
        QFile::rename(m_path, aside);
        diagnostic(u"probe", QStringLiteral("inventory cache unreadable, moved to %1").arg(aside));
        return loaded;
    }
    document->root().forEachMember([&](const QString &key, const json::Value &value) {
        const QUuid id = QUuid::fromString(key);
        auto inventory = json::decode<HostInventory>(value);
        // A key that is no UUID text parses to a null id.
        if (id.isNull() || !inventory) {
            m_unreadable.insert(key, value.toQt());
            ++loaded.skipped;
            return;
        }
        loaded.inventories.insert(id, std::move(*inventory));
    });
    if (loaded.skipped > 0)
        diagnostic(u"probe", QStringLiteral("inventory cache: %1 unreadable entries kept aside").arg(loaded.skipped));
    return loaded;
}

bool InventoryCache::save(const QHash<QUuid, HostInventory> &inventories)
{
    // An inventory passed in replaces a held entry under the same key.
    QJsonObject root = m_unreadable;
    for (auto it = inventories.constBegin(); it != inventories.constEnd(); ++it)
        root.insert(keyOf(it.key()), it->toJson());
    return AtomicFile::replace(m_path, QJsonDocument(root).toJson(QJsonDocument::Compact)).has_value();
}

// Changes memory only; the file follows at the next save.
void InventoryCache::forget(const QUuid &id)
{
    m_unreadable.remove(keyOf(id));
}

} // namespace obre
