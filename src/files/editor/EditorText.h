#pragma once

#include <QString>

#include <expected>
#include <functional>

namespace obre {

// Why the editor's current text could not be had. The empty document is a text, never one
// of these: a caller that gets an error has nothing it may save or apply.
enum class EditorTextError {
    noEditor,  // no editor page is bound
    noAnswer,  // the page did not answer in time
    pageReset, // the page went away (closed, crashed, reloaded) before it answered
};

QString description(EditorTextError error);

using EditorTextResult = std::expected<QString, EditorTextError>;
using EditorTextCompletion = std::function<void(const EditorTextResult &)>;

// What a host view keeps to ask its editor for the current text; the editor view wires it.
class OBREEditorController {
public:
    // Called exactly once, on the UI thread: at once with noEditor when no editor wired it.
    void currentText(EditorTextCompletion completion) const;

    std::function<void(EditorTextCompletion)> requester;
};

} // namespace obre
