#pragma once

#include "app/ui/AppModule.h"

namespace obre {

// The history section: the activity browser and its sidebar.
AppModule activityModule();

} // namespace obre
