#pragma once

#include <QString>

namespace obre {

// Shows the item selected in the desktop's file manager (its ShowItems call on the session
// bus); where no file manager answers, opens the folder holding it.
void revealInFileManager(const QString &path);
// Opens the file with the desktop's default application; its answer is not awaited.
void openWithDefaultApplication(const QString &path);

} // namespace obre
