#pragma once

#include <QString>

#include <optional>

namespace obre {

// The PATH that the user's login shell sets up, learned once per process.
namespace LoginShellPath {

// The first call runs resolve() (other first callers wait for it); later calls return at once.
const std::optional<QString> &value();
// Starts the one resolution on a background thread and returns at once.
void prewarm();
// Runs "$SHELL -l -c 'echo $PATH'" with a 3-second limit. Only value() calls it in the app.
std::optional<QString> resolve();

} // namespace LoginShellPath
} // namespace obre
