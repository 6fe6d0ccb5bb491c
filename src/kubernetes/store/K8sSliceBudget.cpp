/*
 * Measures the thread's CPU time between end() and the next begin(), keeps the last eight such
 * gaps and shortens the next slice by the longest.
 */
#include "kubernetes/store/K8sSliceBudget.h"

#include <algorithm>
#include <ctime>
#include <utility>

namespace obre {

namespace {

qint64 clockNs(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

} // namespace

K8sSliceBudget::K8sSliceBudget(Clock clock)
    : m_clock(std::move(clock))
{
}

K8sSliceBudget::Instant K8sSliceBudget::now() const
{
    if (m_clock)
        return m_clock();
    // The CPU clock belongs to the calling thread, so begin() and end() must run on the same one.
    return {clockNs(CLOCK_THREAD_CPUTIME_ID), clockNs(CLOCK_MONOTONIC)};
}

std::chrono::nanoseconds K8sSliceBudget::begin()
{
    const Instant start = now();
    if (m_lastEnd && start.wallNs - m_lastEnd->wallNs <= std::chrono::nanoseconds(idleGap).count()) {
        m_aftermaths[m_next] = std::max<qint64>(0, start.cpuNs - m_lastEnd->cpuNs);
        m_next = (m_next + 1) % m_aftermaths.size();
    }
    m_lastEnd.reset();
    const std::chrono::nanoseconds aftermath(*std::max_element(m_aftermaths.cbegin(), m_aftermaths.cend()));
    // Of 9 ms, an aftermath of 3 ms leaves 6 ms; one of 8 ms leaves the floor of 2.25 ms.
    return std::max(m_sliceTime - aftermath, m_sliceTime / 4);
}

void K8sSliceBudget::end()
{
    m_lastEnd = now();
}

} // namespace obre
