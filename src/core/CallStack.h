#pragma once

#include <QStringList>

namespace obre {

// The current thread's call stack, innermost first, one description per frame: the function's
// name where the binary exports it (demangled), else the binary and the offset in it, then
// the address, as "obre(+0x4f2a1) [0x55d0c3a4f2a1]". `skip` frames are left out after this
// function's own, and at most `count` are given. For diagnostic lines only: it costs a few
// microseconds per frame.
QStringList callStackFrames(int skip, int count);

} // namespace obre
