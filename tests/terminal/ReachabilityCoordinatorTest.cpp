/*
 * Checks how a reachability coordinator schedules probes, keeps records, gives verdicts and writes
 * log lines, using a clock that moves only when a test advances it. Most tests register a verifier
 * under an owner object, advance the time so that answers, ticks and timeouts run, and then read
 * the state. A verifier with autoAnswer set ends its probes itself; without it a probe stays open
 * until the test answers it, it is cancelled or it times out. Network and sleep changes are
 * reported by hand. The table tests at the end call static functions and need no coordinator.
 */
#include "ConsoleLines.h"
#include "ReachabilityTestSupport.h"
#include "TestRegistry.h"

#include "console/AppLogger.h"

#include <QtTest>

using namespace obre;
using namespace obre::test;
using namespace std::chrono_literals;

namespace {
// A default outcome holds no error, which makes it the success case.
const ProbeOutcome reachedOutcome{};
const ProbeOutcome refusedOutcome{std::unexpected(ReachabilityError::connectionRefused())};
} // namespace

class ReachabilityCoordinatorTest : public QObject {
    Q_OBJECT
private slots:
    // Every probe is refused at first, so the waits grow along the schedule and then stay at 300
    // s.
    void backoffFollowsTheScheduleAndASuccessResetsIt()
    {
        ManualReachability r;
        auto verifier = r.verifier();
        verifier->autoAnswer = refusedOutcome;
        QObject owner;
        r.coordinator->registerVerifier(verifier, &owner);
        // The seven waits add up to 825 s, and each may start up to a second late, so 900 s is
        // enough for the eight calls whose gaps are measured below.
        r.time.advance(900s);

        QStringList delays;
        for (const QString &line : r.linesContaining("[Reach] backoff"))
            delays << line.section("next=", 1);
        QCOMPARE(delays.mid(0, 7), (QStringList{"5s", "10s", "30s", "60s", "120s", "300s", "300s"}));
        // Each probe starts on the first tick at or after its due date.
        const std::vector<int> expected{5, 10, 30, 60, 120, 300, 300};
        for (size_t i = 0; i < expected.size(); ++i) {
            // A gap may exceed its wait by up to one second, because a due probe waits for the
            // next tick.
            const qint64 gap = verifier->callTimes[i].msecsTo(verifier->callTimes[i + 1]);
            QVERIFY2(gap >= expected[i] * 1000 && gap <= expected[i] * 1000 + 1000, qPrintable(QString::number(gap)));
        }

        verifier->autoAnswer = reachedOutcome;
        const auto failureBefore = r.coordinator->state(verifier->targetId())->lastFailure;
        // The longest wait is 300 s and a tick adds at most one more, so at least one probe has
        // succeeded by then.
        r.time.advance(301s);
        const Reachability record = *r.coordinator->state(verifier->targetId());
        QCOMPARE(record.consecutiveFailures, 0);
        QVERIFY(record.lastSuccess);
        QCOMPARE(record.lastFailure, failureBefore); // a success leaves the last failure in place
        // After a success the next probe is due 30 s later, counted from the success and not from
        // the backoff schedule.
        QCOMPARE(r.coordinator->nextDueAt(verifier->targetId()), record.lastSuccess->addSecs(30));
    }

    // No autoAnswer is set, so the probe begun at registration can end only through its time
    // limit.
    void neverAnsweringProbeTimesOutAfterThreeSeconds()
    {
        ManualReachability r;
        auto verifier = r.verifier();
        QObject owner;
        r.coordinator->registerVerifier(verifier, &owner);
        const QDateTime started = r.time.now;
        // 2900 ms is just inside the 3 s limit; the 200 ms that follow bring the clock to 3100 ms,
        // just past it.
        r.time.advance(2900ms);
        QVERIFY(r.coordinator->state(verifier->targetId())->probeInFlight);
        r.time.advance(200ms);
        const Reachability record = *r.coordinator->state(verifier->targetId());
        QVERIFY(!record.probeInFlight);
        QCOMPARE(record.lastFailure->reason, QStringLiteral("Connection timed out"));
        // The failure is stamped with the deadline itself, 3 s, and not with the 3100 ms the clock
        // has reached.
        QCOMPARE(record.lastFailure->timestamp, started.addSecs(3));
        // 3 s until the timeout plus the first backoff step of 5 s gives 8 s.
        QCOMPARE(r.coordinator->nextDueAt(verifier->targetId()), started.addSecs(8));
        QCOMPARE(verifier->runningProbes(), 0); // the verifier was told to stop
    }

