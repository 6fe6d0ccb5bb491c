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
    explicit ByteReader(TerminalContextCoordinator &coordinator)
        : m_coordinator(coordinator)
    {
    }

    void feed(const QByteArray &bytes)
    {
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            if (bytes[i] == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == ']') {
                const qsizetype end = bytes.indexOf('\x07', i);
                osc(bytes.mid(i + 2, end - i - 2));
                i = end;
                continue;
            }
            if (m_capturing)
                m_prompt += bytes[i];
            if (bytes[i] == '\n') {
                if (const auto kind = promptyKindOfLine(QString::fromUtf8(m_line)))
                    m_coordinator.ingest(ContextObservation::promptyLine(m_seq++, *kind));
                m_line.clear();
            } else if (bytes[i] != '\r') {
                m_line += bytes[i];
            }
        }
    }

private:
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
            marker.phase = letter == 'A' ? ShellIntegrationMarker::Phase::promptStart
                : letter == 'B'          ? ShellIntegrationMarker::Phase::commandStart
                : letter == 'C'          ? ShellIntegrationMarker::Phase::commandEnd
                                         : ShellIntegrationMarker::Phase::shellExit;
            if (rest.size() > 2) {
                marker.payload = rest.mid(2);
                if (const auto parsed = parseUserHost(*marker.payload))
                    marker.identity = IdentityClaim{parsed->user, parsed->host, IdentityConfidence::authoritative};
            }
            if (letter == 'B' && m_capturing && !m_prompt.isEmpty())
                marker.promptFingerprint = PromptFingerprint{m_prompt};
            m_capturing = letter == 'A';
            m_prompt.clear();
            m_coordinator.ingest(ContextObservation::shellIntegration(m_seq++, marker));
        }
    }

    TerminalContextCoordinator &m_coordinator;
    QByteArray m_line;
    QByteArray m_prompt;
    bool m_capturing = false;
    quint64 m_seq = 0;
};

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

struct Recorder {
    QList<TerminalContextStack> stacks;
    QStringList trace;

