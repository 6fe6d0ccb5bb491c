#pragma once

#include "model/Session.h"

class QMenu;
class QWidget;

namespace obre {

class SharedInventoryState;

// The item that shares a saved SSH session with the organisation or withdraws it; nothing
// while signed out. Sharing asks first (over `parent`), with the notes left out unless the
// user ticks them; a refused share or withdrawal flips the item back without a message.
void addSessionShareMenu(QMenu &menu, const Session &session, SharedInventoryState *shared, QWidget *parent);

} // namespace obre
