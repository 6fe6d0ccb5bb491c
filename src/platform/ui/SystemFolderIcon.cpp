/*
 * Asks a temporary Qt provider for its generic folder icon.
 */
#include "platform/ui/SystemFolderIcon.h"

#include <QFileIconProvider>

namespace obre {

QIcon systemFolderIcon()
{
    return QFileIconProvider().icon(QFileIconProvider::Folder);
}

} // namespace obre
