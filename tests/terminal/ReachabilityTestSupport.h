#pragma once

#include "DiagnosticCapture.h"

#include "platform/MainQueue.h"
#include "platform/NetworkPathMonitor.h"
#include "platform/SleepWakeMonitor.h"
#include "terminal/ReachabilityCoordinator.h"
#include "terminal/ReachabilityVerifier.h"

#include <QDateTime>
#include <QPointer>
#include <QStringList>
#include <QTimeZone>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <vector>

namespace obre::test {

// A clock and a work queue that move only when the test says so.
class ManualTime final : public MainQueue {
public:
    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC);

    void after(std::chrono::milliseconds delay, QObject *context, std::function<void()> work) override;
    // Moves the clock forward, running every piece of work that falls due on the way.
    void advance(std::chrono::milliseconds by);

private:
    struct Item {
        QDateTime due;
        quint64 order;
        QPointer<QObject> context;
        bool hasContext;
        std::function<void()> work;
    };
    std::vector<Item> m_items;
    quint64 m_order = 0;
};

// A verifier whose probes end when the test says (or after a set delay on the manual clock).
class ScriptedVerifier final : public ReachabilityVerifier {
public:
    ScriptedVerifier(const QUuid &id, ManualTime &time)
        : m_id(id)
        , m_time(time)
    {
    }

    QUuid targetId() const override { return m_id; }
    void verify(std::stop_token stop, std::function<void(ProbeOutcome)> done) override;

    // Ends the oldest running probe with outcome.
    void answer(const ProbeOutcome &outcome);
    int runningProbes() const;

    std::optional<ProbeOutcome> autoAnswer; // answer every probe after answerDelay
    std::chrono::milliseconds answerDelay{20};
    int calls = 0;
    std::vector<QDateTime> callTimes;

private:
    struct Call {
        std::function<void(ProbeOutcome)> done;
        bool finished = false;
        std::optional<std::stop_callback<std::function<void()>>> onStop;
    };
    void finish(const std::shared_ptr<Call> &call, const ProbeOutcome &outcome);

    QUuid m_id;
    ManualTime &m_time;
    std::vector<std::shared_ptr<Call>> m_calls;
};

class FakeSleepMonitor final : public SleepWakeMonitor {
public:
    bool isAvailable() const override { return true; }
    void sleep() { emit willSleep(); }
    void wake() { emit didWake(); }
};

class FakePathMonitor final : public NetworkPathMonitor {
public:
    bool isAvailable() const override { return true; }
    void report(bool up, const QString &interfaceType = QStringLiteral("ethernet"))
    {
        emit pathUpdated(up, interfaceType);
    }
};

// A coordinator on the manual clock with fake monitors, collecting its diagnostic lines.
struct ManualReachability {
    ManualTime time;
    FakeSleepMonitor sleepMonitor;
    FakePathMonitor pathMonitor;
    QStringList lines; // "[Reach]" lines
    TaggedLineCapture reachLines{u"Reach", lines};
    QStringList consoleNotes;
    std::unique_ptr<ReachabilityCoordinator> coordinator;

    ManualReachability();
    std::shared_ptr<ScriptedVerifier> verifier(const QUuid &id = QUuid::createUuid());
    QStringList linesContaining(const QString &part) const { return lines.filter(part); }
};

template<typename T>
QCoro::Task<void> captureInto(QCoro::Task<T> task, std::shared_ptr<std::optional<T>> out)
{
    *out = co_await std::move(task);
}

// Starts task and returns the place its result lands in.
template<typename T>
std::shared_ptr<std::optional<T>> capture(QCoro::Task<T> task)
{
    auto out = std::make_shared<std::optional<T>>();
    captureInto(std::move(task), out);
    return out;
}

} // namespace obre::test
