#pragma once

#include "modules/ui/AppModule.h"

namespace obre {

// Local text files and the local file browser; the editor pages they show.
AppModule filesModule();

} // namespace obre
