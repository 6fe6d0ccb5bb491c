#pragma once

#include "platform/ui/FlowLayout.h"

namespace obre {

// The inspector's rows of small tags: the shared flow layout, whose preferred size without a
// width limit is every item on one line.
class InspFlowLayout : public FlowLayout {
public:
    using FlowLayout::FlowLayout;

    QSize sizeHint() const override;
};

} // namespace obre
