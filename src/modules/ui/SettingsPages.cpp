#include "modules/ui/SettingsPages.h"

#include <iterator>
#include <utility>

namespace obre {

void SettingsPages::add(SettingsPage page)
{
    auto at = m_pages.end();
    while (at != m_pages.begin() && std::prev(at)->order > page.order)
        --at;
    m_pages.insert(at, std::move(page));
}

} // namespace obre
