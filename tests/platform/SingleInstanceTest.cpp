/*
 * Starts several SingleInstance objects on one folder within a single process and checks the role
 * each start gets, the arguments that arrive and the handling of a bad message. The primary lives
 * on the test thread and needs its event loop to answer, so competing starts run on worker threads
 * while the test waits without blocking. A second test class raises real signals in the test
 * process to check how UnixSignalWatcher delivers them, restores the handler and refuses a second
 * watcher.
 */
#include "platform/SingleInstance.h"
#include "DiagnosticCapture.h"
#include "TestHome.h"
#include "TestRegistry.h"
#include "platform/UnixSignalWatcher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>

#include <csignal>
#include <future>
#include <thread>

using namespace obre;

class SingleInstanceTest : public QObject {
    Q_OBJECT

    static QString freshFolder()
    {
        // A random name gives each test its own folder, so a lock or socket left by one cannot
        // affect another.
        return test::TestHome::current().root() + "/instance-" + QUuid::createUuid().toString(QUuid::Id128);
    }

    // A later start runs in its own thread: it blocks until the running one answers.
    static std::future<SingleInstance::Role> startElsewhere(const QString &folder, const QStringList &arguments,
                                                            int timeoutMs = 3000)
    {
        // Capturing by value keeps the folder and arguments alive for the thread after the
        // caller's temporaries are gone. The instance is created, used and destroyed on that same
        // thread.
        return std::async(std::launch::async, [=] { return SingleInstance(folder).start(arguments, timeoutMs); });
    }

    static SingleInstance::Role waitFor(std::future<SingleInstance::Role> &pending)
    {
        // The zero wait only polls, so qWaitFor keeps the event loop turning. A plain get() would
        // block the primary that has to answer, and the later start would run into its own time
        // limit.
        if (!QTest::qWaitFor([&] { return pending.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                             10000))
            return SingleInstance::Role::Failed;
        // The result is ready here, so this does not block; it also empties the future, so each
        // one can be waited for once.
        return pending.get();
    }

private slots:
    void laterStartsHandTheirArgumentsToTheRunningOne()
    {
        const QString folder = freshFolder();
        SingleInstance running(folder);
        QSignalSpy received(&running, &SingleInstance::argumentsReceived);
        QCOMPARE(running.start({}), SingleInstance::Role::Primary);
        QCOMPARE(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);

        // A space, an option-like word and an empty string show that argument boundaries survive
        // the transfer.
        const QStringList callback{"obre://auth/callback?code=abc&state=x y", "--second", ""};
        auto second = startElsewhere(folder, callback);
        QCOMPARE(waitFor(second), SingleInstance::Role::Forwarded);
        // There is no further wait: the primary must have emitted its signal by the time the later
        // start reports Forwarded.
        QCOMPARE(received.count(), 1);
        QCOMPARE(received.first().first().toStringList(), callback);

        auto third = startElsewhere(folder, {"again"});
        QCOMPARE(waitFor(third), SingleInstance::Role::Forwarded);
        QCOMPARE(received.last().first().toStringList(), QStringList{"again"});
    }

    void theNextStartBecomesPrimaryWhenTheRunningOneEnds()
    {
        const QString folder = freshFolder();
        {
            // Leaving this scope destroys the instance, which must free the folder at once for the
            // next start.
            SingleInstance running(folder);
            QCOMPARE(running.start({}), SingleInstance::Role::Primary);
        }
        SingleInstance next(folder);
        QCOMPARE(next.start({}), SingleInstance::Role::Primary);
    }

    // A lock held by a live process whose socket never answers: the later start gives up
    // within its time limit and says so, rather than hanging or claiming success.
    void anUnansweringInstanceIsAFailure()
    {
        const QString folder = freshFolder();
        SingleInstance running(folder);
        QCOMPARE(running.start({}), SingleInstance::Role::Primary);
        // Only the socket file goes; the instance is still alive and holds its lock, so the later
        // start can neither connect nor become Primary.
        QFile::remove(running.socketPath());

        auto late = startElsewhere(folder, {"x"}, 500);
        QCOMPARE(waitFor(late), SingleInstance::Role::Failed);
    }

    void malformedMessagesAreDropped()
    {
        const QString folder = freshFolder();
        SingleInstance running(folder);
        QSignalSpy received(&running, &SingleInstance::argumentsReceived);
        QCOMPARE(running.start({}), SingleInstance::Role::Primary);

        QLocalSocket socket;
        socket.connectToServer(running.socketPath());
        QVERIFY(socket.waitForConnected(1000));
        // The explicit size, 4 bytes of 0xFF plus 8 of text, leaves out the literal's closing
        // null.
        socket.write(QByteArray("\xff\xff\xff\xff garbage", 12)); // a length far over the limit
        // Server and client share this thread, so the retrying check must run the event loop for
        // the server to read the message and disconnect.
        QTRY_COMPARE(socket.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(received.count(), 0);

        auto good = startElsewhere(folder, {"still works"});
        QCOMPARE(waitFor(good), SingleInstance::Role::Forwarded);
        QCOMPARE(received.count(), 1);
    }
};

class UnixSignalWatcherTest : public QObject {
    Q_OBJECT
private slots:
    void deliversSignalsOnTheEventLoopAndRestoresHandlers()
    {
        // A null new action makes sigaction only read the current handler, here and after the
        // watcher is gone.
        struct sigaction before { };
        ::sigaction(SIGUSR1, nullptr, &before);
        {
            UnixSignalWatcher watcher({SIGUSR1, SIGUSR2});
            // A failed check returns before the raises below; by default either signal would end
            // the process.
            QVERIFY(watcher.isValid());
            QSignalSpy received(&watcher, &UnixSignalWatcher::received);
            ::raise(SIGUSR1);
            ::raise(SIGUSR2);
            // The handlers have run once raise returns, but the Qt signals arrive through the
            // event loop, in the order raised.
            QTRY_COMPARE(received.count(), 2);
            QCOMPARE(received.at(0).first().toInt(), int(SIGUSR1));
            QCOMPARE(received.at(1).first().toInt(), int(SIGUSR2));
        }
        struct sigaction after { };
        ::sigaction(SIGUSR1, nullptr, &after);
        QCOMPARE(reinterpret_cast<void *>(after.sa_handler), reinterpret_cast<void *>(before.sa_handler));
    }

    // Only one watcher may own the signal pipe; a second says so on the diagnostics path.
    void aSecondWatcherIsRefusedOnTheDiagnosticsPath()
    {
        QStringList lines;
        // The capture must precede both watchers. Exactly one line is expected, so the first
        // watcher must log nothing under this tag.
        test::TaggedLineCapture capture(u"Signals", lines);
        UnixSignalWatcher first({SIGUSR1});
        UnixSignalWatcher second({SIGUSR2});
        QVERIFY(first.isValid());
        QVERIFY(!second.isValid());
        QCOMPARE(lines, QStringList{"[Signals] Cannot watch Unix signals"});
    }
};

OBRE_TEST(SingleInstanceTest)
OBRE_TEST(UnixSignalWatcherTest)
#include "SingleInstanceTest.moc"
