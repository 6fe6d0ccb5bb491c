#include "terminal/TerminalLaunch.h"
#include "model/TerminalProgram.h"
#include "TestHome.h"
#include "TestRegistry.h"
#include "platform/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using namespace obre;

class TerminalLaunchTest : public QObject {
    Q_OBJECT
private:
    // The port is a qint64, so values far outside the valid range can be handed over unchanged and
    // are left for the code under test to refuse.
    static Session sshSession(const QString &host, const QString &user, qint64 port)
    {
        Session session;
        session.host = host;
        session.username = user;
        session.port = port;
        session.type = SessionType::ssh;
        return session;
    }

private slots:
    void sshCommandLineIsFixed()
    {
        // The leading space is deliberate: it is trimmed from the destination, giving "ops@web1",
        // but shows up as "_" in the socket name, giving "_web1".
        const Session session = sshSession(" web1", "ops", 22);
        // The variable belongs to the whole test process, so its value is kept here and put back
        // at the end of the test.
        const QByteArray agentBefore = qgetenv("SSH_AUTH_SOCK");
        qputenv("SSH_AUTH_SOCK", "/tmp/agent.sock");
        // The third argument holds "NAME=value" entries that end up in the child's environment,
        // which is why DISPLAY and SSH_ASKPASS appear among the keys checked below.
        const auto command =
            TerminalLaunch::sshCommand(session, "0123456789abcdef", {"SSH_ASKPASS=/x", "DISPLAY=dummy:0"},
                                       {.leadingOptions = {}, .knownHostsPath = "/kh"});
        QVERIFY(command);
        QCOMPARE(command->program, QString("/usr/bin/ssh"));
        const QString socket = TerminalLaunch::controlSocketPath(session);
        // The name is made of host, port and user, then 12 hex digits that keep apart connections
        // whose readable parts coincide.
        QVERIFY(QRegularExpression("/obre-ssh-_web1-22-ops-[0-9a-f]{12}$").match(socket).hasMatch());
        // Order matters around "--": ssh stops reading options there, so the destination after it
        // cannot be taken for one. "-t" asks for a terminal, which ssh would otherwise not
        // allocate when a remote command is given.
        const QStringList expected = {"-t",
                                      "-o",
                                      "PasswordAuthentication=yes",
                                      "-o",
                                      "ForwardAgent=no",
                                      "-o",
                                      "StrictHostKeyChecking=accept-new",
                                      "-o",
                                      "UserKnownHostsFile=/kh",
                                      "-o",
                                      "HashKnownHosts=no",
                                      "-o",
                                      "ControlMaster=auto",
                                      "-o",
                                      "ControlPath=" + socket,
                                      "-o",
                                      "ControlPersist=10m",
                                      "-p",
                                      "22",
                                      "--",
                                      "ops@web1",
                                      TerminalLaunch::remoteCommand("0123456789abcdef")};
        QCOMPARE(command->arguments, expected);
        // Asking again gives the same path. Sharing a master connection rests on this: a later ssh
        // finds the socket only if it computes the same name.
        QCOMPARE(TerminalLaunch::controlSocketPath(session), socket);

        // Nothing of our own environment reaches ssh.
        QStringList keys = command->environment.keys();
        keys.sort();
        // No locale either: ssh would pass it on to a machine that may lack it.
        // The agent is the one thing of ours it gets: the user's keys are offered first.
        QCOMPARE(keys, QStringList({"DISPLAY", "SSH_ASKPASS", "SSH_AUTH_SOCK", "TERM"}));
        QCOMPARE(command->environment.value("TERM"), QString("xterm-256color"));
        QCOMPARE(command->environment.value("SSH_AUTH_SOCK"), QString("/tmp/agent.sock"));
        // With no agent in our environment the variable must be absent from the child's, not
        // present and empty.
        qunsetenv("SSH_AUTH_SOCK");
        const auto withoutAgent = TerminalLaunch::sshCommand(session, "0123456789abcdef");
        QVERIFY(withoutAgent);
        QVERIFY(!withoutAgent->environment.contains("SSH_AUTH_SOCK"));
        if (!agentBefore.isEmpty())
            qputenv("SSH_AUTH_SOCK", agentBefore);
    }