    void attach(TerminalContextCoordinator &c)
    {
        c.onStackChange = [this](const TerminalContextStack &s) { stacks << s; };
        c.onTrace = [this](const TraceEvent &e) { trace << ContextTrace::traceLine(e); };
    }
};

} // namespace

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

        QCOMPARE(r.stacks.size(), 3);
        QCOMPARE(forms(r.stacks[0]), QStringList{"ssh:alice@web-01"});
        QCOMPARE(forms(r.stacks[1]), QStringList{"ssh:alice@web-01 [aliases=web-01.internal]"});
        QCOMPARE(forms(r.stacks[2]), QStringList{});
        QVERIFY(!r.trace
                     .filter(QRegularExpression("candidate.confirm.relaxed rule=nestedSshTitleOnly host=web-01 "
                                                "parent=jump$"))
                     .isEmpty());
        QVERIFY(
            !r.trace.filter(QRegularExpression("layer.pop reason=closed\\(web-01\\) id=\\S+ kind=ssh:alice@web-01$"))
                 .isEmpty());
        // Where the previous login came from is not where the shell runs.
        QVERIFY(!r.trace.join('\n').contains("candidate.open kind=ssh:@10.9.9.9"));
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
        QCOMPARE(r.stacks.size(), 3);
        QCOMPARE(forms(r.stacks[0]), QStringList{"ssh:ops@db"});
        QCOMPARE(forms(r.stacks[1]), (QStringList{"ssh:ops@db", "ssh:ops@cache"}));
        QCOMPARE(forms(r.stacks[2]), QStringList{"ssh:ops@db"});
        const QString dbId = ContextTrace::shortId(r.stacks[0].nested[0].id);
        QVERIFY(r.trace.filter("layer.pop reason=fp(" + dbId + ")").size() == 1);

        // The child's end takes every nested layer, once.
        coordinator.ingest(ContextObservation::ptyExit(100, 0));
        QCOMPARE(r.stacks.size(), 4);
        QVERIFY(r.stacks.last().nested.isEmpty());
        QCOMPARE(r.trace.last(), QString("seq=100 layer.pop reason=ptyExit(0) id=%1 kind=ssh:ops@db").arg(dbId));
        coordinator.ingest(ContextObservation::ptyExit(101, std::nullopt));
        QCOMPARE(r.stacks.size(), 4);
    }

    void claimsAndConfirmation()
    {
        // A banner naming an address, then a title: one machine, named by its host name.
        TerminalContextCoordinator local(QUuid::createUuid(), {RuntimeContextKind::localShell(), {}});
        Recorder r;
        r.attach(local);
        local.ingest(ContextObservation::promptyLine(0, PromptyKind::loginBanner("10.0.0.5")));
        local.ingest(ContextObservation::windowTitle(1, "alice@web-01: ~"));
        QCOMPARE(r.stacks.size(), 1);
        const RuntimeContext layer = r.stacks[0].nested[0];
        QCOMPARE(layer.kind, RuntimeContextKind::sshHost("web-01"));
        QCOMPARE(layer.aliases, QSet<QString>{"10.0.0.5"});
        QCOMPARE(layer.signalSet, SignalSet::title | SignalSet::banner);
        QVERIFY(r.trace.contains(
            QString("layer.confirm id=%1 kind=ssh:@web-01 aliases={10.0.0.5} signals={title,banner} atSeq=1")
                .arg(ContextTrace::shortId(layer.id))));
        // Its names again: identical to the active layer; the local shell below is no claim.
        local.ingest(ContextObservation::osc7(2, QString("10.0.0.5"), "/"));
        QCOMPARE(r.trace.last(), QString("seq=2 obs.ignore reason=identicalToActive"));
        // A new OSC 7 host inside the layer is another of its names.
        local.ingest(ContextObservation::osc7(3, QString("web-01.lan"), "/"));
        QCOMPARE(r.stacks.size(), 2);
        QVERIFY(r.stacks.last().nested[0].aliases.contains("web-01.lan"));

        QCOMPARE(TerminalContextCoordinator::primaryHost({"10.0.0.5", "db", "app"}, "10.0.0.5"), QString("app"));
        QCOMPARE(TerminalContextCoordinator::primaryHost({"10.0.0.5", "fe80::1"}, "10.0.0.5"), QString("10.0.0.5"));
    }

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

        defaults.setValue(ContextTrace::switchKey, true);
        coordinator.ingest(ContextObservation::windowTitle(100, "root@box: ~"));
        const QStringList lines = ctxLines();
        QVERIFY(!lines.isEmpty());
        QCOMPARE(lines.first(), QString("[ctx 0A1B2C3D] seq=100 obs=title[root@box | root@box: ~]"));
        for (const LogMessage &m : AppLogger::shared().logs())
            if (m.text.startsWith("[ctx "))
                QCOMPARE(m.source, LogSource::system);

        defaults.setValue(ContextTrace::switchKey, false);
        coordinator.ingest(ContextObservation::windowTitle(101, "root@other: ~"));
        QCOMPARE(ctxLines(), lines);
    }

    void traceLines()
    {
        QCOMPARE(ContextTrace::observationSummary(ContextObservation::windowTitle(0, QString(100, 'x'))),
                 "title[(unparsed) | " + QString(64, 'x') + "]");
        QCOMPARE(SignalSet().traceList(), QString("{}"));
        QCOMPARE((SignalSet::osc133Id | SignalSet::title).traceList(), QString("{title,133.id}"));
        RuntimeContext container;
        container.kind.kind = RuntimeContextKind::Case::container;
        QCOMPARE(container.kind.displayForm(), QString("ctr:?/"));
        QVERIFY(!(RuntimeContext{RuntimeContextKind::localShell(), {}}.matches("")));
        const QUuid id = QUuid::fromString(QString("{0a1b2c3d-0000-0000-0000-000000000000}"));
        RuntimeContext a{RuntimeContextKind::sshHost("a", "u"), 3};
        a.aliases = {"z", "b"};
        const TerminalContextStack stack{id, sshTransport("jump", "ops"), {a, {RuntimeContextKind::sshHost("c"), 4}}};
        QCOMPARE(ContextTrace::stackLine(stack),
                 QString("[ctx 0A1B2C3D STACK depth=3] ssh:ops@jump \u2192 ssh:u@a [aliases=b,z] \u2192 ssh:@c"));
        TraceEvent contradicted;
        contradicted.kind = TraceEvent::Case::candidateContradicted;
        contradicted.atSeq = 9;
        contradicted.host = "db-02";
        contradicted.confidence = IdentityConfidence::strong;
        contradicted.contextKind = RuntimeContextKind::sshHost("db-01", "ops");
        QCOMPARE(ContextTrace::traceLine(contradicted),
                 QString("seq=9 candidate.contradict by=host=db-02/conf=strong dropped=ssh:ops@db-01"));
        QCOMPARE(promptyKindOfLine("Last login: Tue Dec 15 08:00:00 2026 from 192.168.1.20"),
                 PromptyKind::loginBanner(std::nullopt));
    }

    void rawValues()
    {
        QCOMPARE(identityConfidenceFromRaw(0), std::optional(IdentityConfidence::cosmetic));
        QCOMPARE(identityConfidenceFromRaw(3), std::optional(IdentityConfidence::authoritative));
        QVERIFY(!identityConfidenceFromRaw(4));
        QVERIFY(!identityConfidenceFromRaw(-1));
        QVERIFY(IdentityConfidence::heuristic < IdentityConfidence::strong);
        QCOMPARE(ShellIntegrationMarker::phaseFromRaw("commandEnd"), std::optional(ShellIntegrationMarker::Phase::commandEnd));
        QCOMPARE(ShellIntegrationMarker::phaseFromRaw("shellExit"), std::optional(ShellIntegrationMarker::Phase::shellExit));
        QVERIFY(!ShellIntegrationMarker::phaseFromRaw("PromptStart"));
        QVERIFY(!ShellIntegrationMarker::phaseFromRaw(""));
    }
};

OBRE_TEST(TerminalContextCoordinatorTest)
#include "TerminalContextCoordinatorTest.moc"
