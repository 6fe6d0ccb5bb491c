#pragma once

namespace obre {

// Limits the heap to a few arenas; to be called first thing in main, before any thread starts.
// Every thread that allocates otherwise gets an arena of its own (up to eight per core), and
// each keeps the memory freed in it: with objects made on one worker and freed on another, the
// process's resident memory keeps climbing while what it holds stays flat.
void limitHeapArenas();

// Gives the memory free in every arena back to the system. Takes a while on a large heap: for a
// worker thread.
void returnFreeHeapMemory();

} // namespace obre
