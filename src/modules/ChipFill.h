#pragma once

#include <QString>

namespace obre {

// The chrome's chips share one look: the selected fill while active, the hovered fill while
// the pointer is over an inactive chip, no background otherwise. The per-tab toolbar, the
// bookmarks and breadcrumb bars and the selected split pane's header wear the selected fill.
inline constexpr const char *selectedChipFill = "#353535";
inline constexpr const char *hoveredChipFill = "#2A2D34";

// The chip's background as "#RRGGBB"; empty for none.
inline QString chipFill(bool isActive, bool isHovered)
{
    if (isActive)
        return QString::fromLatin1(selectedChipFill);
    if (isHovered)
        return QString::fromLatin1(hoveredChipFill);
    return {};
}

} // namespace obre
