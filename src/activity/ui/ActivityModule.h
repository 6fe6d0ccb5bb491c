#pragma once

#include "modules/ui/AppModule.h"

namespace obre {

// The history section: the activity browser and its sidebar.
AppModule activityModule();

} // namespace obre
