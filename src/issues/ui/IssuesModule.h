#pragma once

#include "modules/ui/AppModule.h"

namespace obre {

// The issues section: every window's detected problems in one list.
AppModule issuesModule();

} // namespace obre
