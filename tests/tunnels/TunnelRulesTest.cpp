#include "TestRegistry.h"

#include "model/TunnelsStore.h"
#include "model/ConnectivityRegistry.h"
#include "platform/LocalPortAllocator.h"
#include "tunnels/OrphanedForwards.h"
#include "tunnels/SavedTunnels.h"
#include "tunnels/SshTunnelCommand.h"
#include "tunnels/TunnelErrorLines.h"
#include "tunnels/TunnelManager.h"
#include "model/TunnelManaging.h"
#include "tunnels/TunnelPresetStore.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace obre;

namespace {

TunnelConfig tunnel(TunnelForwardingType type, const QString &bind, const QString &local, const QString &destination,
                    const QString &destinationPort)
{
    TunnelConfig t;
    t.label = QStringLiteral("db");
    t.type = type;
    t.bindAddress = bind;
    t.localPort = local;
    t.destinationAddress = destination;
    t.destinationPort = destinationPort;
    return t;
}

Session session(const QString &host, const QString &user, qint64 port)
{
    Session s;
    s.name = QStringLiteral("bastion");
    s.host = host;
    s.username = user;
    s.port = port;
    return s;
}

TunnelPreset preset(const QString &name, TunnelForwardingType type = TunnelForwardingType::local)
{
    TunnelPreset p;
    p.name = name;
    p.type = type;
    p.label = name;
    p.localPort = QStringLiteral("08080");
    p.destinationAddress = QStringLiteral("db");
    p.destinationPort = QStringLiteral("5432");
    return p;
}

} // namespace

class TunnelRulesTest : public QObject {
    Q_OBJECT

private slots:
    // Removing a forward stops it first only once it has come up: active or reconnecting,
    // not while its start is under way, nor failed or stopped.
    void upStates_data()
    {
        using S = TunnelLifecycleState;
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("up");
        QTest::addColumn<bool>("running");
        QTest::newRow("starting") << int(S::Case::starting) << false << true;
        QTest::newRow("active") << int(S::Case::active) << true << true;
        QTest::newRow("reconnecting") << int(S::Case::reconnecting) << true << true;
        QTest::newRow("failed") << int(S::Case::failed) << false << false;
        QTest::newRow("stopped") << int(S::Case::stopped) << false << false;
    }
    void upStates()
    {
        QFETCH(int, state);
        QFETCH(bool, up);
        QFETCH(bool, running);
        const TunnelLifecycleState s{TunnelLifecycleState::Case(state), 2, {}};
        QCOMPARE(s.isUp(), up);
        QCOMPARE(s.isRunning(), running);
    }

    void forwardArguments_data()
    {
        using T = TunnelForwardingType;
        QTest::addColumn<TunnelConfig>("tunnel");
        QTest::addColumn<QStringList>("expected"); // empty: refused
        QTest::newRow("loopback bind is left out")
            << tunnel(T::local, "127.0.0.1", "8080", "db", "5432") << QStringList{"-L", "8080:db:5432"};
        QTest::newRow("another bind goes first")
            << tunnel(T::local, "0.0.0.0", "8080", "db", "5432") << QStringList{"-L", "0.0.0.0:8080:db:5432"};
        QTest::newRow("empty bind") << tunnel(T::local, "", "8080", "db", "5432") << QStringList{"-L", "8080:db:5432"};
        QTest::newRow("remote") << tunnel(T::remote, "", "9000", "localhost", "3000")
                                << QStringList{"-R", "9000:localhost:3000"};
        QTest::newRow("dynamic ignores the destination")
            << tunnel(T::dynamic, "", "1080", "-oProxyCommand=x", "") << QStringList{"-D", "1080"};
        // Values from the shared inventory and the direct-host fields reach ssh only checked.
        QTest::newRow("destination as an option") << tunnel(T::local, "", "8080", "-oProxyCommand=x", "1")
                                                  << QStringList{};
        QTest::newRow("destination with a colon") << tunnel(T::local, "", "8080", "db:22:evil", "1") << QStringList{};
        QTest::newRow("local port with text") << tunnel(T::local, "", "80 80", "db", "1") << QStringList{};
        QTest::newRow("port out of range") << tunnel(T::local, "", "70000", "db", "1") << QStringList{};
        QTest::newRow("bind with a space") << tunnel(T::local, "0.0.0.0 ", "8080", "db", "1") << QStringList{};
    }
    void forwardArguments()
    {
        QFETCH(TunnelConfig, tunnel);
        QFETCH(QStringList, expected);
        const auto forward = TunnelForward::of(tunnel);
        QCOMPARE(forward ? forward->arguments() : QStringList{}, expected);
    }

