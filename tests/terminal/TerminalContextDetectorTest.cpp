/*
 * Feeds raw terminal output bytes to a detector and compares the observations it reports, in order
 * and by sequence number, with hand-built ones. Small builders make the expected window titles,
 * shell marks and line matches with sequence number 0, and a numbering step then gives them their
 * place in the list. Table-driven tests cover parsing and the at-a-prompt state, two more cover
 * the line pre-check and the numbering, and the last one drives a real bash through a
 * pseudo-terminal. The tests that feed bytes create their own detector, because its numbering and
 * prompt state carry over from one feed to the next.
 */
#include "terminal/TerminalContextDetector.h"
#include "terminal/ContextObservation.h"
#include "TestRegistry.h"
#include "platform/PtyProcess.h"

#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

using namespace obre;

namespace {

using O = Observation;
using Phase = ShellIntegrationMarker::Phase;

// The user counts only together with a host: without one, parsed stays empty and the observation
// expects a raw title alone. The sequence number 0 is a placeholder that numbered() overwrites.
O title(const QString &raw, std::optional<QString> user = {}, std::optional<QString> host = {})
{
    std::optional<O::ParsedUserHost> parsed;
    if (host)
        parsed = O::ParsedUserHost{std::move(user), *host};
    return O::windowTitle(0, raw, parsed);
}

// The default payload is an empty string, not nullopt. The two differ: empty stands for a mark
// with no argument, nullopt for an argument that could not be decoded as UTF-8.
O mark(Phase phase, std::optional<QString> payload = QString(), std::optional<IdentityClaim> identity = {},
       std::optional<QByteArray> fingerprint = {})
{
    ShellIntegrationMarker m{phase, std::move(payload), std::move(identity), std::nullopt};
    if (fingerprint)
        m.promptFingerprint = PromptFingerprint{*fingerprint};
    return O::shellIntegration(0, m);
}

O line(PromptyKind kind)
{
    return O::promptyLine(0, std::move(kind));
}

// Sets each sequence number to the list index, which matches a fresh detector that counts from 0
// without gaps.
QList<O> numbered(QList<O> list)
{
    for (qsizetype i = 0; i < list.size(); ++i)
        list[i].seq = quint64(i);
    return list;
}

// The callback is installed before the first chunk so that no observation is missed. A new
// detector on each call makes the numbering start at 0 again, which lets two runs be compared with
// the same expected list.
QList<O> run(const QList<QByteArrayView> &chunks)
{
    TerminalContextDetector detector(QUuid::createUuid());
    QList<O> seen;
    detector.onObservation = [&](const O &o) { seen << o; };
    for (QByteArrayView chunk : chunks)
        detector.feed(chunk);
    return seen;
}

QByteArray osc(const QByteArray &payload)
{
    return "\x1b]" + payload + "\x07";
}

// Upper limit for a single wait, not a fixed delay: waitFor returns as soon as its condition
// holds.
constexpr int bashDeadlineMs = 120000;

} // namespace

Q_DECLARE_METATYPE(QList<obre::Observation>)