    // Outside text holding "%1"-style markers is written as it is, and the values after it keep their place.
    void diagnosticLinesKeepOutsideTextAsItIs()
    {
        ManualReachability r;
        auto verifier = r.verifier();
        // If values were filled in by chained QString::arg calls, a marker inside the host name
        // would be taken for the next placeholder and swallow the failure count.
        verifier->autoAnswer = ProbeOutcome{std::unexpected(ReachabilityError::dnsFailure("db%1-%2.internal"))};
        QObject owner;
        r.coordinator->registerVerifier(verifier, &owner);
        r.time.advance(1s);
        const QStringList results = r.linesContaining("[Reach] result");
        QVERIFY(!results.isEmpty());
        QVERIFY2(results.first().endsWith("reason=\"DNS lookup failed (db%1-%2.internal)\" failures=1"),
                 qPrintable(results.first()));

        r.coordinator->forceReprobeAll("%1%2 wake");
        QCOMPARE(r.linesContaining("[Reach] forceReprobeAll").value(0),
                 QStringLiteral("[Reach] forceReprobeAll reason=%1%2 wake targets=1"));
    }

    // The sidebar's count goes 1, 2, 1, 0 while the tab holds one registration of its own. The
    // target goes away only when no owner has any left.
    void registrationsAreCountedPerOwner()
    {
        ManualReachability r;
        auto verifier = r.verifier();
        const QUuid id = verifier->targetId();
        auto tab = std::make_unique<QObject>();
        QObject sidebar;

        r.coordinator->registerVerifier(verifier, &sidebar);
        // A different verifier object with the same id replaces the first one instead of adding a
        // target, so the total stays 1.
        r.coordinator->registerVerifier(r.verifier(id), tab.get());
        // Log lines name a target by the first eight digits of its id, in upper case and without
        // braces.
        QCOMPARE(r.linesContaining("[Reach] register").last(),
                 QStringLiteral("[Reach] register id=%1 (replace, total=1)")
                     .arg(id.toString(QUuid::WithoutBraces).toUpper().left(8)));
        QCOMPARE(verifier->calls, 1); // no second probe while the first runs

        // Destroying an owner releases its registrations without a call to unregister.
        tab.reset(); // the tab closes: the sidebar still holds the target
        QVERIFY(r.coordinator->isRegistered(id));
        r.coordinator->registerVerifier(verifier, &sidebar);
        // Takes back just one of the sidebar's two registrations.
        r.coordinator->unregister(id, &sidebar);
        QVERIFY(r.coordinator->isRegistered(id));
        r.coordinator->unregister(id, &sidebar);
        QVERIFY(!r.coordinator->isRegistered(id));
        QVERIFY(!r.coordinator->state(id));
        // Only the release that removes the target is logged; the closed tab and the first
        // unregister call wrote nothing.
        QCOMPARE(r.linesContaining("[Reach] unregister").size(), 1);

        // The probe that was running is cancelled; its late end writes nothing.
        const int before = int(r.lines.size());
        r.time.advance(10ms);
        QCOMPARE(r.lines.size(), before);
        // An id that was never registered is ignored without a log line.
        r.coordinator->unregister(QUuid::createUuid(), &sidebar);
        QCOMPARE(r.lines.size(), before);

        // A tab alone: closing it unregisters the target.
        auto onlyTab = std::make_unique<QObject>();
        r.coordinator->registerVerifier(verifier, onlyTab.get());
        onlyTab.reset();
        QVERIFY(!r.coordinator->isRegistered(id));
    }

