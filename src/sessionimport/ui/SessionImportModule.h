#pragma once

#include "app/ui/AppModule.h"

namespace obre {

// The bulk session imports: from a CSV file and from screenshots.
AppModule sessionImportModule();

} // namespace obre
