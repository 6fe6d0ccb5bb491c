/*
 * Drives real sign-in, terminal and session actions and then reads the audit file back to see what
 * was written. Each step performs an action, polls until the matching event appears in the file,
 * and only then checks its category and environment. The polling goes through fileEvents, which
 * waits for the shared store's writes and parses the file anew on every call. Random tags in the
 * session names and the import summary keep the steps from matching events that other runs or
 * tests left in the same file.
 */
#include "AppStateHarness.h"
#include "IdentityBackendFixture.h"
#include "TestRegistry.h"
#include "appstate/AppState.h"
#include "logging/AuditLogStore.h"
#include "terminal/TerminalLauncher.h"
#include "terminal/TerminalSession.h"

#include <QFile>
#include <QTest>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace {

// The events of the audit file (the program's own, under the test's data folder) that name
// one of the given targets, or were written by the sign-in of the given user.
QList<AuditEvent> fileEvents()
{
    // Pending writes are waited for before the file is opened, so events already handed to the
    // store can be seen. All events that parse are returned; choosing among them is left to the
    // callers.
    AuditLogStore &audit = AuditLogStore::shared();
    audit.waitForWrites();
    QList<AuditEvent> events;
    QFile file(*audit.logFileURL());
    // A file that can't be opened yet counts as no events, which lets a polling caller simply try
    // again.
    if (!file.open(QIODevice::ReadOnly))
        return events;
    // A line break at the end of the file yields one empty last piece, hence the trimmed check.
    // Lines that don't parse are skipped.
    for (const QByteArray &line : file.readAll().split('\n'))
        if (!line.trimmed().isEmpty())
            if (const auto event = AuditEvent::fromJsonLine(line))
                events.append(*event);
    return events;
}

// The first match in file order is returned, so action and target name together should be unique
// to the step being checked.
std::optional<AuditEvent> findEvent(const QString &action, const QString &targetName)
{
    for (const AuditEvent &event : fileEvents())
        if (event.action == action && event.targetName == targetName)
            return event;
    return std::nullopt;
}

} // namespace

// What a user does on a first day — signs in, opens a local terminal and an SSH one, makes a
// session by hand, imports sessions — lands in the audit file, each under its category and
// with the environment it was aimed at.
class UserActionsAuditTest : public QObject {
    Q_OBJECT
private slots:
    void firstDayIsInTheAuditFile()
    {
        auto backend = IdentityBackendFixture::create();
        auto identity = backend->state();
        IdentityBackendFixture::run(identity->signIn(OBREOAuthProvider::google));
        QCOMPARE(identity->phase().kind, OBREIdentityState::Phase::Kind::authenticated);
        const QString email = identity->session()->user.email;
        // The sign-in event is found by the user's email as its target. Later dereferences of
        // findEvent rely on this poll having succeeded.
        QTRY_VERIFY(findEvent(u"user_signed_in"_s, email));
        QCOMPARE(findEvent(u"user_signed_in"_s, email)->category, AuditCategory::security);

        AppStateHarness harness;
        AppStateServices services = harness.services();
        // AppState is given the same store that fileEvents reads, so its session events end up in
        // the file examined here. This has to be set before the state is built from the services.
        services.audit = &AuditLogStore::shared();
        AppState state(services);

        const QString tag = QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
        Session local = makeSession(u"shell-"_s + tag, SessionType::local, u"localhost"_s);
        Session ssh = makeSession(u"db-"_s + tag, SessionType::ssh, u"127.0.0.1"_s);
        ssh.port = 1; // nothing listens: ssh starts and gives up
        ssh.environment = EnvironmentID::staging;
        {
            // The inner scope keeps both terminals alive while their start events are awaited and
            // destroys them afterwards. The checks below need only the file.
            const TerminalLaunchConfig launch;
            TerminalSession localTerminal;
            localTerminal.resize(24, 80);
            startShellProcess(local, localTerminal, launch);
            TerminalSession sshTerminal;
            sshTerminal.resize(24, 80);
            startShellProcess(ssh, sshTerminal, launch);
            QTRY_VERIFY(findEvent(u"terminal_opened"_s, local.name));
            QTRY_VERIFY(findEvent(u"ssh_connect_started"_s, ssh.name));
        }
        const AuditEvent opened = *findEvent(u"terminal_opened"_s, local.name);
        QCOMPARE(opened.category, AuditCategory::terminal);
        QCOMPARE(opened.environment, std::optional(u"LOCAL"_s));
        const AuditEvent connected = *findEvent(u"ssh_connect_started"_s, ssh.name);
        QCOMPARE(connected.category, AuditCategory::terminal);
        // The environment set on the ssh session comes back as its upper-case name, while the
        // local session is expected under LOCAL.
        QCOMPARE(connected.environment, std::optional(u"STAGING"_s));
        QCOMPARE(connected.details.value(u"host"_s), u"127.0.0.1"_s);

        Session made = makeSession(u"made-"_s + tag, SessionType::ssh, u"10.0.0.7"_s);
        made.environment = EnvironmentID::prod;
        state.addSession(made);
        harness.queue.advance(std::chrono::milliseconds(0));
        QTRY_VERIFY(findEvent(u"session_created"_s, made.name));
        QCOMPARE(findEvent(u"session_created"_s, made.name)->category, AuditCategory::session);
        QCOMPARE(findEvent(u"session_created"_s, made.name)->environment, std::optional(u"PROD"_s));

        SessionImportBatch batch;
        batch.created = {makeSession(u"imported-a-"_s + tag, SessionType::ssh, u"10.0.0.8"_s),
                         makeSession(u"imported-b-"_s + tag, SessionType::ssh, u"10.0.0.9"_s)};
        // The tag goes into the summary because the import is looked up by its message and not by
        // a target name.
        batch.summary = u"Imported 2 sessions "_s + tag;
        QVERIFY(state.importSessions(batch));
        harness.queue.advance(std::chrono::milliseconds(0));
        // Two sessions are imported in one batch, so no single session name identifies the event.
        const auto imported = [&]() -> std::optional<AuditEvent> {
            for (const AuditEvent &event : fileEvents())
                if (event.action == u"sessions_imported"_s && event.message == batch.summary)
                    return event;
            return std::nullopt;
        };
        QTRY_VERIFY(imported());
        QCOMPARE(imported()->category, AuditCategory::importFlow);
        QCOMPARE(imported()->environment, std::optional(u"DEV"_s));
    }
};

OBRE_TEST(UserActionsAuditTest)
#include "UserActionsAuditTest.moc"