    void verdictNeedsAFreshResult_data()
    {
        QTest::addColumn<int>("answerAfterMs"); // -1: never
        QTest::addColumn<bool>("reached");
        QTest::addColumn<double>("timeout");
        QTest::addColumn<QString>("expected"); // empty: reachable

        QTest::newRow("reached") << 100 << true << 4.0 << QString();
        QTest::newRow("refused") << 100 << false << 4.0 << "Connection refused";
        // The probe's own 3 s limit comes before the 4 s timeout, so the verdict carries the
        // probe's failure and not its own timeout text.
        QTest::newRow("silent verifier") << -1 << true << 4.0 << "Connection timed out";
        // The verdict is over before the answer due at 100 ms can count, although that answer
        // would be a success.
        QTest::newRow("zero timeout") << 100 << true << 0.0 << "Reachability check timed out (0s)";
        // Here 1.5 s runs out before the probe's 3 s limit. The text shows whole seconds with the
        // fraction cut off, so 1.5 becomes 1s.
        QTest::newRow("short timeout") << -1 << true << 1.5 << "Reachability check timed out (1s)";
    }

    void verdictNeedsAFreshResult()
    {
        QFETCH(int, answerAfterMs);
        QFETCH(bool, reached);
        QFETCH(double, timeout);
        QFETCH(QString, expected);

        ManualReachability r;
        auto verifier = r.verifier();
        verifier->autoAnswer = reachedOutcome; // an earlier success must not count
        QObject owner;
        r.coordinator->registerVerifier(verifier, &owner);
        // Lets the first probe finish, so a success is already on record when the verdict is
        // requested.
        r.time.advance(1s);
        QVERIFY(r.coordinator->state(verifier->targetId())->lastSuccess);

        // Cleared first, so that a row with -1 leaves the next probe unanswered.
        verifier->autoAnswer.reset();
        if (answerAfterMs >= 0) {
            verifier->autoAnswer = reached ? reachedOutcome : refusedOutcome;
            verifier->answerDelay = std::chrono::milliseconds(answerAfterMs);
        }
        auto verdict = capture(r.coordinator->verdict(verifier->targetId(), timeout));
        QCOMPARE(verifier->calls, 2); // the verdict starts its own probe
        // Runs 100 ms past the timeout, for example 1600 ms for 1.5 s, so every row has a verdict
        // by then.
        r.time.advance(std::chrono::milliseconds(qint64(timeout * 1000) + 100));
        QVERIFY(verdict->has_value());
        // The verdict holds no text when the target is reachable, and that is compared as the
        // empty string of the row.
        QCOMPARE(verdict->value().value_or(QString()), expected);
    }

    // With equal timestamps the success wins; a failure just 1 ms newer is enough to turn the
    // verdict.
    void verdictSeeingSuccessAndFailureTogether_data()
    {
        QTest::addColumn<int>("failureLaterMs");
        QTest::addColumn<QString>("expected");
        QTest::newRow("same instant") << 0 << QString();
        QTest::newRow("failure 1 ms later") << 1 << "Connection refused";
    }

    void verdictSeeingSuccessAndFailureTogether()
    {
        QFETCH(int, failureLaterMs);
        QFETCH(QString, expected);
        ManualReachability r;
        auto verifier = r.verifier();
        QObject owner;
        r.coordinator->registerVerifier(verifier, &owner);
        auto verdict = capture(r.coordinator->verdict(verifier->targetId(), 4));
        verifier->answer(reachedOutcome);
        // Delivers the waiting answer without moving the clock, so in the first row the success
        // and the later failure get the same timestamp.
        r.time.advance(0ms);
        r.coordinator->forceReprobeAll("test"); // a second probe before the verdict looks again
        r.time.advance(std::chrono::milliseconds(failureLaterMs));
        verifier->answer(refusedOutcome);
        // Gives the verdict time to look at the record again; by then it holds both results.
        r.time.advance(60ms);
        QVERIFY(verdict->has_value());
        QCOMPARE(verdict->value().value_or(QString()), expected);
    }