    void commandLine()
    {
        const TunnelConfig t = tunnel(TunnelForwardingType::local, "127.0.0.1", "8080", "db", "5432");
        const auto line = [&t](const Session &through, HostTrustDecision trust) -> std::optional<QStringList> {
            const auto route = TunnelRoute::of(t, through);
            if (!route)
                return std::nullopt;
            return sshTunnelArguments(*route, trust, "/k");
        };
        const auto full = line(session("bastion.example", "ops", 2222), HostTrustDecision::acceptedUnverified);
        QVERIFY(full);
        QCOMPARE(*full, (QStringList{"-N", "-o", "StrictHostKeyChecking=accept-new", "-o", "UserKnownHostsFile=/k",
                                     "-o", "ServerAliveInterval=60", "-o", "ConnectTimeout=15", "-o",
                                     "ForwardAgent=no", "-o", "ForwardX11=no", "-o", "BatchMode=yes", "-v", "-o",
                                     "ExitOnForwardFailure=yes", "-p", "2222", "-L", "8080:db:5432", "--",
                                     "ops@bastion.example"}));
        const auto noPort = line(session("h", "u", 0), HostTrustDecision::alreadyTrusted);
        QVERIFY(noPort && !noPort->contains("-p") && noPort->contains("StrictHostKeyChecking=yes"));
        QCOMPARE(line(session("h", "", 0), HostTrustDecision::alreadyTrusted)->last(), QStringLiteral("h"));
        // Refused where the start begins, before any ssh is built.
        QVERIFY(!line(session("-oProxyCommand=touch /tmp/x", "u", 22), HostTrustDecision::alreadyTrusted));
        QVERIFY(!line(session("h", "-lroot", 22), HostTrustDecision::alreadyTrusted));
        QVERIFY(!line(session("h", "u", -1), HostTrustDecision::alreadyTrusted));
        QVERIFY(!line(session("h", "u", 70000), HostTrustDecision::alreadyTrusted));
    }

    // Which ssh processes left by an earlier run hold a tunnel's port for us, by command line as
    // /proc shows it (a master kept by ControlPersist has only its title, padded with NULs).
    void forwardHoldersByCommandLine_data()
    {
        QTest::addColumn<QStringList>("commandLine");
        QTest::addColumn<bool>("ours");
        const QString socket = QStringLiteral("/run/user/0/obre/obre-ssh-10.0.0.5-22-ops-0a1b2c3d4e5f");
        QTest::newRow("tunnel child") << QStringList{"/usr/bin/ssh", "-N", "-o", "ExitOnForwardFailure=yes", "-L",
                                                     "8080:127.0.0.1:80", "--", "host"}
                                      << true;
        QTest::newRow("tunnel child, other port") << QStringList{"/usr/bin/ssh", "-N", "-o", "ExitOnForwardFailure=yes",
                                                                 "-L", "9090:127.0.0.1:80", "--", "host"}
                                                  << false;
        QTest::newRow("terminal master") << QStringList{"/usr/bin/ssh", "-o", "ControlPath=" + socket, "host"} << true;
        QTest::newRow("persisted master") << QStringList{"ssh: " + socket + " [mux]", "", "", ""} << true;
        QTest::newRow("persisted master of another program")
            << QStringList{"ssh: /home/ops/.ssh/cm-ops@10.0.0.5:22 [mux]", "", ""} << false;
        QTest::newRow("this run's persisted master") << QStringList{"ssh: /run/live/obre-ssh-live [mux]"} << false;
        QTest::newRow("plain ssh -L") << QStringList{"/usr/bin/ssh", "-L", "8080:127.0.0.1:80", "host"} << false;
    }
    void forwardHoldersByCommandLine()
    {
        QFETCH(QStringList, commandLine);
        QFETCH(bool, ours);
        QCOMPARE(isOurForwardHolder(commandLine, 8080, {QStringLiteral("/run/live/obre-ssh-live")}), ours);
    }

