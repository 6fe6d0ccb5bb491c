/*
 * Drives the SSH bash driver through whole steps on an sshd fixture that is started once and
 * shared by the cases. Each case builds driver options and a request aimed at the fixture, changes
 * what it wants to test, and starts the run; the driver's events are collected in a recorder while
 * the Qt event loop turns. The verdict comes from the order, bytes and final status of those
 * events. Since the host is this same machine, files and process ids the remote script leaves
 * behind are checked directly. The fixture has to be running before a request or options can be
 * built.
 */
#include "TestRegistry.h"

#include "FreePort.h"
#include "RunProgram.h"
#include "HostilePlaceholders.h"
#include "RunbookTestSupport.h"
#include "SshdFixture.h"
#include "TestExpected.h"
#include "runbooks/drivers/BashSSHDriver.h"
#include "runbooks/drivers/RunbookDriverRegistry.h"
#include "runbooks/drivers/RunbookPlaceholders.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace obre;
using namespace obre::test;
using namespace std::chrono_literals;

namespace {

// The events of one run, and the run's handle.
struct Recorded {
    // In the order of delivery, which the cases rely on: the command line is looked for first and
    // the finished event last.
    QList<RunbookDriverEvent> events;
    // Set once driver.run() has returned, so events delivered during that call are recorded while
    // this is still null.
    std::shared_ptr<RunbookDriverRun> handle;

    // Looks at the newest event alone, so an event that came after the finished one would turn
    // this false again.
    bool finished() const { return !events.isEmpty() && events.last().kind == RunbookDriverEvent::Kind::finished; }
    // Needs at least one event, as QList::last() must not be called on an empty list.
    const RunbookDriverEvent &last() const { return events.last(); }
    // Joins the pieces of one kind in the order they came, so a comparison doesn't depend on how
    // the output was cut into events.
    QByteArray bytes(RunbookDriverEvent::Kind kind) const
    {
        QByteArray all;
        for (const RunbookDriverEvent &event : events) {
            if (event.kind == kind)
                all += event.bytes;
        }
        return all;
    }
    // The cast lets QCOMPARE, which wants the same type on both sides, take a plain number.
    int count(RunbookDriverEvent::Kind kind) const
    {
        return int(std::count_if(events.cbegin(), events.cend(), [&](const auto &e) { return e.kind == kind; }));
    }
};

} // namespace

// The SSH bash driver against a real sshd on 127.0.0.1: key and password logins, the script's
// own status, ssh's failures with their cause, the time limit and a cancel that stop the
// remote script too, and hostile values that stay data.
// A step time limit that a loaded machine's login still fits in.
constexpr qint64 timeLimitStepSeconds = 10;

class BashSSHDriverTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SshdFixture> m_sshd;
    QString m_work;

    // With withKey false, public key login is switched off altogether, so a password case can't
    // pass by way of a key. The grace is the wait between asking the script to stop and killing
    // it; the time limit cases shorten it.
    BashSSHDriver::Options options(bool withKey = true, std::chrono::milliseconds grace = 3000ms) const
    {
        BashSSHDriver::Options o;
        o.knownHostsPath = m_sshd->knownHostsPath();
        // Cuts ssh off from the machine it runs on: no configuration files, no system-wide known
        // hosts, and no agent that could offer keys of its own.
        o.leadingOptions = {QStringLiteral("-F"), QStringLiteral("/dev/null"), QStringLiteral("-o"),
                            QStringLiteral("GlobalKnownHostsFile=/dev/null"), QStringLiteral("-o"),
                            QStringLiteral("IdentityAgent=none")};
        // IdentitiesOnly keeps ssh to the key named here, so the default keys of whoever runs the
        // tests aren't tried.
        if (withKey)
            o.leadingOptions << QStringLiteral("-i") << m_sshd->clientKeyPath() << QStringLiteral("-o")
                             << QStringLiteral("IdentitiesOnly=yes");
        else
            o.leadingOptions << QStringLiteral("-o") << QStringLiteral("PubkeyAuthentication=no");
        o.killGrace = grace;
        return o;
    }

    // The script goes into the body as it stands. A case with placeholders has to fill them itself
    // and set both scriptBody and scriptVariables.
    RunbookDriverRequest request(const QString &script, qint64 timeoutSeconds = 60) const
    {
        Session session;
        session.name = QStringLiteral("fixture");
        session.host = m_sshd->host();
        session.port = m_sshd->port();
        session.username = m_sshd->userName();
        RunbookDriverRequest r;
        r.step = RunbookPipelineStep::make(QStringLiteral("step"), RunbookRuntime::bash, script);
        r.step.timeoutSeconds = timeoutSeconds;
        r.scriptBody = script;
        r.target = RunbookResolvedTarget::ofSession(session, {});
        return r;
    }

    // Returns without waiting for the end, for cases that act while the script is running.
    static std::shared_ptr<Recorded> start(BashSSHDriver &driver, const RunbookDriverRequest &request)
    {
        auto recorded = std::make_shared<Recorded>();
        // The recorder owns the run's handle. A callback with a strong pointer could close a
        // circle of owners that is never freed; with the weak one, an event that comes after the
        // recorder is gone is dropped.
        std::weak_ptr<Recorded> weak = recorded;
        recorded->handle = driver.run(request, [weak](const RunbookDriverEvent &event) {
            if (auto r = weak.lock())
                r->events << event;
        });
        return recorded;
    }

    // Waits with the event loop turning. When the deadline passes it warns and still returns the
    // recorder, so a caller has to check finished() before it trusts the last event.
    std::shared_ptr<Recorded> runToEnd(BashSSHDriver &driver, const RunbookDriverRequest &request)
    {
        auto recorded = start(driver, request);
        if (!QTest::qWaitFor([&] { return recorded->finished(); }, runDeadlineMs))
            qWarning() << "no finished event";
        return recorded;
    }

