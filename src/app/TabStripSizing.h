#pragma once

#include <QString>

namespace obre {

// The figures the title bar's tab strip lays its chips out by: one common chip width that
// shrinks as tabs are added down to a minimum, then scrolling with a button at each end.
struct TabStripSizing {
    static constexpr double maximumTabWidth = 220;
    static constexpr double minimumTabWidth = 28;
    static constexpr double scrollButtonWidth = 28;
    static constexpr double reservedEndWidth = 38;

    int chipCount = 0;
    double tabWidth = maximumTabWidth;
    bool isOverflowing = false;
    double contentWidth = 0;
    double viewportWidth = 0;
    int visibleChipCapacity = 1;
    int firstVisibleChipIndex = 0;
    bool canScrollLeft = false;
    bool canScrollRight = false;

    bool operator==(const TabStripSizing &) const = default;
};

// `splitHasRightPane`: the two tabs of a split share one chip.
TabStripSizing tabStripSizing(int tabCount, bool splitHasRightPane, double stripWidth, double scrollOffset);

} // namespace obre
