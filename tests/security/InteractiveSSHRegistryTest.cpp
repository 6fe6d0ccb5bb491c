#include "TestRegistry.h"

#include "security/InteractiveSSHRegistry.h"

#include <QProcess>
#include <QtTest>

using namespace obre;

namespace {

// A terminal view whose "shell" is a real child process; its end is reported like a pty's.
class ProcessTerminalView final : public InteractiveTerminal {
public:
    ProcessTerminalView()
    {
        QObject::connect(&process, &QProcess::finished, &process, [this](int exitCode) {
            if (onExit)
                onExit(exitCode);
        });
    }
    ~ProcessTerminalView() override
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(2000);
        }
    }

    void setCredentialSession(std::optional<Session> session) override { credentialSession = std::move(session); }
    void setOnPtyExitObserved(std::function<void(std::optional<qint32>)> observer) override
    {
        onExit = std::move(observer);
    }
    void feed(const QString &) override { }
    QObject *object() override { return &process; }

    QProcess process;
    std::optional<Session> credentialSession;
    std::function<void(std::optional<qint32>)> onExit;
    int starts = 0;
};

QCoro::Task<bool> startShortShell(Session, std::shared_ptr<InteractiveTerminal> view)
{
    auto &terminal = static_cast<ProcessTerminalView &>(*view);
    ++terminal.starts;
    terminal.process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("sleep 0.3")});
    co_return true;
}

Session sessionTo(const QString &host, qint64 port, const QString &user, EnvironmentID environment = EnvironmentID::dev)
{
    Session session;
    session.host = host;
    session.port = port;
    session.username = user;
    session.environment = environment;
    return session;
}

} // namespace

class InteractiveSSHRegistryTest : public QObject {
    Q_OBJECT

    std::vector<std::shared_ptr<ProcessTerminalView>> m_views;

    InteractiveSSHRegistry makeRegistry()
    {
        return InteractiveSSHRegistry(
            [this] {
                m_views.push_back(std::make_shared<ProcessTerminalView>());
                return m_views.back();
            },
            &startShortShell);
    }

private slots:
    void cleanup() { m_views.clear(); }

    void sessionsShareATerminalPerKey_data()
    {
        QTest::addColumn<Session>("first");
        QTest::addColumn<Session>("second");
        QTest::addColumn<bool>("shared");

        const Session base = sessionTo("db-1", 22, "ops");
        Session renamed = base;
        renamed.id = QUuid::createUuid();
        renamed.name = "other name";
        QTest::newRow("same host, other name") << base << renamed << true;
        QTest::newRow("trimmed host and user") << base << sessionTo(" db-1\n", 22, "ops ") << true;
        QTest::newRow("port 0 is 22") << base << sessionTo("db-1", 0, "ops") << true;
        QTest::newRow("letter case differs") << base << sessionTo("DB-1", 22, "ops") << false;
        QTest::newRow("other port") << base << sessionTo("db-1", 2222, "ops") << false;
        QTest::newRow("other user") << base << sessionTo("db-1", 22, "root") << false;
        QTest::newRow("other environment") << base << sessionTo("db-1", 22, "ops", EnvironmentID::prod) << false;
    }

    void sessionsShareATerminalPerKey()
    {
        QFETCH(Session, first);
        QFETCH(Session, second);
        QFETCH(bool, shared);

        auto registry = makeRegistry();
        const auto a = registry.session(first);
        const auto b = registry.session(second);
        QCOMPARE(a == b, shared);
        QCOMPARE(a->session, first);          // the stored copy is the first request's
        QCOMPARE(m_views.front()->starts, 1); // a live terminal is not started twice
        QCOMPARE(int(m_views.size()), shared ? 1 : 2);
    }

    void anEndedTerminalIsReplaced()
    {
        auto registry = makeRegistry();
        const Session session = sessionTo("db-1", 22, "ops");
        QVERIFY(!registry.existing(session)); // looking makes nothing
        QCOMPARE(registry.sessionCount(), 0);
        const auto first = registry.session(session);
        QCOMPARE(registry.existing(session), first);
        QVERIFY(first->didStart);
        QCOMPARE(first->terminal, m_views[0]);
        QCOMPARE(m_views[0]->credentialSession, std::optional(session));

        QTRY_VERIFY_WITH_TIMEOUT(first->didDie, 5000); // the real process ended
        QVERIFY(!registry.existing(session));
        const auto second = registry.session(session);
        QVERIFY(second != first);
        QVERIFY(second->terminal != first->terminal);
        QCOMPARE(m_views[1]->starts, 1);
        QVERIFY(!second->didDie);
        QCOMPARE(registry.sessionCount(), 1);
    }

    void otherTypesStartWithoutASudoSession()
    {
        auto registry = makeRegistry();
        Session telnet = sessionTo("db-1", 23, "ops");
        telnet.type = SessionType::telnet;
        const auto made = registry.session(telnet);
        QVERIFY(made->didStart);
        QCOMPARE(m_views[0]->starts, 1);
        QVERIFY(!m_views[0]->credentialSession);
    }
};

OBRE_TEST(InteractiveSSHRegistryTest)
#include "InteractiveSSHRegistryTest.moc"
