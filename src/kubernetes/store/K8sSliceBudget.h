#pragma once

#include <QtGlobal>

#include <array>
#include <chrono>
#include <functional>
#include <optional>

namespace obre {

// How long the UI thread may work on the slice of a large change that begins now (a listing's
// merge, the walk for what it no longer holds, a regrouping's changes, a flood of events): the
// slice time less what the thread did from the end of one slice to the start of the next (mostly
// the tables and the overview painting what the slice changed, in the slice's own turn), so that a
// slice and what follows it fit one turn together. One budget for every slice of the store: when
// several run at once (two clusters relisting after a wake) they take turns, and each gap is
// what lies between two of them, not the other's slice.
class K8sSliceBudget {
public:
    struct Instant {
        qint64 cpuNs = 0;  // the thread's CPU time
        qint64 wallNs = 0; // a monotonic clock
    };
    using Clock = std::function<Instant()>;
    // The calling thread's clocks unless told otherwise (tests).
    explicit K8sSliceBudget(Clock clock = {});

    void setSliceTime(std::chrono::nanoseconds time) { m_sliceTime = time; }

    // The time for the slice beginning now: the slice time less the most the thread did after
    // one of the last few slices (a paint follows one slice and not the next), a quarter of
    // the slice time at least. A gap longer than `idleGap` is no slice's aftermath: the thread
    // went idle, and what it did meanwhile (a second's timers, a reply) is left out.
    std::chrono::nanoseconds begin();
    // The slice has ended, what it told done.
    void end();

    static constexpr std::chrono::milliseconds idleGap{100};

private:
    Instant now() const;
    Clock m_clock;
    std::chrono::nanoseconds m_sliceTime{9'000'000};
    std::optional<Instant> m_lastEnd;
    std::array<qint64, 8> m_aftermaths{};
    std::size_t m_next = 0;
};

} // namespace obre
