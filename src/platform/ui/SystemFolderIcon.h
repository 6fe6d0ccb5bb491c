#pragma once

#include <QIcon>

namespace obre {

// The desktop's own icon for folders; null when neither its theme nor the style has one.
QIcon systemFolderIcon();

} // namespace obre
