#pragma once

#include <QKeyEvent>

namespace obre {

// The keys of a picker's search field: arrows move the selection, Return takes it, Escape
// leaves; true when the key was one of them.
template<class Move, class Commit, class Cancel>
bool handlePickerKey(const QKeyEvent &key, Move move, Commit commit, Cancel cancel)
{
    if (key.modifiers() != Qt::NoModifier && key.modifiers() != Qt::KeypadModifier)
        return false;
    switch (key.key()) {
    case Qt::Key_Up:
        move(-1);
        return true;
    case Qt::Key_Down:
        move(1);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        commit();
        return true;
    case Qt::Key_Escape:
        cancel();
        return true;
    default:
        return false;
    }
}

} // namespace obre
