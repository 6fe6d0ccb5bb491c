/*
 * Checks how the layers a terminal went through become a chain of ssh hops, and how that chain
 * becomes a command line. Hop parsing, hashing, chain resolution, log lines, quoting and socket
 * names are tested on plain values. The last test sends commands through two real servers, over
 * master connections opened beforehand. The small builders at the top make the layers and hops
 * that these tests share.
 */
#include "RunProgram.h"
#include "SshdFixture.h"
#include "TestRegistry.h"
#include "console/AppLogger.h"
#include "platform/AppPaths.h"
#include "terminal/TerminalContext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace obre;

namespace {

// The aliases are further names or addresses of the same host; resolving uses them to merge hops
// and to choose the address to dial.
RuntimeContext sshLayer(const QString &host, std::optional<QString> user = {}, QSet<QString> aliases = {})
{
    RuntimeContext layer{RuntimeContextKind::sshHost(host, std::move(user)), {}};
    layer.aliases = std::move(aliases);
    return layer;
}

SshHop hop(const QString &host, std::optional<QString> user = {}, qint64 port = 22, std::optional<QString> socket = {},
           const QString &checking = "accept-new")
{
    const auto parsed = SshHop::parse(host, user, port, checking, socket);
    // A part that does not parse ends the whole test program, so this builder is for good values
    // only. Tests of refusals call SshHop::parse or resolve themselves.
    if (!parsed)
        qFatal("%s", qPrintable(parsed.error().description()));
    return *parsed;
}

// The socket is a required argument here, unlike in hop: it stands for the connection the terminal
// already holds.
SshHop primaryHop(const QString &host, const QString &user, qint64 port, const QString &socket)
{
    return hop(host, user, port, socket);
}

// A master connection the test opens itself, as a terminal's ssh would.
struct Master {
    std::unique_ptr<QProcess> process;
    QString socket;

    // "-N" runs no remote command, so the process stays up and only holds the connection. ssh
    // creates the socket after logging in, so once the file exists others can use the connection
    // without a login of their own.
    bool open(const test::SshdFixture &sshd, const QString &path)
    {
        socket = path;
        process = std::make_unique<QProcess>();
        process->start(
            "/usr/bin/ssh",
            sshd.sshKeyArguments() + sshd.sshBaseArguments()
                + QStringList{"-o", "ControlMaster=yes", "-o", "ControlPath=" + path, "-N", "--", sshd.host()});
        return QTest::qWaitFor([&] { return QFileInfo::exists(path); }, 60000);
    }
    // Kills ssh and waits for it, so that no process outlives the test. The pointer is null if
    // open was not called.
    ~Master()
    {
        if (process) {
            process->kill();
            process->waitForFinished();
        }
    }
};

} // namespace

