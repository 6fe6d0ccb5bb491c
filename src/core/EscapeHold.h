#pragma once

class QObject;

namespace obre {

// A widget that closes something of its own on Escape (an editor's find bar or suggestion
// list) holds Escape while that is open; the window's handlers of Escape (closing a form, a
// panel) leave the key to it meanwhile.
namespace EscapeHold {
void set(QObject *holder, bool held);
// True when the object the key is for, or one of its parents, holds Escape.
bool isHeldFor(const QObject *target);
} // namespace EscapeHold

} // namespace obre