    // Both verdicts are read without advancing the clock, which shows that they wait for neither a
    // probe nor a deadline.
    void verdictWithoutNetworkOrVerifierAnswersAtOnce()
    {
        ManualReachability r;
        auto unknown = capture(r.coordinator->verdict(QUuid::createUuid(), 4));
        QCOMPARE(unknown->value(), std::optional<QString>("No reachability verifier registered"));

        auto verifier = r.verifier();
        QObject owner;
        r.coordinator->registerVerifier(verifier, &owner);
        r.pathMonitor.report(false, "none");
        auto offline = capture(r.coordinator->verdict(verifier->targetId(), 4));
        QCOMPARE(offline->value(), std::optional<QString>("No network"));
    }

    void verdictOfATargetUnregisteredMeanwhileEndsAtItsDeadline()
    {
        ManualReachability r;
        auto verifier = r.verifier();
        QObject owner;
        r.coordinator->registerVerifier(verifier, &owner);
        auto verdict = capture(r.coordinator->verdict(verifier->targetId(), 4));
        r.time.advance(500ms);
        r.coordinator->unregister(verifier->targetId(), &owner);
        // 500 ms and 3600 ms make 4100 ms, just past the 4 s deadline. The text is that of a
        // timeout, not the one for a target without a verifier.
        r.time.advance(3600ms);
        QCOMPARE(verdict->value(), std::optional<QString>("Reachability check timed out (4s)"));
    }

    void networkDownStopsProbingAndItsReturnReprobesEverything()
    {
        ManualReachability r;
        // Gets no autoAnswer, so its probe is still open when the network goes down, while the
        // second one has already been refused.
        auto first = r.verifier();
        auto second = r.verifier();
        second->autoAnswer = refusedOutcome;
        QObject owner;
        r.coordinator->registerVerifier(first, &owner);
        r.coordinator->registerVerifier(second, &owner);
        r.time.advance(100ms);
        QCOMPARE(r.coordinator->state(second->targetId())->consecutiveFailures, 1);

        r.pathMonitor.report(true); // unchanged: nothing
        QVERIFY(r.linesContaining("[Reach] path").isEmpty());
        r.pathMonitor.report(false, "none");
        QCOMPARE(r.linesContaining("[Reach] path").value(0), QStringLiteral("[Reach] path up → down interface=none"));
        // The cancelled probe ends once the clock runs, so the record is read only after this
        // step.
        r.time.advance(10ms);
        QVERIFY(!r.coordinator->state(first->targetId())->probeInFlight);
        // Just one probe was open, the first verifier's, so there is one such line.
        QCOMPARE(r.linesContaining("cancelled-by-coordinator").size(), 1);
        QCOMPARE(r.coordinator->visualState(first->targetId()), ClusterConnectionVisualState::unknown);
        QCOMPARE(r.coordinator->statusText(first->targetId()), QStringLiteral("No network"));

        const int callsBefore = first->calls + second->calls;
        // Twice the longest backoff, so both targets would have been probed again if the tick
        // still started probes.
        r.time.advance(600s);
        QCOMPARE(first->calls + second->calls, callsBefore); // the tick starts nothing

        r.pathMonitor.report(true, "wifi");
        QCOMPARE(r.linesContaining("[Reach] forceReprobeAll").value(0),
                 QStringLiteral("[Reach] forceReprobeAll reason=path-restored targets=2"));
        // Both probes start during the report itself, without waiting for a tick or for the second
        // target's backoff.
        QCOMPARE(first->calls + second->calls, callsBefore + 2);
        // The forced probe clears the failure count. The new refusal has not arrived yet, as the
        // clock has not moved.
        QCOMPARE(r.coordinator->state(second->targetId())->consecutiveFailures, 0);
    }

