/*
 * Feeds terminal input to a TerminalContextCoordinator and checks the stacks it publishes, the
 * trace lines it emits and the texts made from its value types. Input arrives by two routes that
 * both end in ingest(): ByteReader decodes recorded fixture bytes, while Driven and the tests
 * themselves build observations by hand. Recorder collects what comes back through onStackChange
 * and onTrace, so it has to be attached before the first observation. Sequence numbers come from
 * the caller and reappear in the trace, which ties many expected strings to the order of calls.
 * Tests that read AppLogger share one log, so they clear it first and run the event loop before
 * reading.
 */
#include "terminal/TerminalContextCoordinator.h"
#include "TestRegistry.h"
#include "terminal/ContextTrace.h"
#include "console/AppLogger.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace obre;

namespace {

// Turns recorded terminal bytes into observations the way a tab's detector and view do: OSC
// titles, OSC 7 and OSC 133 marks (with the prompt printed between A and B as fingerprint),
// and finished lines.
class ByteReader {
public:
    // Keeps a reference, so the coordinator must outlive the reader.
    explicit ByteReader(TerminalContextCoordinator &coordinator)
        : m_coordinator(coordinator)
    {
    }

    // Works byte by byte, with the partial line, the prompt capture and the sequence number held
    // in members, so a later call carries on where the last one stopped. An OSC string has to lie
    // complete within one call, because its end is looked up in the same array.
    void feed(const QByteArray &bytes)
    {
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            if (bytes[i] == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == ']') {
                // The payload lies between the two-byte introducer and the BEL. Setting i to the
                // BEL makes the loop's ++i resume just behind it, so no OSC byte reaches the line
                // or the prompt.
                const qsizetype end = bytes.indexOf('\x07', i);
                osc(bytes.mid(i + 2, end - i - 2));
                i = end;
                continue;
            }
            // Runs before the line handling, so the captured prompt keeps its carriage returns and
            // newlines while m_line drops them. Titles and marks printed inside a prompt were
            // skipped above and do not alter its fingerprint.
            if (m_capturing)
                m_prompt += bytes[i];
            if (bytes[i] == '\n') {
                // A line is classified only once its newline has arrived. A line with no
                // recognised kind produces no observation and uses up no sequence number.
                if (const auto kind = promptyKindOfLine(QString::fromUtf8(m_line)))
                    m_coordinator.ingest(ContextObservation::promptyLine(m_seq++, *kind));
                m_line.clear();
            } else if (bytes[i] != '\r') {
                m_line += bytes[i];
            }
        }
    }

private:
    // Splits a payload such as "0;ops@db: ~" at the first semicolon into the number "0" and the
    // rest "ops@db: ~"; later semicolons stay in the rest. Numbers not handled here are dropped
    // without an observation.
    void osc(const QByteArray &payload)
    {
        const qsizetype semicolon = payload.indexOf(';');
        const QByteArray number = payload.left(semicolon);
        const QString rest = QString::fromUtf8(payload.mid(semicolon + 1));
        if (number == "0" || number == "2") {
            m_coordinator.ingest(ContextObservation::windowTitle(m_seq++, rest));
        } else if (number == "7") {
            const QString hostAndPath = rest.mid(QStringLiteral("file://").size());
            const qsizetype slash = hostAndPath.indexOf('/');
            m_coordinator.ingest(ContextObservation::osc7(m_seq++, hostAndPath.left(slash), hostAndPath.mid(slash)));
        } else if (number == "133") {
            ShellIntegrationMarker marker;
            const QChar letter = rest.at(0);
            // A letter other than A, B or C counts as a shell exit, which can pop a layer.
            marker.phase = letter == 'A' ? ShellIntegrationMarker::Phase::promptStart
                : letter == 'B'          ? ShellIntegrationMarker::Phase::commandStart
                : letter == 'C'          ? ShellIntegrationMarker::Phase::commandEnd
                                         : ShellIntegrationMarker::Phase::shellExit;
            // Text after the letter and its separator is the payload: "A;ops@db" yields "ops@db".
            // If it parses as user and host, the identity is marked authoritative, the level that
            // confirms a layer without a second signal.
            if (rest.size() > 2) {
                marker.payload = rest.mid(2);
                if (const auto parsed = parseUserHost(*marker.payload))
                    marker.identity = IdentityClaim{parsed->user, parsed->host, IdentityConfidence::authoritative};
            }
            // Tests m_capturing before it is updated below: a fingerprint needs a B that follows
            // an A with at least one byte printed between them. A lone B still goes out, but
            // without a fingerprint.
            if (letter == 'B' && m_capturing && !m_prompt.isEmpty())
                marker.promptFingerprint = PromptFingerprint{m_prompt};
            // Only A starts a capture and every other mark ends it. The buffer is cleared in both
            // cases, so one prompt's bytes never leak into the next fingerprint.
            m_capturing = letter == 'A';
            m_prompt.clear();
            m_coordinator.ingest(ContextObservation::shellIntegration(m_seq++, marker));
        }
    }

    TerminalContextCoordinator &m_coordinator;
    // Bytes since the last newline, without carriage returns or OSC strings. It is decoded as
    // UTF-8 only when complete, so a multi-byte character is never converted in halves.
    QByteArray m_line;
    QByteArray m_prompt;
    bool m_capturing = false;
    // Counts observations, not bytes. Tests that add observations of their own after a fixture
    // pass explicit numbers such as 100.
    quint64 m_seq = 0;
};

