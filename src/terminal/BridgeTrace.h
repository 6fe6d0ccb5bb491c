#pragma once

#include <QString>

namespace obre {

// A diagnostic trace of the runbook bridge's remote commands and pauses: with OBRE_BRIDGE_TRACE
// naming a file, each event is appended to it as one line, milliseconds on a monotonic clock
// first. Without it nothing is written. Command lines are never traced (only what they are
// for), so nothing a step stages reaches the file.
namespace BridgeTrace {

bool enabled();
void note(const QString &event);

} // namespace BridgeTrace

} // namespace obre
