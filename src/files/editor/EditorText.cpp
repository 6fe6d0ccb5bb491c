/*
 * Gives each text-request error an English sentence, and hands a request for the current text to
 * the function installed as requester, or fails it on the spot when none is set.
 */
#include "files/editor/EditorText.h"

namespace obre {

QString description(EditorTextError error)
{
    switch (error) {
    case EditorTextError::noEditor:
        return QStringLiteral("The editor is not open.");
    case EditorTextError::noAnswer:
        return QStringLiteral("The editor did not answer.");
    case EditorTextError::pageReset:
        return QStringLiteral("The editor page was reloaded before it answered.");
    }
    return {};
}

void OBREEditorController::currentText(EditorTextCompletion completion) const
{
    if (!requester) {
        completion(std::unexpected(EditorTextError::noEditor));
        return;
    }
    requester(std::move(completion));
}

} // namespace obre
