#pragma once

#include <QLineEdit>

#include <optional>

namespace obre {

// A one-line field for short texts asked in modal prompts: the editing shortcuts (select all,
// copy, paste, cut, undo, redo) always reach the field, even where the window's menus bind
// the same keys.
class AlertTextField : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

protected:
    bool event(QEvent *event) override;
};

// A modal prompt with a message, an informative text and an AlertTextField; the text as
// typed when the user confirms, nothing when cancelled.
std::optional<QString> promptForText(QWidget *parent, const QString &message, const QString &informative,
                                     const QString &text, const QString &placeholder, const QString &confirmTitle);

} // namespace obre
