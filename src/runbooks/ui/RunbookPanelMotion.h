#pragma once

#include "platform/ui/Motion.h"
#include "runbooks/workbench/RunbookWorkspaceState.h"

namespace obre {

// How the workbench's bottom and targets panels move for a change made the given way.
inline Motion panelMotion(RunbookDrawerLayoutState::PanelMotion motion)
{
    return motion == RunbookDrawerLayoutState::PanelMotion::titleBarToggle ? Motion::spring(0.25, 0.825)
                                                                           : Motion::easeInOut(0.18);
}

} // namespace obre