    void sleepCancelsProbesAndWakeReprobes()
    {
        ManualReachability r;
        auto verifier = r.verifier();
        QObject owner;
        r.coordinator->registerVerifier(verifier, &owner);
        r.sleepMonitor.sleep();
        QCOMPARE(r.linesContaining("[Reach] sleep").value(0), QStringLiteral("[Reach] sleep cancelling=1 inflight"));
        r.time.advance(10ms);
        QVERIFY(!r.coordinator->state(verifier->targetId())->probeInFlight);
        QCOMPARE(r.coordinator->state(verifier->targetId())->consecutiveFailures, 0); // a cancel is no failure
        QCOMPARE(verifier->runningProbes(), 0);

        // Set before the wake, because waking starts the new probe at once.
        verifier->autoAnswer = reachedOutcome;
        r.sleepMonitor.wake();
        QVERIFY(r.lines.contains("[Reach] wake"));
        QVERIFY(r.lines.contains("[Reach] forceReprobeAll reason=wake targets=1"));
        // One call from the registration and one from the wake.
        QCOMPARE(verifier->calls, 2);
        r.time.advance(100ms);
        QVERIFY(r.coordinator->state(verifier->targetId())->lastSuccess);
    }

    // What else waits for servers (the clusters) hears when the network returns, moves to another
    // interface, or the computer wakes; the first report, an unchanged one and going down say nothing.
    void connectivityRestoredOnReturnInterfaceChangeAndWake()
    {
        ManualReachability r;
        // Created before the first report, so a signal sent by that report would be counted as
        // well.
        QSignalSpy restored(r.coordinator.get(), &ReachabilityCoordinator::connectivityRestored);
        const auto reasons = [&restored] {
            QStringList texts;
            for (const QList<QVariant> &arguments : std::as_const(restored))
                texts << arguments.at(0).toString();
            return texts;
        };
        r.pathMonitor.report(true, "ethernet");
        r.pathMonitor.report(true, "ethernet");
        QVERIFY(restored.isEmpty());
        // The network was up before and after, so only the interface differs and the reason is
        // path-changed.
        r.pathMonitor.report(true, "wifi");
        QCOMPARE(reasons(), QStringList{"path-changed"});
        QVERIFY(r.linesContaining("[Reach] path").isEmpty()); // the state stayed up
        r.pathMonitor.report(false, "none");
        r.pathMonitor.report(true, "wifi");
        r.sleepMonitor.sleep();
        r.sleepMonitor.wake();
        // Going down and falling asleep add no entry; the return and the wake add one each.
        QCOMPARE(reasons(), (QStringList{"path-changed", "path-restored", "wake"}));
    }

    void missingMonitorsAreNotedOnceAndTheNetworkCountsAsUp()
    {
        QStringList notes;
        ReachabilityCoordinator::Environment environment;
        // Declared before the coordinator, as are the notes, because the coordinator uses both
        // through references until it is destroyed.
        ManualTime time;
        environment.now = [&time] { return time.now; };
        environment.queue = &time;
        environment.consoleNote = [&notes](const QString &line) { notes << line; };
        ReachabilityCoordinator coordinator(std::move(environment));
        // One note for each of the two monitors left unset; the next check makes sure that exactly
        // one is about the network.
        QCOMPARE(notes.size(), 2);
        QVERIFY(notes.filter("network status is not available").size() == 1);
        QVERIFY(coordinator.networkUp());
    }

    void systemCoordinatorNotesOnceWhatTheSystemLacks()
    {
        const auto coordinator = ReachabilityCoordinator::makeForSystem();
        QTest::qWait(20); // console lines land from the event loop
        const QStringList texts = test::consoleTexts();
        // Asks the running system whether sleep notices exist, so the test expects no note on a
        // machine that has them and exactly one on a machine that lacks them.
        const LogindSleepMonitor sleepMonitor;
        QCOMPARE(texts.filter("sleep and wake notices are not available").size(), sleepMonitor.isAvailable() ? 0 : 1);
    }

