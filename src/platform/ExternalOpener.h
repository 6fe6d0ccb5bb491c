#pragma once

#include <QUrl>

#include <functional>

namespace obre {

// Opens an address in the user's default program (xdg-open) and reports once, maybe later,
// whether a program took it: only xdg-open's exit status tells (QDesktopServices reports
// success as soon as the helper has started).
void openExternally(const QUrl &address, std::function<void(bool opened)> done);

} // namespace obre