    void reachableFromNetwork()
    {
        for (const char *bind : {"", "127.0.0.1", "127.0.0.2", "localhost", "::1"})
            QVERIFY2(!isReachableFromNetwork(tunnel(TunnelForwardingType::local, bind, "1", "d", "1")), bind);
        for (const char *bind : {"0.0.0.0", "192.168.1.4", "*"})
            QVERIFY2(isReachableFromNetwork(tunnel(TunnelForwardingType::local, bind, "1", "d", "1")), bind);
    }

    void forwardFailureReasons()
    {
        const TunnelConfig local = tunnel(TunnelForwardingType::local, "", "8080", "db", "5432");
        QCOMPARE(forwardFailureReason("bind [127.0.0.1]:8080: Address already in use\r\n"
                                      "channel_setup_fwd_listener_tcpip: cannot listen to port: 8080\n"
                                      "Could not request local forwarding.\n",
                                      local),
                 QStringLiteral("Local port 8080 is already in use."));
        QCOMPARE(forwardFailureReason("Error: remote port forwarding failed for listen port 9000\n",
                                      tunnel(TunnelForwardingType::remote, "", "9000", "d", "1")),
                 QStringLiteral("ssh could not set up the forward: Error: remote port forwarding failed for listen "
                                "port 9000"));
        QCOMPARE(forwardFailureReason("Permission denied (publickey).\n", local), std::nullopt);
    }

    // The console lines one chunk of a child's error output gives.
    void errorOutputLines_data()
    {
        QTest::addColumn<QByteArray>("chunk");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QList<bool>>("errors");
        QTest::newRow("host key added") << QByteArray("Warning: Permanently added '[127.0.0.1]:22' (ED25519) to the "
                                                      "list of known hosts.\r\n")
                                        << QStringList{"Warning: Permanently added '[127.0.0.1]:22' (ED25519) to the "
                                                       "list of known hosts."}
                                        << QList<bool>{true};
        QTest::newRow("blank line between, blanks around")
            << QByteArray("first line\n\n \tsecond line\t \n") << QStringList{"first line", "second line"}
            << QList<bool>{false, false};
        QTest::newRow("any line break") << QByteArray("connect refused\rchannel 2: open failed\x0b"
                                                      "Error here\xe2\x80\xa8plain")
                                        << QStringList{"connect refused", "channel 2: open failed", "Error here", "plain"}
                                        << QList<bool>{true, true, true, false};
        QTest::newRow("not UTF-8: the whole chunk goes")
            << QByteArray("fine line\n\xff\xfe broken\n") << QStringList{} << QList<bool>{};
    }
    void errorOutputLines()
    {
        QFETCH(QByteArray, chunk);
        QFETCH(QStringList, lines);
        QFETCH(QList<bool>, errors);
        const auto got = tunnelErrorLines(chunk);
        QCOMPARE(got.has_value(), !lines.isEmpty());
        QStringList texts;
        QList<bool> flags;
        for (const TunnelErrorLine &line : got.value_or(QList<TunnelErrorLine>())) {
            texts << line.text;
            flags << line.isError;
        }
        QCOMPARE(texts, lines);
        QCOMPARE(flags, errors);
    }

