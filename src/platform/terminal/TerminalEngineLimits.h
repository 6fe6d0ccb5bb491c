#pragma once

#include <cstddef>

// Bounds the engine's own reading of the child's output keeps to.
namespace obre::engine {

inline constexpr int kOscLimit = 4096;
// Longer than any device control string that is answered.
inline constexpr int kDcsLimit = 16;
// Runs of printable ASCII from this long on bypass the parser's per-character work.
inline constexpr size_t kMinDirectRun = 8;
// The parser keeps this many CSI parameters; more overrun its memory.
inline constexpr int kMaxCsiParameters = 16;
// xterm's largest parameter value.
inline constexpr int kMaxRepeat = 65535;
// From this many rows on, scrolls that text wraps into are carried out without the parser.
inline constexpr int kTallScreen = 256;

} // namespace obre::engine
