// The tunnel wizard's form: what it refuses, what it saves, which session it runs through,
// presets, port suggestions, and the save road with its console lines and audit events.
#include "TestRegistry.h"

#include "console/AppLogger.h"
#include "logging/AuditLogStore.h"
#include "model/TunnelsStore.h"
#include "platform/UserDefaults.h"
#include "tunnels/TunnelWizardSave.h"

#include <QTemporaryDir>
#include <QTest>

using namespace obre;

namespace {

// Name, host and type are set here; the id is left to Session's own default. The tests tell
// sessions apart by that id, even where two are built with the same name, and change port,
// environment or type on the returned copy when they need something else.
Session sshSession(const QString &name)
{
    Session s;
    s.name = name;
    s.host = QStringLiteral("127.0.0.1");
    s.type = SessionType::ssh;
    return s;
}

// A local forward through a chosen session that saves.
TunnelWizardForm goodForm(const Session &session)
{
    // The port, the destination and the session are filled in by hand; the other fields keep the
    // form's defaults, so a change to those defaults also changes what the tests built on this
    // form check.
    TunnelWizardForm form;
    form.label = QStringLiteral("web");
    form.localPort = QStringLiteral("8080");
    form.destinationAddress = QStringLiteral("db");
    form.destinationPort = QStringLiteral("80");
    // Selecting goes by name within the given list, and the form ends up holding the id as well:
    // saveRules later finds session.id in the saved tunnel. The list must therefore contain the
    // session itself, not a second one built with the same name.
    form.selectSession(session.name, {session});
    return form;
}

} // namespace

