#pragma once

#include "modules/ui/AppModule.h"

namespace obre {

// Automation: read-only cluster checks and their history; changing verbs open a runbook change.
AppModule automationModule();

} // namespace obre
