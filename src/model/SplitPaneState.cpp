#include "model/SplitPaneState.h"

#include <algorithm>

namespace obre {

double SplitPaneState::clampedRatio(double ratio, double totalWidth)
{
    // Written so that a width that is not a number also takes the first branch.
    if (!(totalWidth > 2 * minimumPaneWidth + dividerWidth))
        return 0.5;
    const double lower = std::max(minimumPaneWidth / totalWidth, 0.2);
    const double upper = std::min((totalWidth - minimumPaneWidth - dividerWidth) / totalWidth, 0.8);
    if (ratio <= lower)
        ratio = lower;
    if (ratio > upper)
        ratio = upper;
    return ratio;
}

SplitPaneState SplitPaneState::swapped() const
{
    if (!rightSessionId)
        return *this;
    SplitPaneState exchanged = *this;
    exchanged.leftSessionId = *rightSessionId;
    exchanged.rightSessionId = leftSessionId;
    return exchanged;
}

} // namespace obre
