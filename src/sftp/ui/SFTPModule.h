#pragma once

#include "app/ui/AppModule.h"

namespace obre {

// The remote file browser tab.
AppModule sftpModule();

} // namespace obre
