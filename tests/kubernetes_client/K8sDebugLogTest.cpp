/*
 * Checks the log of cluster activity and the lookup of an executable. The log tests build a
 * K8sDebugLog of their own and replace the program-wide diagnostic sink, which receives each
 * entry's echo, so each of them has to put the previous sink back. The lookup tests call static
 * functions, one on files in a temporary folder and one on the standard candidate list.
 */
#include "TestRegistry.h"

#include "core/Diagnostics.h"
#include "kubernetes/client/K8sDebugLog.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <thread>

using namespace obre;

// The cluster trace: a sliding window of the newest entries, each echoed as it comes, and
// the search for the kubectl the port forwards, applies and web UIs run.
class K8sDebugLogTest : public QObject {
    Q_OBJECT

    static void makeFile(const QString &path, bool executable)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        file.close();
        // setPermissions sets the whole mode, so without ExeOwner the file is present but cannot
        // be run.
        QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
        if (executable)
            permissions |= QFile::ExeOwner;
        QVERIFY(file.setPermissions(permissions));
    }

private slots:
    void keepsTheNewestEntriesInCallOrder()
    {
        // Swallows the echo, which would otherwise put a thousand lines into the test output.
        const DiagnosticSink previous = installDiagnosticSink([](const DiagnosticLine &) {});
        // A failed QCOMPARE returns from the test at once; the guard puts the old sink back on
        // that way out too.
        const auto restore = qScopeGuard([&] { installDiagnosticSink(previous); });
        K8sDebugLog log;
        // Fills the window exactly to its limit of 600, so nothing has been dropped yet and "1" is
        // still first.
        for (int i = 1; i <= K8sDebugLog::maxEntries; ++i)
            log.log(QString::number(i));
        QCOMPARE(log.entries().size(), 600);
        QCOMPARE(log.entries().first().message, "1");

        log.log(QStringLiteral("601"));
        QCOMPARE(log.entries().size(), 600);
        QCOMPARE(log.entries().first().message, "2");
        QCOMPARE(log.entries().last().message, "601");

        // After 1000 calls the newest 600 remain, 401 to 1000: index 0 holds 401 and index 599
        // holds 1000.
        for (int i = 602; i <= 1000; ++i)
            log.log(QString::number(i), K8sDebugLog::Level::warn);
        QCOMPARE(log.entries().size(), 600);
        for (int i = 0; i < 600; ++i)
            QCOMPARE(log.entries().at(i).message, QString::number(401 + i));
        QCOMPARE(log.entries().last().level, K8sDebugLog::Level::warn);
    }

    void recordsEveryCallAsWrittenAndEchoesIt()
    {
        QStringList echoed;
        // The sink writes to a local list through a reference, so it must be gone before the
        // function ends. It is taken out ahead of the first check, as a failed check returns
        // early.
        const DiagnosticSink previous =
            installDiagnosticSink([&](const DiagnosticLine &line) { echoed << line.line(); });
        K8sDebugLog log;
        QSignalSpy changed(&log, &K8sDebugLog::entriesChanged);
        log.log(QString(), K8sDebugLog::Level::error);
        log.log(QStringLiteral("[K8sProbe] same"));
        log.log(QStringLiteral("[K8sProbe] same"));
        log.log(QStringLiteral("\u2717 DECODE FAILED  pods\n  body: {}"));
        log.log(QStringLiteral("\n  body: {}"));
        installDiagnosticSink(previous);

        // Five calls, five signals and five entries: the empty message and the repeated one are
        // neither skipped nor merged.
        QCOMPARE(changed.count(), 5);
        QCOMPARE(log.entries().size(), 5);
        QCOMPARE(log.entries().at(0).message, QString());
        QCOMPARE(log.entries().at(0).level, K8sDebugLog::Level::error);
        // Equal texts still get ids of their own, so the two entries can be told apart.
        QVERIFY(log.entries().at(1).id != log.entries().at(2).id);
        QCOMPARE(log.entries().at(3).message, QStringLiteral("\u2717 DECODE FAILED  pods\n  body: {}"));
        QVERIFY(log.entries().at(1).timestamp.isValid());

        // The prefix is added to the echo only; the entries keep the bare message. Line breaks
        // inside or at the start of a message stay as they are.
        const QStringList expected{QStringLiteral("[K8sDebug] "), QStringLiteral("[K8sDebug] [K8sProbe] same"),
                                   QStringLiteral("[K8sDebug] [K8sProbe] same"),
                                   QStringLiteral("[K8sDebug] \u2717 DECODE FAILED  pods\n  body: {}"),
                                   QStringLiteral("[K8sDebug] \n  body: {}")};
        QCOMPARE(echoed, expected);
    }

    // Workers (the kubeconfig reader, the exec plug-in) log too: their lines join the list on
    // the log's own thread, so the list is never written from two threads at once.
    void aWorkersLineJoinsOnTheLogsThread()
    {
        const DiagnosticSink previous = installDiagnosticSink([](const DiagnosticLine &) {});
        const auto restore = qScopeGuard([&] { installDiagnosticSink(previous); });
        K8sDebugLog log;
        QList<QThread *> changedOn;
        // With no context object the lambda runs in whichever thread emits the signal, so the list
        // shows where the change was really made.
        connect(&log, &K8sDebugLog::entriesChanged, [&] { changedOn << QThread::currentThread(); });
        std::thread worker([&] { log.log(QStringLiteral("from a worker"), K8sDebugLog::Level::warn); });
        worker.join();
        // The worker has ended, but its line may still be waiting for this thread's event loop;
        // QTRY_COMPARE keeps the loop turning until it arrives.
        QTRY_COMPARE(log.entries().size(), 1);
        QCOMPARE(changedOn, QList<QThread *>{QThread::currentThread()});
        QCOMPARE(log.entries().first().message, QStringLiteral("from a worker"));
        QCOMPARE(log.entries().first().level, K8sDebugLog::Level::warn);
    }

    // Adds files one by one and searches again after each step, so each result differs from the
    // last only through that one change.
    void findsTheFirstExecutableCandidateThenThePath()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString first = dir.filePath(QStringLiteral("first"));
        const QString second = dir.filePath(QStringLiteral("second"));
        const QString onPath = dir.filePath(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(first) && QDir().mkpath(second) && QDir().mkpath(onPath));
        const QStringList candidates{first + QStringLiteral("/kubectl"), second + QStringLiteral("/kubectl")};
        // The folder "empty" is never made, so the search has to pass over a PATH entry that does
        // not exist.
        const QString path = dir.filePath(QStringLiteral("empty")) + QLatin1Char(':') + onPath;

        QCOMPARE(K8sDebugLog::findExecutable(QStringLiteral("kubectl"), candidates, path), std::nullopt);

        makeFile(onPath + QStringLiteral("/kubectl"), true);
        QCOMPARE(K8sDebugLog::findExecutable(QStringLiteral("kubectl"), candidates, path),
                 onPath + QStringLiteral("/kubectl"));

        // Present but not executable: passed over.
        makeFile(candidates[0], false);
        QCOMPARE(K8sDebugLog::findExecutable(QStringLiteral("kubectl"), candidates, path),
                 onPath + QStringLiteral("/kubectl"));

        makeFile(candidates[1], true);
        // A candidate now wins although the kubectl on the PATH is still there: the PATH is only
        // the fallback.
        QCOMPARE(K8sDebugLog::findExecutable(QStringLiteral("kubectl"), candidates, path), candidates[1]);

        // Installed while running: the next search sees it.
        QVERIFY(QFile(candidates[0]).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QCOMPARE(K8sDebugLog::findExecutable(QStringLiteral("kubectl"), candidates, path), candidates[0]);
    }

    // The order matters because findExecutable takes the first candidate that can be run: with a
    // kubectl in both /usr/bin and /snap/bin, the one in /usr/bin is used.
    void searchesTheStandardFoldersInOrder()
    {
        const QStringList candidates = K8sDebugLog::kubectlCandidates();
        QVERIFY(candidates.size() >= 4);
        QCOMPARE(candidates.first(), "/usr/local/bin/kubectl");
        QVERIFY(candidates.indexOf("/usr/bin/kubectl") < candidates.indexOf("/snap/bin/kubectl"));
    }
};

OBRE_TEST(K8sDebugLogTest)
#include "K8sDebugLogTest.moc"