    void sshDestinationsAreValidated_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("user");
        QTest::addColumn<qint64>("port");
        QTest::addColumn<QString>("destination"); // empty: refused
        QTest::newRow("plain") << "db.example"
                               << "root" << qint64(2222) << "root@db.example";
        QTest::newRow("trimmed") << "  web1\n"
                                 << " ops " << qint64(22) << "ops@web1";
        // A host starting with "-" could be read by ssh as an option, and ProxyCommand runs a
        // local command, so such a name is refused outright.
        QTest::newRow("option as host") << "-oProxyCommand=touch /tmp/x"
                                        << "ops" << qint64(22) << "";
        QTest::newRow("option as user") << "web1"
                                        << "-oProxyCommand=x" << qint64(22) << "";
        // Blanks around a name are trimmed, as in the row "trimmed", but one inside it makes the
        // name invalid.
        QTest::newRow("space inside host") << "web1 -v"
                                           << "ops" << qint64(22) << "";
        QTest::newRow("control character") << "web1\x01"
                                           << "ops" << qint64(22) << "";
        QTest::newRow("port out of range") << "web1"
                                           << "ops" << qint64(70000) << "";
    }
    void sshDestinationsAreValidated()
    {
        QFETCH(QString, host);
        QFETCH(QString, user);
        QFETCH(qint64, port);
        QFETCH(QString, destination);
        const auto command = TerminalLaunch::sshCommand(sshSession(host, user, port), "0123456789abcdef");
        QCOMPARE(command.has_value(), !destination.isEmpty());
        if (command) {
            // Exactly two arguments follow "--". With "--" at index n, the destination is at n + 1
            // and the remote command at n + 2, so the list has n + 3 entries. A destination split
            // in two would break the count.
            const qsizetype dash = command->arguments.indexOf("--");
            QCOMPARE(command->arguments.at(dash + 1), destination);
            QCOMPARE(command->arguments.size(), dash + 3);
        }
    }

    // The port ssh is given is the stored one, checked as read: no value is narrowed or
    // replaced by 22 on the way.
    void storedPortsAreValidatedAsRead_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("port"); // empty: refused
        QTest::newRow("number") << QByteArray("2222") << "2222";
        QTest::newRow("text") << QByteArray("\"2222\"") << "2222";
        // 4294967318 is 2^32 + 22, so cutting it to 32 bits would leave a valid-looking 22. The
        // next row is -2^32 + 22 and does the same from below.
        QTest::newRow("22 beyond 32 bits") << QByteArray("4294967318") << "";
        QTest::newRow("22 below 32 bits") << QByteArray("-4294967274") << "";
        QTest::newRow("22 beyond 32 bits, as text") << QByteArray("\"4294967318\"") << "";
        QTest::newRow("text with an option") << QByteArray("\"22 -oX\"") << "";
        QTest::newRow("fraction") << QByteArray("22.5") << "";
        // This is 2^64 + 22: wrapping at 64 bits would give 22 again.
        QTest::newRow("beyond 64 bits") << QByteArray("18446744073709551638") << "";
        QTest::newRow("boolean") << QByteArray("true") << "";
    }
    void storedPortsAreValidatedAsRead()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, port);
        // The stored bytes are spliced into the JSON unquoted, so a row chooses the JSON type as
        // well as the value: 2222 arrives as a number, "2222" in quotes as a string, and true as a
        // boolean.
        const QJsonObject record =
            QJsonDocument::fromJson("{\"host\":\"web1\",\"username\":\"ops\",\"port\":" + stored + "}").object();
        // The record is read successfully even with a bad port; the refusal and its message come
        // from building the command. The session must therefore carry the bad port along rather
        // than replace it by a default.
        const auto command = TerminalLaunch::sshCommand(*Session::fromJson(record), "0123456789abcdef");
        QCOMPARE(command.has_value(), !port.isEmpty());
        if (command)
            QCOMPARE(command->arguments.at(command->arguments.indexOf("-p") + 1), port);
        else
            QCOMPARE(command.error().description(), QString("The port must be a number from 1 to 65535."));
    }

    // Two connections never share a control socket, however their names read once made safe.
    void controlSocketsAreOnePerConnection_data()
    {
        QTest::addColumn<QString>("hostA");
        QTest::addColumn<QString>("userA");
        QTest::addColumn<QString>("hostB");
        QTest::addColumn<QString>("userB");
        // Joined by dashes with port 22, both rows read "db-22-prod-22-ops", so the readable part
        // alone could not tell them apart.
        QTest::newRow("dashes moved between host and user") << "db-22-prod"
                                                            << "ops"
                                                            << "db"
                                                            << "prod-22-ops";
        // Characters outside the permitted set become "_", so both users read as "CORP_admin" in
        // the file name.
        QTest::newRow("backslash and underscore") << "h"
                                                  << "CORP\\admin"
                                                  << "h"
                                                  << "CORP_admin";
        QTest::newRow("space and underscore") << "web 1"
                                              << "ops"
                                              << "web_1"
                                              << "ops";
        // The hosts differ in their last character, after more than 200 equal ones. A name
        // shortened to fit a socket address loses that character, so the digits at its end must be
        // derived from the full host.
        const QString longHost = QString(200, 'h') + ".example";
        QTest::newRow("long names differing at the end") << longHost + "1"
                                                         << "ops" << longHost + "2"
                                                         << "ops";
    }
    void controlSocketsAreOnePerConnection()
    {
        QFETCH(QString, hostA);
        QFETCH(QString, userA);
        QFETCH(QString, hostB);
        QFETCH(QString, userB);
        const QString a = TerminalLaunch::controlSocketPath(sshSession(hostA, userA, 22));
        const QString b = TerminalLaunch::controlSocketPath(sshSession(hostB, userB, 22));
        QVERIFY2(a != b, qPrintable(a));
        // The path depends on the connection's values alone: a newly built Session with equal
        // fields gives the same one.
        QCOMPARE(TerminalLaunch::controlSocketPath(sshSession(hostA, userA, 22)), a);
        // The name still reads as the connection it serves.
        const QString readable = "obre-ssh-" + QString(hostA).replace(QRegularExpression("[^A-Za-z0-9._-]"), "_");
        // At most 40 characters are compared because long names are cut. "obre-ssh-" takes 9 of
        // them, which leaves 31 for the host; a shorter name is compared whole.
        QVERIFY(QFileInfo(a).fileName().startsWith(readable.left(40)));
        // The size is taken after encodeName because the limit counts bytes, not characters. With
        // 17 bytes set aside, the path itself may take 90.
        for (const QString &path : {a, b}) {
            QCOMPARE(QFileInfo(path).absolutePath(), AppPaths::runtimeDirectory());
            // ssh binds the master under this name plus 17 bytes before it renames it into
            // place; a socket address holds 107 bytes and a NUL.
            QVERIFY2(QFile::encodeName(path).size() + 17 <= 107, qPrintable(path));
        }
    }

    // The socket name is built from the stored port and the command line from the effective one. A
    // session stored with 0 and one stored with 22 thus connect to the same port but use different
    // sockets.
    void storedPortZeroMeansTwentyTwoButKeepsTheSocketName()
    {
        const Session session = sshSession("web1", "ops", 0);
        const auto command = TerminalLaunch::sshCommand(session, "0123456789abcdef");
        QVERIFY(command);
        QCOMPARE(command->arguments.at(command->arguments.indexOf("-p") + 1), QString("22"));
        QVERIFY(TerminalLaunch::controlSocketPath(session).contains("/obre-ssh-web1-0-ops-"));
    }

    // Ids name a folder on the remote machine and are placed inside shell text, so they consist of
    // 16 lowercase hex digits, which need no quoting. Two in a row must differ, or two terminals
    // would share a folder.
    void remoteSessionIdsAreFreshHex()
    {
        const QString a = TerminalLaunch::newRemoteSessionId();
        const QString b = TerminalLaunch::newRemoteSessionId();
        QVERIFY(QRegularExpression("^[0-9a-f]{16}$").match(a).hasMatch());
        QVERIFY(a != b);
    }

    void remoteCommandCarriesTheRcFile()
    {
        const QString command = TerminalLaunch::remoteCommand("0123456789abcdef");
        // The temporary name falls back to one made from the shell's process id when mktemp fails.
        QVERIFY(command.startsWith("_MOB_F=$(mktemp 2>/dev/null || echo /tmp/.mob_$$); export _MOB_F; echo "));
        // The status of bash is saved before rm, which would overwrite "$?". The login shell takes
        // over only when that status is not zero, so a normal exit ends the session.
        QVERIFY(command.endsWith(" | base64 -d > \"$_MOB_F\"; bash --rcfile \"$_MOB_F\" -i; _MOB_E=$?; "
                                 "rm -f \"$_MOB_F\" 2>/dev/null; [ \"$_MOB_E\" -ne 0 ] && exec \"$SHELL\" -i"));
        // Base64 contains no blanks, quotes or dollar signs, so the rc file passes through the
        // remote shell unquoted and \S+ captures the whole payload.
        const QString payload = QRegularExpression("; echo (\\S+) \\| base64 -d").match(command).captured(1);
        const QByteArray rc = QByteArray::fromBase64(payload.toLatin1());
        QCOMPARE(rc, TerminalLaunch::remoteRcFile("0123456789abcdef"));
        // Colours are set before the user's rc files run, so their tools see them.
        QVERIFY(rc.startsWith("export TERM=xterm-256color\nexport COLORTERM=truecolor\n"));
        QVERIFY(rc.contains("_OBRE_SID=\"0123456789abcdef\"\n"));
        // The clean-up is tied to EXIT, so it runs however the commands typed into the shell end
        // it.
        QVERIFY(rc.endsWith("trap '_obre_cleanup' EXIT"));
    }

    // The remote command run by a real bash: the rc file makes the session folder with "pid",
    // "ready" and "ack", a step that stages the next one has that one run after it without a
    // second trigger, and leaving bash with a failing status hands over to "$SHELL" once the
    // folder and the temporary rc file are gone.
    void remoteCommandRunsTheBridgeAndFallsBackToTheLoginShell()
    {
        const QString id = QStringLiteral("00112233445566ff");
        const QString home = test::TestHome::current().root() + "/bridge-home";
        const QString folder = home + "/.obre/sessions/" + id;
        // The session folder is made ahead of the shell so that a step is already waiting when the
        // trigger is typed.
        QVERIFY(QDir().mkpath(folder));
        QFile pending(folder + "/pending.sh");
        QVERIFY(pending.open(QIODevice::WriteOnly));
        // The first step writes the second over the same file name. The doubled backslashes leave
        // "\n" for the remote printf, which turns it into line breaks, so the new file has two
        // lines: an echo and "exit 7".
        pending.write("echo first-step; printf 'echo second-step\\nexit 7\\n' > \"$_OBRE_SDIR/pending.sh\"\n");
        pending.close();
        QFile shell(home + "/login-shell");
        QVERIFY(shell.open(QIODevice::WriteOnly));
        // Stands in for the login shell and records its arguments, so the file "fallback" proves
        // both that it was started and how.
        shell.write("#!/bin/sh\necho \"$*\" > \"$HOME/fallback\"\n");
        shell.close();
        // The hand-over uses exec, which needs a file its owner may execute.
        QVERIFY(shell.setPermissions(shell.permissions() | QFileDevice::ExeOwner));

        // The environment is built from nothing, so the developer's own HOME, SHELL and locale
        // cannot influence the run.
        QProcessEnvironment env;
        env.insert("HOME", home);
        env.insert("PATH", "/usr/bin:/bin");
        env.insert("SHELL", shell.fileName());
        QProcess remote;
        remote.setProcessEnvironment(env);
        remote.start("/bin/sh", {"-c", TerminalLaunch::remoteCommand(id)});
        QVERIFY(remote.waitForStarted());
        // These lines are what a user would type. One trigger must run both steps, and the step's
        // "exit 7" must not end the shell, since the lines after it still have to run. What the
        // session folder holds is copied to the home folder first, because "exit 3" starts the
        // clean-up that deletes it.
        remote.write("__obre_run_pending\n"
                     "ls \"$_OBRE_SDIR\" > \"$HOME/listed\"; cat \"$_OBRE_SDIR/result\" > \"$HOME/status\"\n"
                     "cat \"$_OBRE_SDIR/pid\" > \"$HOME/pid\"; echo \"$_MOB_F\" > \"$HOME/rcfile\"; echo \"$$\" > \"$HOME/bash\"\n"
                     "exit 3\n");
        remote.closeWriteChannel();
        QVERIFY(remote.waitForFinished(60000));
        // A file that could not be opened reads as "<missing>", so a failed comparison shows that
        // instead of an empty string.
        const auto read = [&home](const QString &name) {
            QFile file(home + "/" + name);
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<missing>");
        };
        const QString out = QString::fromUtf8(remote.readAllStandardOutput());
        QVERIFY2(out.contains("first-step") && out.contains("second-step"), qPrintable(out));
        QVERIFY2(out.indexOf("first-step") < out.indexOf("second-step"), qPrintable(out));
        QCOMPARE(read("status"), QStringLiteral("7\n")); // the status of the step that ran last
        const QStringList listed = read("listed").split(u'\n', Qt::SkipEmptyParts);
        // The list was taken while the shell still ran, so it shows the folder in use. A staged
        // step is gone from it once it has been picked up.
        for (const char *name : {"ack", "pid", "ready", "result"})
            QVERIFY2(listed.contains(QLatin1String(name)), qPrintable(listed.join(u',')));
        QVERIFY(!listed.contains("pending.sh"));
        // The pid file must name the interactive bash itself, whose "$$" was written next to it,
        // and not the outer sh.
        QCOMPARE(read("pid"), read("bash"));
        // Guards the next check: with an empty path, "does not exist" would pass without proving
        // anything.
        QVERIFY(QFileInfo(read("rcfile").trimmed()).fileName().size() > 0);
        QVERIFY2(!QFileInfo::exists(read("rcfile").trimmed()), qPrintable(read("rcfile")));
        QVERIFY(!QFileInfo::exists(folder));
        QCOMPARE(read("fallback"), QStringLiteral("-i\n"));
    }

    // The rc file leaves the remote shell a locale the machine has, or none, and bash starts
    // without a setlocale warning (it used to force en_US.UTF-8 wherever it was missing).
    void remoteRcFileKeepsOnlyInstalledLocales_data()
    {
        QTest::addColumn<QString>("lcAll"); // empty: not set
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("expected"); // the shell's "$LC_ALL|$LANG"; <utf8>: the first installed
        // (An LC_ALL the machine lacks already in bash's environment makes bash itself warn
        // before any rc file runs: ssh sends none.)
        QTest::newRow("a missing LANG") << "" << "xx_YY.UTF-8" << "|<utf8>";
        // LC_ALL stays unset and LANG gets a default, so the shell prints an empty part, the bar
        // and then the locale, such as "|C.UTF-8".
        QTest::newRow("nothing set") << "" << "" << "|<utf8>";
        QTest::newRow("installed LANG stays") << "" << "C.UTF-8" << "|C.UTF-8";
        // Each variable is judged by itself: LC_ALL keeps its spelling "C.utf8" while the missing
        // LANG beside it is replaced.
        QTest::newRow("installed LC_ALL stays") << "C.utf8" << "xx_YY.UTF-8" << "C.utf8|<utf8>";
    }
    void remoteRcFileKeepsOnlyInstalledLocales()
    {
        QFETCH(QString, lcAll);
        QFETCH(QString, lang);
        QFETCH(QString, expected);
        const QString home = test::TestHome::current().root() + "/remote-home";
        QVERIFY(QDir().mkpath(home));
        QFile rc(home + "/rc");
        QVERIFY(rc.open(QIODevice::WriteOnly));
        rc.write(TerminalLaunch::remoteRcFile("0123456789abcdef"));
        rc.close();
        QProcessEnvironment env;
        env.insert("HOME", home);
        env.insert("PATH", "/usr/bin:/bin");
        // An empty column leaves the variable out altogether, since unset and set to nothing are
        // different cases for a shell.
        if (!lcAll.isEmpty())
            env.insert("LC_ALL", lcAll);
        if (!lang.isEmpty())
            env.insert("LANG", lang);
        QProcess bash;
        bash.setProcessEnvironment(env);
        // Bash reads the rc file only when interactive, so "-i" is needed beside "-c". The bar in
        // the format keeps an empty LC_ALL visible in the output.
        bash.start("/bin/bash", {"--rcfile", rc.fileName(), "-i", "-c", "printf '%s|%s' \"$LC_ALL\" \"$LANG\""});
        QVERIFY(bash.waitForFinished(60000));
        // The preferred locale may be missing on the test machine, so the expected text is settled
        // at run time in the order the rc file is held to.
        const QString utf8 = TerminalLaunch::isLocaleInstalled("en_US.UTF-8") ? "en_US.UTF-8" : "C.UTF-8";
        QCOMPARE(QString::fromUtf8(bash.readAllStandardOutput()), QString(expected).replace("<utf8>", utf8));
        QVERIFY2(!bash.readAllStandardError().contains("setlocale"), qPrintable(lcAll + " " + lang));
    }

    void localShellByShell_data()
    {
        QTest::addColumn<QString>("shell");
        QTest::addColumn<bool>("bundled");
        QTest::addColumn<QStringList>("arguments"); // "<rc>" stands for the written rc file
        QTest::addColumn<bool>("zdotdir");
        QTest::newRow("bash") << "/bin/bash" << true << QStringList{"--rcfile", "<rc>", "-i"} << false;
        QTest::newRow("zsh") << "/usr/bin/zsh" << true << QStringList{"-l", "-i"} << true;
        QTest::newRow("bash, own start-up files") << "/bin/bash" << false << QStringList{"-l"} << false;
        QTest::newRow("zsh, own start-up files") << "/usr/bin/zsh" << false << QStringList{"-l"} << false;
        // The bundled configuration is asked for here too, yet a shell that is neither bash nor
        // zsh is started as a plain login shell.
        QTest::newRow("other shell") << "/usr/bin/fish" << true << QStringList{"-l"} << false;
    }
    void localShellByShell()
    {
        QFETCH(QString, shell);
        QFETCH(bool, bundled);
        QFETCH(QStringList, arguments);
        QFETCH(bool, zdotdir);
        const QString folder = test::TestHome::current().root() + "/shell-config";
        QProcessEnvironment app;
        // TERM is set to a value that must be overridden, LANG to one that must survive, so
        // replaced and inherited variables can be told apart.
        app.insert("HOME", "/home/op");
        app.insert("LANG", "de_DE.UTF-8");
        app.insert("TERM", "dumb");
        app.insert("PATH", "/usr/bin:/bin");
        // Deciding here which locales exist makes the result the same on machines with different
        // locales installed.
        const auto installed = [](const QString &name) { return name == "en_US.UTF-8" || name == "de_DE.UTF-8"; };
        const TerminalCommand command = TerminalLaunch::localShellCommand(app,
                                                                          {.useBundledShellConfiguration = bundled,
                                                                           .configurationDirectory = folder,
                                                                           .shell = shell,
                                                                           .localeInstalled = installed});
        QCOMPARE(command.program, shell);
        const qsizetype rc = arguments.indexOf("<rc>");
        // The placeholder is swapped for the real path because the folder is known only at run
        // time. The rc file must exist by the time the command is returned, as bash opens it at
        // start.
        if (rc >= 0) {
            arguments[rc] = folder + "/bashrc";
            QVERIFY(QFile::exists(folder + "/bashrc"));
            // Neither the group nor others may read the written file.
            QCOMPARE(QFile(folder + "/bashrc").permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                     QFileDevice::Permissions());
        }
        QCOMPARE(command.arguments, arguments);
        QCOMPARE(command.environment.contains("ZDOTDIR"), zdotdir);
        QCOMPARE(command.environment.contains("OBRE_HOME_ZSHRC"), zdotdir);
        // Zsh has no option for another rc file; it looks for .zshrc in ZDOTDIR instead. That
        // hides the user's own, so its path travels in a second variable.
        if (zdotdir) {
            QVERIFY(QFile::exists(command.environment.value("ZDOTDIR") + "/.zshrc"));
            QCOMPARE(command.environment.value("OBRE_HOME_ZSHRC"), QString("/home/op/.zshrc"));
        }
        QCOMPARE(command.environment.value("TERM"), QString("xterm-256color"));
        QCOMPARE(command.environment.value("COLORTERM"), QString("truecolor"));
        QCOMPARE(command.environment.value("LANG"), QString("de_DE.UTF-8"));
        // LC_ALL was not set by the application, so it gets the default although LANG names
        // another installed locale.
        QCOMPARE(command.environment.value("LC_ALL"), QString("en_US.UTF-8"));
        QCOMPARE(command.environment.value("PATH"), QString("/usr/bin:/bin"));
        QCOMPARE(command.workingDirectory, QString("/home/op"));
    }

    // The shell's LC_ALL and LANG name only locales the machine has: the application's own
    // when installed, else "en_US.UTF-8", else "C.UTF-8".
    void localShellLocale_data()
    {
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("appLcAll"); // empty: not set
        QTest::addColumn<QString>("appLang");
        QTest::addColumn<QString>("lcAll");
        QTest::addColumn<QString>("lang");
        const QStringList both{"C.UTF-8", "en_US.UTF-8"};
        const QStringList cOnly{"C.UTF-8"};
        QTest::newRow("en_US installed") << both << ""
                                         << ""
                                         << "en_US.UTF-8"
                                         << "en_US.UTF-8";
        QTest::newRow("en_US missing") << cOnly << ""
                                       << ""
                                       << "C.UTF-8"
                                       << "C.UTF-8";
        // LC_ALL does not borrow from LANG: en_US is not installed, so it falls to "C.UTF-8" while
        // LANG keeps "de_DE.UTF-8".
        QTest::newRow("the application's installed LANG stays") << QStringList{"C.UTF-8", "de_DE.UTF-8"} << ""
                                                                << "de_DE.UTF-8"
                                                                << "C.UTF-8"
                                                                << "de_DE.UTF-8";
        QTest::newRow("a missing LANG is replaced") << cOnly << ""
                                                    << "de_DE.UTF-8"
                                                    << "C.UTF-8"
                                                    << "C.UTF-8";
        QTest::newRow("a missing LC_ALL is replaced") << both << "fr_FR.UTF-8"
                                                      << ""
                                                      << "en_US.UTF-8"
                                                      << "en_US.UTF-8";
        // The application's LC_ALL wins over the preferred default although en_US is installed,
        // while the unset LANG still gets that default.
        QTest::newRow("an installed LC_ALL stays") << both << "C.UTF-8"
                                                   << ""
                                                   << "C.UTF-8"
                                                   << "en_US.UTF-8";
    }
    void localShellLocale()
    {
        QFETCH(QStringList, installed);
        QFETCH(QString, appLcAll);
        QFETCH(QString, appLang);
        QFETCH(QString, lcAll);
        QFETCH(QString, lang);
        QProcessEnvironment app;
        if (!appLcAll.isEmpty())
            app.insert("LC_ALL", appLcAll);
        if (!appLang.isEmpty())
            app.insert("LANG", appLang);
        const TerminalCommand command = TerminalLaunch::localShellCommand(
            app,
            {.useBundledShellConfiguration = false, .shell = "/bin/bash", .localeInstalled = [&](const QString &name) {
                 return installed.contains(name);
             }});
        QCOMPARE(command.environment.value("LC_ALL"), lcAll);
        QCOMPARE(command.environment.value("LANG"), lang);
    }

    // With this machine's own locales bash starts without a setlocale warning.
    void localShellStartsWithoutLocaleWarnings()
    {
        // Checks the lookup on a name expected on the machine and on one that is made up, since
        // the command below relies on it.
        QVERIFY(TerminalLaunch::isLocaleInstalled("C.UTF-8"));
        QVERIFY(!TerminalLaunch::isLocaleInstalled("xx_YY.UTF-8"));
        QProcessEnvironment app = QProcessEnvironment::systemEnvironment();
        // Both variables are taken out so that bash starts with the locales chosen by the code,
        // not with the ones this test was started under.
        app.remove("LC_ALL");
        app.remove("LANG");
        const TerminalCommand command =
            TerminalLaunch::localShellCommand(app, {.useBundledShellConfiguration = false, .shell = "/bin/bash"});
        QProcess bash;
        bash.setProcessEnvironment(command.environment);
        bash.start("/bin/bash", {"-c", "true"});
        QVERIFY(bash.waitForFinished(60000));
        // Bash writes its locale warning to standard error at start, and "true" writes nothing, so
        // the stream must be empty.
        QCOMPARE(QString::fromUtf8(bash.readAllStandardError()), QString());
    }

    // A program in place of the shell: found on PATH, its arguments passed as given, so shell
    // syntax in a name from elsewhere stays text.
    void localProgramRunsItsArgumentsAsGiven()
    {
        // The first argument is printf's format, which printf reuses for each further argument.
        // Three remain, so the output is each followed by a bar. Had a shell been in between,
        // "$(id)" and the backquotes would have been run.
        const QStringList arguments{"%s|", "$(id)", "a b", "it's;`x`"};
        const TerminalCommand command = terminalProgramCommand("printf", arguments);
        QVERIFY(QFileInfo(command.program).isAbsolute());
        QCOMPARE(command.arguments, arguments);
        QCOMPARE(command.environment.value("TERM"), "xterm-256color");
        QProcess child;
        child.setProcessEnvironment(command.environment);
        child.start(command.program, command.arguments);
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()), "$(id)|a b|it's;`x`|");
        // A path is kept as it is.
        QCOMPARE(terminalProgramCommand("/bin/true", {}).program, "/bin/true");
    }

    void loginShellComesFromThePasswordDatabase()
    {
        // The path must be executable because a local shell falls back to it when SHELL is unset
        // or names no program.
        const QString shell = TerminalLaunch::loginShell();
        QVERIFY(QFileInfo(shell).isExecutable());
    }

    // Without a shell given, the one SHELL names starts; unset or naming no program, the
    // password database's.
    void localShellIsTheOneShellNames_data()
    {
        QTest::addColumn<QString>("shellVariable"); // empty: unset
        QTest::addColumn<QString>("program");       // <login>: loginShell()
        QTest::newRow("named") << "/bin/sh" << "/bin/sh";
        QTest::newRow("unset") << "" << "<login>";
        QTest::newRow("no such program") << "/nonexistent/zsh" << "<login>";
    }
    void localShellIsTheOneShellNames()
    {
        QFETCH(QString, shellVariable);
        QFETCH(QString, program);
        QProcessEnvironment app;
        app.insert("HOME", "/home/op");
        if (!shellVariable.isEmpty())
            app.insert("SHELL", shellVariable);
        const TerminalCommand command =
            TerminalLaunch::localShellCommand(app, {.useBundledShellConfiguration = false});
        // The login shell differs between machines, so the marker is resolved when the test runs.
        QCOMPARE(command.program, program == "<login>" ? TerminalLaunch::loginShell() : program);
        QCOMPARE(command.arguments, QStringList{"-l"});
        QVERIFY(!command.environment.contains("ZDOTDIR"));
    }

    void droppedPathsAreShellQuoted_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QString>("typed");
        // A single quote cannot stand inside single quotes, so it is written as: close, escaped
        // quote, reopen. The name it's becomes 'it'\''s', and a blank separates the paths.
        QTest::newRow("space and quote") << QStringList{"/tmp/a b", "/tmp/it's"} << "'/tmp/a b' '/tmp/it'\\''s'";
        QTest::newRow("shell syntax stays text") << QStringList{"/tmp/$(rm -rf ~);`x`"} << "'/tmp/$(rm -rf ~);`x`'";
        QTest::newRow("one path") << QStringList{"/tmp/x"} << "'/tmp/x'";
    }
    void droppedPathsAreShellQuoted()
    {
        QFETCH(QStringList, paths);
        QFETCH(QString, typed);
        QCOMPARE(TerminalLaunch::shellQuotedPaths(paths), typed);
    }
};

OBRE_TEST(TerminalLaunchTest)
#include "TerminalLaunchTest.moc"
