/*
 * Checks the string work around a host probe: the ssh arguments and run label for each probe kind,
 * the message and cause drawn from a failed run's error text, and the layout of the inventory
 * script. Sessions come from host(), so the expected strings share one login, ops@db1 on port
 * 2222. The failure cases are rows of a table, and where a row leaves its message open, the
 * expected text comes from classifyConnectivityFailure run on the same input.
 */
#include "TestRegistry.h"
#include "monitoring/HostProbeRun.h"
#include "monitoring/ProbeScripts.h"

#include <QtTest>

using namespace obre;

// How a probe run's command line is made and how a failed run is named, without a server.
class HostProbeArgumentsTest : public QObject {
    Q_OBJECT

    static Session host(EnvironmentID environment)
    {
        Session session;
        session.type = SessionType::ssh;
        session.host = QStringLiteral("db1");
        session.port = 2222;
        session.username = QStringLiteral("ops");
        session.environment = environment;
        return session;
    }

private slots:
    void commandLine()
    {
        const Session session = host(EnvironmentID::dev);
        const auto login = TerminalLaunch::validatedLogin(session);
        QVERIFY(login);
        const auto run = [&](HostProbeKind kind) {
            QStringList args = HostProbeArguments::forRun(kind, session, *login, QStringLiteral("script"), "/k");
            // Dropped however often it occurs, so the expected lists hold whether or not a run is
            // verbose.
            args.removeAll(QStringLiteral("-v"));
            return args;
        };
        const QStringList common{"-o", "StrictHostKeyChecking=yes", "-o", "UserKnownHostsFile=/k"};
        // BatchMode keeps ssh from prompting, and the two dashes end its options, so the
        // destination can't be read as one.
        const QStringList tail{"-o", "ForwardAgent=no", "-o", "ForwardX11=no", "-o", "BatchMode=yes",
                               "-p", "2222", "--", "ops@db1", "script"};
        // Expected for the inventory run alone. With ControlMaster=no, ssh goes through a master
        // that already listens on this socket and connects by itself when there is none.
        const QStringList shared{"-o", "ControlMaster=no", "-o",
                                 "ControlPath=" + TerminalLaunch::controlSocketPath(session)};
        const auto timeout = [](const char *seconds) {
            return QStringList{"-o", QStringLiteral("ConnectTimeout=") + QLatin1String(seconds)};
        };
        // Whole lists are compared, so the order counts too: a time-out placed after the tail
        // would become part of the remote command.
        QCOMPARE(run(HostProbeKind::inventory), common + shared + timeout("3") + tail);
        QCOMPARE(run(HostProbeKind::metrics), common + timeout("10") + tail);
        QCOMPARE(run(HostProbeKind::drilldown), common + timeout("15") + tail);
        QCOMPARE(HostProbeArguments::label(HostProbeKind::inventory, "db1"), QString("inv[db1]"));
        QCOMPARE(HostProbeArguments::label(HostProbeKind::metrics, "db1"), QString("met[db1]"));
        QCOMPARE(HostProbeArguments::label(HostProbeKind::drilldown, "db1"), QString("dd[db1]"));
    }

