/*
 * Decides what opening a listed item does, going by its folder flag, whether an editor is
 * available, whether its content is text, and its size.
 */
#include "files/local/LocalFileOpening.h"

#include "files/editor/EditorLanguage.h"

#include <QFile>

namespace obre::localfiles {

bool isTextFile(const QString &path)
{
    if (languageForFilePath(path) != EditorLanguage::plainText)
        return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return looksLikeText(file.read(4096));
}

OpenAction openActionFor(const LocalFileItem &item, bool hasEditor)
{
    if (item.isDirectory)
        return OpenAction::navigate;
    if (!hasEditor || !isTextFile(item.path()))
        return OpenAction::openExternally;
    // An unknown size does not ask, and neither does a file of exactly the limit.
    return item.size && *item.size > largeTextFileLimit ? OpenAction::confirmLargeFile : OpenAction::openInEditor;
}

} // namespace obre::localfiles
