/*
 * Checks how a SessionForm is filled from a session, turned back into a session by buildSession,
 * or refused with a list of problems. Each save case seeds a form, lets its fill function act as
 * the user, builds the record and compares it whole with an expected record. That expected record
 * starts from the session being edited, or from newSsh() for a new one, and the case changes only
 * the fields it is about. The refusal table looks instead at which fields are reported and in what
 * order.
 */
#include "newsession/SessionForm.h"
#include "TestRegistry.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QTest>

using namespace obre;

namespace {

// One row of the save table. An empty editing means a new session; otherwise it is both the record
// the form is seeded from and the base of the expected result. Whatever expect leaves alone must
// therefore come out of the form unchanged.
struct SaveCase {
    const char *tag;
    std::optional<Session> editing;
    std::function<void(SessionForm &)> fill;
    QStringList subgroups;                 // of every group
    std::function<void(Session &)> expect; // applied to the expected record
};

// Sets fields that a careless edit could lose, such as isFavorite, siteId and secretRef. The
// colour "#123456" is not the "#E74C3C" that choosing the prod environment gives, so an edit that
// recomputed the colour would show up.
Session stored(SessionType type, qint64 port)
{
    Session session;
    session.type = type;
    session.name = "stored";
    session.host = "stored.example";
    session.port = port;
    session.username = "admin";
    session.group = "PROD";
    session.environment = EnvironmentID::prod;
    session.colorHex = "#123456";
    session.isFavorite = true;
    session.siteId = QUuid::createUuid();
    session.secretRef = "secret/stored";
    return session;
}

// What a new SSH session from an untouched form with host "h" stores.
Session newSsh()
{
    // The id is left alone here, because save() overwrites it with the built one before comparing.
    Session session;
    session.type = SessionType::ssh;
    session.name = "Unnamed";
    session.host = "h";
    session.port = 22;
    session.group = "DEV";
    session.environment = EnvironmentID::dev;
    session.colorHex = "#48BB78";
    return session;
}

// The records made with random ids are created once per call and captured by the cases, so the
// form and the expected result share the same tunnel and site ids.
QList<SaveCase> saveCases()
{
    const Session rdp = [] {
        Session s = stored(SessionType::rdp, 3390);
        s.domain = "CORP";
        s.tunnelId = QUuid::createUuid();
        return s;
    }();
    const Session unreadable = [] {
        // An unreadable port is held in two places: a marker number in port and the raw JSON
        // value, here 22.5, in unreadablePort. The edit cases below check that both survive
        // together or are replaced together.
        Session s = stored(SessionType::ssh, Session::unreadablePortNumber);
        s.unreadablePort = QJsonValue(22.5);
        return s;
    }();
    const Session labelled = [] {
        // A group called "Customers" beside the environment prod makes the group a free label, not
        // one derived from the environment.
        Session s = stored(SessionType::ssh, 22);
        s.group = "Customers";
        s.subgroup = "acme";
        return s;
    }();
    const Session local = [] {
        Session s = stored(SessionType::local, 0);
        s.name = "laptop";
        s.group = "LOCAL";
        s.environment = EnvironmentID::dev;
        return s;
    }();
    return {
        {"new ssh: empty name, trimmed values",
         {},
         [](SessionForm &f) {
             // The blank name becomes "Unnamed" and the host, user and secret lose their
             // surrounding white space, including the newline. Notes are free text and keep
             // theirs.
             f.name = "  ";
             f.host = " h\n";
             f.username = " root ";
             f.secretRef = " secret/db ";
             f.notes = " kept as typed ";
         },
         {},
         [](Session &s) {
             s.username = "root";
             s.secretRef = "secret/db";
             s.notes = " kept as typed ";
         }},
        {"new ssh: an empty host is stored empty",
         {},
         [](SessionForm &f) { f.host = " "; },
         {},
         [](Session &s) { s.host.clear(); }},
        {"new ssh with a name",
         {},
         [](SessionForm &f) {
             f.name = " db 1 ";
             f.host = "h";
         },
         {},
         [](Session &s) { s.name = "db 1"; }},
        {"new ssh on a typed port",
         {},
         [](SessionForm &f) {
             f.host = "h";
             // A typed port is trimmed and parsed, so " 2222 " is stored as the number 2222.
             f.setPort(" 2222 ");
         },
         {},
         [](Session &s) { s.port = 2222; }},
        {"rdp: typed port, domain, tunnel",
         {},
         [](SessionForm &f) {
             f.host = "h";
             f.chooseType(SessionType::rdp);
             // The port is typed after the type is chosen, since choosing a type brings that
             // type's own port into the form: the web case ends on 443 without typing one.
             f.setPort(" 3390 ");
             f.domain = " CORP ";
             f.tunnelId = QUuid(QStringLiteral("{11111111-1111-1111-1111-111111111111}"));
         },
         {},
         [](Session &s) {
             s.type = SessionType::rdp;
             s.port = 3390;
             s.domain = "CORP";
             s.tunnelId = QUuid(QStringLiteral("{11111111-1111-1111-1111-111111111111}"));
         }},
        {"rdp: empty port is the default",
         {},
         [](SessionForm &f) {
             f.host = "h";
             f.chooseType(SessionType::rdp);
             // Clearing the field is no error; the record gets 3389, the default port of the
             // chosen type.
             f.setPort("");
         },
         {},
         [](Session &s) {
             s.type = SessionType::rdp;
             s.port = 3389;
         }},
        {"web keeps its port, drops the secret",
         {},
         [](SessionForm &f) {
             f.host = "https://grafana.example";
             // The secret is entered while the form is still ssh, then the type changes. The
             // expected record has no secretRef, so a leftover of the earlier type must not be
             // stored.
             f.secretRef = "secret/x";
             f.chooseType(SessionType::web);
         },
         {},
         [](Session &s) {
             s.type = SessionType::web;
             s.host = "https://grafana.example";
             s.port = 443;
         }},
        {"telnet drops domain, tunnel and secret",
         {},
         [](SessionForm &f) {
             f.host = "h";
             // The detour over rdp allows a domain and a tunnel to be filled in first, so the case
             // shows that the later change to telnet removes them.
             f.chooseType(SessionType::rdp);
             f.domain = "CORP";
             f.tunnelId = QUuid::createUuid();
             f.secretRef = "secret/x";
             f.chooseType(SessionType::telnet);
         },
         {},
         [](Session &s) {
             s.type = SessionType::telnet;
             s.port = 23;
         }},
        {"environment: group and colour",
         {},
         [](SessionForm &f) {
             f.host = "h";
             // One call has to move three stored fields, the environment, the group and the
             // colour, which is why the expected record changes all three.
             f.chooseEnvironment(EnvironmentID::prod);
         },
         {},
         [](Session &s) {
             s.environment = EnvironmentID::prod;
             s.group = "PROD";
             s.colorHex = "#E74C3C";
         }},
        {"subgroup: picker value while the group has subgroups",
         {},
         [](SessionForm &f) {
             f.host = "h";
             // With "web" known in the group the picker counts and is trimmed, and the text of the
             // unused field is passed over.
             f.selectedSubgroup = " web ";
             f.newSubgroupText = "ignored";
         },
         {"web"},
         [](Session &s) { s.subgroup = "web"; }},
        {"subgroup: typed name while adding one",
         {},
         [](SessionForm &f) {
             f.host = "h";
             f.selectedSubgroup = "web";
             // This flag alone makes the typed name win over the picker, although the group still
             // has subgroups.
             f.isAddingNewSubgroup = true;
             f.newSubgroupText = " new ";
         },
         {"web"},
         [](Session &s) { s.subgroup = "new"; }},
        {"subgroup: typed name when the group has none",
         {},
         [](SessionForm &f) {
             f.host = "h";
             // The group has no subgroups in this case, so a picker value left from elsewhere must
             // not be stored; the typed text is used without the adding flag being set.
             f.selectedSubgroup = "stale";
             f.newSubgroupText = " first ";
         },
         {},
         [](Session &s) { s.subgroup = "first"; }},
        {"edit ssh on 2222 keeps 2222",
         stored(SessionType::ssh, 2222),
         [](SessionForm &f) { f.name = "renamed"; },
         {},
         [](Session &s) { s.name = "renamed"; }},
        {"edit ssh: a typed port replaces the stored one",
         stored(SessionType::ssh, 2222),
         [](SessionForm &f) { f.setPort("2200"); },
         {},
         [](Session &s) { s.port = 2200; }},
        {"edit keeps an unreadable port", unreadable, [](SessionForm &) {}, {}, [](Session &) {}},
        {"edit: a typed port replaces an unreadable one",
         unreadable,
         [](SessionForm &f) { f.setPort("22"); },
         {},
         [](Session &s) {
             // Both halves of the port change: the number is set and the raw JSON value is
             // dropped.
             s.port = 22;
             s.unreadablePort.reset();
         }},
        {"edit rdp to ssh clears domain and tunnel",
         rdp,
         [](SessionForm &f) { f.chooseType(SessionType::ssh); },
         {},
         [](Session &s) {
             // The port moves from 3390 to 22 with the type. The secret is not touched here, so it
             // must survive a change between these two types.
             s.type = SessionType::ssh;
             s.port = 22;
             s.domain.clear();
             s.tunnelId.reset();
         }},
        {"edit keeps a custom label",
         labelled,
         [](SessionForm &f) { f.notes = "n"; },
         {"acme"},
         [](Session &s) { s.notes = "n"; }},
        {"edit: a new environment leaves the label",
         labelled,
         [](SessionForm &f) { f.chooseEnvironment(EnvironmentID::dev); },
         {"acme"},
         [](Session &s) {
             // Choosing an environment replaces the free label "Customers" with "DEV" and clears
             // "acme", which belonged to the old group.
             s.environment = EnvironmentID::dev;
             s.group = "DEV";
             s.subgroup.clear();
             s.colorHex = "#48BB78";
         }},
        {"local session",
         local,
         [](SessionForm &f) {
             // None of these three entries may reach the record. The name comes out as "My
             // Computer", the host empty, and the environment stays dev although the form says
             // prod; the stored secret is dropped as well.
             f.name = "other";
             f.host = "ignored";
             f.environment = EnvironmentID::prod;
         },
         {},
         [](Session &s) {
             s.name = "My Computer";
             s.host.clear();
             s.secretRef.reset();
         }},
    };
}

} // namespace

