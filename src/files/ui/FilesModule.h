#pragma once

#include "modules/ui/AppModule.h"

namespace obre {

struct TabKindDescriptor;
class UserDefaults;

// Local text files and the local file browser; the editor pages they show.
AppModule filesModule();

// The area's tab kinds.
TabKindDescriptor localFilesTabKind();
TabKindDescriptor localTextFileTabKind();

// Whether a local-files tab measures its folders by itself: on unless the setting holds a
// false boolean.
bool automaticLocalFolderSizes(const UserDefaults &defaults);

} // namespace obre
