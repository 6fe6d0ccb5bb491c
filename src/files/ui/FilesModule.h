#pragma once

#include "modules/ui/AppModule.h"

namespace obre {

struct TabKindDescriptor;

// Local text files and the local file browser; the editor pages they show.
AppModule filesModule();

// The area's tab kinds.
TabKindDescriptor localFilesTabKind();
TabKindDescriptor localTextFileTabKind();

} // namespace obre