class SessionFormTest : public QObject {
    Q_OBJECT
private slots:
    // The failure message names the case by its tag, since the loop runs them all inside one test
    // function and the first failure ends it.
    void save()
    {
        for (const SaveCase &c : saveCases()) {
            SessionForm form = SessionForm::seeded(c.editing);
            c.fill(form);
            // The lookup ignores the group name and answers with the case's list for any group.
            const auto built = buildSession(form, c.editing, [&](const QString &) { return c.subgroups; });
            QVERIFY2(built.has_value(), c.tag);
            Session expected = c.editing ? *c.editing : newSsh();
            // A new session's id cannot be known beforehand, so it is copied over before the
            // comparison. This also means that the comparison says nothing about the id; the
            // isNull check below covers that for new sessions.
            expected.id = built->id;
            c.expect(expected);
            // The comparison covers the whole record, and the JSON of both sides is printed so
            // that the differing field can be found.
            if (expected != *built)
                QFAIL(qPrintable(QStringLiteral("%1: %2 != %3")
                                     .arg(c.tag, QJsonDocument(built->toJson()).toJson(QJsonDocument::Compact),
                                          QJsonDocument(expected.toJson()).toJson(QJsonDocument::Compact))));
            if (!c.editing) {
                QVERIFY(!built->id.isNull());
                QVERIFY(!built->isFavorite);
                QVERIFY(!built->siteId);
            }
        }
    }