    // The rows fix which fact wins: a missing network first, then a running probe, then a result
    // that is recent enough. A stale success is still mentioned, a stale failure is not.
    void presentation_data()
    {
        QTest::addColumn<bool>("networkUp");
        QTest::addColumn<bool>("registered");
        QTest::addColumn<bool>("inFlight");
        QTest::addColumn<double>("successAge"); // negative: none
        QTest::addColumn<double>("failureAge"); // negative: none
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("text");

        using S = ClusterConnectionVisualState;
        // A success only 1 s old does not count while the network is down.
        QTest::newRow("no network") << false << true << false << 1.0 << -1.0 << int(S::unknown) << "No network";
        QTest::newRow("no record") << true << false << false << -1.0 << -1.0 << int(S::unknown) << "Status unknown";
        QTest::newRow("probing after success")
            << true << true << true << 1.0 << -1.0 << int(S::connecting) << "Verifying…";
        QTest::newRow("success 45 s") << true << true << false << 45.0 << -1.0 << int(S::healthy)
                                      << "Reachable (verified 45 s ago)";
        // 45 s is the last age that counts as verified; half a second more makes the state
        // unknown, and the age is rounded up to 46 s.
        QTest::newRow("success 45.5 s") << true << true << false << 45.5 << -1.0 << int(S::unknown)
                                        << "Last reachable 46 s ago";
        QTest::newRow("refused 10 s") << true << true << false << -1.0 << 10.0 << int(S::disconnected)
                                      << "Unreachable (10 s ago): Connection refused";
        // The success is too old and the failure is recent, so the failure is shown.
        QTest::newRow("success 50, failure 10") << true << true << false << 50.0 << 10.0 << int(S::disconnected)
                                                << "Unreachable (10 s ago): Connection refused";
        // Both results are too old here, and the text falls back to the last success although the
        // failure is newer.
        QTest::newRow("success 50, failure 40")
            << true << true << false << 50.0 << 40.0 << int(S::unknown) << "Last reachable 50 s ago";
        // 31 s is already too old for a failure, while a success counts up to 45 s.
        QTest::newRow("old failure only")
            << true << true << false << -1.0 << 31.0 << int(S::unknown) << "Status unknown";
    }

    void presentation()
    {
        QFETCH(bool, networkUp);
        QFETCH(bool, registered);
        QFETCH(bool, inFlight);
        QFETCH(double, successAge);
        QFETCH(double, failureAge);
        QFETCH(int, state);
        QFETCH(QString, text);

        const QDateTime now = QDateTime::currentDateTimeUtc();
        // Converts to milliseconds to keep fractions, so 45.5 s becomes 45500 ms.
        const auto ago = [&now](double seconds) { return now.addMSecs(-qint64(seconds * 1000)); };
        std::optional<Reachability> record;
        // Without registration the optional stays empty, which differs from a registered target
        // that has no result yet.
        if (registered) {
            record = Reachability{};
            record->probeInFlight = inFlight;
            if (successAge >= 0)
                record->lastSuccess = ago(successAge);
            if (failureAge >= 0)
                record->lastFailure = FailureRecord{ago(failureAge), "Connection refused"};
        }
        // The same now that dated the record is passed in, so the ages are exact however long the
        // test itself takes.
        const auto shown = ReachabilityCoordinator::describe(networkUp, record, now);
        QCOMPARE(int(shown.state), state);
        QCOMPARE(shown.text, text);
    }

    // Seconds are rounded before they are split, so 59.5 becomes 60 and reads 1 m. Below an hour a
    // zero seconds part is dropped, but hours keep their minutes even when these are 0.
    void ageText_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0.0 << "0 s";
        // A time in the future keeps its sign and is not raised to zero.
        QTest::newRow("negative") << -3.0 << "-3 s";
        QTest::newRow("59") << 59.0 << "59 s";
        QTest::newRow("59.5") << 59.5 << "1 m";
        QTest::newRow("60") << 60.0 << "1 m";
        QTest::newRow("61") << 61.0 << "1 m 1 s";
        QTest::newRow("3599") << 3599.0 << "59 m 59 s";
        QTest::newRow("3600") << 3600.0 << "1 h 0 m";
        // 3725 s is 1 h, 2 m and 5 s; from one hour on, the seconds are left out.
        QTest::newRow("3725") << 3725.0 << "1 h 2 m";
    }

    void ageText()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(ReachabilityCoordinator::ageText(seconds), text);
    }
};

OBRE_TEST(ReachabilityCoordinatorTest)
#include "ReachabilityCoordinatorTest.moc"
