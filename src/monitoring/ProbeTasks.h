#pragma once

#include "monitoring/HostProbeRun.h"

#include <map>
#include <memory>

namespace obre {

// The probe runs a service owns, one per key, each with a generation so that the result
// of a run that was cancelled, replaced or forgotten never lands. Removing a run ends its
// child's process group.
template<typename Key>
class ProbeTasks {
public:
    // Makes the key's run for a new generation, keeps it (ending one that was there) and
    // starts it.
    template<typename Make>
    void start(const Key &key, Make &&make)
    {
        const quint64 generation = ++m_lastGeneration;
        std::unique_ptr<HostProbeRun> run = make(generation);
        HostProbeRun *started = run.get();
        m_slots.insert_or_assign(key, Slot{generation, std::move(run)});
        started->start();
    }

    // True when the run of that generation is still the key's; it is then removed (deleted
    // once the event loop is back, as its report may be on the stack).
    bool finish(const Key &key, quint64 generation)
    {
        const auto it = m_slots.find(key);
        if (it == m_slots.end() || it->second.generation != generation)
            return false;
        it->second.run.release()->deleteLater();
        m_slots.erase(it);
        return true;
    }

    // Ends the key's run now, if there is one.
    void cancel(const Key &key) { m_slots.erase(key); }

    bool contains(const Key &key) const { return m_slots.contains(key); }
    qsizetype size() const { return qsizetype(m_slots.size()); }
    const HostProbeRun *run(const Key &key) const
    {
        const auto it = m_slots.find(key);
        return it == m_slots.end() ? nullptr : it->second.run.get();
    }

private:
    struct Slot {
        quint64 generation = 0;
        std::unique_ptr<HostProbeRun> run;
    };
    std::map<Key, Slot> m_slots;
    quint64 m_lastGeneration = 0;
};

// The target's entry becomes a copy of the source's, or goes when the source has none.
template<typename Map, typename Key>
void copyEntry(Map &map, const Key &from, const Key &to)
{
    if (const auto it = map.constFind(from); it != map.constEnd())
        map.insert(to, *it);
    else
        map.remove(to);
}

} // namespace obre
