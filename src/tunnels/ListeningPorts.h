#pragma once

#include <QSet>

namespace obre {

// The TCP ports on which a process (or any process of its group's leader, the process
// itself) holds a listening socket now, read from /proc. Empty when the process is gone.
// It tells a forward that listens from one whose child still runs without having bound,
// without connecting to the forward (which would open a connection to its destination).
QSet<int> listeningPorts(qint64 pid);

} // namespace obre
