/*
 * Checks the ssh argument list built for a command, the file name of the control socket, and the
 * results read back from child processes. The first two are computed from plain values, while the
 * results come from running /bin/sh and /bin/cat through runBlocking, so no ssh server is needed.
 * The data-driven tests pair a _data method, which fills the rows, with the method of the same
 * name that runs once for each row.
 */
#include "terminal/SSHCommandRunner.h"
#include "terminal/SSHControlSocket.h"

#include "TestRegistry.h"

#include <QtTest>

using namespace obre;

namespace {

// Each parse result is dereferenced unchecked, so the literals and the port passed in must be
// values these types accept.
RemoteControlChannelConfig configOn(quint16 port)
{
    return RemoteControlChannelConfig{*HostName::parse("db1"), *PortNumber::of(port), *UserName::parse("ops"),
                                      QStringLiteral("/run/obre/obre-ssh-db1"), QStringLiteral("0123456789abcdef")};
}

// Generous: only a child that never sees the end of its input gets near it.
constexpr std::chrono::milliseconds hangDeadline = std::chrono::seconds(30);

} // namespace

// The one-shot ssh command a runbook step sends over a terminal's master connection.
class SSHCommandRunnerTest : public QObject {
    Q_OBJECT
private slots:
    void argumentsRideTheMasterWithoutPrompting_data()
    {
        QTest::addColumn<quint16>("port");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("tail");
        // Quotes, a variable, && and semicolons must all arrive as one unchanged argument, because
        // the shell that interprets them is the remote one.
        const QString tricky = QStringLiteral("test -f \"$HOME/a b\" && echo 'x;y'; echo done");
        QTest::newRow("default port") << quint16(22) << tricky << QStringList{"-T", "--", "ops@db1", tricky};
        QTest::newRow("own port") << quint16(2222) << QStringLiteral("true")
                                  << QStringList{"-T", "-p", "2222", "--", "ops@db1", "true"};
    }

    void argumentsRideTheMasterWithoutPrompting()
    {
        QFETCH(quint16, port);
        QFETCH(QString, command);
        QFETCH(QStringList, tail);
        const QStringList args = ProcessSSHCommandRunner::arguments(configOn(port), command);
        // The first eight arguments are fixed in order; the tail is then compared from the end,
        // four entries for port 22 and six for 2222.
        QCOMPARE(args.mid(0, 8), (QStringList{"-o", "ControlMaster=no", "-o", "ControlPath=/run/obre/obre-ssh-db1",
                                              "-o", "BatchMode=yes", "-o", "StrictHostKeyChecking=accept-new"}));
        QCOMPARE(args.mid(args.size() - tail.size()), tail);
        // Counting over the whole list also catches a -p placed ahead of the compared tail.
        QCOMPARE(args.count("-p"), port == 22 ? 0 : 1);
    }

    // The name the terminal's master listens under and every later command finds it by: the
    // host, port and user as saved, spaces turned into "_", followed by a hash of the three.
    void controlSocketNamedAfterTheSavedLogin_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<qint64>("port");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "db1" << qint64(22) << "ops" << "obre-ssh-db1-22-ops-";
        QTest::newRow("spaces") << "lab box" << qint64(2222) << "a b" << "obre-ssh-lab_box-2222-a_b-";
        // Port 0 is not replaced by 22 in the name, so a caller must pass the port as saved on
        // both sides or the two will look for different sockets.
        QTest::newRow("saved port 0 stays 0") << "db1" << qint64(0) << "ops" << "obre-ssh-db1-0-ops-";
        QTest::newRow("letter case kept") << "DB1.Example" << qint64(22) << "Ops" << "obre-ssh-DB1.Example-22-Ops-";
    }

    void controlSocketNamedAfterTheSavedLogin()
    {
        QFETCH(QString, host);
        QFETCH(qint64, port);
        QFETCH(QString, user);
        QFETCH(QString, name);
        const QString fileName = QFileInfo(sshControlSocketPath(host, port, user)).fileName();
        // The hash is checked by length only: "obre-ssh-db1-22-ops-" has 20 characters, so the
        // whole name must have 32.
        QVERIFY2(fileName.startsWith(name) && fileName.size() == name.size() + 12, qPrintable(fileName));
    }

    // Every failure is a result: the exit status as the child gave it, both streams as text.
    void resultsOfTheChild_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("silent failure") << "/bin/sh" << QStringList{"-c", "exit 3"} << 3 << "" << "";
        QTest::newRow("both streams untrimmed")
            << "/bin/sh" << QStringList{"-c", "printf ' out\\n'; printf 'err \\n' >&2"} << 0 << " out\n" << "err \n";
        // Octal 377 is byte 0xFF, which never occurs in UTF-8. The whole of that stream becomes
        // empty, "a" and "b" included, while the other stream and the exit status stay as they
        // were.
        QTest::newRow("output that is not UTF-8")
            << "/bin/sh" << QStringList{"-c", "printf 'a\\377b'; printf 'fine' >&2; exit 5"} << 5 << "" << "fine";
        // SIGTERM is signal 15, and the result carries that number itself, not the 143 a shell
        // would report. What was printed before the signal is kept.
        QTest::newRow("ended by a signal")
            << "/bin/sh" << QStringList{"-c", "printf 'before'; kill -TERM $$"} << 15 << "before" << "";
        // The two bytes begin a three-byte character that never finishes, so the valid "ok" before
        // them is dropped too.
        QTest::newRow("output ending inside a character")
            << "/bin/sh" << QStringList{"-c", "printf 'ok\\342\\202'"} << 0 << "" << "";
    }

    void resultsOfTheChild()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const SSHCommandResult result =
            ProcessSSHCommandRunner::runBlocking(program, arguments, std::nullopt, hangDeadline);
        // The extra parentheses keep the commas in the braces from being read as separate macro
        // arguments.
        QCOMPARE(result, (SSHCommandResult{exitCode, out, err}));
    }

    void aChildThatCannotStartIsExitCodeMinusOne()
    {
        const SSHCommandResult result =
            ProcessSSHCommandRunner::runBlocking("/nonexistent/ssh", {"-T"}, std::nullopt, hangDeadline);
        QCOMPARE(result.exitCode, -1);
        QCOMPARE(result.stdOut, QString());
        // The prefix is 23 characters long, so a larger size means that a reason follows it.
        QVERIFY2(result.stdErr.startsWith("process launch failed: ") && result.stdErr.size() > 23,
                 qPrintable(result.stdErr));
    }

    // cat ends only when its input does: without input it must see the end at once.
    void inputIsWrittenAndThenClosed()
    {
        const SSHCommandResult none = ProcessSSHCommandRunner::runBlocking("/bin/cat", {}, std::nullopt, hangDeadline);
        QCOMPARE(none, (SSHCommandResult{0, QString(), QString()}));
        const SSHCommandResult given =
            ProcessSSHCommandRunner::runBlocking("/bin/cat", {}, QByteArray("line 1\nline 2"), hangDeadline);
        // The input has no final newline and must come back without one added.
        QCOMPARE(given, (SSHCommandResult{0, "line 1\nline 2", QString()}));
    }
};

OBRE_TEST(SSHCommandRunnerTest)
#include "SSHCommandRunnerTest.moc"