// Hop chains to the machine a terminal is on: which hops, and the ssh command through them.
class FilesystemTransportTest : public QObject {
    Q_OBJECT
private slots:
    // What a hop is made of once: host, user and port text as saved or read from a terminal.
    void hopsAreParsedOnce_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("user");
        QTest::addColumn<qint64>("port");
        QTest::addColumn<QString>("refusal"); // empty: parsed
        QTest::addColumn<QString>("text");
        // Spaces around the host are dropped, while the user row " ops" below is refused: only the
        // host is trimmed.
        QTest::newRow("spaces around the host") << " 127.0.0.1 " << "ops" << qint64(2222) << "" << "ops@127.0.0.1:2222";
        QTest::newRow("an empty user is none") << "db1" << "" << qint64(22) << "" << "db1:22";
        // ssh would read a host with a leading dash as an option, and this option runs a command.
        QTest::newRow("option as host") << "-oProxyCommand=touch /tmp/obre-pwned" << "" << qint64(22)
                                        << "The host must not start with \"-\"." << "";
        QTest::newRow("blank host") << "  \n " << "" << qint64(22) << "The host is empty." << "";
        QTest::newRow("host split in two") << "a b" << "" << qint64(22) << "The host must not contain spaces." << "";
        QTest::newRow("control character in the host")
            << "db\x1b[2J" << "" << qint64(22) << "The host contains a control character." << "";
        QTest::newRow("option as user") << "db1" << "-lroot" << qint64(22) << "The user must not start with \"-\"."
                                        << "";
        QTest::newRow("user with spaces") << "db1" << " ops" << qint64(22) << "The user must not contain spaces." << "";
        QTest::newRow("port 0") << "db1" << "" << qint64(0) << "The port must be a number from 1 to 65535." << "";
        // 4294967318 is 2^32 + 22. Narrowed to 32 bits it would pass as port 22, so the range has
        // to be checked on the 64-bit value.
        QTest::newRow("22 in 32 bits") << "127.0.0.1" << "" << qint64(4294967318)
                                       << "The port must be a number from 1 to 65535." << "";
    }
    void hopsAreParsedOnce()
    {
        QFETCH(QString, host);
        QFETCH(QString, user);
        QFETCH(qint64, port);
        QFETCH(QString, refusal);
        QFETCH(QString, text);
        const auto parsed = SshHop::parse(host, user, port, "accept-new");
        // A refused row ends here; its text column is not compared.
        if (!refusal.isEmpty()) {
            QVERIFY(!parsed);
            QCOMPARE(parsed.error().description(), refusal);
            return;
        }
        QVERIFY2(parsed, qPrintable(parsed ? QString() : parsed.error().description()));
        QCOMPARE(parsed->text(), text);
    }

    // Hops that differ in any one of their five fields are different keys; an empty socket path
    // is not an absent one.
    void hopsHashOverAllFiveFields()
    {
        // The entries of the list below each change one field of this hop. The socket is changed
        // twice, to absent and to empty.
        const SshHop base = hop("db1", QString("ops"), 22, QString("/tmp/s"));
        QCOMPARE(qHash(hop("db1", QString("ops"), 22, QString("/tmp/s")), 7), qHash(base, 7));
        const QList<SshHop> others{hop("db2", QString("ops"), 22, QString("/tmp/s")),
                                   hop("db1", std::nullopt, 22, QString("/tmp/s")),
                                   hop("db1", QString("root"), 22, QString("/tmp/s")),
                                   hop("db1", QString("ops"), 2222, QString("/tmp/s")),
                                   hop("db1", QString("ops"), 22, QString("/tmp/s"), "yes"),
                                   hop("db1", QString("ops"), 22, std::nullopt),
                                   hop("db1", QString("ops"), 22, QString())};
        QSet<SshHop> keys{base};
        for (const SshHop &other : others) {
            QVERIFY(other != base);
            // Both sides use the same seed, because hashes made with different seeds say nothing
            // about each other.
            QVERIFY2(qHash(other, 7) != qHash(base, 7), qPrintable(other.text()));
            keys.insert(other);
        }
        // The seven others and the base make 8 keys. Two others that compared equal would leave
        // fewer.
        QCOMPARE(keys.size(), others.size() + 1);
        QVERIFY(qHash(hop("db1", std::nullopt, 22, std::nullopt), 7) != qHash(hop("db1", std::nullopt, 22, QString()), 7));
    }

    void resolvesTheChainTheTerminalTook()
    {
        const SshHop primary = primaryHop("jump", "ops", 22, "/run/obre/jump");
        RuntimeContext transport = sshLayer("jump", "ops", {"10.1.0.4"});
        const RuntimeContext viaAlias = sshLayer("10.1.0.4");
        const RuntimeContext db = sshLayer("db1", "admin", {"10.9.0.7"});
        // The second member is the tab's own layer; the list holds the layers entered from there,
        // in order.
        const TerminalContextStack stack{{}, transport, {viaAlias, db}};

        // The worked case: the hop to 10.1.0.4 is the jump host itself.
        const auto chain = FilesystemTransport::resolve(db, stack, primary, {"jump"});
        QVERIFY(chain);
        QCOMPARE(chain->kind, FilesystemTransport::Kind::nestedExec);
        QCOMPARE(chain->chain, (QList<SshHop>{primary, hop("10.9.0.7", "admin")}));
        QCOMPARE(chain->logDescription(), QString("nested(ops@jump:22 \u2192 admin@10.9.0.7:22)"));

        // The tab's own layer, a layer outside the stack.
        QCOMPARE(FilesystemTransport::resolve(transport, stack, primary, {})->chain, QList<SshHop>{primary});
        QCOMPARE(
            FilesystemTransport::resolve(sshLayer("x", {}, {"10.0.0.9", "10.0.0.12", "fe80::1"}), stack, primary, {})
                ->chain.first()
                .host.text(),
            QString("10.0.0.12"));

        // Nothing to walk through behind a container.
        RuntimeContext container;
        container.kind.kind = RuntimeContextKind::Case::container;
        // A container on the way must fail the whole chain. Leaving it out would list the files of
        // a different machine.
        QCOMPARE(FilesystemTransport::resolve(db, {{}, transport, {container, db}}, primary, {}).error(),
                 AttachError::of(AttachError::Kind::unsupportedRuntimeKind));

        // The target's own hop stays even when the terminal's output named it as an alias of
        // the host before: output never decides where the files come from.
        const RuntimeContext web = sshLayer("web-01", "alice");
        const RuntimeContext claimed = sshLayer("bastion", {}, {"web-01"});
        const auto toWeb = FilesystemTransport::resolve(web, {{}, sshLayer("jump"), {claimed, web}}, primary, {});
        QVERIFY(toWeb);
        QCOMPARE(toWeb->chain.last().host.text(), QString("web-01"));
        // The three are the primary hop, the layer that claims the alias and web-01 itself.
        QCOMPARE(toWeb->chain.size(), 3);
        // The saved session's own names do merge it.
        const RuntimeContext again = sshLayer("jump-box");
        // Here the target is one of the session's own names, so it merges into the primary hop and
        // a single direct connection is left.
        QCOMPARE(FilesystemTransport::resolve(again, {{}, transport, {again}}, primary, {"jump-box"})->kind,
                 FilesystemTransport::Kind::direct);

        // A host the terminal's output named that ssh can't be given refuses the chain, also
        // behind a good one; one merged into the hop before is never dialled.
        const RuntimeContext forged = sshLayer("-oProxyCommand=x");
        // The error names the broken rule and the part it concerns, so callers can tell it from a
        // chain that cannot be walked.
        QCOMPARE(FilesystemTransport::resolve(forged, {{}, transport, {forged}}, primary, {}).error(),
                 AttachError::invalidHop({ArgumentError::LeadingDash, "host"}));
        QCOMPARE(FilesystemTransport::resolve(forged, stack, primary, {}).error().description(),
                 QString("The host must not start with \"-\"."));
        const RuntimeContext spaced = sshLayer("db 2");
        // "db 2" is a session name here, so it merges into the primary hop before it is parsed as
        // a host, and its space does no harm.
        const auto pastSpaced = FilesystemTransport::resolve(db, {{}, transport, {spaced, db}}, primary, {"db 2"});
        QVERIFY(pastSpaced);
        QCOMPARE(pastSpaced->chain, (QList<SshHop>{primary, hop("10.9.0.7", "admin")}));
        // Without that session name the same layer needs a hop of its own, and the space refuses
        // the chain.
        QCOMPARE(FilesystemTransport::resolve(db, {{}, transport, {spaced, db}}, primary, {}).error().description(),
                 QString("The host must not contain spaces."));
    }

    // The worked chain writes why it dropped a hop and one line for every hop it dials.
    void chainLogsTheDroppedHopAndEveryHop()
    {
        const SshHop primary = primaryHop("jump", "ops", 22, "/run/obre/jump");
        const RuntimeContext db = sshLayer("db1", "admin", {"10.9.0.7"});
        const TerminalContextStack stack{{}, sshLayer("jump", "ops", {"10.1.0.4"}), {sshLayer("10.1.0.4"), db}};
        // Clearing first keeps lines of earlier tests from satisfying the checks below.
        AppLogger::shared().clear();
        const auto chain = FilesystemTransport::resolve(db, stack, primary, {"jump"});
        QVERIFY(chain);
        QVERIFY(chain->sshCommand("ls", "/k"));
        QStringList lines;
        // Collects the lines anew at each call, because the wait below calls it again until the
        // log has caught up. Only lines about files count, so other sources cannot take the last
        // place.
        const auto fileLines = [&] {
            lines.clear();
            for (const LogMessage &message : AppLogger::shared().logs())
                if (message.source == LogSource::files)
                    lines << message.text;
            return lines.size();
        };
        // The logger takes its lines on the next turn of the event loop.
        QTRY_VERIFY(fileLines() > 0 && lines.last().startsWith("[transport-audit cmd]"));
        QVERIFY2(lines.contains("[transport-resolve] dedup dropped redundant hops: 10.1.0.4 (matched in jump's "
                                "aliases) \u2192 final chain: ops@jump:22 \u2192 admin@10.9.0.7:22"),
                 qPrintable(lines.join('\n')));
        // The index counts the tab's own layer as 0, so db1 is layer 2. A layer without a user is
        // written with a bare "@".
        QVERIFY2(lines.contains("[transport-resolve] entry layerIndex=2 stack=[0] ssh[ops@jump] aliases=[\"10.1.0.4\"] "
                                "| [1] ssh[@10.1.0.4] aliases=[] | [2] ssh[admin@db1] aliases=[\"10.9.0.7\"] "
                                "sessionAliases=[\"jump\"]"),
                 qPrintable(lines.join('\n')));
        QVERIFY(lines.contains("[hop-select] primary='db1' aliases=[\"10.9.0.7\"] candidates=[\"10.9.0.7\", \"db1\"] "
                               "ipLiterals=[\"10.9.0.7\"] \u2192 '10.9.0.7'"));
        // depth counts the hops and layers the shells that read the command on the way: two hops
        // have one shell in between.
        QVERIFY(lines.last().startsWith("[transport-audit cmd] nested(ops@jump:22 \u2192 admin@10.9.0.7:22) depth=2 "
                                        "layers=1\n  exec=/usr/bin/ssh\n  argv=\u300c-o\u300d \u300cStrictHostKeyChecking="));
        // With that one shell in between the command is quoted once. It reads 'ls' and passes
        // plain ls on to the second ssh.
        QVERIFY(lines.last().endsWith("\u300c'ls'\u300d"));
        // Nothing listens at the socket paths of this test, so both hops must report a missing
        // socket.
        const QString fresh = " socketExists=false \u2192 no socket \u2014 SSH will attempt fresh authentication";
        QVERIFY(lines.contains("[transport-hop-0] ops@jump:22 controlPath=/run/obre/jump pinned=true" + fresh));
        // The second hop brings no socket, so its path is made up by the transport. The test
        // checks only the text around it, and pinned=false.
        QVERIFY(std::ranges::any_of(lines, [&](const QString &line) {
            return line.startsWith("[transport-hop-1] admin@10.9.0.7:22 controlPath=") && line.endsWith(" pinned=false" + fresh);
        }));
    }

    void commandLinesRefuseOptionsAndQuotePerShell()
    {
        // Three hops put two shells, on a and on b, before the last login. The empty user of c
        // must give plain c, not "@c".
        const FilesystemTransport transport{FilesystemTransport::Kind::nestedExec,
                                            {primaryHop("a", "u", 2222, "/tmp/s"), hop("b"), hop("c", "")}};
        const auto command = transport.sshCommand("echo 'x'", "/kh");
        QVERIFY(command);
        QCOMPARE(command->program, QString("/usr/bin/ssh"));
        const QStringList &args = command->arguments;
        // The first hop's options, in order: what every listing, read and transfer relies on.
        QCOMPARE(args.mid(0, args.indexOf("--")),
                 (QStringList{"-o", "StrictHostKeyChecking=accept-new", "-o", "UserKnownHostsFile=/kh", "-o",
                              "ControlMaster=auto", "-o", "ControlPath=/tmp/s", "-o", "ControlPersist=60s", "-o",
                              "ConnectTimeout=10", "-o", "ForwardAgent=no", "-o", "ForwardX11=no", "-p", "2222"}));
        // Everything after the destination is read by the shell on a, so each word, even ssh, is
        // quoted for it.
        QCOMPARE(args.mid(args.indexOf("--"), 3), (QStringList{"--", "u@a", "'ssh'"}));
        // The quotes keep the shell on a from expanding "~"; ssh does that itself, so the socket
        // lies in the home folder of the machine that dials b.
        QVERIFY(args.contains("'ControlPath=~/.ssh/obre-cm-1-b-22-'"));
        // Words for the hop to b are quoted once, words for the hop to c twice. The shell on a
        // turns the longer form into 'c', and the shell on b turns that into c.
        QVERIFY(args.contains("'--'") && args.contains("'b'") && args.contains("''\\''c'\\'''"));
        QVERIFY(args.contains("''\\''ssh'\\'''"));
        // The command is quoted twice as well. After the shells on a and b have each removed one
        // layer, the shell on c receives echo 'x' as it was given.
        QCOMPARE(args.last(), QString("''\\''echo '\\''\\'\\'''\\''x'\\''\\'\\'''\\'''\\'''"));

        // Parsing lets this checking value through, or the builder would end the program; the
        // refusal comes when the arguments are built.
        const FilesystemTransport badChecking{FilesystemTransport::Kind::direct, {hop("h", {}, 22, {}, "-x")}};
        QVERIFY(!badChecking.sshArgv("/kh"));
    }

    // A long host name cuts the readable part of the socket name: only the hash tells logins apart,
    // and it must not run user and port together ("deploy2" on 2222, "deploy" on 22222).
    void ownControlSocketsNeverCollide()
    {
        const QString host = QString("files-") + QString("x").repeated(50) + ".example.com";
        auto socketOf = [&](const QString &user, int port) {
            const FilesystemTransport transport{FilesystemTransport::Kind::direct, {hop(host, user, port)}};
            const auto argv = transport.sshArgv("/kh");
            // A refused transport gives an empty string here, which then fails the check of the
            // path's start.
            return argv ? argv->filter(QRegularExpression("^ControlPath=")).value(0) : QString();
        };
        const QString a = socketOf("deploy2", 2222);
        // Written without a separator, both logins would read "deploy22222", and one would end up
        // on the other's connection.
        const QString b = socketOf("deploy", 22222);
        QVERIFY(a.startsWith("ControlPath=" + AppPaths::runtimeDirectory() + "/obre-cm-0-files-xxx"));
        QVERIFY2(a != b, qPrintable(a));
        // The same login must get the same path again, or a later command could not find the open
        // connection.
        QCOMPARE(socketOf("deploy2", 2222), a);
    }

    void twoHopChainOverTwoServers()
    {
        test::SshdFixture first;
        test::SshdFixture second;
        for (test::SshdFixture *sshd : {&first, &second}) {
            const auto started = sshd->start();
            QVERIFY2(started, qPrintable(started ? QString() : started.error()));
        }
        const QString sockets = test::makeTestFolder("cm");
        // The masters are declared after the servers, so they are destroyed first, while their
        // servers still run.
        Master toFirst;
        Master toSecond;
        // With both sockets open, neither hop has to log in again. The second one in particular
        // needs no key on the first server.
        QVERIFY(toFirst.open(first, sockets + "/first"));
        QVERIFY(toSecond.open(second, sockets + "/second"));

        // Both servers run on this machine, so the second hop's socket is valid on the first.
        const FilesystemTransport transport{
            FilesystemTransport::Kind::nestedExec,
            {primaryHop(first.host(), first.userName(), first.port(), toFirst.socket),
             primaryHop(second.host(), first.userName(), second.port(), toSecond.socket)}};
        // The command holds a variable, mixed quotes and arithmetic, which must reach the last
        // shell unexpanded. "$SSH_CONNECTION" expanded too early would name the wrong server.
        const auto command =
            transport.sshCommand("echo \"$SSH_CONNECTION\" 'it'\"'\"'s' $((6*7))", first.knownHostsPath());
        QVERIFY(command);
        const test::ProgramResult ran = test::runProgram(command->program, command->arguments);
        QVERIFY2(ran.ok(), qPrintable(ran.describe()));
        const QString out = QString::fromUtf8(ran.standardOutput).trimmed();
        // SSH_CONNECTION ends with the server's port, so the second port shows that the command
        // ran behind the second hop. "it's" and 42 show that quotes and arithmetic survived the
        // way.
        QVERIFY2(out.endsWith(QString(" %1 it's 42").arg(second.port())), qPrintable(out));

        // A folder entry named like an option is archived as a name.
        const QString folder = test::makeTestFolder("tar-source");
        // The second file shows that only the entry asked for is archived.
        for (const QString &name : {QString("--version"), QString("plain")}) {
            QFile file(folder + "/" + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("data\n");
        }
        const auto tar = transport.tarStreamCommand(folder, "--version", first.knownHostsPath());
        QVERIFY(tar);
        const test::ProgramResult archive = test::runProgram(tar->program, tar->arguments);
        QVERIFY2(archive.ok(), qPrintable(archive.describe()));
        // The local tar reads the archive from its standard input, so a stream damaged on its way
        // through the hops shows up here.
        const test::ProgramResult listing = test::runProgram(
            "/usr/bin/tar", {"-t", "-f", "-"}, {.standardInput = archive.standardOutput, .environment = {}});
        QVERIFY2(listing.ok(), qPrintable(listing.describe()));
        // The entry keeps its bare name, without the folder or a "./" in front.
        QCOMPARE(listing.standardOutput, QByteArray("--version\n"));
    }
};

OBRE_TEST(FilesystemTransportTest)
#include "FilesystemTransportTest.moc"
