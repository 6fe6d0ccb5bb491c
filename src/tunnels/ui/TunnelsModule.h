#pragma once

#include "modules/ui/AppModule.h"

namespace obre {

// SSH tunnels: the section's views, what a tunnel asks before it starts, the forwards an earlier run left.
AppModule tunnelsModule();

} // namespace obre
