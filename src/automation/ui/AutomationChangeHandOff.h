#pragma once

#include "automation/AutomationOperationStore.h"

#include <functional>
#include <optional>

namespace obre {

struct AppStateServices;
class WindowModel;

// Where the automation store's changing verbs go in the program: each becomes a change in the
// runbook review (its runbook saved among the projects), which the window's runbook
// workbench then shows, once the click that asked for it has returned. Answers why no change
// was opened, or nothing.
std::function<std::optional<QString>(const PlannedOperation &)>
automationChangeReview(const AppStateServices &services, std::function<WindowModel *()> window);

} // namespace obre