    // Seeding without a session gives the defaults of a new ssh one. Seeding from a stored session
    // turns its port into text, keeps its own colour and shows an unset secret as an empty string.
    void seeding()
    {
        const SessionForm fresh = SessionForm::seeded(std::nullopt);
        QCOMPARE(fresh.port, QString("22"));
        QCOMPARE(fresh.colorHex, QString("#48BB78"));
        Session ssh = stored(SessionType::ssh, 2222);
        ssh.secretRef.reset();
        const SessionForm edit = SessionForm::seeded(ssh);
        QCOMPARE(edit.port, QString("2222"));
        QCOMPARE(edit.secretRef, QString());
        QCOMPARE(edit.colorHex, QString("#123456"));
        QCOMPARE(SessionForm::seeded(stored(SessionType::web, 8443)).port, QString("8443"));
    }

    // The fields column lists the expected problems in the order buildSession reports them: host,
    // username, port.
    void refused_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QList<int>>("fields");
        // A host or user name that begins with a dash would be taken for an option on an ssh
        // command line, so it has to be refused before it is stored.
        QTest::newRow("option host") << "-oProxyCommand=x"
                                     << ""
                                     << "22" << QList<int>{int(SessionFormField::host)};
        QTest::newRow("host with space") << "a b"
                                         << ""
                                         << "22" << QList<int>{int(SessionFormField::host)};
        QTest::newRow("option user") << "h"
                                     << "-lroot"
                                     << "22" << QList<int>{int(SessionFormField::username)};
        QTest::newRow("user with newline") << "h"
                                           << "ro\not"
                                           << "22" << QList<int>{int(SessionFormField::username)};
        // Ports are 16-bit, so 65535 is the highest and 70000 does not fit; the next row covers
        // the lower end, where 0 is refused too.
        QTest::newRow("port out of range") << "h"
                                           << ""
                                           << "70000" << QList<int>{int(SessionFormField::port)};
        QTest::newRow("port zero") << "h"
                                   << ""
                                   << "0" << QList<int>{int(SessionFormField::port)};
        QTest::newRow("port no number") << "h"
                                        << ""
                                        << "ssh" << QList<int>{int(SessionFormField::port)};
        // Every field is wrong at once, which shows that checking goes on after the first problem.
        QTest::newRow("all three") << "-h"
                                   << "-u"
                                   << "-1"
                                   << QList<int>{int(SessionFormField::host), int(SessionFormField::username),
                                                 int(SessionFormField::port)};
    }
    void refused()
    {
        QFETCH(QString, host);
        QFETCH(QString, user);
        QFETCH(QString, port);
        QFETCH(QList<int>, fields);
        SessionForm form;
        // The type goes first because it brings its own port, which would replace the one under
        // test.
        form.chooseType(SessionType::rdp);
        form.host = host;
        form.username = user;
        form.setPort(port);
        const auto built = buildSession(form, std::nullopt, [](const QString &) { return QStringList(); });
        QVERIFY(!built.has_value());
        QList<int> got;
        for (const SessionFormProblem &problem : built.error()) {
            got << int(problem.field);
            QVERIFY(!problem.message.isEmpty());
        }
        // Comparing the full list checks the order and also that no unrelated field is reported.
        QCOMPARE(got, fields);
    }
};

OBRE_TEST(SessionFormTest)
#include "SessionFormTest.moc"
