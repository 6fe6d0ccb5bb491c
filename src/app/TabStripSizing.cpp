/*
 * Works out the strip's figures from the arguments alone and keeps no state. Each figure builds on
 * the ones before it: the chip count gives the chip width, that gives the content width, and the
 * scroller's width and scroll flags follow.
 */
#include "app/TabStripSizing.h"

#include <algorithm>
#include <cmath>

namespace obre {

TabStripSizing tabStripSizing(int tabCount, bool splitHasRightPane, double stripWidth, double scrollOffset)
{
    using S = TabStripSizing;
    S s;
    s.chipCount = splitHasRightPane ? std::max(tabCount - 1, 1) : tabCount;
    const bool hasChips = splitHasRightPane || tabCount > 0;
    const double available = std::max(stripWidth - S::newSessionButtonReserve, 0.0);
    if (hasChips && stripWidth > 0)
        s.tabWidth = std::clamp(available / s.chipCount, S::minTabWidth, S::maxTabWidth);
    // 30 chips in a strip of 638 need 840 of the 600 left after the reserve, so they overflow at
    // 28 each. The two scroll buttons then leave the scroller 544, room for 19 whole chips.
    s.isOverflowing = hasChips && stripWidth > 0 && s.chipCount * S::minTabWidth > stripWidth - S::newSessionButtonReserve;
    if (s.isOverflowing)
        s.tabWidth = S::minTabWidth;
    s.contentWidth = s.chipCount >= 1 ? (s.chipCount - 1) + s.chipCount * s.tabWidth : 0;
    if (stripWidth <= 0)
        s.scrollerWidth = 0;
    else if (s.isOverflowing)
        s.scrollerWidth = std::max(available - 2 * S::scrollButtonWidth, 0.0);
    else
        s.scrollerWidth = std::min(available, s.contentWidth);
    if (s.tabWidth > 0 && s.scrollerWidth > 0)
        s.visibleTabCount = std::max(int(std::floor(s.scrollerWidth / s.tabWidth)), 1);
    s.firstVisibleIndex = std::max(int(std::floor((scrollOffset + 1) / s.tabWidth)), 0);
    s.canScrollLeft = s.isOverflowing && scrollOffset > 2;
    s.canScrollRight = s.chipCount >= 1 && s.isOverflowing && s.contentWidth - 2 > scrollOffset + s.scrollerWidth;
    return s;
}

} // namespace obre
