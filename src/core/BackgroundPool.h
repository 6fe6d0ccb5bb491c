#pragma once

class QThreadPool;

namespace obre {

// The pool the program's own background work runs in: decoding, scans, freeing large lists,
// calls that block. Qt's global pool is left to Qt, whose raster engine splits a large fill
// across it and waits for the pieces in the middle of a paint: a paint queued behind a task of
// ours would wait until that task ends. As many threads as cores; waited for when the
// application quits, as Qt waits for its own.
QThreadPool *backgroundPool();

} // namespace obre
