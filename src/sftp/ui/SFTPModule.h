#pragma once

#include "modules/ui/AppModule.h"

namespace obre {

// The remote file browser tab.
AppModule sftpModule();

} // namespace obre
