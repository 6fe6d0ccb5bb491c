#pragma once

#include "files/local/LocalFileItem.h"

namespace obre::localfiles {

// What opening a listed item does.
enum class OpenAction { navigate, openInEditor, confirmLargeFile, openExternally };

// Text files larger than this ask before they go to the editor.
inline constexpr qint64 largeTextFileLimit = 10 * 1024 * 1024;

// A file is text when its name maps to an editor language, or when its first 4,096 bytes hold
// no zero byte and read as UTF-8. A file that cannot be read is not text.
bool isTextFile(const QString &path);
// Reads the first bytes of plain-named files (see isTextFile).
OpenAction openActionFor(const LocalFileItem &item, bool hasEditor);

} // namespace obre::localfiles
