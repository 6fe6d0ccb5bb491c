#pragma once

#include <QString>

namespace obre {

// Copies the folder `from` with everything in it, hidden entries included, into `to` (made
// when missing). A symbolic link is copied as the link it is, with its target as written, so
// a relative link stays relative and nothing outside the folder is read. What can't be copied
// is left out and the rest is still copied; the result says whether everything was.
bool copyFolderTree(const QString &from, const QString &to);

} // namespace obre
