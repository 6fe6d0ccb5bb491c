#pragma once

#include <QString>

namespace obre {

// Text from outside (the clipboard, a drop) as it may reach the child: every control
// character but TAB, CR and LF is left out (C0, DEL and C1). The line discipline would turn
// ^C, ^Z or ^\ into a signal and the shell's line editor acts on the others, so a pasted one
// would end a bracketed paste early and let the rest run as typed, its line breaks included.
QString pasteSafeText(const QString &text);

} // namespace obre
