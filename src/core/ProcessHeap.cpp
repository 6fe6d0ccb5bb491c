#include "core/ProcessHeap.h"

#include <malloc.h>

namespace obre {

namespace {
// The UI thread's arena and a few shared by the workers: enough that decoding on several
// workers at once rarely waits on an arena's lock (each thread's cache takes most small blocks).
constexpr int heapArenas = 4;
} // namespace

void limitHeapArenas()
{
    mallopt(M_ARENA_MAX, heapArenas);
}

void returnFreeHeapMemory()
{
    malloc_trim(0);
}

} // namespace obre
