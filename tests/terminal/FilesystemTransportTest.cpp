#include "RunProgram.h"
#include "SshdFixture.h"
#include "TestRegistry.h"
#include "platform/AppPaths.h"
#include "terminal/TerminalContext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <memory>

using namespace obre;

namespace {

RuntimeContext sshLayer(const QString &host, std::optional<QString> user = {}, QSet<QString> aliases = {})
{
    RuntimeContext layer{RuntimeContextKind::sshHost(host, std::move(user)), {}};
    layer.aliases = std::move(aliases);
    return layer;
}

SshHop primaryHop(const QString &host, const QString &user, int port, const QString &socket)
{
    return {host, user, port, "accept-new", socket};
}

// A master connection the test opens itself, as a terminal's ssh would.
struct Master {
    std::unique_ptr<QProcess> process;
    QString socket;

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
    void resolvesTheChainTheTerminalTook()
    {
        const SshHop primary = primaryHop("jump", "ops", 22, "/run/obre/jump");
        RuntimeContext transport = sshLayer("jump", "ops", {"10.1.0.4"});
        const RuntimeContext viaAlias = sshLayer("10.1.0.4");
        const RuntimeContext db = sshLayer("db1", "admin", {"10.9.0.7"});
        const TerminalContextStack stack{{}, transport, {viaAlias, db}};

        // The worked case: the hop to 10.1.0.4 is the jump host itself.
        const auto chain = FilesystemTransport::resolve(db, stack, primary, {"jump"});
        QVERIFY(chain);
        QCOMPARE(chain->kind, FilesystemTransport::Kind::nestedExec);
        QCOMPARE(chain->chain, (QList<SshHop>{primary, {"10.9.0.7", "admin", 22, "accept-new", std::nullopt}}));
        QCOMPARE(chain->logDescription(), QString("nested(ops@jump:22 \u2192 admin@10.9.0.7:22)"));

        // The tab's own layer, a layer outside the stack.
        QCOMPARE(FilesystemTransport::resolve(transport, stack, primary, {})->chain, QList<SshHop>{primary});
        QCOMPARE(
            FilesystemTransport::resolve(sshLayer("x", {}, {"10.0.0.9", "10.0.0.12", "fe80::1"}), stack, primary, {})
                ->chain.first()
                .host,
            QString("10.0.0.12"));

        // Nothing to walk through behind a container.
        RuntimeContext container;
        container.kind.kind = RuntimeContextKind::Case::container;
        QCOMPARE(FilesystemTransport::resolve(db, {{}, transport, {container, db}}, primary, {}), std::nullopt);

        // The target's own hop stays even when the terminal's output named it as an alias of
        // the host before: output never decides where the files come from.
        const RuntimeContext web = sshLayer("web-01", "alice");
        const RuntimeContext claimed = sshLayer("bastion", {}, {"web-01"});
        const auto toWeb = FilesystemTransport::resolve(web, {{}, sshLayer("jump"), {claimed, web}}, primary, {});
        QVERIFY(toWeb);
        QCOMPARE(toWeb->chain.last().host, QString("web-01"));
        QCOMPARE(toWeb->chain.size(), 3);
        // The saved session's own names do merge it.
        const RuntimeContext again = sshLayer("jump-box");
        QCOMPARE(FilesystemTransport::resolve(again, {{}, transport, {again}}, primary, {"jump-box"})->kind,
                 FilesystemTransport::Kind::direct);
    }

