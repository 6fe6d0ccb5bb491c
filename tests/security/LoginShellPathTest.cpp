/*
 * Runs LoginShellPath against small generated scripts placed in SHELL, so the checks do not depend
 * on the shell of whoever runs them. Most cases write a script, point SHELL at it, call resolve()
 * and compare both the returned optional and the newest log line bearing the lookup's prefix.
 * SHELL belongs to the whole process, so cleanup() puts it back after each case. resolve() looks
 * again on every call, while prewarm() and value() share one remembered result, which is why a
 * single test function covers both of them.
 */
#include "TestRegistry.h"
#include "security/LoginShellPath.h"

#include "TestHome.h"
#include "console/AppLogger.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTest>
#include <QUuid>

using namespace obre;

// Lets a data column hold an optional, so that a row can say "no value" as something distinct from
// an empty text.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// A stand-in login shell: a script that prints what the case asks and then runs the real sh.
QString fakeShell(const QByteArray &body)
{
    // The random part keeps scripts of one home apart: learnedOnce() alone writes three, and a
    // shared name would let a later one replace an earlier one.
    const QString path = test::TestHome::current().root() + "/shell-" + QUuid::createUuid().toString(QUuid::Id128);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("#!/bin/sh\n" + body + "\n");
    // Closing flushes the text, and Linux refuses to execute a file that is still open for
    // writing.
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

// The last line the login-shell lookup wrote (other areas may log in between).
QString lastLine()
{
    // Pending events run first, so an entry still queued for delivery is in the list before it is
    // searched.
    QCoreApplication::processEvents();
    const auto &logs = AppLogger::shared().logs();
    for (auto it = logs.crbegin(); it != logs.crend(); ++it)
        if (it->text.startsWith("[LoginShellPath]"))
            return it->text;
    // A null text when nothing matches; the callers expect non-empty text, so a missing log line
    // fails them.
    return {};
}

} // namespace

class LoginShellPathTest : public QObject {
    Q_OBJECT
    QByteArray m_shell = qgetenv("SHELL");
private slots:
    void cleanup() { qputenv("SHELL", m_shell); }

