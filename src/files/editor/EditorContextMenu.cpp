#include "files/editor/EditorContextMenu.h"

namespace obre {

using namespace Qt::StringLiterals;

QList<EditorMenuEntry> editorContextMenu(const EditorMenuState &state)
{
    using C = EditorMenuCommand;
    const EditorMenuEntry separator{std::nullopt, {}, true};
    QList<EditorMenuEntry> entries{
        {C::undo, u"Undo"_s, state.canUndo},
        {C::redo, u"Redo"_s, state.canRedo},
        separator,
        {C::cut, u"Cut"_s, state.editable && state.hasSelection},
        {C::copy, u"Copy"_s, state.hasSelection},
        {C::paste, u"Paste"_s, state.editable},
        separator,
        {C::selectAll, u"Select All"_s, true},
    };
    if (state.canSave)
        entries << separator << EditorMenuEntry{C::save, u"Save"_s, true};
    return entries;
}

} // namespace obre