// Drives the form without widgets. Most slots fill a TunnelWizardForm and hand it to
// tunnelFromForm, which gives back either a tunnel or an error that alertFor turns into a title
// and message. saveRoad goes one level up, through saveTunnelForm, with recording callbacks in
// place of the application. The slots share no state, so they can run alone or in another order.
class TunnelWizardTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs this slot with saveRules by its name and runs that slot once per row. A row
    // changes a single field of a form that would otherwise save, so the expected error can come
    // from that field alone.
    void saveRules_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("error"); // -1: saves

        // The enums travel as plain int, which lets the error column also hold -1 and lets
        // saveRules cast the type straight back.
        const int local = int(TunnelForwardingType::local);
        const int remote = int(TunnelForwardingType::remote);
        const int dynamic = int(TunnelForwardingType::dynamic);
        using E = TunnelWizardError;
        // Ports are never rewritten into something else.
        QTest::newRow("port with spaces") << "localPort"
                                          << " 8080 " << local << -1;
        // Reading up to the first letter would give 80, and dropping the letter would give 8080.
        // Both are valid ports, so the refusal shows that the form does neither.
        QTest::newRow("port with a letter") << "localPort"
                                            << "80a80" << local << int(E::invalidLocalPort);
        QTest::newRow("negative port") << "localPort"
                                       << "-22" << local << int(E::invalidLocalPort);
        // Zero here and 65536 in the next row lie just outside the two ends of the accepted range,
        // 1 to 65535.
        QTest::newRow("port zero") << "localPort"
                                   << "0" << local << int(E::invalidLocalPort);
        QTest::newRow("port too big") << "localPort"
                                      << "65536" << local << int(E::invalidLocalPort);
        QTest::newRow("empty port") << "localPort"
                                    << "" << local << int(E::invalidLocalPort);
        QTest::newRow("destination port letters") << "destinationPort"
                                                  << "http" << local << int(E::invalidDestinationPort);
        // A dynamic forward is a SOCKS proxy, where the client names the destination for each
        // connection. A leftover "http" in the hidden port field must not block the save.
        QTest::newRow("destination port ignored when dynamic") << "destinationPort"
                                                               << "http" << dynamic << -1;
        // Text with a leading hyphen can be taken for an option by a command line program such as
        // ssh, so it is refused as a host. The bind address, direct host and direct user have rows
        // of the same kind.
        QTest::newRow("destination option") << "destinationAddress"
                                            << "-oProxyCommand=x" << local << int(E::invalidDestination);
        QTest::newRow("destination with space") << "destinationAddress"
                                                << "db x" << remote << int(E::invalidDestination);
        QTest::newRow("empty destination") << "destinationAddress"
                                           << "" << local << int(E::invalidDestination);
        QTest::newRow("bind option") << "bindAddress"
                                     << "-R" << local << int(E::invalidBindAddress);
        // The bind address is narrower than the destination: it takes numeric IPv4 and IPv6
        // addresses and the word "localhost", as the next rows show, but not a host name in
        // general.
        QTest::newRow("bind host name") << "bindAddress"
                                        << "example.com" << local << int(E::invalidBindAddress);
        QTest::newRow("bind any") << "bindAddress"
                                  << "0.0.0.0" << local << -1;
        QTest::newRow("bind ipv6") << "bindAddress"
                                   << "::1" << dynamic << -1;
        QTest::newRow("bind localhost") << "bindAddress"
                                        << "localhost" << local << -1;
        // Blanks count as nothing typed, so this gives the "required" error and not the "invalid"
        // one that a malformed host gets in the next row.
        QTest::newRow("direct host empty") << "directHost"
                                           << " \t" << local << int(E::sshHostRequired);
        QTest::newRow("direct host option") << "directHost"
                                            << "-oProxyCommand=x" << local << int(E::invalidDirectTarget);
        QTest::newRow("direct user option") << "directUsername"
                                            << "-l" << dynamic << int(E::invalidDirectTarget);
        QTest::newRow("direct ssh port") << "directSSHPort"
                                         << "22a" << local << int(E::invalidSSHPort);
        QTest::newRow("direct target fine") << "directHost"
                                            << " bastion " << local << -1;
        // A remote forward runs through its chosen session; a direct host left in the form is not used.
        QTest::newRow("remote ignores direct host") << "directHost"
                                                    << "" << remote << -1;
    }
    void saveRules()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(int, type);
        QFETCH(int, error);
        const Session session = sshSession(QStringLiteral("bastion"));
        TunnelWizardForm form = goodForm(session);
        form.type = TunnelForwardingType(type);
        // The three direct fields matter only with the direct switch on. The host gets a valid
        // value first, so that a bad user or SSH port is the single thing wrong; a row about the
        // host itself then overwrites it below.
        if (field.startsWith(QLatin1StringView("direct"))) {
            form.useDirectHost = true;
            form.directHost = QStringLiteral("bastion");
        }
        // Maps the row's field name to the address of the form member, so one assignment serves
        // all the rows. QHash::value gives a null pointer for an unknown key, so a new row must
        // use one of these names or have its field added here.
        const QHash<QString, QString *> fields{
            {QStringLiteral("localPort"), &form.localPort},
            {QStringLiteral("destinationPort"), &form.destinationPort},
            {QStringLiteral("destinationAddress"), &form.destinationAddress},
            {QStringLiteral("bindAddress"), &form.bindAddress},
            {QStringLiteral("directHost"), &form.directHost},
            {QStringLiteral("directUsername"), &form.directUsername},
            {QStringLiteral("directSSHPort"), &form.directSSHPort},
        };
        *fields.value(field) = value;
        const auto saved = tunnelFromForm(form, std::nullopt, {});
        if (error >= 0) {
            // A refusal must carry the expected error and also have a text to show, so an error
            // value added without an alert message is noticed here once a row produces it.
            QVERIFY(!saved);
            QCOMPARE(int(saved.error()), error);
            QVERIFY(!alertFor(saved.error()).message.isEmpty());
            return;
        }
        QVERIFY2(saved, qPrintable(alertFor(saved.error()).message));
        // The saved port is the typed one without its outer blanks: " 8080 " is stored as "8080".
        QCOMPARE(saved->localPort, form.localPort.trimmed());
        // The direct switch survives only where the type allows it. In the row "remote ignores
        // direct host" the form has it on with an empty host, yet the tunnel is saved with it off
        // and bound to the session.
        QCOMPARE(saved->useDirectHost, form.useDirectHost && form.type != TunnelForwardingType::remote);
        // The two ways of reaching the server exclude each other in a saved tunnel: a direct one
        // carries no session id or name, and one that runs through a session carries no direct
        // host.
        if (saved->useDirectHost) {
            QCOMPARE(saved->directHost, QStringLiteral("bastion"));
            QVERIFY(!saved->targetSessionId);
            QVERIFY(saved->targetSessionName.isEmpty());
        } else {
            QCOMPARE(saved->targetSessionId, std::optional<QUuid>(session.id));
            QVERIFY(saved->directHost.isEmpty());
        }
    }

    // The three form checks come first, in order, with their texts.
    void firstChecksKeepTheirTexts()
    {
        // The form starts with no port and no session, so several things are wrong at once.
        // Repairing them one at a time shows which check answers first: port, then direct host,
        // then session.
        TunnelWizardForm form;
        form.localPort = QStringLiteral("x");
        QCOMPARE(alertFor(tunnelFromForm(form, std::nullopt, {}).error()).title, QStringLiteral("Invalid Port"));
        form.localPort = QStringLiteral("8080");
        form.useDirectHost = true;
        QCOMPARE(alertFor(tunnelFromForm(form, std::nullopt, {}).error()).message,
                 QStringLiteral("Enter the SSH hostname or IP address for the direct SSH target."));
        form.useDirectHost = false;
        QCOMPARE(alertFor(tunnelFromForm(form, std::nullopt, {}).error()).title,
                 QStringLiteral("No SSH Session Selected"));
    }

    // A tunnel whose session was deleted keeps the name but the form takes no other session of
    // that name; at run time the session of that name carries it, unless its own is still there.
    void theNamesakeOfADeletedSession()
    {
        // Both sessions have the same name, so the id alone tells which of them was picked.
        const Session gone = sshSession(QStringLiteral("bastion"));
        const Session namesake = sshSession(QStringLiteral("bastion"));
        TunnelConfig tunnel;
        tunnel.label = QStringLiteral("db");
        tunnel.localPort = QStringLiteral("15432");
        tunnel.targetSessionId = gone.id;
        tunnel.targetSessionName = gone.name;

        TunnelWizardForm form;
        // The arguments are the id of the tunnel being edited, the saved tunnels, the current
        // sessions and an optional pending preset. Only the namesake is left among the sessions,
        // so the tunnel's stored id finds nothing.
        form.populate(tunnel.id, {tunnel}, {namesake}, std::nullopt);
        QCOMPARE(form.selectedSession, QStringLiteral("bastion"));
        QVERIFY(!form.selectedSessionId);
        // Running is more lenient than editing: when the id finds nothing, the name is tried, and
        // the namesake carries the tunnel that the form left without a session.
        const std::optional<Session> carrier = sessionForTunnel(tunnel, {namesake});
        QVERIFY(carrier);
        QCOMPARE(carrier->id, namesake.id);
        // The namesake stands first in the list, yet the session with the stored id is returned.
        // The id must therefore be looked up through the whole list before the name is tried.
        QCOMPARE(sessionForTunnel(tunnel, {namesake, gone})->id, gone.id);
        QVERIFY(!sessionForTunnel(tunnel, {sshSession(QStringLiteral("other"))}));

        // Saved by name only (older files): the first session of that name is taken.
        tunnel.targetSessionId.reset();
        // Starts from a fresh form, so the selection checked next comes from this populate call
        // and not from the one above.
        form = {};
        form.populate(tunnel.id, {tunnel}, {namesake}, std::nullopt);
        QCOMPARE(form.selectedSessionId, std::optional<QUuid>(namesake.id));
        QCOMPARE(sessionForTunnel(tunnel, {namesake})->id, namesake.id);
    }

    // A direct target that is a saved SSH session (same host in any case, same port) runs as
    // that session, with its environment; any other host keeps the tunnel's own identity, so
    // the manager asks for its environment.
    void directTargetTakesTheSavedSessionsEnvironment_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("matches");
        // Differs from the saved "db.prod.example" in case and outer blanks only, so it counts as
        // the same host. The two other rows each change one part, the port or the host, and must
        // not match.
        QTest::newRow("same host and port") << " DB.prod.example " << "2222" << true;
        QTest::newRow("another port") << "db.prod.example" << "22" << false;
        QTest::newRow("another host") << "db2.prod.example" << "2222" << false;
    }
    void directTargetTakesTheSavedSessionsEnvironment()
    {
        QFETCH(QString, host);
        QFETCH(QString, port);
        QFETCH(bool, matches);
        Session prod = sshSession(QStringLiteral("db"));
        prod.host = QStringLiteral("db.prod.example");
        prod.port = 2222;
        prod.environment = EnvironmentID::prod;
        prod.group = QStringLiteral("PROD");
        // A copy with the same host and port but another type, listed before the SSH session
        // below. If the lookup did not check the type, it would come back first; the new id makes
        // that visible.
        Session rdp = prod;
        rdp.id = QUuid::createUuid();
        rdp.type = SessionType::rdp;
        TunnelConfig tunnel;
        tunnel.label = QStringLiteral("direct");
        tunnel.useDirectHost = true;
        tunnel.directHost = host;
        tunnel.directSSHPort = port;
        const std::optional<Session> session = sessionForTunnel(tunnel, {rdp, prod});
        QVERIFY(session);
        // Even on a match the host stays as the tunnel has it, without the blanks:
        // "DB.prod.example", not the saved lower-case spelling. What the saved session lends is
        // its id and environment, checked in the next lines.
        QCOMPARE(session->host, host.trimmed());
        QCOMPARE(session->id, matches ? prod.id : tunnel.id);
        QCOMPARE(session->isProduction(), matches);
    }

    void editingATunnelDeletedMeanwhileSavesNothing()
    {
        const Session session = sshSession(QStringLiteral("bastion"));
        // The form itself is valid and the id being edited is in no tunnel list, so the failed
        // lookup is the sole cause of refusal. Saving it as a new tunnel instead would bring back
        // something the user had deleted.
        QCOMPARE(tunnelFromForm(goodForm(session), QUuid::createUuid(), {}).error(), TunnelWizardError::tunnelDeleted);
    }

    void presetsAndPendingPresets()
    {
        const Session a = sshSession(QStringLiteral("a"));
        TunnelConfig tunnel;
        tunnel.label = QStringLiteral("edited");
        tunnel.targetSessionId = a.id;
        tunnel.targetSessionName = a.name;
        // The preset names session "b", which does not exist here. Because the preset is direct,
        // that name is not looked up, and the session taken from the edited tunnel stays selected.
        TunnelPreset pending;
        pending.label = QStringLiteral("from preset");
        pending.useDirectHost = true;
        pending.targetSessionName = QStringLiteral("b");
        TunnelWizardForm form;
        form.populate(tunnel.id, {tunnel}, {a}, pending);
        QCOMPARE(form.label, QStringLiteral("from preset"));          // the pending preset wins
        QCOMPARE(form.selectedSessionId, std::optional<QUuid>(a.id)); // a direct preset keeps the session

        // A preset is made from the form as it stands, so it records "a", the selected session,
        // and not the "b" of the preset that was loaded before.
        const TunnelPreset saved = form.asPreset(QStringLiteral("p"));
        QCOMPARE(saved.targetSessionName, QStringLiteral("a"));
        QCOMPARE(saved.label, QStringLiteral("from preset"));
        TunnelWizardForm fresh;
        fresh.loadPreset(saved, {a});
        QCOMPARE(fresh.selectedSession, TunnelWizardForm::sessionPlaceholder()); // direct: session fields untouched

        // Files written before kept the placeholder as the session's name: it names no session,
        // and a session of that very name is not picked for it.
        const Session namesake = sshSession(TunnelWizardForm::sessionPlaceholder());
        TunnelPreset older;
        older.targetSessionName = TunnelWizardForm::sessionPlaceholder();
        TunnelWizardForm loaded;
        // Even with a session whose name equals the placeholder in the list, nothing is selected.
        // Saving the form again writes an empty name, so the placeholder does not return to the
        // file.
        loaded.loadPreset(older, {namesake});
        QCOMPARE(loaded.selectedSessionId, std::nullopt);
        QCOMPARE(loaded.asPreset(QStringLiteral("again")).targetSessionName, QString());
        QCOMPARE(TunnelWizardForm::sshSessionNames({}), QStringList{TunnelWizardForm::noSessionsEntry()});
    }

    // A new tunnel's form, the port suggestions in their order, and the session drop-down's
    // names: the SSH sessions only, in saved order.
    void initialFormAndSessionNames()
    {
        // The texts are spelled out here instead of being read from the form's helpers, so a
        // changed default or label shows up as a failure.
        const TunnelWizardForm form;
        QCOMPARE(form.type, TunnelForwardingType::local);
        QCOMPARE(form.label, QStringLiteral("My Tunnel"));
        QCOMPARE(form.localPort, QString());
        QCOMPARE(form.bindAddress, QStringLiteral("127.0.0.1"));
        QCOMPARE(form.selectedSession, QStringLiteral("Select SSH Session..."));
        QCOMPARE(form.selectedSessionId, std::nullopt);
        QCOMPARE(form.destinationAddress, QStringLiteral("127.0.0.1"));
        QCOMPARE(form.destinationPort, QString());
        QVERIFY(form.autoStart);
        QVERIFY(!form.useDirectHost);
        QCOMPARE(form.directHost, QString());
        QCOMPARE(form.directSSHPort, QStringLiteral("22"));
        QCOMPARE(form.directUsername, QString());
        QCOMPARE(TunnelWizardForm::destPortSuggestions(),
                 (QStringList{QStringLiteral("80"), QStringLiteral("443"), QStringLiteral("3306"), QStringLiteral("5432"),
                              QStringLiteral("3389"), QStringLiteral("5900"), QStringLiteral("6379"), QStringLiteral("22")}));

        // The remote desktop session sits between two SSH ones to show that it is skipped without
        // disturbing their order. On its own it gives the same single "none found" entry as an
        // empty list, because what counts is the number of SSH sessions.
        Session desktop = sshSession(QStringLiteral("desktop"));
        desktop.type = SessionType::rdp;
        const QList<Session> sessions{sshSession(QStringLiteral("web")), desktop, sshSession(QStringLiteral("db"))};
        QCOMPARE(TunnelWizardForm::sshSessionNames(sessions), (QStringList{QStringLiteral("web"), QStringLiteral("db")}));
        QCOMPARE(TunnelWizardForm::sshSessionNames({desktop}), QStringList{QStringLiteral("No SSH Sessions Found")});
    }

    void portSuggestionsAndHints()
    {
        TunnelConfig used;
        used.localPort = QStringLiteral("15432");
        TunnelConfig next;
        next.localPort = QStringLiteral("15433");
        TunnelWizardForm form;
        // The search starts at the suggested port and steps upward past saved ones: 15432 and
        // 15433 are taken, so 15434 is filled in. The destination port is copied as given.
        form.applyServicePreset(QStringLiteral("15432"), QStringLiteral("5432"), {used, next}, std::nullopt);
        QCOMPARE(form.localPort, QStringLiteral("15434"));
        QCOMPARE(form.destinationPort, QStringLiteral("5432"));
        form.applyServicePreset(QStringLiteral("15432"), QStringLiteral("5432"), {used, next}, used.id);
        QCOMPARE(form.localPort, QStringLiteral("15432")); // the edited tunnel's own port is free
        // ... even where another saved tunnel listens on it too.
        TunnelConfig twin;
        twin.localPort = QStringLiteral("15432");
        form.applyServicePreset(QStringLiteral("15432"), QStringLiteral("5432"), {twin, used, next}, used.id);
        QCOMPARE(form.localPort, QStringLiteral("15432"));
        // A suggestion that is not a number falls back to 8000.
        form.applyServicePreset(QStringLiteral("nope"), QStringLiteral("80"), {}, std::nullopt);
        QCOMPARE(form.localPort, QStringLiteral("8000"));
        TunnelConfig top;
        top.localPort = QStringLiteral("65535");
        // There is no port above 65535 to move on to, so the search gives back that port although
        // it is taken.
        QCOMPARE(TunnelWizardForm::nextFreeLocalPort(65535, {top}, std::nullopt), QStringLiteral("65535"));
        // Only a port saved as digits alone is in use; one with blanks around it is not read.
        TunnelConfig blank;
        blank.localPort = QStringLiteral(" 8443");
        QCOMPARE(TunnelWizardForm::nextFreeLocalPort(8443, {blank}, std::nullopt), QStringLiteral("8443"));
        form.applyServicePreset(QStringLiteral(" 8000 "), QStringLiteral("80"), {}, std::nullopt);
        QCOMPARE(form.localPort, QStringLiteral("8000"));
        // The port is written from the parsed number, not from the text, so the plus sign
        // disappears. The result differs from the 8000 fallback, which proves that the text was
        // read.
        form.applyServicePreset(QStringLiteral("+8443"), QStringLiteral("443"), {}, std::nullopt);
        QCOMPARE(form.localPort, QStringLiteral("8443"));

        form.localPort = QStringLiteral("8080");
        form.destinationAddress = QStringLiteral("db");
        form.destinationPort = QStringLiteral(" 443 ");
        QCOMPARE(form.routeLine(), QStringLiteral("127.0.0.1:8080  \u2192  db:443"));
        // The scheme follows the destination port, 443 here with its blanks ignored, while the
        // address is the local end, where the browser has to connect.
        QCOMPARE(form.webAddress(), QStringLiteral("https://127.0.0.1:8080"));
        form.destinationAddress.clear();
        QCOMPARE(form.routeLine(), QStringLiteral("127.0.0.1:8080  \u2192  remote:443"));
        // A remote forward listens on the server, so this machine has no local address to open.
        form.type = TunnelForwardingType::remote;
        QVERIFY(form.webAddress().isEmpty());
    }

    // Create and update: the store, the console, the audit log, recents and auto-start.
    void saveRoad()
    {
        // Declared first so that it is destroyed last: the settings file lives in this directory
        // and must stay there while the stores below use it.
        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath(QStringLiteral("defaults.conf")));
        AuditLogStore audit(std::nullopt, defaults);
        AppLogger log;
        TunnelsStore store;
        const Session session = sshSession(QStringLiteral("bastion"));
        QList<QPair<QUuid, QUuid>> started;
        QStringList remembered;
        int persisted = 0;
        // Filled by position, so the order must follow the members of TunnelWizardServices. The
        // callbacks write to the locals above by reference and may run later from the event loop,
        // so those locals have to outlive the last turn this test waits for.
        TunnelWizardServices services{
            store,
            {session},
            audit,
            log,
            [&](const TunnelConfig &t, const Session &s) {
                started.append({t.id, s.id});
            },
            [&](const QString &address) { remembered << address; },
            [&] { ++persisted; },
        };

        TunnelWizardForm form = goodForm(session);
        const auto created = saveTunnelForm(form, std::nullopt, services);
        QVERIFY(created);
        QCOMPARE(store.tunnels().size(), 1);
        QCOMPARE(remembered, QStringList{QStringLiteral("db")});
        QCOMPARE(persisted, 1);
        // The start comes after the save has returned, in a turn of its own.
        QVERIFY(started.isEmpty());
        QTRY_COMPARE(started, (QList<QPair<QUuid, QUuid>>{{created->id, session.id}}));
        QCOMPARE(audit.recentEvents().first().action, QStringLiteral("tunnel.created"));
        // Compares the start of the line, so text that follows it does not matter. The callers
        // wrap it in QTRY_VERIFY, which keeps the event loop running until the line has reached
        // the log.
        const auto logged = [&log](const QString &line) {
            return std::any_of(log.logs().cbegin(), log.logs().cend(),
                               [&](const LogMessage &entry) { return entry.text.startsWith(line); });
        };
        QTRY_VERIFY(logged(QStringLiteral("Created tunnel 'web': :8080 \u2192 db:80")));
        QTRY_VERIFY(logged(QStringLiteral("Auto-starting tunnel 'web' after save.")));

        form.label = QStringLiteral("web2");
        form.localPort = QStringLiteral("9090");
        // Passing the id makes this an update: the list still has one tunnel with the same id, and
        // only its contents change.
        const auto updated = saveTunnelForm(form, created->id, services);
        QVERIFY(updated);
        QCOMPARE(store.tunnels().size(), 1);
        QCOMPARE(store.tunnels().first().id, created->id);
        QCOMPARE(store.tunnels().first().localPort, QStringLiteral("9090"));
        // Gives a wrongly queued start the chance to run; without this turn the count below would
        // be 1 in either case.
        QCoreApplication::processEvents();
        QCOMPARE(started.size(), 1); // an update never starts
        QCOMPARE(audit.recentEvents().first().action, QStringLiteral("tunnel.updated"));
        QTRY_VERIFY(logged(QStringLiteral("Updated tunnel 'web2' (:9090)")));

        // Refused: nothing changes anywhere.
        form.localPort = QStringLiteral("-1");
        const qsizetype events = audit.recentEvents().size();
        QVERIFY(!saveTunnelForm(form, created->id, services));
        QCOMPARE(store.tunnels().first().localPort, QStringLiteral("9090"));
        QCOMPARE(audit.recentEvents().size(), events);
        // One for the creation and one for the update; the refused save in between added none.
        QCOMPARE(persisted, 2);

        // A new tunnel whose session is gone is saved, not started, and the console says so.
        services.sessions.clear();
        form.localPort = QStringLiteral("7070");
        // The form still holds the id of its chosen session, so the form checks pass. The missing
        // session is noticed afterwards, when the start looks for it, and by then the tunnel is
        // already saved.
        QVERIFY(saveTunnelForm(form, std::nullopt, services));
        QCoreApplication::processEvents();
        QCOMPARE(started.size(), 1);
        QTRY_VERIFY(logged(QStringLiteral("Auto-start: no session found for new tunnel 'web2'")));

        // A dynamic forward's line ends in "dynamic proxy", and its destination is no recent value.
        form.type = TunnelForwardingType::dynamic;
        form.label = QStringLiteral("socks");
        form.localPort = QStringLiteral("1080");
        form.autoStart = false;
        // Compared with a copy taken just before the save, so the check does not depend on what
        // the earlier saves remembered.
        const QStringList rememberedBefore = remembered;
        QVERIFY(saveTunnelForm(form, std::nullopt, services));
        QTRY_VERIFY(logged(QStringLiteral("Created tunnel 'socks': :1080 \u2192 dynamic proxy")));
        QCOMPARE(remembered, rememberedBefore);
    }
};

// The class is declared in a source file, not a header, so the moc output included below has to
// stay in this file and after the class.
OBRE_TEST(TunnelWizardTest)
#include "TunnelWizardTest.moc"
