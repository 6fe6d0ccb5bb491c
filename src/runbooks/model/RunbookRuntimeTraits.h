#pragma once

#include "runbooks/model/RunbookVocabulary.h"

#include <QString>

namespace obre {

// The script a new step of this runtime starts with.
QString starterScript(RunbookRuntime runtime);

} // namespace obre
