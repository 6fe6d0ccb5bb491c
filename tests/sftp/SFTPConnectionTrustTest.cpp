#include "TestRegistry.h"

#include "sftp/SFTPConnection.h"
#include "terminal/SSHControlSocket.h"
#include "terminal/TerminalContext.h"
#include "terminal/TerminalLaunch.h"

#include <QCoroTask>
#include <QTest>

using namespace obre;
using namespace obre::test;

Q_DECLARE_METATYPE(obre::HostTrustDecision)

namespace {

SshHop hop(const QString &host, const QString &mode)
{
    auto parsed = SshHop::parse(host, QStringLiteral("ops"), 22, mode);
    Q_ASSERT(parsed);
    return *parsed;
}

Session session(const QString &host, const QString &user)
{
    Session s;
    s.id = QUuid::createUuid();
    s.name = QStringLiteral("trust");
    s.host = host;
    s.username = user;
    s.port = 2222;
    return s;
}

SFTPBrowserEnvironment answering(HostTrustDecision decision, QStringList *asked = nullptr)
{
    SFTPBrowserEnvironment environment;
    environment.verifyHostTrust = [decision, asked](HostName host, PortNumber, EnvironmentID) -> QCoro::Task<HostTrustDecision> {
        if (asked)
            asked->append(host.text());
        co_return decision;
    };
    environment.knownHostsPath = QStringLiteral("/nonexistent/known_hosts");
    return environment;
}

QStringList modes(const FilesystemTransport &transport)
{
    QStringList out;
    for (const SshHop &h : transport.chain)
        out << h.strictHostKeyChecking;
    return out;
}

} // namespace

// The trust verdict decides the host-key mode every remote command runs with.
class SFTPConnectionTrustTest : public QObject {
    Q_OBJECT
private slots:
    void verdictSetsTheModeOfTheCheckedHop_data()
    {
        QTest::addColumn<HostTrustDecision>("decision");
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<QString>("mode");
        QTest::newRow("known") << HostTrustDecision::alreadyTrusted << true << "yes";
        QTest::newRow("pinned") << HostTrustDecision::trustedAndPinned << true << "yes";
        QTest::newRow("unverified") << HostTrustDecision::acceptedUnverified << true << "accept-new";
        QTest::newRow("refused") << HostTrustDecision::rejected << false << "yes";
    }
    void verdictSetsTheModeOfTheCheckedHop()
    {
        QFETCH(HostTrustDecision, decision);
        QFETCH(bool, trusted);
        QFETCH(QString, mode);
        QStringList asked;
        SFTPConnection connection(session(QStringLiteral("web01"), QStringLiteral("ops")), std::nullopt,
                                  answering(decision, &asked));
        // Before the verdict, only hosts whose key is already known are reached.
        QCOMPARE(modes(*connection.effectiveTransport()), QStringList{"yes"});
        QCOMPARE(QCoro::waitFor(connection.verifyTrust()), trusted);
        QCOMPARE(asked, QStringList{"web01"});
        QCOMPARE(connection.hostStrictChecking(), mode);
        QCOMPARE(modes(*connection.effectiveTransport()), QStringList{mode});
    }

    // Without a transport the browser reaches the session's host directly, riding the control
    // socket a terminal of the same session keeps; an empty user name makes a hop without one.
    void fallbackHopIsTheSessionsOwn()
    {
        SFTPConnection connection(session(QStringLiteral("web01"), QString()), std::nullopt,
                                  answering(HostTrustDecision::alreadyTrusted));
        const auto transport = connection.transport();
        QVERIFY(transport);
        QCOMPARE(transport->kind, FilesystemTransport::Kind::direct);
        QCOMPARE(transport->chain.size(), 1);
        const SshHop &only = transport->chain.first();
        QCOMPARE(only.host.text(), QStringLiteral("web01"));
        QCOMPARE(only.user, std::nullopt);
        QCOMPARE(only.port.value(), 2222);
        // The terminal's socket: same name, so the browser rides its login.
        QCOMPARE(only.pinnedControlPath, sshControlSocketPath(QStringLiteral("web01"), 2222, QString()));
        QVERIFY2(only.pinnedControlPath->contains(QStringLiteral("/obre-ssh-web01-2222-")),
                 qPrintable(*only.pinnedControlPath));
    }

    // A session saved with port 0 reaches port 22, but its terminal's master sits under the
    // port as saved; the browser must look there, or it logs in again on its own.
    void fallbackHopFindsTheTerminalsMasterForASavedZeroPort()
    {
        Session zero = session(QStringLiteral("web01"), QStringLiteral("ops"));
        zero.port = 0;
        SFTPConnection connection(zero, std::nullopt, answering(HostTrustDecision::alreadyTrusted));
        const auto transport = connection.transport();
        QVERIFY(transport);
        const SshHop &only = transport->chain.first();
        QCOMPARE(only.port.value(), 22);
        QCOMPARE(only.pinnedControlPath, TerminalLaunch::controlSocketPath(zero));
        QVERIFY2(only.pinnedControlPath->contains(QStringLiteral("/obre-ssh-web01-0-ops-")),
                 qPrintable(*only.pinnedControlPath));
    }

    // In a chain the verdict is the first hop's; every hop behind it is held to the keys the host
    // before it already knows.
    void chainHopsBehindTheFirstStayStrict()
    {
        const FilesystemTransport chain{FilesystemTransport::Kind::nestedExec,
                                        {hop(QStringLiteral("bastion"), QStringLiteral("yes")),
                                         hop(QStringLiteral("inner"), QStringLiteral("accept-new"))}};
        QStringList asked;
        SFTPConnection connection(session(QStringLiteral("inner"), QStringLiteral("ops")), chain,
                                  answering(HostTrustDecision::acceptedUnverified, &asked));
        QVERIFY(QCoro::waitFor(connection.verifyTrust()));
        QCOMPARE(asked, QStringList{"bastion"});
        QCOMPARE(modes(*connection.effectiveTransport()), (QStringList{"accept-new", "yes"}));
        QCOMPARE(modes(*connection.transport()), (QStringList{"yes", "accept-new"}));
    }
};

OBRE_TEST(SFTPConnectionTrustTest)

#include "SFTPConnectionTrustTest.moc"