    // "" as the expected message: the classification's own user message.
    void failureMessage_data()
    {
        // The enums travel as int, a type QTest can already store and print, and are cast back in
        // failureMessage().
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("environment");
        QTest::addColumn<QString>("standardError");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        const int inventory = int(HostProbeKind::inventory);
        const int metrics = int(HostProbeKind::metrics);
        const int drilldown = int(HostProbeKind::drilldown);
        const int prod = int(EnvironmentID::prod);
        const int staging = int(EnvironmentID::staging);
        const QString refused = "ops@db1: Permission denied (publickey).\n";
        const QString timedOut = "ssh: connect to host db1 port 2222: Connection timed out\n";
        QTest::newRow("drill-down without error text") << drilldown << prod << "" << 255 << "SSH exited 255";
        QTest::newRow("drill-down, blanks around a line") << drilldown << prod << " \n\t boom \n\n" << 1 << "boom";
        // Same input as the PROD rows below, but a drill-down passes ssh's own line on, without
        // its line break.
        QTest::newRow("drill-down has no PROD text") << drilldown << prod << refused << 255 << refused.trimmed();
        QTest::newRow("PROD inventory, key refused")
            << inventory << prod << refused << 255
            << "PROD inventory probes are key-only — not available for password-only sessions.";
        QTest::newRow("PROD metrics, key refused")
            << metrics << prod << refused << 255
            << "PROD metrics probes are key-only — not available for password-only sessions.";
        // This row and the next each change one condition of the PROD text, first the environment,
        // then the kind of failure, and both fall back to the classified message.
        QTest::newRow("STAGING metrics, key refused") << metrics << staging << refused << 255 << "";
        QTest::newRow("PROD inventory, time-out") << inventory << prod << timedOut << 255 << "";
    }
    void failureMessage()
    {
        QFETCH(int, kind);
        QFETCH(int, environment);
        QFETCH(QString, standardError);
        QFETCH(int, status);
        QFETCH(QString, message);
        const Session session = host(EnvironmentID(environment));
        const HostProbeFailure failure =
            HostProbeArguments::failure(HostProbeKind(kind), session, standardError, status);
        const ConnectivityFailureClassification classified =
            classifyConnectivityFailure(standardError, status, session.host);
        QCOMPARE(failure.message, message.isEmpty() ? classified.message : message);
        QCOMPARE(failure.exitStatus, std::optional<int>(status));
        // A drill-down failure carries text and status only; the other kinds also carry the
        // classified cause.
        if (HostProbeKind(kind) == HostProbeKind::drilldown)
            QVERIFY(!failure.cause);
        else
            QCOMPARE(failure.cause, std::optional(classified.cause));
    }

    // The inventory script goes to the host as one line of 1455 characters, and both of its
    // branches print every fact the parser reads, in the same order: the macOS branch is never
    // run here, so its shape is the only check it gets.
    void inventoryScriptShape()
    {
        const QString &script = ProbeScripts::inventory();
        QVERIFY(!script.contains(u'\n'));
        QCOMPARE(script.size(), 1455);
        const QString darwin = QStringLiteral("; elif [ \"$_OS\" = \"Darwin\" ]; then   ");
        // The Darwin marker ends in the same characters, so this text occurs in both branches;
        // indexOf gives the first, which has to be the Linux one.
        const QString linuxThen = QStringLiteral("; then   ");
        QCOMPARE(script.count(darwin), 1);
        QVERIFY(script.endsWith(QStringLiteral("; fi")));
        const qsizetype linuxAt = script.indexOf(linuxThen);
        const qsizetype darwinAt = script.indexOf(darwin);
        QVERIFY(linuxAt > 0 && linuxAt < darwinAt);
        // The cut lies just before the first "then", so the last piece is the bare Linux
        // condition.
        const QStringList head = script.first(linuxAt).split(QStringLiteral("; "));
        QCOMPARE(head, (QStringList{QStringLiteral("_OS=$(uname -s 2>/dev/null)"),
                                    QStringLiteral("echo \"OS_FAMILY:$_OS\""),
                                    QStringLiteral("echo \"KERNEL:$(uname -r 2>/dev/null)\""),
                                    QStringLiteral("echo \"ARCH:$(uname -m 2>/dev/null)\""),
                                    QStringLiteral("if [ \"$_OS\" = \"Linux\" ]")}));
        const QStringList keys{"DISTRO", "CPU_MODEL", "CPU_CORES", "CPU_THREADS", "RAM_KB", "GPU", "DISK"};
        // Takes the fact name between the opening quote and the first colon: echo "RAM_KB:...
        // gives RAM_KB. A command that is no such echo is kept whole, so it breaks the comparison
        // and shows up in its message. The separator has three spaces, so a semicolon followed by
        // fewer doesn't split a command.
        const auto keysOf = [](QStringView branch) {
            QStringList found;
            for (QStringView command : branch.split(QStringLiteral(";   ")))
                found << (command.startsWith(u"echo \"") ? command.sliced(6).toString().section(u':', 0, 0)
                                                         : command.toString());
            return found;
        };
        const qsizetype linuxStart = linuxAt + linuxThen.size();
        QCOMPARE(keysOf(QStringView(script).sliced(linuxStart, darwinAt - linuxStart)), keys);
        const qsizetype darwinStart = darwinAt + darwin.size();
        // The 4 is the length of the closing "; fi", checked above; without it the last command
        // would carry that text along.
        QCOMPARE(keysOf(QStringView(script).sliced(darwinStart, script.size() - 4 - darwinStart)), keys);
    }
};

OBRE_TEST(HostProbeArgumentsTest)
#include "HostProbeArgumentsTest.moc"
