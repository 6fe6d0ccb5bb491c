#include "core/ProcessHeap.h"

#include <malloc.h>

namespace obre {

namespace {
// More arenas than the program has threads, so that each worker gets one of its own and none
// is handed the UI thread's. Once the bound is reached the heap hands new threads the existing
// arenas in turn, the UI thread's among them: with two, every other worker shared it, and the
// hundreds of thousands of blocks such a worker freed at once (a regrouping's or an issue
// scan's temporaries, a replaced issue list) lay unsorted in the UI thread's arena until its
// next larger request, which sorted them all: at 100,000 pods, turns of 30 to 50 ms idle and
// after a relist, and two to three times the UI thread's idle CPU. A thread that ends leaves its
// arena to the next one started. The price is what each arena keeps of the memory freed in it:
// at 100,000 pods resident memory is about a sixth higher; under steady churn it climbs no
// faster.
constexpr int heapArenas = 64;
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

void giveBackFreePages()
{
    malloc_trim(0);
}

} // namespace obre
