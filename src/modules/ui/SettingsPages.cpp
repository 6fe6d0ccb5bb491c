/*
 * Keeps the Settings pages sorted by placing each one as it is added.
 */
#include "modules/ui/SettingsPages.h"

#include "modules/OrderedRegistry.h"

#include <utility>

namespace obre {

void SettingsPages::add(SettingsPage page)
{
    insertByOrder(m_pages, std::move(page));
}

} // namespace obre
