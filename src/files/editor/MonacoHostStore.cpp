/*
 * Returns the host kept under a key, making and keeping one when the entry is missing or null.
 */
#include "files/editor/MonacoHostStore.h"

namespace obre {

std::shared_ptr<QObject> MonacoHostStore::host(const QString &key,
                                               const std::function<std::shared_ptr<QObject>()> &make)
{
    std::shared_ptr<QObject> &kept = hosts[key];
    if (!kept)
        kept = make();
    return kept;
}

} // namespace obre
