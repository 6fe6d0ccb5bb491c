#pragma once

#include <QLineEdit>

namespace obre {

// The one-line field of the sidebar's prompts. The menus' editing shortcuts (Ctrl+Shift+A, C, V
// and X, also with Alt in place of Shift) edit it directly: a modal prompt keeps the menus from
// answering them. Undo and redo (Ctrl+Z, Ctrl+Shift+Z) are the line edit's own.
class EditableTextField : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace obre
