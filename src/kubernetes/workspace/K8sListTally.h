#pragma once

#include "kubernetes/store/K8sObjectList.h"

#include <array>
#include <cstddef>

namespace obre {

// A figure of a whole list, made again only when the list changed (its generation is new):
// the Overview's cards and the sidebar's badges ask for theirs with every batch of changes,
// and walking a large cluster's lists each time kept the UI thread busy. The last few lists
// are remembered, one per cluster shown; each call site keeps its own.
template<class Tally, class T, class Make>
Tally rememberedTally(const K8sObjectList<T> &list, Make make)
{
    struct Entry {
        quint64 generation = 0;
        Tally tally{};
    };
    thread_local std::array<Entry, 4> entries{};
    thread_local std::size_t next = 0;
    const quint64 generation = list.generation();
    if (generation == 0)
        return make(list);
    for (const Entry &entry : entries)
        if (entry.generation == generation)
            return entry.tally;
    Tally tally = make(list);
    entries[next] = {generation, tally};
    next = (next + 1) % entries.size();
    return tally;
}

} // namespace obre
