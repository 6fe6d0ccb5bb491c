#pragma once

#include "runbooks/model/RunbookVocabulary.h"

#include <QString>

namespace obre {

// The script extension shown after a step's title: "sh", "py", "ps1", "tf", "yml", "yaml", "go".
QString fileExtension(RunbookRuntime runtime);
// The icon-set symbol that stands for the runtime ("terminal", "cube.transparent", …).
QString symbolName(RunbookRuntime runtime);
// The script a new step of this runtime starts with.
QString starterScript(RunbookRuntime runtime);

} // namespace obre
