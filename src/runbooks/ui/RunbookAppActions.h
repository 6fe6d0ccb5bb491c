#pragma once

#include "runbooks/legacy/RunbookDefinition.h"

namespace obre {

class WindowModel;

// A first-generation app-action step opens its view of the window on the run's target; an
// action that needs a target does nothing without one.
void performRunbookAppAction(WindowModel &state, RunbookAppAction action, const RunbookExecutionTarget &target);

} // namespace obre
