#include "core/ProcessHeap.h"

#include <malloc.h>

namespace obre {

namespace {
// The UI thread's arena and one the workers share (each thread's cache takes most small
// blocks, so they seldom wait on its lock). With more, the objects a worker decodes and the UI
// thread later frees are spread over more heaps, and resident memory climbed a third faster.
constexpr int heapArenas = 2;
// Blocks from this size on (a listing's pages, a large list's storage) are mapped on their own
// and go back to the system when freed. Left to itself the heap raises this bound to the
// largest block freed so far, and from then on such blocks come from the arenas, where what
// they leave once freed, between the objects made meanwhile, seldom goes back.
constexpr int mappedFrom = 1 << 20;
// Small blocks freed are merged with their neighbours at once rather than parked on the fast
// lists. Parked, they pile up while a large list is freed (often by a worker, into the UI
// thread's arena), and the next block of a kilobyte or more the UI thread asks for first
// merges all of them: turns of tens of milliseconds at 100,000 pods. The per-thread caches
// still serve most small blocks without the arena.
constexpr int fastListsUpTo = 0;
} // namespace

void tuneProcessHeap()
{
    mallopt(M_ARENA_MAX, heapArenas);
    mallopt(M_MMAP_THRESHOLD, mappedFrom);
    mallopt(M_MXFAST, fastListsUpTo);
}

} // namespace obre