private slots:
    // Qt Test calls this once before the other cases and runs none of them if it fails, so the
    // helpers can use m_sshd without a null check.
    void initTestCase()
    {
        m_sshd = std::make_unique<SshdFixture>(SshdFixture::Options{true, {}});
        const auto started = m_sshd->start();
        QVERIFY2(started, errorText(started));
        m_work = makeTestFolder(QStringLiteral("rb-ssh"));
    }

    // Ends the fixture right after the last case instead of leaving it to the destruction of the
    // test object.
    void cleanupTestCase() { m_sshd.reset(); }

    void stepSucceedsWithItsVariables()
    {
        BashSSHDriver driver(options());
        auto r = request(QStringLiteral("echo \"out:$REGION:$TOKEN\"\necho warn >&2\n"));
        // The space here and the apostrophe in the secret below would split or end a word if the
        // values reached the remote shell unquoted.
        r.interpolatedEnvVars.insert(QStringLiteral("REGION"), QStringLiteral("eu west"));
        r.interpolatedEnvVars.insert(QStringLiteral("TOKEN"), QStringLiteral("plain"));
        // Has the name of the variable above, and its value must win: the script prints s3cr3t'x
        // and not plain.
        r.resolvedSecrets.insert(QStringLiteral("TOKEN"),
                                 {QStringLiteral("TOKEN"), Credential::DeliveryMode::envVar, QStringLiteral("s3cr3t'x")});
        // Not delivered as an environment variable, so its name must be missing from the command
        // line below.
        r.resolvedSecrets.insert(QStringLiteral("KUBE"),
                                 {QStringLiteral("KUBE"), Credential::DeliveryMode::kubectlToken, QStringLiteral("kt")});
        auto rec = runToEnd(driver, r);
        QVERIFY(rec->finished());
        QCOMPARE(rec->events.first().kind, RunbookDriverEvent::Kind::command);
        // TOKEN stands twice, once for the variable and once for the secret, and each value is
        // masked.
        QCOMPARE(rec->events.first().text,
                 QStringLiteral("REGION=*** TOKEN=*** TOKEN=*** ssh -p %1 %2@127.0.0.1 bash -s (3 lines on stdin)")
                     .arg(m_sshd->port())
                     .arg(m_sshd->userName()));
        QCOMPARE(rec->bytes(RunbookDriverEvent::Kind::stdOut), QByteArray("out:eu west:s3cr3t'x\n"));
        QCOMPARE(rec->bytes(RunbookDriverEvent::Kind::stdErr), QByteArray("warn\n"));
        QCOMPARE(rec->last(), RunbookDriverEvent::finished(0, std::nullopt));
        QCOMPARE(rec->count(RunbookDriverEvent::Kind::finished), 1);
    }

    // Steps on one host share one login, through a socket in a folder only this user enters;
    // a folder someone else could enter is made private first.
    void stepsShareOneLogin()
    {
        const QString control = m_work + QStringLiteral("/control");
        QVERIFY(QDir().mkpath(control));
        // Qt's permission flags are hexadecimal digits, so 0x7777 is read, write and enter for
        // everyone, which is mode 0777 on disk. The driver has to bring it down to the 0700
        // checked below.
        QVERIFY(QFile::setPermissions(control, QFile::Permissions(0x7777)));
        BashSSHDriver::Options o = options();
        o.enableControlMaster = true;
        o.controlDirectory = control;
        BashSSHDriver driver(o);
        const auto logins = [&] { return m_sshd->log().count("Accepted publickey"); };
        // The log also holds the logins of earlier cases, so only the growth counts.
        const qsizetype before = logins();
        for (int i = 0; i < 3; ++i) {
            auto rec = runToEnd(driver, request(QStringLiteral("echo step %1\n").arg(i)));
            QCOMPARE(rec->bytes(RunbookDriverEvent::Kind::stdOut), QStringLiteral("step %1\n").arg(i).toUtf8());
            QCOMPARE(rec->last(), RunbookDriverEvent::finished(0, std::nullopt));
        }
        // The log line may appear after the steps have ended, hence the wait. Three steps must add
        // one accepted key; separate logins would add three.
        QTRY_COMPARE_WITH_TIMEOUT(logins() - before, qsizetype(1), runDeadlineMs);
        QCOMPARE(modeOf(control), 0700);
        const auto target = BashSSHDriver::target(request(QStringLiteral("true")).target.session);
        QVERIFY(target);
        // ssh itself replaces %C by a hash that identifies the connection, so the argument must
        // still contain it unexpanded. The ssh call after this uses the same path to tell the
        // shared connection to exit.
        QVERIFY(driver.arguments(*target, 5).contains(QStringLiteral("ControlPath=") + control + QStringLiteral("/%C")));
        (void)runProgram(QStringLiteral("/usr/bin/ssh"), {QStringLiteral("-o"), QStringLiteral("ControlPath=") + control + QStringLiteral("/%C"),
                                                  QStringLiteral("-p"), QString::number(m_sshd->port()), QStringLiteral("-O"),
                                                  QStringLiteral("exit"), m_sshd->userName() + QStringLiteral("@127.0.0.1")});
    }

    void passwordLoginThroughAskpass()
    {
        // The account depends on the machine, so its absence skips the case with the fixture's
        // reason instead of failing it.
        if (!m_sshd->hasPasswordUser())
            QSKIP(qPrintable(m_sshd->passwordUserUnavailableReason()));
        BashSSHDriver driver(options(false));
        auto r = request(QStringLiteral("id -un"));
        r.target.session.username = m_sshd->passwordUser();
        // The wrong password is inserted first, under the later name. The login must still
        // succeed, so the secret named A has to reach ssh whatever the order of insertion.
        r.resolvedSecrets.insert(QStringLiteral("B"),
                                 {QStringLiteral("B"), Credential::DeliveryMode::sshAskpass, QStringLiteral("wrong")});
        r.resolvedSecrets.insert(QStringLiteral("A"),
                                 {QStringLiteral("A"), Credential::DeliveryMode::sshAskpass, m_sshd->password()});
        auto rec = runToEnd(driver, r);
        QVERIFY(rec->finished());
        // The script prints the name of the user it runs as, which shows that the login was made
        // with the password account.
        QCOMPARE(rec->bytes(RunbookDriverEvent::Kind::stdOut), m_sshd->passwordUser().toUtf8() + '\n');
        QCOMPARE(rec->last(), RunbookDriverEvent::finished(0, std::nullopt));
        QVERIFY(!rec->events.first().text.contains(m_sshd->password()));
    }

    // The script's own failure keeps its status, even when its words look like ssh's.
    void scriptFailureKeepsItsStatus()
    {
        BashSSHDriver driver(options());
        // 20 000 bytes of standard error, then words the classifier knows.
        auto rec = runToEnd(driver, request(QStringLiteral(
                                        "head -c 20000 /dev/zero | tr '\\0' e >&2\n"
                                        "echo 'ls: cannot access x: No such file or directory' >&2\nexit 3\n")));
        QVERIFY(rec->finished());
        // The last line has 46 characters and a newline, 47 bytes. The sum shows that standard
        // error is delivered in full, however little of it is used to judge a failure.
        QCOMPARE(rec->bytes(RunbookDriverEvent::Kind::stdErr).size(), 20000 + 47);
        QCOMPARE(rec->last(), RunbookDriverEvent::finished(3, std::nullopt));
    }

    // What is judged of standard error is its newest 8192 bytes: words after a long output are
    // still read, whatever came first.
    void classifiesTheNewestStandardError()
    {
        BashSSHDriver driver(options());
        // 255 is the status ssh uses for its own errors, so here, unlike with the 3 above,
        // standard error is read for a cause. The 20000 bytes in front are more than the 8192 that
        // count, so a reader that kept the oldest part would see nothing but the letter e.
        auto rec = runToEnd(driver, request(QStringLiteral(
                                        "head -c 20000 /dev/zero | tr '\\0' e >&2\n"
                                        "echo 'ssh: connect to host db port 22: Connection refused' >&2\nexit 255\n")));
        QVERIFY(rec->finished());
        QCOMPARE(rec->last().exitCode, std::optional<qint32>(255));
        QVERIFY(rec->last().failure);
        QCOMPARE(rec->last().failure->cause, ConnectivityFailureCause::connectionRefused);
    }

    void sshFailureCarriesTheClassifiersCause()
    {
        BashSSHDriver driver(options());
        auto r = request(QStringLiteral("true"));
        // Nothing is expected to listen on this port, so ssh is refused before any login and the
        // script never starts.
        r.target.session.port = freeLoopbackPort();
        auto rec = runToEnd(driver, r);
        QVERIFY(rec->finished());
        QCOMPARE(rec->last().exitCode, std::optional<qint32>(255));
        QVERIFY(rec->last().failure);
        QCOMPARE(rec->last().failure->kind, RunbookDriverFailure::Case::connectionFailed);
        QCOMPARE(rec->last().failure->cause, ConnectivityFailureCause::connectionRefused);
        QVERIFY(!rec->last().failure->text.isEmpty());
    }

    // The time limit ends the step as timed out and stops the script on the host as well. The
    // limit counts the login too, so it leaves a loaded machine room to start the script.
    void timeLimitStopsTheRemoteScript()
    {
        BashSSHDriver driver(options(true, 500ms));
        const QString pidFile = m_work + QStringLiteral("/timeout.pid");
        // The script writes its own process id before it sleeps. As sshd runs on this machine,
        // that id can be looked up here after the run.
        auto rec = runToEnd(driver, request(QStringLiteral("echo $$ > %1\nsleep 120\n").arg(pidFile), timeLimitStepSeconds));
        QVERIFY(rec->finished());
        // A step ended by the limit has no exit status, just the failure.
        QCOMPARE(rec->last(), RunbookDriverEvent::finished(std::nullopt, RunbookDriverFailure::timedOut()));
        const qint64 pid = waitForPidFile(pidFile);
        QVERIFY(pid > 0);
        // The finished event can come before the remote shell is gone, so its end is waited for
        // and not expected at once.
        QVERIFY(QTest::qWaitFor([&] { return !processAlive(pid); }, runDeadlineMs));
    }

    // A script that ignores SIGTERM is killed after the grace.
    void timeLimitKillsAScriptThatIgnoresTerm()
    {
        BashSSHDriver driver(options(true, 500ms));
        const QString pidFile = m_work + QStringLiteral("/stubborn.pid");
        // The shell ignores SIGTERM, and the sleeps it starts inherit that, so only SIGKILL can
        // end the loop. The pid is written after the trap is set, so a pid in the file means the
        // signal is already ignored.
        auto rec = runToEnd(driver,
                            request(QStringLiteral("trap '' TERM\necho $$ > %1\nwhile :; do sleep 1; done\n").arg(pidFile), timeLimitStepSeconds));
        QVERIFY(rec->finished());
        QCOMPARE(rec->last().failure, std::optional(RunbookDriverFailure::timedOut()));
        const qint64 pid = waitForPidFile(pidFile);
        QVERIFY(pid > 0);
        QVERIFY(QTest::qWaitFor([&] { return !processAlive(pid); }, runDeadlineMs));
    }

    void cancelMidStepStopsTheRemoteScript()
    {
        BashSSHDriver driver(options());
        const QString pidFile = m_work + QStringLiteral("/cancel.pid");
        auto rec = start(driver, request(QStringLiteral("echo started\necho $$ > %1\nsleep 120\n").arg(pidFile)));
        // The pid file shows that the script has begun. A cancel sent earlier could hit the login
        // instead and would say nothing about stopping a remote script.
        const qint64 pid = waitForPidFile(pidFile);
        QVERIFY(pid > 0);
        QVERIFY(processAlive(pid));
        rec->handle->cancel();
        // No event loop turns between the cancel and this check, so the finished event has to be
        // delivered within cancel() itself.
        QVERIFY(rec->finished());
        QCOMPARE(rec->last(), RunbookDriverEvent::finished(std::nullopt, RunbookDriverFailure::cancelled()));
        QVERIFY(QTest::qWaitFor([&] { return !processAlive(pid); }, runDeadlineMs));
        // Lets the event loop turn a little longer, so a second finished event from the dying ssh
        // would be recorded and counted.
        QTest::qWait(200);
        QCOMPARE(rec->count(RunbookDriverEvent::Kind::finished), 1);
    }

    // A short script travels inside the driver's wrapper, a long one through a temporary file
    // on the host: either way the step has no input, keeps its output, standard error and
    // status, and dies with its ssh.
    void scriptFormsKeepWhatTheStepSaid_data()
    {
        QTest::addColumn<QString>("padding");
        QTest::newRow("short") << QString();
        // One shell comment of 20003 bytes with its newline: it makes the script long without
        // changing what it does.
        QTest::newRow("long") << QStringLiteral("# %1\n").arg(QString(20000, u'x'));
    }

    void scriptFormsKeepWhatTheStepSaid()
    {
        QFETCH(QString, padding);
        BashSSHDriver driver(options());
        // The read must find the end of input at once. If the rest of the script came in on the
        // step's standard input, read would swallow the next line, and neither 'no input' nor the
        // text for standard error would come out as expected.
        auto r = request(padding + QStringLiteral("printf '%s\\n' \"it's $REGION\"\nread -r line || echo 'no input'\n"
                                                   "echo 'to stderr' >&2\nexit 4\n"));
        r.interpolatedEnvVars.insert(QStringLiteral("REGION"), QStringLiteral("eu"));
        auto rec = runToEnd(driver, r);
        QVERIFY(rec->finished());
        QCOMPARE(rec->bytes(RunbookDriverEvent::Kind::stdOut), QByteArray("it's eu\nno input\n"));
        QCOMPARE(rec->bytes(RunbookDriverEvent::Kind::stdErr), QByteArray("to stderr\n"));
        QCOMPARE(rec->last(), RunbookDriverEvent::finished(4, std::nullopt));

        // The row's name is part of the file name, so the long row can't pick up the pid that the
        // short row left.
        const QString pidFile = m_work + QStringLiteral("/form-%1.pid").arg(QString::fromLatin1(QTest::currentDataTag()));
        // The same form of script is now cancelled while it sleeps, to see that the remote shell
        // ends along with its ssh.
        rec = start(driver, request(padding + QStringLiteral("echo $$ > %1\nsleep 120\n").arg(pidFile)));
        const qint64 pid = waitForPidFile(pidFile);
        QVERIFY(pid > 0);
        rec->handle->cancel();
        QCOMPARE(rec->last(), RunbookDriverEvent::finished(std::nullopt, RunbookDriverFailure::cancelled()));
        QVERIFY(QTest::qWaitFor([&] { return !processAlive(pid); }, runDeadlineMs));
    }

    // Hostile parameter and target values reach the script as data.
    void hostileValuesStayData()
    {
        BashSSHDriver driver(options());
        const QString marker = m_work + QStringLiteral("/pwned");
        // Each %1 becomes the marker path, so a closed quote, a $( ) or a backtick that took
        // effect would create the file. The placeholder at the end tests that filled text isn't
        // filled again.
        const QString hostile = QStringLiteral("x'; touch %1; echo '$(touch %1)`touch %1` {{input.other}}").arg(marker);
        auto r = request({});
        // Reaches the script through {{host.name}}. It is a display name, so the connection itself
        // still goes to the fixture.
        r.target.session.name = hostile;
        const QString script = QStringLiteral("printf '%s\\n' {{input.region}} {{host.name}}\nprintf '%s\\n' \"$NOTE\"\n");
        // The second input has a value, so if the placeholder inside the hostile text were filled,
        // the output would show no in its place.
        const QMap<QString, QString> inputs{{QStringLiteral("region"), hostile}, {QStringLiteral("other"), QStringLiteral("no")}};
        auto body = fillScriptPlaceholders(script, r.target, inputs, {});
        QVERIFY(body);
        r.scriptBody = body->script;
        r.scriptVariables = body->variables;
        // The third way in, as an environment variable, which no placeholder filling touches.
        r.interpolatedEnvVars.insert(QStringLiteral("NOTE"), hostile);
        auto rec = runToEnd(driver, r);
        QVERIFY(rec->finished());
        QCOMPARE(rec->last(), RunbookDriverEvent::finished(0, std::nullopt));
        // One line each for the input, the host name and the variable, with every character as it
        // was given.
        QCOMPARE(rec->bytes(RunbookDriverEvent::Kind::stdOut), (hostile + u'\n').repeated(3).toUtf8());
        QVERIFY(!QFile::exists(marker));

        // In every place a placeholder can stand, through the remote shell.
        const QString folder = makeTestFolder(QStringLiteral("rb-ssh-hostile"));
        for (const QString &value : HostilePlaces::values(folder)) {
            const auto filled = fillScriptPlaceholders(HostilePlaces::script(folder), r.target,
                                                       HostilePlaces::inputs(value), {});
            QVERIFY(filled);
            // A new request has the fixture's plain session again; the hostile name in r.target
            // served only to fill the script.
            auto placed = request(filled->script);
            // The filled script and its variables are one result and have to travel together.
            placed.scriptVariables = filled->variables;
            rec = runToEnd(driver, placed);
            QCOMPARE(rec->last(), RunbookDriverEvent::finished(0, std::nullopt));
            QVERIFY2(HostilePlaces::checkAndClear(folder, value), qPrintable(value));
        }
    }

    // Over ssh as well: a value never reaches another program's code, whatever it holds, and
    // the data those programs take still runs on the host.
    void valuesNeverRunInAnotherProgramsCode()
    {
        BashSSHDriver driver(options());
        const QString folder = makeTestFolder(QStringLiteral("rb-ssh-programs"));
        const QString marker = HostilePlaces::marker(folder);
        // A place whose fit is empty accepts no value at all; for the others, fit is a value that
        // must both fill and run.
        for (const EvaluatedPlaces::Place &place : ProgramPlaces::places()) {
            const QString body = QStringLiteral("cd %1 || exit 9\n").arg(shellQuoted(folder)) + place.script + u'\n';
            QStringList values = HostilePlaces::values(folder);
            // Put in front so that ordinary data is tried too. Without it a driver that refused
            // everything would pass.
            if (!place.fit.isEmpty())
                values.prepend(place.fit);
            for (const QString &value : std::as_const(values)) {
                const auto filled = fillScriptPlaceholders(body, request({}).target, {{QStringLiteral("v"), value}}, {});
                // Refusing a hostile value is a good outcome and ends its turn; refusing the fit
                // one fails the case.
                if (!filled) {
                    QVERIFY2(value != place.fit, place.name);
                    continue;
                }
                QVERIFY2(!place.fit.isEmpty(), place.name);
                auto run = request(filled->script);
                run.scriptVariables = filled->variables;
                const auto rec = runToEnd(driver, run);
                QVERIFY2(rec->finished(), place.name);
                // Only the fit value has to end with status 0. A hostile one may make the program
                // fail, as long as the run finishes and the marker isn't there.
                if (value == place.fit)
                    QVERIFY2(rec->last() == RunbookDriverEvent::finished(0, std::nullopt), place.name);
                QVERIFY2(!QFile::exists(marker), qPrintable(QString::fromUtf8(place.name) + u": "_s + value));
            }
        }
    }

    void refusedBeforeLaunch()
    {
        BashSSHDriver driver(options());
        auto r = request(QStringLiteral("true"));
        // A host that begins with a dash would be read by ssh as an option, and this one names a
        // command to run on the local machine.
        r.target.session.host = QStringLiteral("-oProxyCommand=touch /tmp/x");
        auto rec = runToEnd(driver, r);
        QCOMPARE(rec->events.size(), 2);
        QCOMPARE(rec->last().failure->kind, RunbookDriverFailure::Case::launchFailed);

        r = request(QStringLiteral("true"));
        // The semicolon can't be part of a shell variable name and would end a command if the name
        // were written into shell text.
        r.interpolatedEnvVars.insert(QStringLiteral("A;B"), QStringLiteral("1"));
        rec = runToEnd(driver, r);
        QCOMPARE(rec->last().failure->kind, RunbookDriverFailure::Case::launchFailed);

        // An ssh that cannot start: the command, then the launch failure under ssh's usual path
        // whatever program was tried.
        BashSSHDriver::Options missing = options();
        // The folder exists but the program doesn't, so the start itself fails, after the command
        // event has been given.
        missing.program = m_work + QStringLiteral("/no-such-ssh");
        BashSSHDriver absent(missing);
        rec = runToEnd(absent, request(QStringLiteral("true")));
        QCOMPARE(rec->events.size(), 2);
        QCOMPARE(rec->events.first().kind, RunbookDriverEvent::Kind::command);
        QVERIFY(rec->last().failure);
        QCOMPARE(rec->last().failure->kind, RunbookDriverFailure::Case::launchFailed);
        // The prefix is 31 characters long, so a longer text means that a reason follows it.
        QVERIFY2(rec->last().failure->text.startsWith(QStringLiteral("failed to launch /usr/bin/ssh: "))
                     && rec->last().failure->text.size() > 31,
                 qPrintable(rec->last().failure->text));
        QCOMPARE(rec->last().exitCode, std::nullopt);

        // The request still carries the variable A;B from above. The message expected below speaks
        // of the target, so the target has to be judged before the variable names.
        r.target = RunbookResolvedTarget{};
        r.target.kind = RunbookResolvedTarget::Kind::operatorLocal;
        rec = runToEnd(driver, r);
        // A target of the wrong kind gives the finished event alone, without the command line that
        // the refusals above still show.
        QCOMPARE(rec->events,
                 QList{RunbookDriverEvent::finished(
                     std::nullopt, RunbookDriverFailure::launchFailed(QStringLiteral("BashSSHDriver requires a session target")))});
    }
};

OBRE_TEST(BashSSHDriverTest)

#include "BashSSHDriverTest.moc"
