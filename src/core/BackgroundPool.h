#pragma once

class QThreadPool;

namespace obre {

// The pool the program's own background work runs in: decoding, scans, freeing large lists,
// calls that block. Qt's global pool is left to Qt, whose raster engine splits a large fill
// across it and waits for the pieces in the middle of a paint: a paint queued behind a task of
// ours would wait until that task ends. As many threads as cores; waited for when the
// application quits, as Qt waits for its own.
QThreadPool *backgroundPool();

// The pool for large jobs that nobody is waiting to see, such as a periodic refresh's grouping,
// counting and freeing: as many threads as cores but one. Run on every core, such jobs left
// the window waiting for a core in the middle of a paint (the fill pieces on Qt's pool) or of a
// free (the allocator's lock), turns of 20-40 ms with a few ms of work in them.
QThreadPool *bulkPool();

// The pool for calls that spend their time waiting on another program or host, such as a host
// key scan of a server that answers slowly or not at all: many threads, so a hundred tabs of
// unreachable hosts never hold up the quick work of the background pool (a password check
// waited behind their scans). Waited for when the application quits.
QThreadPool *waitingPool();

} // namespace obre
