#pragma once

#include "app/ui/AppModule.h"

namespace obre {

// Local text files and the local file browser; the editor pages they show.
AppModule filesModule();

} // namespace obre
