#pragma once

#include "modules/ui/AppModule.h"

namespace obre {

// The window itself: its look, its chrome's views, the data of the earlier product names, the last-chance exception
// logger.
AppModule shellModule();

} // namespace obre