    void resolves_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<std::optional<QString>>("value");
        QTest::addColumn<QString>("line");
        const QString longPath = QString(320, 'p');
        // The blanks around the value are trimmed from the result.
        QTest::newRow("path") << QByteArray("echo '  /opt/bin:/usr/bin  '") << std::optional<QString>("/opt/bin:/usr/bin")
                              << "[LoginShellPath] resolved via ";
        // Only the ends are trimmed: a line break inside the output stays in the value.
        QTest::newRow("banner is kept") << QByteArray("echo Welcome; echo /usr/bin")
                                        << std::optional<QString>("Welcome\n/usr/bin") << "[LoginShellPath] resolved via ";
        QTest::newRow("standard error is not part of it")
            << QByteArray("echo 'rc: no such file' >&2; echo /usr/bin; echo 'compinit: insecure' >&2")
            << std::optional<QString>("/usr/bin") << "[LoginShellPath] resolved via ";
        // Blanks alone trim to nothing, which counts as no value and not as an empty PATH.
        QTest::newRow("empty") << QByteArray("echo '   '") << std::optional<QString>()
                               << "[LoginShellPath] login-shell returned empty PATH";
        // An expected line starting with ": " marks a shortened log text: the value comes back
        // with all 320 characters, the log line ends after 300.
        QTest::newRow("long") << ("echo " + longPath.toLatin1()) << std::optional<QString>(longPath)
                              << ": " + longPath.left(300);
        // Characters, not UTF-16 units: the 300th is an emoji of two.
        const QString widePath = QString(299, 'p') + QString::fromUtf8("\U0001F600/bin");
        // 299 letters and one emoji make 300 characters but 301 UTF-16 units. Cutting at 300 units
        // would split the surrogate pair.
        QTest::newRow("long, wide characters") << ("echo " + widePath.toUtf8()) << std::optional<QString>(widePath)
                                               << ": " + widePath.left(301);
    }
    void resolves()
    {
        QFETCH(QByteArray, script);
        QFETCH(std::optional<QString>, value);
        QFETCH(QString, line);
        qputenv("SHELL", QFile::encodeName(fakeShell(script)));
        QCOMPARE(LoginShellPath::resolve(), value);
        QVERIFY2(lastLine().contains(line), qPrintable(lastLine()));
        // contains() would also accept a log line that runs on past the limit, so the shortened
        // rows must match at the end as well.
        if (line.startsWith(": "))
            QVERIFY(lastLine().endsWith(line));
    }

    void runsTheShellAsALoginShell()
    {
        // printf repeats its format for each argument, so the output lists them with a bar after
        // each. $PATH stays unexpanded because this script prints the command instead of running
        // it.
        qputenv("SHELL", QFile::encodeName(fakeShell(R"(printf '%s|' "$@")")));
        QCOMPARE(LoginShellPath::resolve(), std::optional<QString>("-l|-c|echo $PATH|"));
    }

    void skippedWithoutShell()
    {
        qunsetenv("SHELL");
        QCOMPARE(LoginShellPath::resolve(), std::nullopt);
        QCOMPARE(lastLine(), QString("[LoginShellPath] SHELL env var absent or not executable — login-shell PATH "
                                     "resolution skipped"));
        qputenv("SHELL", "/nonexistent/zsh");
        QCOMPARE(LoginShellPath::resolve(), std::nullopt);
    }

    // An executable file the system cannot start: the reason is logged and nothing is learned.
    void shellThatCannotStart()
    {
        const QString path = fakeShell("");
        QFile file(path);
        // Rewriting the existing file keeps the execute permission set by fakeShell(), so the
        // lookup gets as far as starting it.
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        // The literal is split after \x7f because the E that follows would otherwise be read as
        // another hex digit. The length 7 counts the bytes without the closing null.
        file.write(QByteArray("\x7f" "ELF\x02\x01\x01", 7) + QByteArray(64, '\0'));
        file.close();
        qputenv("SHELL", QFile::encodeName(path));
        QCOMPARE(LoginShellPath::resolve(), std::nullopt);
        const QString line = lastLine();
        // The prefix is 36 characters long, so a longer line proves that a reason follows it.
        QVERIFY2(line.startsWith("[LoginShellPath] resolution failed: ") && line.size() > 36, qPrintable(line));
    }

    void slowShellTimesOut()
    {
        // The script would answer after ten seconds, so the case holds only while the lookup gives
        // up sooner than that.
        qputenv("SHELL", QFile::encodeName(fakeShell("sleep 10; echo /usr/bin")));
        QCOMPARE(LoginShellPath::resolve(), std::nullopt);
        QCOMPARE(lastLine(), QString("[LoginShellPath] login-shell timed out — PATH injection skipped"));
    }

    // prewarm() runs the shell by itself, before anyone asks for the value.
    void learnedOnce()
    {
        const QString ran = test::TestHome::current().root() + "/login-shell-ran";
        // The marker is touched before the echo, so its presence shows that the shell has started,
        // not that its answer has been read.
        qputenv("SHELL", QFile::encodeName(fakeShell("touch '" + QFile::encodeName(ran) + "'; echo /first")));
        LoginShellPath::prewarm();
        // A plain wait: the QTRY macros wait on after a failure, past the test function's limit.
        const QDeadlineTimer hang(120000);
        while (!QFile::exists(ran) && !hang.hasExpired())
            QTest::qWait(20);
        QVERIFY(QFile::exists(ran));
        // From here a fresh lookup would answer /second; getting /first shows that value() uses
        // the run begun by prewarm().
        qputenv("SHELL", QFile::encodeName(fakeShell("echo /second")));
        const auto first = LoginShellPath::value();
        qputenv("SHELL", QFile::encodeName(fakeShell("echo /second")));
        // A second prewarm() must leave the remembered value alone, although SHELL now names
        // another script.
        LoginShellPath::prewarm();
        QCOMPARE(LoginShellPath::value(), first);
        QCOMPARE(first, std::optional<QString>("/first"));
    }
};

OBRE_TEST(LoginShellPathTest)
#include "LoginShellPathTest.moc"