    void unifiedModel()
    {
        QCOMPARE(tunnelSources.fromRaw(u"kubernetesWebUI"), TunnelSource::kubernetesWebUI);
        QCOMPARE(tunnelSources.fromRaw(u"Kubernetes"), std::nullopt);
        QVERIFY(TunnelLifecycleState::failed("a") != TunnelLifecycleState::failed("b"));
        QCOMPARE(TunnelLifecycleState::stopped(), TunnelLifecycleState::stopped());
        for (const auto &[text, port] : std::initializer_list<std::pair<const char *, int>>{
                 {"8080", 8080}, {"", 0}, {"80 80", 0}, {" 8080", 0}, {"+8080", 8080}, {"x", 0}})
            QCOMPARE(portFromText(QString::fromLatin1(text)), port);

        TunnelsStore store;
        TunnelManager manager(store);
        TunnelConfig saved = tunnel(TunnelForwardingType::local, "", "8080", "db", "5432");
        saved.targetSessionName = QStringLiteral("bastion");
        const UnifiedTunnel entry = manager.unifiedTunnel(saved);
        QCOMPARE(entry.state, TunnelLifecycleState::stopped());
        QCOMPARE(entry.localPort, 8080);
        QCOMPARE(entry.startedAt, std::nullopt);
        QCOMPARE(entry.source(), TunnelSource::ssh);
        QCOMPARE(entry.ssh()->sessionId, std::nullopt);
        UnifiedTunnel active = entry;
        active.state = TunnelLifecycleState::active();
        QVERIFY(active != entry);
        QVERIFY(qHash(active) != qHash(entry));

        // Read as any engine is: the ssh engine, its published states, a missing one stopped.
        const auto watch = []<TunnelManaging Engine>(const Engine &engine, const QUuid &id) {
            return std::tuple{engine.source(), lifecycleStatesOf(engine).value(id), engine.isRunning(id)};
        };
        QCOMPARE(watch(manager, saved.id), std::tuple(TunnelSource::ssh, TunnelLifecycleState::stopped(), false));
        manager.lifecycleStates.insert(saved.id, TunnelLifecycleState::active());
        QCOMPARE(watch(manager, saved.id), std::tuple(TunnelSource::ssh, TunnelLifecycleState::active(), true));
        QCOMPARE(manager.unifiedTunnel(saved).state, TunnelLifecycleState::active());
    }

    void portAllocator()
    {
        LocalPortAllocator allocator;
        allocator.setStartOffset([] { return 9999; });
        QTcpServer taken;
        const bool holding = taken.listen(QHostAddress::LocalHost, 49999);
        // The range lies inside the system's ephemeral ports, so another program's connection may
        // hold the first port of the range for a moment: the walk wraps to the first free one.
        int wrapped = LocalPortAllocator::firstPort;
        while (!LocalPortAllocator::canBind(wrapped, QStringLiteral("127.0.0.1"), false))
            ++wrapped;
        const auto first = allocator.allocate();
        QVERIFY(first);
        if (holding)
            QCOMPARE(*first, wrapped); // 49999 is busy: the walk wraps
        const auto second = allocator.allocate();
        QVERIFY(second && *second != *first);
        allocator.release(*first);
        QVERIFY(!allocator.isReserved(*first));

        if (holding) {
            QVERIFY(LocalPortAllocator::isPortOpen(taken.serverPort(), 0));
            QVERIFY(!LocalPortAllocator::canBind(taken.serverPort()));
        }
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const int closedPort = closed.serverPort();
        closed.close();
        QVERIFY(!LocalPortAllocator::isPortOpen(closedPort, 250));
    }

    // The start of the walk: draws in the uneven top of the 32-bit range would favour the low
    // offsets, so they are drawn again.
    void portAllocatorStartOffset_data()
    {
        QTest::addColumn<QList<quint32>>("draws");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("used");
        QTest::newRow("first draw") << QList<quint32>{12345} << 2345 << 1;
        QTest::newRow("last draw below the remainder") << QList<quint32>{4294959999u} << 9999 << 1;
        QTest::newRow("remainder drawn again") << QList<quint32>{4294960000u, 4294967295u, 7} << 7 << 3;
    }
    void portAllocatorStartOffset()
    {
        QFETCH(QList<quint32>, draws);
        QFETCH(int, offset);
        QFETCH(int, used);
        int next = 0;
        QCOMPARE(LocalPortAllocator::uniformOffset([&] { return draws.at(next++); }), offset);
        QCOMPARE(next, used);
    }

