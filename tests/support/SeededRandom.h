#pragma once

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <thread>

// Seeded random tests: hostile input from seeds 0, 1, 2… until the time is up. They run a few
// seconds; OBRE_TERMINAL_STREAM_SECONDS sets how long (the sanitizer build sets a minute). A
// failure names its seed, so it repeats.
namespace obre::test {

inline double seededRandomSeconds()
{
    return qEnvironmentVariableIsSet("OBRE_TERMINAL_STREAM_SECONDS")
        ? qEnvironmentVariable("OBRE_TERMINAL_STREAM_SECONDS").toDouble()
        : 3.0;
}

// Ends the program with the seed when one step stops making progress: a parser that loops for
// ever would otherwise hang the suite without saying where.
class HangWatch {
public:
    HangWatch()
        : m_thread([this] { run(); })
    {
    }
    ~HangWatch()
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    void step(unsigned seed, int step)
    {
        m_seed = seed;
        m_step = step;
        ++m_progress;
    }

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        quint64 last = ~quint64(0);
        while (!m_wake.wait_for(lock, std::chrono::minutes(2), [this] { return m_done; })) {
            const quint64 now = m_progress;
            if (now == last) {
                std::fprintf(stderr, "no progress for two minutes at seed %u step %d\n", m_seed.load(), m_step.load());
                std::abort();
            }
            last = now;
        }
    }
    std::atomic<quint64> m_progress = 0;
    std::atomic<unsigned> m_seed = 0;
    std::atomic<int> m_step = 0;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    std::thread m_thread;
};

// Runs `body(seed, rng)` for seeds 0, 1, 2… until the time is up, at least once, under a hang
// watch; stops early when `body` returns false (a failed check). The number of seeds run.
template<typename Body>
unsigned runSeeds(Body body)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seededRandomSeconds());
    HangWatch watch;
    unsigned seed = 0;
    do {
        watch.step(seed, 0);
        std::mt19937 rng(seed);
        if (!body(seed, rng))
            break;
        ++seed;
    } while (std::chrono::steady_clock::now() < deadline);
    return seed;
}

} // namespace obre::test