// Needs OBRE_SOURCE_DIR to point at the source tree. A file that cannot be opened ends the whole
// run through qFatal, since an empty array would only show up later as a confusing mismatch of
// stacks.
QByteArray fixture(const QString &name)
{
    QFile file(qEnvironmentVariable("OBRE_SOURCE_DIR") + "/tests/fixtures/terminal-context/" + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

RuntimeContext sshTransport(const QString &host, const QString &user)
{
    return {RuntimeContextKind::sshHost(host, user), {}};
}

QStringList forms(const TerminalContextStack &stack)
{
    QStringList result;
    for (const RuntimeContext &layer : stack.nested)
        result << ContextTrace::stackLine({{}, {}, {layer}}).section(QString(" \u2192 "), 1);
    return result;
}

// Keeps every published stack and every trace event in order of arrival. The number of stacks is
// the number of publications, which is how the tests tell one change from several.
struct Recorder {
    QList<TerminalContextStack> stacks;
    QStringList trace;

    // Both callbacks capture this, so the recorder must stay at its address for as long as the
    // coordinator can call them. Assigning them replaces callbacks set earlier.
    void attach(TerminalContextCoordinator &c)
    {
        c.onStackChange = [this](const TerminalContextStack &s) { stacks << s; };
        c.onTrace = [this](const TraceEvent &e) { trace << ContextTrace::traceLine(e); };
    }
};


// An SSH tab's coordinator driven observation by observation: nested layers entered by their
// titles, prompts recorded with OSC 133 B marks.
struct Driven {
    // The transport is already an SSH host, so a title naming another host is enough to confirm a
    // layer. Tests that need a candidate to stay open after a title use a local shell as transport
    // instead.
    TerminalContextCoordinator c{QUuid::createUuid(), sshTransport("jump", "ops")};
    Recorder r;
    // Next number to hand out. Tests that call c.ingest() directly take it with seq++ as well, so
    // afterwards seq - 1 is the number of the latest observation.
    quint64 seq = 0;

    Driven() { r.attach(c); }

    // Static, so tests that build their own coordinator can use it too. Leaving out the prompt
    // gives a mark without a fingerprint, which is a different case from a mark with an empty one.
    static ShellIntegrationMarker mark(ShellIntegrationMarker::Phase phase, std::optional<QByteArray> prompt = {})
    {
        ShellIntegrationMarker m;
        m.phase = phase;
        if (prompt)
            m.promptFingerprint = PromptFingerprint{*prompt};
        return m;
    }
    void observe(ShellIntegrationMarker::Phase phase, std::optional<QByteArray> prompt = {})
    {
        c.ingest(ContextObservation::shellIntegration(seq++, mark(phase, prompt)));
    }
    // Enters `host` (a title inside an SSH layer confirms it) and records its prompt.
    void enter(const QString &host, const QByteArray &prompt)
    {
        // Uses two numbers: the title takes n and the prompt mark n + 1. The order matters,
        // because the mark records its fingerprint on whichever layer is on top when it arrives;
        // sent first, the prompt would belong to the layer below.
        c.ingest(ContextObservation::windowTitle(seq++, "ops@" + host + ": ~"));
        observe(ShellIntegrationMarker::Phase::commandStart, prompt);
    }
    // A banner alone names a host without confirming it: an open candidate (with no layer
    // nested; inside one it is another name of that layer).
    void openCandidate(const QString &host)
    {
        c.ingest(ContextObservation::promptyLine(seq++, PromptyKind::loginBanner(host)));
    }
    // Names of the nested layers from the outermost to the active one. The transport "jump" is not
    // among them, so an empty list means the operator is back on it.
    QStringList hosts() const
    {
        QStringList list;
        for (const RuntimeContext &layer : c.nested())
            list << layer.kind.host;
        return list;
    }
    // The surrounding spaces match the event name as a whole word behind its "seq=N" prefix. The
    // result accumulates over the life of the object, so counts cover all pops so far.
    QStringList pops() const { return r.trace.filter(" layer.pop "); }
};
} // namespace

// QTest stores data columns by their meta type. This declaration, which has to stand outside any
// namespace, lets addColumn and QFETCH carry a ContextObservation.
Q_DECLARE_METATYPE(obre::ContextObservation)

// The runtime stack of a tab built from recorded output: nested ssh, su, prompts and exits.
class TerminalContextCoordinatorTest : public QObject {
    Q_OBJECT
private slots:
    void nestedSshAndItsExit()
    {
        TerminalContextCoordinator coordinator(QUuid::createUuid(), sshTransport("jump", "ops"));
        Recorder r;
        r.attach(coordinator);
        ByteReader(coordinator).feed(fixture("nested-ssh.bytes"));

        // Three publications: the layer appears, it gains an alias, and it leaves. The second
        // shows that a change of aliases alone is published too, with the host name left as it
        // was.
        QCOMPARE(r.stacks.size(), 3);
        QCOMPARE(forms(r.stacks[0]), QStringList{"ssh:alice@web-01"});
        QCOMPARE(forms(r.stacks[1]), QStringList{"ssh:alice@web-01 [aliases=web-01.internal]"});
        QCOMPARE(forms(r.stacks[2]), QStringList{});
        // The trailing $ pins the end of the line, so additional fields behind the parent would
        // fail the check as well.
        QVERIFY(!r.trace
                     .filter(QRegularExpression("candidate.confirm.relaxed rule=nestedSshTitleOnly host=web-01 "
                                                "parent=jump$"))
                     .isEmpty());
        // The pop reason quotes the host from the closing line, while the kind also shows the
        // user. The id is random on every run, hence \S+.
        QVERIFY(
            !r.trace.filter(QRegularExpression("layer.pop reason=closed\\(web-01\\) id=\\S+ kind=ssh:alice@web-01$"))
                 .isEmpty());
        // Where the previous login came from is not where the shell runs.
        QVERIFY(!r.trace.join('\n').contains("candidate.open kind=ssh:@10.9.9.9"));
        // Checks every published stack, not just the last one, since a wrong alias could come and
        // go between publications.
        for (const TerminalContextStack &stack : r.stacks)
            for (const RuntimeContext &layer : stack.nested)
                QVERIFY(!layer.matches("10.9.9.9"));
    }

    void suInALocalTabConfirmsNothing()
    {
        TerminalContextCoordinator coordinator(QUuid::createUuid(), {RuntimeContextKind::localShell(), {}});
        Recorder r;
        r.attach(coordinator);
        ByteReader(coordinator).feed(fixture("su.bytes"));
        // In a local tab a title such as root@laptop only opens a candidate. No second kind of
        // signal backs it up here, so nothing is published, and the repeated title is ignored as a
        // duplicate instead of counting as confirmation.
        QCOMPARE(r.stacks.size(), 0);
        QVERIFY(coordinator.hasCandidate());
        QVERIFY(r.trace.last().endsWith("obs.ignore reason=duplicateOfExistingSignal"));
        QVERIFY(r.trace.filter("candidate.open kind=ssh:root@laptop").size() == 1);
    }

    void promptsBringTheOperatorBack()
    {
        TerminalContextCoordinator coordinator(QUuid::createUuid(), {RuntimeContextKind::localShell(), {}});
        Recorder r;
        r.attach(coordinator);
        ByteReader(coordinator).feed(fixture("prompts.bytes"));
        // db is entered, cache is entered from it, and then db's prompt shows up again and removes
        // cache. The third stack therefore equals the first in form.
        QCOMPARE(r.stacks.size(), 3);
        QCOMPARE(forms(r.stacks[0]), QStringList{"ssh:ops@db"});
        QCOMPARE(forms(r.stacks[1]), (QStringList{"ssh:ops@db", "ssh:ops@cache"}));
        QCOMPARE(forms(r.stacks[2]), QStringList{"ssh:ops@db"});
        const QString dbId = ContextTrace::shortId(r.stacks[0].nested[0].id);
        // fp(...) names the layer returned to, not the one removed: the id in the reason is db's,
        // although cache is the layer that leaves.
        QVERIFY(r.trace.filter("layer.pop reason=fp(" + dbId + ")").size() == 1);

        // The child's end takes every nested layer, once.
        coordinator.ingest(ContextObservation::ptyExit(100, 0));
        QCOMPARE(r.stacks.size(), 4);
        QVERIFY(r.stacks.last().nested.isEmpty());
        QCOMPARE(r.trace.last(), QString("seq=100 layer.pop reason=ptyExit(0) id=%1 kind=ssh:ops@db").arg(dbId));
        // A second exit finds nothing nested, so the count stays at 4. Publishing an unchanged
        // empty stack would raise it to 5.
        coordinator.ingest(ContextObservation::ptyExit(101, std::nullopt));
        QCOMPARE(r.stacks.size(), 4);
    }

    // Layers leave only by their exits: a prompt seen at exactly one lower layer, the closed
    // connection to one of a layer's names, a shell-exit mark or the child's end.
    void exitsPopByTheirRules()
    {
        using P = ShellIntegrationMarker::Phase;
        {
            // A's prompt again: back to A; B goes.
            Driven d;
            d.enter("a", "a$ ");
            d.enter("b", "b$ ");
            const QString aId = ContextTrace::shortId(d.c.nested()[0].id);
            // Remembers how many stacks came before the step under test. stacks[published - 1] is
            // then the last one that still holds the layer about to be popped, the place to read
            // its id from, and published + 1 afterwards proves a single publication.
            const qsizetype published = d.r.stacks.size();
            d.observe(P::commandStart, "a$ ");
            QCOMPARE(d.hosts(), QStringList{"a"});
            // With two enter() calls using 0 to 3, the returning prompt is number 4 and d.seq is
            // already 5, so d.seq - 1 gives the expected "seq=4". The reason carries a's id and
            // the id field carries b's.
            QCOMPARE(d.pops(), QStringList{QString("seq=%1 layer.pop reason=fp(%2) id=%3 kind=ssh:ops@b")
                                               .arg(d.seq - 1)
                                               .arg(aId, ContextTrace::shortId(d.r.stacks[published - 1].nested[1].id))});
            QCOMPARE(d.r.stacks.size(), published + 1);
        }
        {
            // A prompt no lower layer had is recorded on the top one; the middle layer's prompt
            // then takes the stack back to it, not further.
            Driven d;
            d.enter("a", "a$ ");
            d.enter("m", "m$ ");
            d.enter("b", "b$ ");
            // Unknown to a and m, so it is taken as a further prompt of b. Popping on an unknown
            // prompt would throw the operator out of b whenever the prompt there changed, for
            // instance after a cd.
            d.observe(P::commandStart, "new$ ");
            QCOMPARE(d.hosts(), (QStringList{"a", "m", "b"}));
            QVERIFY(d.pops().isEmpty());
            d.observe(P::commandStart, "m$ ");
            QCOMPARE(d.hosts(), (QStringList{"a", "m"}));
            QCOMPARE(d.pops().size(), 1);
        }
        {
            // One nested layer: no prompt pops it, not even the transport's.
            Driven d;
            d.enter("a", "a$ ");
            // The active layer's own prompt is no return from anywhere, so it must not pop the
            // layer it belongs to.
            d.observe(P::commandStart, "a$ ");
            d.observe(P::commandStart, "jump$ ");
            QCOMPARE(d.hosts(), QStringList{"a"});
            QVERIFY(d.pops().isEmpty());
        }
        {
            // "Connection to web-01 closed" with db above web-01: both go, one publication.
            Driven d;
            d.enter("web-01", "w$ ");
            d.enter("db", "d$ ");
            const qsizetype published = d.r.stacks.size();
            d.c.ingest(ContextObservation::promptyLine(d.seq++, PromptyKind::connectionClosed("web-01")));
            QCOMPARE(d.hosts(), QStringList{});
            QCOMPARE(d.pops().size(), 2);
            // Pops are traced from the top down, so db comes first. It carries the reason
            // closed(web-01) although its own connection was not the one named: it goes because it
            // was reached through web-01.
            QVERIFY(d.pops()[0].endsWith("layer.pop reason=closed(web-01) id=" + ContextTrace::shortId(
                                            d.r.stacks[published - 1].nested[1].id) + " kind=ssh:ops@db"));
            QCOMPARE(d.r.stacks.size(), published + 1);
        }
        {
            // The same when web-01 is only another name of the lower layer (a banner inside it).
            Driven d;
            d.enter("web", "w$ ");
            // With "web" already nested, the banner opens no candidate but adds a second name to
            // that layer. The closing line below must find the layer by this alias, since "web-01"
            // is not its host.
            d.openCandidate("web-01");
            QCOMPARE(d.c.nested()[0].aliases, QSet<QString>{"web-01"});
            d.enter("db", "d$ ");
            const qsizetype published = d.r.stacks.size();
            d.c.ingest(ContextObservation::promptyLine(d.seq++, PromptyKind::connectionClosed("web-01")));
            QCOMPARE(d.hosts(), QStringList{});
            QCOMPARE(d.pops().size(), 2);
            QCOMPARE(d.r.stacks.size(), published + 1);
        }
        {
            // A closed connection to no layer's name (the transport's is none) changes nothing;
            // with nothing nested an open candidate survives it.
            Driven waiting;
            waiting.openCandidate("db");
            // The closing line names the candidate's own host and still leaves it open: closing
            // lines act on confirmed layers only.
            waiting.c.ingest(ContextObservation::promptyLine(waiting.seq++, PromptyKind::connectionClosed("db")));
            QVERIFY(waiting.c.hasCandidate());
            Driven d;
            d.enter("web-01", "w$ ");
            const qsizetype published = d.r.stacks.size();
            // "jump" is the transport's host. The transport is not a nested layer, so a closing
            // line for it must not clear what is nested above it.
            d.c.ingest(ContextObservation::promptyLine(d.seq++, PromptyKind::connectionClosed("jump")));
            d.c.ingest(ContextObservation::promptyLine(d.seq++, PromptyKind::connectionClosed("")));
            QCOMPARE(d.hosts(), QStringList{"web-01"});
            QCOMPARE(d.r.stacks.size(), published);
        }
        {
            // A shell-exit mark pops the top layer; with none nested the candidate stays.
            Driven d;
            d.enter("a", "a$ ");
            d.enter("b", "b$ ");
            d.observe(P::shellExit);
            QCOMPARE(d.hosts(), QStringList{"a"});
            QVERIFY(d.pops().last().contains("layer.pop reason=133.exit"));
            // Removes a, the last nested layer. The stack has to be empty before the next step, or
            // the banner for c would become an alias of the top layer and no candidate would open.
            d.observe(P::shellExit);
            d.openCandidate("c");
            const qsizetype published = d.r.stacks.size();
            d.observe(P::shellExit);
            QVERIFY(d.c.hasCandidate());
            QCOMPARE(d.r.stacks.size(), published);
        }
        {
            // The child's end: every layer, top first, one publication; with none nested it still
            // drops the candidate and publishes nothing.
            Driven d;
            d.enter("a", "a$ ");
            d.enter("b", "b$ ");
            d.enter("c", "c$ ");
            const qsizetype published = d.r.stacks.size();
            // The exit code 255 plays no part in what is popped; other tests here end the child
            // with 0 or with no code and also empty the stack.
            d.c.ingest(ContextObservation::ptyExit(d.seq++, 255));
            QCOMPARE(d.pops().size(), 3);
            QVERIFY(d.pops()[0].endsWith("kind=ssh:ops@c") && d.pops()[2].endsWith("kind=ssh:ops@a"));
            QCOMPARE(d.r.stacks.size(), published + 1);
            // Works as a candidate only because the exit above emptied the stack. The next exit
            // discards it without raising the number of publications.
            d.openCandidate("x");
            d.c.ingest(ContextObservation::ptyExit(d.seq++, 0));
            QVERIFY(!d.c.hasCandidate());
            QCOMPARE(d.r.stacks.size(), published + 1);
        }
    }

    // An A mark without identity corroborates an open candidate (never confirming it); marks
    // with nothing to act on are ignored.
    void marksWithoutExitsOnlyCorroborate()
    {
        using P = ShellIntegrationMarker::Phase;
        TerminalContextCoordinator local(QUuid::createUuid(), {RuntimeContextKind::localShell(), {}});
        Recorder r;
        r.attach(local);
        local.ingest(ContextObservation::shellIntegration(0, Driven::mark(P::promptStart)));
        QCOMPARE(r.trace.last(), QString("seq=0 obs.ignore reason=noActionable"));
        local.ingest(ContextObservation::windowTitle(1, "ops@web-01: ~"));
        QVERIFY(local.hasCandidate());
        local.ingest(ContextObservation::shellIntegration(2, Driven::mark(P::promptStart)));
        // The trace labels the signal 133.b although the mark is an A. "by" lists what this
        // observation added and "total" everything gathered so far, here the title from number 1
        // and this mark.
        QCOMPARE(r.trace.last(), QString("seq=2 candidate.corroborate by={133.b} total={title,133.b}"));
        QVERIFY(local.hasCandidate());
        QVERIFY(r.stacks.isEmpty());
        local.ingest(ContextObservation::shellIntegration(3, Driven::mark(P::commandStart)));
        QCOMPARE(r.trace.last(), QString("seq=3 obs.ignore reason=noActionable"));
        // The fingerprint does not help here: a prompt counts only on a commandStart mark, so a
        // commandEnd carrying one is still ignored.
        local.ingest(ContextObservation::shellIntegration(4, Driven::mark(P::commandEnd, "x$ ")));
        QCOMPARE(r.trace.last(), QString("seq=4 obs.ignore reason=noActionable"));
    }

    // Inside web-01, reached from jump: what names no new machine is set aside with its reason,
    // and neither a candidate nor a new stack follows.
    void claimsThatNameNoNewMachine_data()
    {
        // Every row uses number 10, well clear of the 0 and 1 that enter() takes, and the test
        // expects exactly "seq=10". A new row has to keep that number.
        QTest::addColumn<ContextObservation>("observation");
        QTest::addColumn<QString>("reason");
        QTest::newRow("title of the transport") << ContextObservation::windowTitle(10, "ops@jump: ~") << "noActionable";
        // The reasons differ on purpose: the active layer's own name is identicalToActive, while
        // the transport's name, though a real host, is noActionable.
        QTest::newRow("title of the active layer")
            << ContextObservation::windowTitle(10, "ops@web-01: ~") << "identicalToActive";
        QTest::newRow("title without a host") << ContextObservation::windowTitle(10, "vim") << "noActionable";
        QTest::newRow("osc7 localhost") << ContextObservation::osc7(10, QString("localhost"), "/") << "noActionable";
        QTest::newRow("osc7 (none)") << ContextObservation::osc7(10, QString("(none)"), "/") << "noActionable";
        QTest::newRow("osc7 without host") << ContextObservation::osc7(10, std::nullopt, "/") << "noActionable";
        QTest::newRow("banner without host")
            << ContextObservation::promptyLine(10, PromptyKind::loginBanner(QString())) << "noActionable";
        QTest::newRow("logout line") << ContextObservation::promptyLine(10, PromptyKind::logoutLine())
                                     << "noActionable";
    }

    void claimsThatNameNoNewMachine()
    {
        QFETCH(ContextObservation, observation);
        QFETCH(QString, reason);
        Driven d;
        d.enter("web-01", "w$ ");
        // Entering web-01 has already published, so the check compares with this count and not
        // with zero.
        const qsizetype published = d.r.stacks.size();
        d.c.ingest(observation);
        QCOMPARE(d.r.trace.last(), "seq=10 obs.ignore reason=" + reason);
        QVERIFY(!d.c.hasCandidate());
        QCOMPARE(d.r.stacks.size(), published);
        QCOMPARE(d.hosts(), QStringList{"web-01"});
    }

    // An identity the shell itself reports is enough on its own, even in a local tab.
    void shellReportedIdentityConfirmsAtOnce()
    {
        TerminalContextCoordinator local(QUuid::createUuid(), {RuntimeContextKind::localShell(), {}});
        Recorder r;
        r.attach(local);
        // Uses an A mark, which without an identity could at best corroborate a candidate. The
        // authoritative claim added below is all that makes it confirm.
        ShellIntegrationMarker marker = Driven::mark(ShellIntegrationMarker::Phase::promptStart);
        marker.identity = IdentityClaim{"ops", "db", IdentityConfidence::authoritative};
        local.ingest(ContextObservation::shellIntegration(0, marker));
        QCOMPARE(r.stacks.size(), 1);
        QCOMPARE(r.stacks[0].nested[0].kind, RuntimeContextKind::sshHost("db", "ops"));
        QVERIFY(r.stacks[0].nested[0].signalSet.contains(SignalSet::osc133Id));
        QVERIFY(!local.hasCandidate());
    }

    void claimsAndConfirmation()
    {
        // A banner naming an address, then a title: one machine, named by its host name.
        TerminalContextCoordinator local(QUuid::createUuid(), {RuntimeContextKind::localShell(), {}});
        Recorder r;
        r.attach(local);
        local.ingest(ContextObservation::promptyLine(0, PromptyKind::loginBanner("10.0.0.5")));
        local.ingest(ContextObservation::windowTitle(1, "alice@web-01: ~"));
        // The banner opens the candidate and the title confirms it, so only the second observation
        // publishes.
        QCOMPARE(r.stacks.size(), 1);
        const RuntimeContext layer = r.stacks[0].nested[0];
        // The title's host replaces the address as the layer's name and the address moves to the
        // aliases. The kind has no user, although the title says alice: the user is not taken over
        // from the title that confirms a candidate opened by a banner.
        QCOMPARE(layer.kind, RuntimeContextKind::sshHost("web-01"));
        QCOMPARE(layer.aliases, QSet<QString>{"10.0.0.5"});
        QCOMPARE(layer.signalSet, SignalSet::title | SignalSet::banner);
        QVERIFY(r.trace.contains(
            QString("layer.confirm id=%1 kind=ssh:@web-01 aliases={10.0.0.5} signals={title,banner} atSeq=1")
                .arg(ContextTrace::shortId(layer.id))));
        // Its names again: identical to the active layer; the local shell below is no claim.
        local.ingest(ContextObservation::osc7(2, QString("10.0.0.5"), "/"));
        // The address matches by alias, so it counts as the active layer and publishes nothing.
        // The count is still 1 until the new name below raises it to 2.
        QCOMPARE(r.trace.last(), QString("seq=2 obs.ignore reason=identicalToActive"));
        // A new OSC 7 host inside the layer is another of its names.
        local.ingest(ContextObservation::osc7(3, QString("web-01.lan"), "/"));
        QCOMPARE(r.stacks.size(), 2);
        QVERIFY(r.stacks.last().nested[0].aliases.contains("web-01.lan"));

        QCOMPARE(TerminalContextCoordinator::primaryHost({"10.0.0.5", "db", "app"}, "10.0.0.5"), QString("app"));
        QCOMPARE(TerminalContextCoordinator::primaryHost({"10.0.0.5", "fe80::1"}, "10.0.0.5"), QString("10.0.0.5"));
    }

    // A typed ssh destination waits for the next candidate and joins it as another name of the
    // same machine, unless it is the candidate's own host, one of its names or an ancestor.
    void typedSshDestinationsJoinTheCandidate()
    {
        auto sshLines = [] {
            // Log messages are appended on the event loop, so both calls are needed before logs()
            // can show what the last ingest wrote.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            QStringList lines;
            for (const LogMessage &m : AppLogger::shared().logs())
                if (m.text.startsWith("[ssh.cmd")) {
                    // A line with the wrong source or category is kept with a prefix instead of
                    // being dropped. The list comparison then fails and shows the text, where a
                    // filter would only report a missing line.
                    const bool filesInfo = m.source == LogSource::files && m.category == LogCategory::info;
                    lines << (filesInfo ? m.text : "not an info line of files: " + m.text);
                }
            return lines;
        };
        const auto typed = [](quint64 seq, const QString &destination) {
            return ContextObservation::promptyLine(seq, PromptyKind::sshCommand(destination));
        };
        const QString sameHost = "[ssh.cmd.merge] skipped: dest='web-01' == candidate.host (same identity, no alias "
                                 "to add)";

        // An SSH tab on jump: the typed host is the title's host, so the new layer has no alias.
        AppLogger::shared().clear();
        TerminalContextCoordinator ssh(QUuid::createUuid(), sshTransport("jump", "ops"));
        Recorder r;
        r.attach(ssh);
        ssh.ingest(typed(0, "alice@web-01"));
        QCOMPARE(r.trace.last(), QString("seq=0 ssh.cmd.observed dest=web-01"));
        QVERIFY(r.stacks.isEmpty());
        ssh.ingest(ContextObservation::windowTitle(1, "alice@web-01: ~"));
        // One title both opens and confirms the candidate, and the typed host is tried at each of
        // the two steps, hence the same skip line twice after the captured line.
        QCOMPARE(sshLines(), (QStringList{"[ssh.cmd] captured raw='alice@web-01' normalized='web-01' (buffered for "
                                          "next candidate, or merged now if candidate is open)",
                                          sameHost, sameHost}));
        QVERIFY(r.trace.contains("seq=1 candidate.confirm.relaxed rule=nestedSshTitleOnly host=web-01 parent=jump"));
        QCOMPARE(r.stacks.size(), 1);
        QCOMPARE(r.stacks[0].nested.size(), qsizetype(1));
        QCOMPARE(r.stacks[0].nested[0].kind, RuntimeContextKind::sshHost("web-01", "alice"));
        QVERIFY(r.stacks[0].nested[0].aliases.isEmpty());

        // The host typed before the next hop's title names an ancestor: it is not merged, once
        // when the candidate opens and once at its confirmation.
        AppLogger::shared().clear();
        ssh.ingest(typed(2, "ops@jump"));
        ssh.ingest(ContextObservation::windowTitle(3, "ops@db: ~"));
        const QString ancestor = "[ssh.cmd.merge] skipped: dest='jump' matches ancestor (jump)";
        // mid(1) leaves out the captured line for "ops@jump" and keeps the two merge attempts. Had
        // jump been merged, db would carry an ancestor's name, and text about jump could be taken
        // for db.
        QCOMPARE(sshLines().mid(1), (QStringList{ancestor, ancestor}));
        QCOMPARE(r.stacks.last().nested.last().kind, RuntimeContextKind::sshHost("db", "ops"));
        QVERIFY(r.stacks.last().nested.last().aliases.isEmpty());

        // A local tab: a destination typed before a banner becomes the candidate's alias; one
        // typed while it is open merges at once (a trailing "@" keeps the whole text); the
        // confirmed layer is named by the alphabetically first host name.
        AppLogger::shared().clear();
        TerminalContextCoordinator local(QUuid::createUuid(), {RuntimeContextKind::localShell(), {}});
        Recorder l;
        l.attach(local);
        local.ingest(typed(0, "db"));
        local.ingest(ContextObservation::promptyLine(1, PromptyKind::loginBanner("10.0.0.9")));
        // The destination typed at 0 was waiting in the buffer and is merged only now that the
        // banner has opened a candidate to join.
        QVERIFY(l.trace.contains(QString("seq=1 ssh.cmd.merge host=db \u2192 candidate(10.0.0.9)")));
        local.ingest(typed(2, "ops@"));
        QVERIFY(local.hasCandidate());
        QVERIFY(l.stacks.isEmpty());
        // The OSC 7 host repeats the banner's address but is a different kind of signal, and that
        // confirms the candidate in a local tab.
        local.ingest(ContextObservation::osc7(3, QString("10.0.0.9"), "/"));
        QCOMPARE(sshLines(),
                 (QStringList{
                     "[ssh.cmd] captured raw='db' normalized='db' (buffered for next candidate, or merged now if "
                     "candidate is open)",
                     QString("[ssh.cmd.merge] merged dest='db' into candidate '10.0.0.9' \u2192 aliases=[\"db\"]"),
                     "[ssh.cmd] captured raw='ops@' normalized='ops@' (buffered for next candidate, or merged now if "
                     "candidate is open)",
                     QString("[ssh.cmd.merge] merged dest='ops@' into candidate '10.0.0.9' \u2192 aliases=[\"db\", "
                             "\"ops@\"]"),
                     "[ssh.cmd.merge] skipped: dest='ops@' already in candidate.aliases",
                 }));
        QCOMPARE(l.stacks.size(), 1);
        const RuntimeContext layer = l.stacks[0].nested[0];
        QCOMPARE(layer.kind, RuntimeContextKind::sshHost("db"));
        QCOMPARE(layer.aliases, (QSet<QString>{"10.0.0.9", "ops@"}));

        // Typed with nothing open after a confirmation: buffered, with no merge line.
        AppLogger::shared().clear();
        // Takes the confirmed layer away first. With it still nested, the typed destination would
        // not meet an empty stack.
        local.ingest(ContextObservation::ptyExit(4, 0));
        local.ingest(typed(5, "cache"));
        QCOMPARE(sshLines().size(), 1);

        // An option word after "ssh" is not a destination: the title's host alone names the layer.
        AppLogger::shared().clear();
        local.ingest(ContextObservation::ptyExit(6, 0));
        // The trace still holds the ssh.cmd.observed lines of earlier destinations, so only the
        // part written from here on is searched.
        const qsizetype traced = l.trace.size();
        local.ingest(typed(7, "-p"));
        QVERIFY(sshLines().isEmpty());
        QVERIFY(!l.trace.mid(traced).join('\n').contains("ssh.cmd.observed"));
        local.ingest(ContextObservation::promptyLine(8, PromptyKind::loginBanner("inner-db")));
        local.ingest(ContextObservation::osc7(9, QString("inner-db"), "/"));
        QCOMPARE(l.stacks.last().nested.last().kind, RuntimeContextKind::sshHost("inner-db"));
        // The empty set also covers "cache", typed at 5: a destination from before the child's end
        // at 6 must not become a name of a machine reached later.
        QVERIFY(l.stacks.last().nested.last().aliases.isEmpty());
    }

    // Uses a defaults file in a temporary directory, so the switch is absent at the start and no
    // real settings are touched. The fixed id gives every line the known prefix "0A1B2C3D", its
    // first eight hex digits in upper case.
    void traceFollowsTheSwitchLineByLine()
    {
        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath("defaults.json"));
        const QUuid id = QUuid::fromString(QString("{0a1b2c3d-0000-0000-0000-000000000000}"));
        TerminalContextCoordinator coordinator(id, sshTransport("jump", "ops"));
        QList<TerminalContextStack> owned;
        ContextTrace::attach(coordinator, [&](const TerminalContextStack &s) { owned << s; }, defaults);
        // The console appends on the event loop.
        auto ctxLines = [] {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            QStringList lines;
            for (const LogMessage &m : AppLogger::shared().logs())
                if (m.text.startsWith("[ctx 0A1B2C3D"))
                    lines << m.text;
            return lines;
        };
        AppLogger::shared().clear();
        // Off (absent): the owner still gets the stack, nothing is written.
        ByteReader reader(coordinator);
        reader.feed(fixture("nested-ssh.bytes"));
        QCOMPARE(owned.size(), 3);
        QCOMPARE(ctxLines(), QStringList{});

        // Set after attach() and effective with the next observation, so the switch is looked up
        // while running and not only once when attaching.
        defaults.setValue(ContextTrace::switchKey, true);
        coordinator.ingest(ContextObservation::windowTitle(100, "root@box: ~"));
        const QStringList lines = ctxLines();
        QVERIFY(!lines.isEmpty());
        // The observation is written first and whatever it caused follows. Inside the brackets the
        // parsed identity comes before the raw title.
        QCOMPARE(lines.first(), QString("[ctx 0A1B2C3D] seq=100 obs=title[root@box | root@box: ~]"));
        for (const LogMessage &m : AppLogger::shared().logs())
            if (m.text.startsWith("[ctx "))
                QCOMPARE(m.source, LogSource::system);

        defaults.setValue(ContextTrace::switchKey, false);
        coordinator.ingest(ContextObservation::windowTitle(101, "root@other: ~"));
        // Equal to the earlier list means that nothing was added: lines already written stay and
        // number 101 leaves none.
        QCOMPARE(ctxLines(), lines);
    }

    void traceLines()
    {
        QCOMPARE(ContextTrace::observationSummary(ContextObservation::windowTitle(0, QString(100, 'x'))),
                 "title[(unparsed) | " + QString(64, 'x') + "]");
        // Characters, not UTF-16 units: an emoji is one and is never cut in two.
        const QString rocket = QString::fromUtf8("\xF0\x9F\x9A\x80");
        QString title;
        for (int i = 0; i < 70; ++i)
            title += rocket;
        // Each rocket takes two UTF-16 units, so the limit of 64 characters is left(128) here. A
        // cut at 64 units would keep only 32 rockets.
        QCOMPARE(ContextTrace::observationSummary(ContextObservation::windowTitle(0, title)),
                 "title[(unparsed) | " + title.left(128) + "]");
        QCOMPARE(SignalSet().traceList(), QString("{}"));
        // Names appear in the set's own fixed order, not in the order they were combined: 133.id
        // is given first but printed last.
        QCOMPARE((SignalSet::osc133Id | SignalSet::title).traceList(), QString("{title,133.id}"));
        RuntimeContext container;
        container.kind.kind = RuntimeContextKind::Case::container;
        QCOMPARE(container.kind.displayForm(), QString("ctr:?/"));
        // The local shell has no host, so an empty name must not count as a match; otherwise text
        // without a host would look like the local shell.
        QVERIFY(!(RuntimeContext{RuntimeContextKind::localShell(), {}}.matches("")));
        const QUuid id = QUuid::fromString(QString("{0a1b2c3d-0000-0000-0000-000000000000}"));
        RuntimeContext a{RuntimeContextKind::sshHost("a", "u"), 3};
        a.aliases = {"z", "b"};
        const TerminalContextStack stack{id, sshTransport("jump", "ops"), {a, {RuntimeContextKind::sshHost("c"), 4}}};
        // The depth counts the transport: one transport and two nested layers give 3. The aliases
        // z and b come out sorted, which keeps lines stable although a set has no order, and a
        // layer without aliases gets no bracket.
        QCOMPARE(ContextTrace::stackLine(stack),
                 QString("[ctx 0A1B2C3D STACK depth=3] ssh:ops@jump \u2192 ssh:u@a [aliases=b,z] \u2192 ssh:@c"));
        TraceEvent contradicted;
        contradicted.kind = TraceEvent::Case::candidateContradicted;
        contradicted.atSeq = 9;
        contradicted.host = "db-02";
        contradicted.confidence = IdentityConfidence::strong;
        contradicted.contextKind = RuntimeContextKind::sshHost("db-01", "ops");
        // "by" describes the new claim, its host and confidence, and "dropped" the candidate that
        // gave way to it.
        QCOMPARE(ContextTrace::traceLine(contradicted),
                 QString("seq=9 candidate.contradict by=host=db-02/conf=strong dropped=ssh:ops@db-01"));
        // The address in this line tells where the last login came from, so it must not become the
        // banner's host. The line is still recognised as a banner, only without a name.
        QCOMPARE(promptyKindOfLine("Last login: Tue Dec 15 08:00:00 2026 from 192.168.1.20"),
                 PromptyKind::loginBanner(std::nullopt));
    }

    // The remaining observation kinds and event lines, each as the trace prints it.
    void traceTexts_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");
        // The rows hold text that is already rendered, so formatting happens while the table is
        // built and the test itself only compares strings.
        const auto obs = [](const ContextObservation &o) { return ContextTrace::observationSummary(o); };
        QTest::newRow("osc7") << obs(ContextObservation::osc7(1, QString("web-01"), "/srv/app"))
                              << "osc7[host=web-01 path=/srv/app]";
        QTest::newRow("osc7 without host") << obs(ContextObservation::osc7(1, std::nullopt, "/"))
                                           << "osc7[host=nil path=/]";
        ShellIntegrationMarker marked{ShellIntegrationMarker::Phase::commandEnd, std::nullopt,
                                      IdentityClaim{QString("ops"), "db-01", IdentityConfidence::authoritative},
                                      PromptFingerprint{"$ "}};
        QTest::newRow("osc133") << obs(ContextObservation::shellIntegration(1, marked))
                                << "osc133[commandEnd id=db-01 fp=yes]";
        // A marker built from {} prints as promptStart, so code that forgets to set the phase
        // sends an A mark without noticing.
        QTest::newRow("osc133 bare") << obs(ContextObservation::shellIntegration(1, {}))
                                     << "osc133[promptStart id=nil fp=no]";
        QTest::newRow("closed") << obs(ContextObservation::promptyLine(1, PromptyKind::connectionClosed("db-01")))
                                << "prompty[closed host=db-01]";
        QTest::newRow("banner") << obs(ContextObservation::promptyLine(1, PromptyKind::loginBanner(std::nullopt)))
                                << "prompty[banner host=nil]";
        QTest::newRow("ssh command") << obs(ContextObservation::promptyLine(1, PromptyKind::sshCommand("ops@db")))
                                     << "prompty[ssh.cmd dest=ops@db]";
        QTest::newRow("logout") << obs(ContextObservation::promptyLine(1, PromptyKind::logoutLine()))
                                << "prompty[logout]";
        QTest::newRow("pty exit") << obs(ContextObservation::ptyExit(1, 130)) << "pty.exit[code=130]";
        QTest::newRow("pty exit without code") << obs(ContextObservation::ptyExit(1, std::nullopt))
                                               << "pty.exit[code=nil]";

        const QUuid layerId = QUuid::fromString(QString("{9f8e7d6c-0000-0000-0000-000000000000}"));
        const auto line = [](TraceEvent e) { return ContextTrace::traceLine(e); };
        TraceEvent aliased;
        aliased.kind = TraceEvent::Case::candidateAliased;
        aliased.atSeq = 7;
        aliased.host = "db";
        aliased.hosts = {"db", "10.0.0.9", "db.lan"};
        QTest::newRow("candidate alias") << line(aliased) << "seq=7 candidate.alias added=db known={10.0.0.9,db,db.lan}";
        TraceEvent extended;
        extended.kind = TraceEvent::Case::layerAliasExtended;
        extended.atSeq = 8;
        extended.layerID = layerId;
        extended.host = "b";
        extended.hosts = {"c", "b"};
        QTest::newRow("layer alias") << line(extended) << "seq=8 layer.alias.extend id=9F8E7D6C added=b all={b,c}";
        TraceEvent merged;
        merged.kind = TraceEvent::Case::sshDestinationMergedAsAlias;
        merged.atSeq = 8;
        merged.host = "db";
        merged.mergeTarget = SshMergeTarget::activeLayer(layerId);
        QTest::newRow("typed host merged into a layer")
            << line(merged) << QString("seq=8 ssh.cmd.merge host=db \u2192 layer(9F8E7D6C)");
        TraceEvent confirmed;
        confirmed.kind = TraceEvent::Case::layerConfirmed;
        confirmed.atSeq = 9;
        confirmed.layer = RuntimeContext{RuntimeContextKind::sshHost("db"), std::nullopt, layerId};
        // This event has no "seq=" prefix, although atSeq is 9. The number printed at the end is
        // the layer's own, which is absent here and shows as "-". An empty alias set is left out
        // entirely, while an empty signal set still prints as {}.
        QTest::newRow("confirm without aliases or seq")
            << line(confirmed) << "layer.confirm id=9F8E7D6C kind=ssh:@db signals={} atSeq=-";
        TraceEvent popped;
        popped.kind = TraceEvent::Case::layerPopped;
        popped.atSeq = 10;
        popped.layer = confirmed.layer;
        // A missing exit code prints as nil, which keeps it apart from a real exit code 0.
        popped.popReason = PopReason{PopReason::Case::ptyExit, std::nullopt, {}, {}};
        QTest::newRow("pop on exit without code") << line(popped) << "seq=10 layer.pop reason=ptyExit(nil) id=9F8E7D6C kind=ssh:@db";
        TraceEvent ignored;
        ignored.kind = TraceEvent::Case::observationIgnored;
        ignored.atSeq = 11;
        ignored.ignoreReason = IgnoreReason::lowerConfidenceThanCandidate;
        QTest::newRow("ignored") << line(ignored) << "seq=11 obs.ignore reason=lowerConfidenceThanCandidate";
    }
    void traceTexts()
    {
        QFETCH(QString, line);
        QFETCH(QString, expected);
        QCOMPARE(line, expected);
    }

    void rawValues()
    {
        // Valid raw values run from 0 for cosmetic to 3 for authoritative. Numbers on either side
        // give no value instead of being clamped, so an unknown level cannot pass for the
        // strongest one.
        QCOMPARE(identityConfidenceFromRaw(0), std::optional(IdentityConfidence::cosmetic));
        QCOMPARE(identityConfidenceFromRaw(3), std::optional(IdentityConfidence::authoritative));
        QVERIFY(!identityConfidenceFromRaw(4));
        QVERIFY(!identityConfidenceFromRaw(-1));
        QVERIFY(IdentityConfidence::heuristic < IdentityConfidence::strong);
        QCOMPARE(ShellIntegrationMarker::phaseFromRaw("commandEnd"), std::optional(ShellIntegrationMarker::Phase::commandEnd));
        QCOMPARE(ShellIntegrationMarker::phaseFromRaw("shellExit"), std::optional(ShellIntegrationMarker::Phase::shellExit));
        // Phase names are compared with their case, so "PromptStart" is unknown.
        QVERIFY(!ShellIntegrationMarker::phaseFromRaw("PromptStart"));
        QVERIFY(!ShellIntegrationMarker::phaseFromRaw(""));
        // Five bits are in use, 31 in total, and higher ones are masked off: 0xFF keeps 0x1F, and
        // 0xE0 has only unknown bits and becomes the empty set.
        QCOMPARE(SignalSet::fromRaw(0xFF), SignalSet::fromRaw(31));
        QCOMPARE(SignalSet::fromRaw(0xE0), SignalSet());
    }

    // Kinds are equal by case and that case's payload; an absent optional equals only an absent one.
    void kindEquality()
    {
        using K = RuntimeContextKind;
        K local = K::localShell();
        // host means nothing for a local shell, so a value left there must not make two local
        // shells differ. The pod below shows the same for user, while its own podHint does count.
        local.host = "left-over";
        QVERIFY(local == K::localShell());
        K pod;
        pod.kind = K::Case::kubernetesExec;
        pod.podHint = "api-0";
        K otherPod = pod;
        otherPod.user = "ops";
        QVERIFY(pod == otherPod);
        otherPod.podHint = "api-1";
        QVERIFY(pod != otherPod);
        // The second kind has a user that is present but empty, the first has none at all, and the
        // two are not equal.
        QVERIFY(K::sshHost("h") != K::sshHost("h", QString()));
        QVERIFY(K::sshHost("h", "u") == K::sshHost("h", "u"));
        K ctr;
        ctr.kind = K::Case::container;
        K docker = ctr;
        docker.engineHint = ContainerEngine::docker;
        QVERIFY(ctr != docker);
        QVERIFY(K::localShell() != K::sshHost(""));
        RuntimeContext a{K::sshHost("h"), {}};
        RuntimeContext b = a;
        // The copy has the same kind and differs only by its new id, so two visits to one host
        // remain two separate layers.
        b.id = QUuid::createUuid();
        QVERIFY(a != b);
    }
};

OBRE_TEST(TerminalContextCoordinatorTest)
#include "TerminalContextCoordinatorTest.moc"
