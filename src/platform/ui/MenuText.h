#pragma once

#include <QString>

namespace obre {

// A user's own name as a menu item's title: shown as typed, an "&" included, instead of
// being taken for the item's keyboard mnemonic.
QString menuText(const QString &name);

} // namespace obre