    void commandLinesRefuseOptionsAndQuotePerShell()
    {
        FilesystemTransport transport{FilesystemTransport::Kind::nestedExec,
                                      {primaryHop("a", "u", 2222, "/tmp/s"),
                                       {"b", std::nullopt, 22, "accept-new", {}},
                                       {"c", "", 22, "accept-new", {}}}};
        const auto checked = CheckedTransport::of(transport);
        QVERIFY(checked);
        const auto command = checked->sshCommand("echo 'x'", "/kh");
        QVERIFY(command);
        QCOMPARE(command->program, QString("/usr/bin/ssh"));
        const QStringList &args = command->arguments;
        QCOMPARE(args.mid(0, 2), (QStringList{"-o", "StrictHostKeyChecking=accept-new"}));
        QVERIFY(args.contains("ControlPath=/tmp/s"));
        QCOMPARE(args.mid(args.indexOf("--"), 3), (QStringList{"--", "u@a", "'ssh'"}));
        QVERIFY(args.contains("'ControlPath=~/.ssh/obre-cm-1-b-22-'"));
        QVERIFY(args.contains("'--'") && args.contains("'b'") && args.contains("''\\''c'\\'''"));
        QVERIFY(args.contains("''\\''ssh'\\'''"));
        QCOMPARE(args.last(), QString("''\\''echo '\\''\\'\\'''\\''x'\\''\\'\\'''\\'''\\'''"));

        for (const QString &host : {QString("-oProxyCommand=touch /tmp/x"), QString("a b"), QString()}) {
            FilesystemTransport bad{FilesystemTransport::Kind::direct, {{host, std::nullopt, 22, "accept-new", {}}}};
            QVERIFY2(!CheckedTransport::of(bad), qPrintable(host));
        }
        FilesystemTransport badUser{FilesystemTransport::Kind::direct, {{"h", "-lroot", 22, "accept-new", {}}}};
        QVERIFY(!CheckedTransport::of(badUser));
        FilesystemTransport badPort{FilesystemTransport::Kind::direct, {{"h", {}, 0, "accept-new", {}}}};
        QVERIFY(!CheckedTransport::of(badPort));
        // A hop behind a good one is refused as well.
        FilesystemTransport badLater{FilesystemTransport::Kind::nestedExec,
                                     {{"h", {}, 22, "accept-new", {}}, {"-oProxyCommand=x", {}, 22, "yes", {}}}};
        QCOMPARE(CheckedTransport::of(badLater).error().description(), QString("The host must not start with \"-\"."));
        FilesystemTransport badChecking{FilesystemTransport::Kind::direct, {{"h", {}, 22, "-x", {}}}};
        QVERIFY(!CheckedTransport::of(badChecking)->sshArgv("/kh"));
    }

    // A long host name cuts the readable part of the socket name: only the hash tells logins apart,
    // and it must not run user and port together ("deploy2" on 2222, "deploy" on 22222).
    void ownControlSocketsNeverCollide()
    {
        const QString host = QString("files-") + QString("x").repeated(50) + ".example.com";
        auto socketOf = [&](const QString &user, int port) {
            const FilesystemTransport transport{FilesystemTransport::Kind::direct,
                                                {{host, user, port, "accept-new", {}}}};
            const auto argv = CheckedTransport::of(transport)->sshArgv("/kh");
            return argv ? argv->filter(QRegularExpression("^ControlPath=")).value(0) : QString();
        };
        const QString a = socketOf("deploy2", 2222);
        const QString b = socketOf("deploy", 22222);
        QVERIFY(a.startsWith("ControlPath=" + AppPaths::runtimeDirectory() + "/obre-cm-0-files-xxx"));
        QVERIFY2(a != b, qPrintable(a));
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
        Master toFirst;
        Master toSecond;
        QVERIFY(toFirst.open(first, sockets + "/first"));
        QVERIFY(toSecond.open(second, sockets + "/second"));

        // Both servers run on this machine, so the second hop's socket is valid on the first.
        const FilesystemTransport transport{
            FilesystemTransport::Kind::nestedExec,
            {primaryHop(first.host(), first.userName(), first.port(), toFirst.socket),
             primaryHop(second.host(), first.userName(), second.port(), toSecond.socket)}};
        const auto checked = CheckedTransport::of(transport);
        QVERIFY(checked);
        const auto command =
            checked->sshCommand("echo \"$SSH_CONNECTION\" 'it'\"'\"'s' $((6*7))", first.knownHostsPath());
        QVERIFY(command);
        const test::ProgramResult ran = test::runProgram(command->program, command->arguments);
        QVERIFY2(ran.ok(), qPrintable(ran.describe()));
        const QString out = QString::fromUtf8(ran.standardOutput).trimmed();
        QVERIFY2(out.endsWith(QString(" %1 it's 42").arg(second.port())), qPrintable(out));

        // A folder entry named like an option is archived as a name.
        const QString folder = test::makeTestFolder("tar-source");
        for (const QString &name : {QString("--version"), QString("plain")}) {
            QFile file(folder + "/" + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("data\n");
        }
        const auto tar = checked->tarStreamCommand(folder, "--version", first.knownHostsPath());
        QVERIFY(tar);
        const test::ProgramResult archive = test::runProgram(tar->program, tar->arguments);
        QVERIFY2(archive.ok(), qPrintable(archive.describe()));
        const test::ProgramResult listing = test::runProgram(
            "/usr/bin/tar", {"-t", "-f", "-"}, {.standardInput = archive.standardOutput, .environment = {}});
        QVERIFY2(listing.ok(), qPrintable(listing.describe()));
        QCOMPARE(listing.standardOutput, QByteArray("--version\n"));
    }
};

OBRE_TEST(FilesystemTransportTest)
#include "FilesystemTransportTest.moc"
