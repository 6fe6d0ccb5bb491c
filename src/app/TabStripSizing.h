#pragma once

#include <QString>

namespace obre {

// The figures the title bar's tab strip lays its chips out by: one common chip width that
// shrinks as tabs are added down to a minimum, then scrolling with a button at each end.
struct TabStripSizing {
    static constexpr double maxTabWidth = 220;
    static constexpr double minTabWidth = 28;
    static constexpr double scrollButtonWidth = 28;
    static constexpr double newSessionButtonReserve = 38;

    int chipCount = 0;
    double tabWidth = maxTabWidth;
    bool isOverflowing = false;
    double contentWidth = 0;
    double scrollerWidth = 0;
    int visibleTabCount = 1;
    int firstVisibleIndex = 0;
    bool canScrollLeft = false;
    bool canScrollRight = false;

    bool operator==(const TabStripSizing &) const = default;
};

// `splitHasRightPane`: the two tabs of a split share one chip.
TabStripSizing tabStripSizing(int tabCount, bool splitHasRightPane, double stripWidth, double scrollOffset);

} // namespace obre
