#pragma once

#include "modules/ui/AppModule.h"

namespace obre {

struct TabKindDescriptor;

// The remote file browser tab.
AppModule sftpModule();

// The area's tab kind.
TabKindDescriptor sftpTabKind();

} // namespace obre
