#pragma once

namespace obre {

// Tunes the heap; to be called first thing in main, before any thread starts. Each thread gets
// an arena of its own, up to a bound above the program's count of threads, so that no worker
// shares the UI thread's (see ProcessHeap.cpp). Large blocks are mapped on their own, so that
// freeing them gives their memory back.
void tuneProcessHeap();

// Gives the system back the whole pages that lie free in every heap. Some milliseconds at a
// large cluster, and each heap is held meanwhile: for workers, after they freed much.
void giveBackFreePages();

} // namespace obre
