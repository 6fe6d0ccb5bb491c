#pragma once

namespace obre {

// Keeps the heap to a few arenas; to be called first thing in main, before any thread starts.
// Every thread that allocates otherwise gets an arena of its own (up to eight per core), and
// each keeps the memory freed in it: with objects made on one worker and freed on another, the
// process's resident memory keeps climbing while what it holds stays flat. Large blocks are
// mapped on their own, so that freeing them gives their memory back.
void tuneProcessHeap();

} // namespace obre
