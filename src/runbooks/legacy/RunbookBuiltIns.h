#pragma once

#include "runbooks/legacy/RunbookDefinition.h"

namespace obre {

// The five runbooks shipped with the program, made once per process: "Host Diagnostics",
// "Disk Investigation", "Tunnel Recovery", "GPU Diagnostics", "PROD Safety Checklist".
const QList<Runbook> &builtInRunbooks();

} // namespace obre