// The detector as a function from output bytes to numbered observations. Every row is fed
// whole and again one byte per chunk: chunk borders never change what is seen.
class TerminalContextDetectorTest : public QObject {
    Q_OBJECT
private slots:
    void byteStreamToObservations_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<O>>("expected");
        const auto row = [](const char *name, const QByteArray &bytes, const QList<O> &expected) {
            QTest::newRow(name) << bytes << numbered(expected);
        };
        row("title ended by BEL", osc("0;me@web01: ~"), {title("me@web01: ~", "me", "web01")});
        row("title ended by ST", "\x1b]0;me@web01: ~\x1b\\", {title("me@web01: ~", "me", "web01")});
        // The raw title keeps its blanks; only the search for user and host works on a trimmed
        // copy.
        row("title keeps its blanks", osc("2;  me@web01  "), {title("  me@web01  ", "me", "web01")});
        row("tabs and Unicode spaces are trimmed", osc("0;\t\xc2\xa0me@web01\xe2\x80\x83"),
            {title(QString::fromUtf8("\t\xc2\xa0me@web01\xe2\x80\x83"), "me", "web01")});
        row("a line break is not trimmed", osc("0;\nme@web01"), {title("\nme@web01")});
        row("title without user and host", osc("1;web01"), {title("web01")});
        row("empty title", osc("2;"), {title("")});
        row("no code means 0", osc(";x"), {title("x")});
        // A host may end the title or be followed by a colon, as in the rows above. Here a slash
        // follows "db-1", so the title is reported without user and host.
        row("host after @ with path", osc("0;root@db-1/x"), {title("root@db-1/x")});
        row("title that is not UTF-8", osc("0;me@\xff\xfe"), {});
        // The literal is split after \x1b because a hex escape takes in every hex digit that
        // follows, and "b" and "c" are hex digits.
        row("ESC inside an OSC stays in it",
            osc("0;a\x1b"
                "bc"),
            {title("a\x1b"
                   "bc")});
        // A terminal drops the first ESC and reads the title.
        row("ESC ESC ] starts a title", "\x1b\x1b]0;me@web01: ~\x07", {title("me@web01: ~", "me", "web01")});
        // Of the two ESC bytes in a row, the first stays in the captured prompt, giving "$ \x1b",
        // while the second opens the title and is left out along with it.
        row("a title after a stray ESC stays out of the prompt", osc("133;A") + "$ \x1b" + osc("0;t") + osc("133;B"),
            {mark(Phase::promptStart), title("t"), mark(Phase::commandStart, QString(), {}, QByteArray("$ \x1b"))});
        row("other codes are dropped", osc("7;file://web01/home/me") + osc("1337;x"), {});
        row("no semicolon", osc("133"), {});
        row("a letter in the code", osc("12a;x"), {});
        row("code too large", osc("100000;x"), {});
        row("prompt start", osc("133;A"), {mark(Phase::promptStart)});
        row("prompt captured between A and B", osc("133;A") + "me@web01:~$ " + osc("133;B"),
            {mark(Phase::promptStart), mark(Phase::commandStart, QString(), {}, QByteArray("me@web01:~$ "))});
        row("prompt keeps colours, not OSC", osc("133;A") + "\x1b[32mme\x1b[0m$ " + osc("0;t") + osc("133;B"),
            {mark(Phase::promptStart), title("t"),
             mark(Phase::commandStart, QString(), {}, QByteArray("\x1b[32mme\x1b[0m$ "))});
        row("B without A", osc("133;B"), {mark(Phase::commandStart)});
        // Nothing was captured between the marks, so the fingerprint is absent rather than present
        // and empty.
        row("B right after A", osc("133;A") + osc("133;B"), {mark(Phase::promptStart), mark(Phase::commandStart)});
        row("identity in the mark", osc("133;A;me@web01"),
            {mark(Phase::promptStart, "me@web01", IdentityClaim{"me", "web01", IdentityConfidence::authoritative})});
        row("shell exit with payload", osc("133;D;0"), {mark(Phase::shellExit, "0")});
        row("command end", osc("133;C"), {mark(Phase::commandEnd)});
        row("mark argument not UTF-8", osc("133;C;\xff"), {mark(Phase::commandEnd, std::nullopt)});
        row("unknown mark and empty parameters", osc("133;E") + osc("133;"), {});
        // The limit counts the code and semicolon too: 2 + 4094 = 4096 bytes, which is still
        // accepted.
        row("payload of exactly 4096 bytes", osc("0;" + QByteArray(4094, 'x')), {title(QString(4094, u'x'))});
        // Here "0;" and the 4094 bytes fill the limit and "y" is one too many, so no title is
        // reported. The newline before "logout" closes the line holding the leftover text;
        // "logout" matches only as a whole line.
        row("4097th byte abandons and the rest is text", "\x1b]0;" + QByteArray(4094, 'x') + "yz\x07" + "\nlogout\n",
            {line(PromptyKind::logoutLine())});
        row("the 4097th byte alone abandons it, and its end is text", "\x1b]0;" + QByteArray(4094, 'x') + "y\x07\nlogout\n",
            {line(PromptyKind::logoutLine())});
        row("connection closed", "Connection to 10.0.0.5 closed.  \r\n",
            {line(PromptyKind::connectionClosed("10.0.0.5"))});
        // Where the previous login came from is not the machine the shell runs on.
        row("last login names no host", "Last login: Mon Jan  6 10:00:01 2025 from 192.168.1.20\r\n",
            {line(PromptyKind::loginBanner(std::nullopt))});
        row("welcome banner", "Welcome to Ubuntu 22.04.4 LTS\n", {line(PromptyKind::loginBanner(std::nullopt))});
        row("logout", "logout\r\n", {line(PromptyKind::logoutLine())});
        row("logout with more", "logout now\n", {});
        row("coloured logout", "\x1b[1mlogout\x1b[0m\n", {});
        row("typed ssh after a prompt", "me@web:~$ ssh db01\r\n", {line(PromptyKind::sshCommand("db01"))});
        // The word right after "ssh" is taken as it stands, so an option is reported in place of
        // the host.
        row("ssh option is the destination", "ssh -p 2222 db01\n", {line(PromptyKind::sshCommand("-p"))});
        row("first pattern wins", "Last login: Mon from 10.0.0.1 via ssh db\n",
            {line(PromptyKind::loginBanner(std::nullopt))});
        // 1020 bytes plus " ssh" make exactly 1024, so the analysed part ends before the
        // destination and nothing matches.
        row("long line analysed by its first 1024 bytes",
            QByteArray(1020, 'a') + " ssh host" + QByteArray(2000, 'b') + "\n", {});
        row("long line matching early", "ssh early " + QByteArray(3000, 'b') + "\n",
            {line(PromptyKind::sshCommand("early"))});
        // Were the carriage return kept, it would stand as white space before "ssh".
        row("a carriage return never reaches the line", "ab\rssh db01\n", {});
        row("line that is not UTF-8", "ssh db\xff\n", {});
        // A line is reported at its newline and an OSC at its terminator; neither arrives here.
        row("unfinished line and OSC are left", "ssh db01" + QByteArray("\x1b]0;t"), {});
    }

    void byteStreamToObservations()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<O>, expected);
        QCOMPARE(run({bytes}), expected);
        // The views point into bytes, which therefore has to stay unchanged until the second run
        // is over.
        QList<QByteArrayView> single;
        for (qsizetype i = 0; i < bytes.size(); ++i)
            single << QByteArrayView(bytes).sliced(i, 1);
        QCOMPARE(run(single), expected);
    }

    // The cheap test that lets a line reach the patterns finds "ssh" at every place of lines
    // of every length, and nothing in near misses.
    void promptyLinesAreFoundWhereverSshStands()
    {
        for (qsizetype length = 3; length <= 40; ++length) {
            for (qsizetype at = 0; at + 3 <= length; ++at) {
                QByteArray line(length, 'x');
                line.replace(at, 3, "ssh");
                QVERIFY2(mayBePromptyLine(line), line.constData());
                // Overwrites the only "ssh" in the line with a near miss that differs in its
                // middle byte alone, so a check that looked at just the first and last letter, or
                // ignored case, would fail here.
                line.replace(at, 3, "sSh");
                QVERIFY2(!mayBePromptyLine(line), line.constData());
            }
            // Has many "s" and several "h" bytes, but never "ssh" in a row: a two-byte character
            // or a blank always comes between.
            QVERIFY(!mayBePromptyLine(QByteArray(length, 's') + "\xc3\xa9h s h sh \x1b[0m"));
        }
        QVERIFY(mayBePromptyLine("\xe2\x82\xac ops@web1:~$ ssh db1"));
        QVERIFY(mayBePromptyLine("logout"));
        QVERIFY(!mayBePromptyLine(""));
    }

    // The title takes number 0 although nobody listens yet. The exit observation then draws 1
    // through takeSeq() and the logout line gets 2, so observations made outside the detector
    // share one sequence with its own.
    void numbersAreUsedWithoutACallback()
    {
        TerminalContextDetector detector(QUuid::createUuid());
        detector.feed(QByteArrayView(osc("0;a")));
        QList<O> seen;
        detector.onObservation = [&](const O &o) { seen << o; };
        detector.emitObservation(O::ptyExit(detector.takeSeq(), 0));
        detector.feed(QByteArrayView("logout\n"));
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen[0].seq, 1u);
        QCOMPARE(seen[1].seq, 2u);
    }

    void promptState_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("atPrompt");
        QTest::newRow("nothing yet") << QByteArray() << false;
        QTest::newRow("plain prompt") << QByteArray("me@web:~$ ") << true;
        QTest::newRow("root prompt, coloured") << QByteArray("\x1b[01;31mroot@db\x1b[00m:/# \x1b[0m") << true;
        QTest::newRow("typed after the prompt") << QByteArray("me@web:~$ ls") << false;
        QTest::newRow("command output") << QByteArray("me@web:~$ ls\r\nfile\r\n") << false;
        QTest::newRow("A mark") << osc("133;A") + "anything" << true;
        QTest::newRow("B mark") << osc("133;A") + "p" + osc("133;B") << true;
        // Between the C and D marks the marks outrank the text, so output ending like a prompt
        // does not count as one. The next row shows the text deciding again after D.
        QTest::newRow("command running looks like a prompt") << osc("133;B") + osc("133;C") + "Password> " << false;
        QTest::newRow("after D the line decides") << osc("133;C") + osc("133;D;0") + "$ " << true;
    }

    void promptState()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, atPrompt);
        TerminalContextDetector detector(QUuid::createUuid());
        detector.feed(QByteArrayView(bytes));
        QCOMPARE(detector.showsShellPrompt(), atPrompt);
    }

    // A real interactive bash whose prompt sends OSC 133 marks and a title: the detector sees
    // the marks around each prompt, the prompt's bytes, and the shell's state as it runs.
    void realBashWithShellIntegration()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile rc(dir.filePath("rc"));
        QVERIFY(rc.open(QIODevice::WriteOnly));
        // Mark A carries the identity and is followed by the title, the visible prompt and mark B.
        // The \[ and \] pairs tell bash that the enclosed bytes take no width. Bash prints PS0
        // after reading a command and before running it, which puts mark C at the right moment. No
        // D mark is sent, so the A of the next prompt ends the running state.
        rc.write("PS1='\\[\\e]133;A;tester@bashhost\\a\\e]0;tester@bashhost: \\w\\a\\]bash-ready\\$ "
                 "\\[\\e]133;B\\a\\]'\n"
                 "PS0='\\e]133;C\\a'\n"
                 "bind 'set enable-bracketed-paste off' 2>/dev/null\n");
        // Closing flushes the file to disk before bash reads it.
        rc.close();

        PtyProcess pty;
        TerminalContextDetector detector(QUuid::createUuid());
        QList<O> seen;
        detector.onObservation = [&](const O &o) { seen << o; };
        connect(&pty, &PtyProcess::dataReceived, this, [&](const QByteArray &data) { detector.feed(data); });
        QProcessEnvironment env;
        // HOME points into the temporary directory, so what bash reads or writes under its home
        // stays out of the real one.
        env.insert("PATH", "/usr/bin:/bin");
        env.insert("TERM", "xterm-256color");
        env.insert("HOME", dir.path());
        QVERIFY(pty.start("/bin/bash", {"--noprofile", "--rcfile", rc.fileName(), "-i"}, env));
        // QTest::qWait keeps the event loop running, which a plain sleep would not. The condition
        // is tested once more at the end, so a result that arrives with the deadline still counts.
        const auto waitFor = [&](const std::function<bool()> &condition) {
            QElapsedTimer timer;
            timer.start();
            while (!condition() && timer.elapsed() < bashDeadlineMs)
                QTest::qWait(20);
            return condition();
        };
        const auto count = [&](Phase phase) {
            // The kind is tested first because marker may only be dereferenced for a shell
            // integration observation.
            return std::count_if(seen.cbegin(), seen.cend(), [&](const O &o) {
                return o.kind == O::Kind::shellIntegration && o.marker->phase == phase;
            });
        };
        // Waits for B rather than A, since the prompt's bytes are complete only at B.
        QVERIFY(waitFor([&] { return count(Phase::commandStart) >= 1; }));
        QVERIFY(detector.showsShellPrompt());

        const auto start = std::find_if(seen.cbegin(), seen.cend(), [](const O &o) {
            return o.kind == O::Kind::shellIntegration && o.marker->phase == Phase::promptStart;
        });
        QVERIFY(start != seen.cend());
        QCOMPARE(start->marker->identity, (IdentityClaim{"tester", "bashhost", IdentityConfidence::authoritative}));
        const auto titled =
            std::find_if(seen.cbegin(), seen.cend(), [](const O &o) { return o.kind == O::Kind::windowTitle; });
        QVERIFY(titled != seen.cend());
        QCOMPARE(titled->parsedUserHost, (O::ParsedUserHost{"tester", "bashhost"}));
        // The wait above ensures that a match exists. The reference points into seen, which may
        // reallocate when more observations arrive, so it must not be used after the next waitFor;
        // prompt below is a copy of its own.
        const O &input = *std::find_if(seen.cbegin(), seen.cend(), [](const O &o) {
            return o.kind == O::Kind::shellIntegration && o.marker->phase == Phase::commandStart;
        });
        QVERIFY(input.marker->promptFingerprint);
        // "$" or, for root, "#".
        const QByteArray prompt = input.marker->promptFingerprint->bytes;
        QVERIFY2(prompt.endsWith("bash-ready$ ") || prompt.endsWith("bash-ready# "), prompt.constData());

        // A running command leaves the prompt; its end brings the next prompt.
        pty.write("sleep 1; echo 'Connection to 10.1.2.3 closed.'\n");
        // The one-second sleep in the command leaves time to check the state between mark C and
        // the next prompt, as the condition is polled about every 20 ms.
        QVERIFY(waitFor([&] { return count(Phase::commandEnd) >= 1; }));
        QVERIFY(!detector.showsShellPrompt());
        QVERIFY(waitFor([&] { return count(Phase::commandStart) >= 2; }));
        QVERIFY(detector.showsShellPrompt());
        QVERIFY(std::any_of(seen.cbegin(), seen.cend(),
                            [](const O &o) { return o.prompty == PromptyKind::connectionClosed("10.1.2.3"); }));
        // The index equals the sequence number only if none was skipped, repeated or delivered out
        // of order during the whole session.
        for (qsizetype i = 0; i < seen.size(); ++i)
            QCOMPARE(seen[i].seq, quint64(i));

        pty.write("exit\n");
        QVERIFY(waitFor([&] { return !pty.isRunning(); }));
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in a source file
// and not in a header.
OBRE_TEST(TerminalContextDetectorTest)
#include "TerminalContextDetectorTest.moc"