    // The hand-out binds with no option set: a port of the range that still holds a closing
    // connection is passed over, although a listener reusing the address could take it.
    void portAllocatorPassesOverAClosingPort()
    {
        std::optional<int> port;
        QTcpServer server;
        for (int candidate = 45000; candidate < 45100 && !port; ++candidate)
            if (server.listen(QHostAddress::LocalHost, quint16(candidate)))
                port = candidate;
        QVERIFY(port);
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, quint16(*port));
        QVERIFY(server.waitForNewConnection(10'000));
        QTcpSocket *accepted = server.nextPendingConnection();
        QVERIFY(client.waitForConnected(10'000));
        accepted->close(); // the listener's side is left waiting on the port
        QVERIFY(client.state() == QAbstractSocket::UnconnectedState || client.waitForDisconnected(10'000));
        server.close();
        QVERIFY(LocalPortAllocator::canBind(*port));

        LocalPortAllocator allocator;
        allocator.setStartOffset([&port] { return *port - LocalPortAllocator::firstPort; });
        const auto given = allocator.allocate();
        QVERIFY(given);
        QVERIFY(*given != *port);
    }

    // A forward stopped a moment ago leaves the connections it closed waiting out their close on
    // its port; the port is free to listen on again all the same.
    void portLeftByAStoppedForwardIsFree()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        const int port = server.serverPort();
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, quint16(port));
        QVERIFY(server.waitForNewConnection(10'000));
        QTcpSocket *accepted = server.nextPendingConnection();
        QVERIFY(client.waitForConnected(10'000));
        // The listener's side closes first, so it is the one left waiting on the port.
        accepted->close();
        QVERIFY(client.state() == QAbstractSocket::UnconnectedState || client.waitForDisconnected(10'000));
        server.close();
        QVERIFY(LocalPortAllocator::canBind(port));
        QTcpServer again;
        QVERIFY(again.listen(QHostAddress::LocalHost, quint16(port)));
        QVERIFY(!LocalPortAllocator::canBind(port));
    }

    void presetsRoundTrip()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("tunnel_presets.json");
        // Every field comes back in its own place.
        TunnelPreset direct = preset("two", TunnelForwardingType::dynamic);
        direct.bindAddress = QStringLiteral("0.0.0.0");
        direct.autoStart = true;
        direct.useDirectHost = true;
        direct.directHost = QStringLiteral("bastion.example");
        direct.directSSHPort = QStringLiteral("2222");
        direct.directUsername = QStringLiteral("ops");
        direct.targetSessionName = QStringLiteral("web");
        {
            TunnelPresetStore store(path);
            QVERIFY(store.presets().isEmpty());
            QVERIFY(!QFile::exists(path)); // nothing written until a save
            store.setPresets({preset("one"), direct});
            QCOMPARE(store.save(), std::nullopt);
        }
        QCOMPARE(QFile::permissions(path) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
        TunnelPresetStore again(path);
        QCOMPARE(again.presets().size(), 2);
        QCOMPARE(again.presets()[0].name, "one");
        QCOMPARE(again.presets()[0].localPort, "08080");
        QCOMPARE(again.presets()[1], direct);
        const QJsonArray written = QJsonDocument::fromJson([&] {
                                       QFile f(path);
                                       f.open(QIODevice::ReadOnly);
                                       return f.readAll();
                                   }()).array();
        QCOMPARE(written[1].toObject()["type"].toString(), "Dynamic");
        QCOMPARE(written[0].toObject().size(), 14);
        // Compact, and each preset's keys in the order of its fields, not sorted.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(!text.contains('\n') && !text.contains(": "));
        qsizetype at = 0;
        for (const char *key : {"id", "name", "type", "label", "localPort", "bindAddress", "destinationAddress",
                                "destinationPort", "autoStart", "useDirectHost", "directHost", "directSSHPort",
                                "directUsername", "targetSessionName"}) {
            const qsizetype found = text.indexOf('"' + QByteArray(key) + "\":", at);
            QVERIFY2(found > at || (at == 0 && found == 2), key);
            at = found;
        }
        QVERIFY(at < text.indexOf("},{"));
    }

    // One preset without "targetSessionName" costs only itself: it is skipped, reported and
    // written back as it was by the next save.
    void presetWithABadElement()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("tunnel_presets.json");
        QJsonObject bad = preset("bad").toJson();
        bad.remove("targetSessionName");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(QJsonArray{preset("good").toJson(), bad}).toJson());
        file.close();

        TunnelPresetStore store(path);
        QCOMPARE(store.presets().size(), 1);
        QCOMPARE(store.presets()[0].name, "good");
        QVERIFY(store.loadProblem() && store.loadProblem()->contains("targetSessionName"));
        store.setPresets({});
        QCOMPARE(store.save(), std::nullopt);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonArray kept = QJsonDocument::fromJson(file.readAll()).array();
        QCOMPARE(kept, QJsonArray{bad});
    }

    // A save puts the file in place even when its folder went missing after the start.
    void presetSaveMakesItsFolder()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("OBRE/tunnel_presets.json");
        TunnelPresetStore store(path);
        store.setPresets({preset("one")});
        QCOMPARE(store.save(), std::nullopt);
        QCOMPARE(TunnelPresetStore(path).presets(), store.presets());
    }

    void presetFileThatIsNoList()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("tunnel_presets.json");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"truncated\": [");
        file.close();
        TunnelPresetStore store(path);
        QVERIFY(store.presets().isEmpty());
        QVERIFY(store.loadProblem());
        store.setPresets({preset("new")});
        QVERIFY(store.save()); // refused: the user's file stays
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("{\"truncated\": ["));
    }

    void registry()
    {
        TunnelsStore store;
        TunnelManager manager(store);
        TunnelConfig a = tunnel(TunnelForwardingType::local, "", "1", "d", "1");
        a.targetSessionId = QUuid::createUuid();
        TunnelConfig direct = tunnel(TunnelForwardingType::local, "", "2", "d", "1");
        direct.useDirectHost = true;
        store.setTunnels({a, direct});
        ConnectivityRegistry registry;
        addSavedTunnels(registry, store, manager);
        registry.setDebounce(std::chrono::milliseconds(20));
        UnifiedTunnel other;
        other.id = QUuid::createUuid();
        other.metadata = KubernetesForwardMetadata{};
        QList<UnifiedTunnel> extra{other};
        registry.addSource([&extra] { return extra; });
        QSignalSpy changed(&registry, &ConnectivityRegistry::unifiedChanged);
        QVERIFY(registry.unified().isEmpty()); // not wired yet

        const qsizetype subscriptions = registry.subscriptionCount();
        registry.wireUp();
        registry.wireUp();
        QCOMPARE(registry.subscriptionCount(), subscriptions);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(registry.unified().size(), 3);
        QCOMPARE(registry.unified().last().source(), TunnelSource::kubernetes);
        QCOMPARE(registry.tunnels(*a.targetSessionId).size(), 1);

        // A burst on one source is one rebuild, showing the last state.
        manager.lifecycleStates.insert(a.id, TunnelLifecycleState::starting());
        emit manager.lifecycleStatesChanged();
        manager.lifecycleStates.insert(a.id, TunnelLifecycleState::failed("x"));
        emit manager.lifecycleStatesChanged();
        manager.lifecycleStates.insert(a.id, TunnelLifecycleState::active());
        emit manager.lifecycleStatesChanged();
        QVERIFY(changed.wait(10000));
        QCOMPARE(changed.size(), 2);
        QCOMPARE(registry.unified().first().state, TunnelLifecycleState::active());

        // A rebuild that finds nothing new publishes nothing.
        registry.rebuild();
        QCOMPARE(changed.size(), 2);
    }
};

OBRE_TEST(TunnelRulesTest)
#include "TunnelRulesTest.moc"
