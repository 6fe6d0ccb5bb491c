#include "sessionlist/ui/EditableTextField.h"

#include <QKeyEvent>

namespace obre {

namespace {

enum class Edit { none, selectAll, copy, paste, cut };

// The edit a menu shortcut stands for: Ctrl held with Shift or Alt; other modifiers don't matter.
Edit editFor(const QKeyEvent &key)
{
    const Qt::KeyboardModifiers held = key.modifiers();
    if (!(held & Qt::ControlModifier) || !(held & (Qt::ShiftModifier | Qt::AltModifier)))
        return Edit::none;
    switch (key.key()) {
    case Qt::Key_A:
        return Edit::selectAll;
    case Qt::Key_C:
        return Edit::copy;
    case Qt::Key_V:
        return Edit::paste;
    case Qt::Key_X:
        return Edit::cut;
    default:
        return Edit::none;
    }
}

} // namespace

bool EditableTextField::event(QEvent *event)
{
    // Ahead of any shortcut of the same keys.
    if (event->type() == QEvent::ShortcutOverride && editFor(*static_cast<QKeyEvent *>(event)) != Edit::none) {
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

void EditableTextField::keyPressEvent(QKeyEvent *event)
{
    switch (editFor(*event)) {
    case Edit::none:
        QLineEdit::keyPressEvent(event);
        return;
    case Edit::selectAll:
        selectAll();
        break;
    case Edit::copy:
        copy();
        break;
    case Edit::paste:
        paste();
        break;
    case Edit::cut:
        cut();
        break;
    }
    event->accept();
}

} // namespace obre
