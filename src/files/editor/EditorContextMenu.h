#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace obre {

// The code editor's own right-click menu, made afresh for every right-click.
enum class EditorMenuCommand { undo, redo, cut, copy, paste, selectAll, save };

// What the page reported at the right-click, and whether the host can save now.
struct EditorMenuState {
    bool hasSelection = false;
    bool canUndo = false;
    bool canRedo = false;
    bool editable = false;
    bool canSave = false;
};

struct EditorMenuEntry {
    std::optional<EditorMenuCommand> command; // none: a separator
    QString title;
    bool enabled = true;

    bool operator==(const EditorMenuEntry &) const = default;
};

// Undo, Redo | Cut, Copy, Paste | Select All, and "Save" after a third separator only when
// the host can save.
QList<EditorMenuEntry> editorContextMenu(const EditorMenuState &state);

} // namespace obre
