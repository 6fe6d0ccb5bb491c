/*
 * Checks the CSV session import below the level of its widgets. Text goes through
 * CSVParser::parse, SSHImportState turns the parsed rows into preview rows under a field mapping
 * and a set of defaults, and performImport writes the valid ones into an inventory. Slots with a
 * _data partner run once for each row of its table; the others walk one state through a sequence
 * in which every stage starts from what the last one left. Preview rows are a snapshot, so
 * rebuildPreviewRows has to run after the text, the defaults or the session type change. Slots
 * that import drain the window before they read its audit events.
 */
#include "InventoryFixture.h"
#include "TestRegistry.h"

#include "model/AppSavedData.h"
#include "sessionimport/CSVParser.h"
#include "sessionimport/SSHImportState.h"

#include <QDir>
#include <QtTest>

// Test columns carry their values in a QVariant, so the row type must be known to Qt's meta-type
// system. The macro specialises one of Qt's own templates and therefore stands at global scope
// with the qualified name.
Q_DECLARE_METATYPE(obre::ImportPreviewRow)

using namespace obre;
using namespace obre::test;

namespace {

using Rows = QList<QHash<QString, QString>>;

// Builds the expected form of one parsed row by pairing headers and values by position. The loop
// runs over the headers, so {"host", "port"} with {"a"} gives host "a" and port "", a key that is
// present with empty text. Values beyond the last header would be ignored.
QHash<QString, QString> row(const QStringList &headers, const QStringList &values)
{
    QHash<QString, QString> map;
    for (qsizetype i = 0; i < headers.size(); ++i)
        map.insert(headers[i], values.value(i));
    return map;
}

// Host, port and username are set on top of what sessionIn fills in, because these three and the
// session type decide whether a CSV row matches a saved session.
Session saved(const QString &host, qint64 port, const QString &user, const QString &group,
              SessionType type = SessionType::ssh)
{
    Session session = sessionIn(host, group, {}, type);
    session.host = host;
    session.port = port;
    session.username = user;
    return session;
}

// The port stays text, so that a case can hold something that is no number. The user defaults to
// "ops" to keep the "No username set" warning out of cases that are about another field.
ImportPreviewRow previewRow(const QString &host, const QString &port, const QString &env = {},
                            const QString &user = QStringLiteral("ops"))
{
    ImportPreviewRow row;
    row.host = host;
    row.portStr = port;
    row.rawEnvironment = env;
    row.username = user;
    return row;
}

// Reads the configuration back and decodes it, so that a check sees what was stored and not what
// the inventory holds in memory. A configuration that does not decode gives an empty list, on
// which the caller's search then fails.
QList<Session> storedSessions(const InventoryWindow &w)
{
    const auto data = AppSavedData::decode(w.h.readConfig());
    return data ? data->sessions : QList<Session>{};
}

} // namespace

class SessionImportTest : public QObject {
    Q_OBJECT
private slots:
    // Every failing text expects no headers and no rows beside its message; an empty message
    // stands for a parse that succeeded.
    void parsing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("headers");
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<QString>("error");

        const QStringList hp{"host", "port"};
        // The blanks around "a" go, and no carriage return is left at the end of "port" or "22".
        QTest::newRow("CRLF reads like LF") << "host,port\r\n a ,22\r\n" << hp << Rows{row(hp, {"a", "22"})} << "";
        // Only a line feed ends a line, so this text is all header. Split at the commas, the
        // carriage return inside "port\rb" stays and the one at the very end is dropped.
        QTest::newRow("CR only is one header line") << "host,port\rb,2\r" << QStringList{"host", "port\rb", "2"}
                                                    << Rows{} << "";
        // The header is the first line that is not blank, here the third. The line "," holds a
        // separator, so it gives a row of two empty values instead of being skipped.
        QTest::newRow("blank lines skipped, a lone comma is a row")
            << "\n \t\nhost,port\n\n,\n" << hp << Rows{row(hp, {"", ""})} << "";
        QTest::newRow("empty") << " \n\n\t" << QStringList{} << Rows{} << CSVParser::emptyFileMessage;
        // An empty first name stops the parse, even though a usable "host" follows it.
        QTest::newRow("header starts with a comma") << ",host\nx" << QStringList{} << Rows{} << CSVParser::noColumnsMessage;
        QTest::newRow("empty quoted first header") << "\"\",host" << QStringList{} << Rows{}
                                                   << CSVParser::noColumnsMessage;
        // Repeats are numbered from 1 in the order they come. "Host" differs in letter case and so
        // is no repeat.
        QTest::newRow("repeated headers") << "host,host,host,Host\n1,2,3,4" << QStringList{"host", "host_1", "host_2", "Host"}
                                          << Rows{row({"host", "host_1", "host_2", "Host"}, {"1", "2", "3", "4"})} << "";
        // The line already holds host_1 and host_2, the latter further on, so the first repeat of
        // "host" has to take host_3 and the next one host_4.
        QTest::newRow("a repeat's suffix skips a name of the line")
            << "host,host_1,host,host_2,host\n1,2,3,4,5" << QStringList{"host", "host_1", "host_3", "host_2", "host_4"}
            << Rows{row({"host", "host_1", "host_3", "host_2", "host_4"}, {"1", "2", "3", "4", "5"})} << "";
        // The repeat comes before the real host_1 and still leaves that name free, so all names of
        // the line must be known before a suffix is chosen.
        QTest::newRow("a later name keeps its place") << "host,host,host_1\n1,2,3" << QStringList{"host", "host_2", "host_1"}
                                                      << Rows{row({"host", "host_2", "host_1"}, {"1", "2", "3"})} << "";
        // The kept blank is part of the key in each row, so whoever looks up a value must use the
        // header exactly as it was read.
        QTest::newRow("header keeps its blanks, values are trimmed")
            << " host\n  a  " << QStringList{" host"} << Rows{row({" host"}, {"a"})} << "";
        // The row "a" gets an empty port, and "extra" is dropped because no header stands over it.
        QTest::newRow("short and long rows") << "host,port\na\nb,1,extra" << hp
                                             << Rows{row(hp, {"a", ""}), row(hp, {"b", "1"})} << "";
        // A doubled quote inside quotes is one quote character. Quotes may also open in the middle
        // of a value: in ab"c,d"e the comma is text and the result is abc,de. Blanks are trimmed
        // even when they were quoted, so " q " ends as q.
        QTest::newRow("quotes") << "host,port\n\"a,b\",\"x\"\"y\"\nab\"c,d\"e, \" q \" " << hp
                                << Rows{row(hp, {"a,b", "x\"y"}), row(hp, {"abc,de", "q"})} << "";
        // Lines are cut before quotes are looked at. The text falls into "a and b", each with one
        // unpaired quote, and each becomes a row of its own.
        QTest::newRow("a quoted line feed cuts the value") << "host\n\"a\nb\"" << QStringList{"host"}
                                                           << Rows{row({"host"}, {"a"}), row({"host"}, {"b"})} << "";
        // Were the mark left in place, the first header would be the mark followed by "host", and
        // no longer equal to "host".
        QTest::newRow("byte-order mark") << QString(QChar(0xFEFF)) + "host,port\nh,22" << hp
                                         << Rows{row(hp, {"h", "22"})} << "";
    }

    void parsing()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, headers);
        QFETCH(Rows, rows);
        QFETCH(QString, error);
        const CSVParser::ParseResult result = CSVParser::parse(text);
        // The optional is flattened to text, so a parse without an error compares equal to the
        // empty message in the table.
        QCOMPARE(result.error.value_or(QString()), error);
        QCOMPARE(result.headers, headers);
        QCOMPARE(result.rows, rows);
        QCOMPARE(result.rowCount, rows.size());
    }

    void templateParsesAndValidates()
    {
        // The length in UTF-8 bytes is pinned, so an edit that makes the template longer or
        // shorter has to change this number along with the row count below.
        QCOMPARE(CSVParser::templateText().toUtf8().size(), 240);
        const CSVParser::ParseResult result = CSVParser::parse(CSVParser::templateText());
        QCOMPARE(result.headers,
                 (QStringList{"display_name", "host", "port", "username", "environment", "subgroup"}));
        QCOMPARE(result.rowCount, 4);
        SSHImportState state;
        state.loadText(CSVParser::templateText(), CSVParser::templateFileName());
        // With no saved sessions passed in, none of the four rows can be marked as a duplicate.
        state.rebuildPreviewRows({});
        QCOMPARE(state.validRows().size(), 4);
    }

    void validation_data()
    {
        QTest::addColumn<ImportPreviewRow>("row");
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<QStringList>("warnings");

        // Surrounding blanks, a plus sign and leading zeros are accepted, and 65535 is the last
        // port allowed. An empty port is no error, since the default can fill it in later.
        for (const QString port : {"22", " 22 ", "+22", "0022", "65535", ""})
            QTest::addRow("port '%s' valid", qPrintable(port)) << previewRow("h", port) << QStringList{} << QStringList{};
        for (const QString port : {"0", "-1", "65536"})
            QTest::addRow("port %s out of range", qPrintable(port))
                << previewRow("h", port) << QStringList{"Port " + port + QString::fromUtf8(" out of range (1\u201365535)")}
                << QStringList{};
        // The last text is all digits, but larger than a signed 64-bit integer can hold, and is
        // expected to be reported as no number rather than as out of range.
        for (const QString port : {"22.0", "2 2", "abc", "12345678901234567890"})
            QTest::addRow("port %s not a number", qPrintable(port))
                << previewRow("h", port) << QStringList{"Port '" + port + "' is not a number"} << QStringList{};
        // Checking does not stop at the first error: host, port and environment are each reported,
        // in that order. A host made of two blanks counts as missing.
        QTest::newRow("three errors in order")
            << previewRow("  ", "x", "Prod-EU")
            << QStringList{"Host is required", "Port 'x' is not a number",
                           QString::fromUtf8("Unknown environment 'Prod-EU' \u2014 expected DEV, STAGING, or PROD")}
            << QStringList{};
        // A missing user leaves the row valid. The environment is written with blanks around it
        // and in its long form, and draws no error.
        QTest::newRow("no user warns only") << previewRow("h", "22", " production ", "")
                                            << QStringList{} << QStringList{"No username set"};
        // Values that would reach ssh as options or split into several arguments.
        QTest::newRow("host as an option") << previewRow("-oProxyCommand=touch /tmp/x", "22")
                                           << QStringList{"The host must not start with \"-\"."} << QStringList{};
        QTest::newRow("user with a space") << previewRow("h", "22", "", "root x")
                                           << QStringList{"The user must not contain spaces."} << QStringList{};
    }

    void validation()
    {
        QFETCH(ImportPreviewRow, row);
        QFETCH(QStringList, errors);
        QFETCH(QStringList, warnings);
        const ImportRowStatus status = validateImportRow(row);
        QCOMPARE(status.errors, errors);
        QCOMPARE(status.warnings, warnings);
        // The check is given the row alone, without saved sessions, so it has nothing to find a
        // duplicate in.
        QVERIFY(!status.isDuplicate);
    }

    void environmentAliases()
    {
        // Letter case and outer blanks do not matter, but the whole word must match: "d" is an
        // alias of its own, while "pr" is not accepted as the beginning of "prod", nor "prod-eu"
        // for what it starts with.
        const QList<std::pair<QString, std::optional<EnvironmentID>>> cases{
            {" Production ", EnvironmentID::prod}, {"PROD", EnvironmentID::prod},   {"Stage", EnvironmentID::staging},
            {"UAT", EnvironmentID::staging},       {"d", EnvironmentID::dev},       {"prod-eu", std::nullopt},
            {"pr", std::nullopt},                  {"", std::nullopt},
        };
        for (const auto &[text, expected] : cases)
            QVERIFY2(normalizeImportEnvironment(text) == expected, qPrintable(text));
    }

    void mappingAndTypes()
    {
        SSHImportState state;
        state.autoDetectMapping({"name", "display_name", " HOST ", "hostname2", "Port", "team"});
        // "name" stands earlier in the header line, yet "display_name" wins: the preference lies
        // in the names looked for, not in the column order. The mapping holds " HOST " with its
        // blanks, because that is the key of the parsed rows.
        QCOMPARE(state.fieldMapping().value(ImportTargetField::displayName), "display_name");
        QCOMPARE(state.fieldMapping().value(ImportTargetField::host), " HOST ");
        QCOMPARE(state.fieldMapping().value(ImportTargetField::port), "Port");
        QCOMPARE(state.fieldMapping().value(ImportTargetField::subgroup), "team");
        QVERIFY(!state.isMapped(ImportTargetField::username));
        // Detecting again starts from nothing, so the earlier entries go even though neither of
        // these headers matches a field.
        state.autoDetectMapping({"hostname2", "ssh host"});
        QVERIFY(state.fieldMapping().isEmpty());

        // A failed load keeps the mapping but drops the parse.
        state.loadText("host,host,host\na,b,c", "x.csv");
        // The parser renamed the repeats to host_1 and host_2, so the plain name belongs to the
        // first column.
        QCOMPARE(state.fieldMapping().value(ImportTargetField::host), "host");
        state.loadText("", "y.csv");
        QVERIFY(!state.parseResult());
        QCOMPARE(state.parseError().value_or(QString()), CSVParser::emptyFileMessage);
        QCOMPARE(state.fileName(), "y.csv");
        QCOMPARE(state.fieldMapping().value(ImportTargetField::host), "host");
        // A file that cannot be read also clears the file name, unlike the empty text above, which
        // kept "y.csv".
        state.loadFile(QDir::temp().filePath("no-such-file.csv"));
        QVERIFY(state.parseError()->startsWith("Could not read file: "));
        QVERIFY(state.fileName().isEmpty());

        // The default port follows the type unless the user typed another.
        state.setSessionType(SessionType::rdp);
        QCOMPARE(state.defaults().port, "3389");
        state.setSessionType(SessionType::ssh);
        QCOMPARE(state.defaults().port, "22");
        // 2222 is the standard port of neither type, so it outlives the switch to RDP. An emptied
        // port counts as left alone and becomes 22 on the way back.
        SSHImportState::Defaults d = state.defaults();
        d.port = "2222";
        state.setDefaults(d);
        state.setSessionType(SessionType::rdp);
        QCOMPARE(state.defaults().port, "2222");
        d = state.defaults();
        d.port = "";
        state.setDefaults(d);
        state.setSessionType(SessionType::ssh);
        QCOMPARE(state.defaults().port, "22");
        // Spaces and tabs around the standard port still count as it; a line break is no blank.
        for (const auto &[typed, after] : {std::pair{" 22\t", "3389"}, std::pair{"22\n", "22\n"}}) {
            d = state.defaults();
            d.port = typed;
            state.setDefaults(d);
            state.setSessionType(SessionType::rdp);
            QCOMPARE(state.defaults().port, after);
            // Back to SSH with port 22, so that the next pass begins from the same place and its
            // switch to RDP is again a real change of type.
            state.setSessionType(SessionType::ssh);
            d = state.defaults();
            d.port = "22";
            state.setDefaults(d);
        }
    }

    void defaultsAndOverrides()
    {
        SSHImportState state;
        // Row 0 has only a host: its port, user and group are empty, and its environment is a
        // blank that is trimmed away. Row 1 fills every column, which shows whether a default
        // replaces what a row brings.
        state.loadText("host,port,user,env,group\na,,, ,\nb,2200,bob,prod,api", "x.csv");
        SSHImportState::Defaults d = state.defaults();
        d.port.clear();
        d.username = "deploy";
        d.environment = "staging";
        state.setDefaults(d);
        state.setSessionType(SessionType::rdp);
        state.rebuildPreviewRows({});
        QCOMPARE(state.previewRows()[0].portStr, "3389");
        QCOMPARE(state.previewRows()[0].username, "deploy");
        QCOMPARE(state.previewRows()[0].rawEnvironment, "staging");
        QCOMPARE(state.previewRows()[1].portStr, "2200");
        QCOMPARE(state.previewRows()[1].username, "bob");

        // With an override on, the default replaces the row's own value too: 2200 becomes 2222,
        // and the subgroup "api" becomes "web".
        d = state.defaults();
        d.port = "2222";
        d.overridePort = true;
        d.username.clear();
        d.overrideUsername = true; // an empty default keeps each row's own
        d.subgroup = "web";
        d.overrideSubgroup = true;
        state.setDefaults(d);
        state.rebuildPreviewRows({});
        QCOMPARE(state.previewRows()[0].portStr, "2222");
        QCOMPARE(state.previewRows()[1].portStr, "2222");
        QCOMPARE(state.previewRows()[1].username, "bob");
        QCOMPARE(state.previewRows()[1].subgroup, "web");

        // Override on with an empty port default: every row gets the standard port.
        d.port.clear();
        state.setDefaults(d);
        state.rebuildPreviewRows({});
        QCOMPARE(state.previewRows()[1].portStr, "3389");
    }

    void duplicatesAndRowsToImport()
    {
        // Two saved sessions fit the row web:22 equally well. The row must be tied to the first of
        // them in the list.
        const Session first = saved("web", 22, "ops", "DEV");
        const Session second = saved("web", 22, "ops", "DEV");
        const QList<Session> sessions{saved("Server1", 22, "ops", "DEV"), saved("rdp", 22, "ops", "DEV", SessionType::rdp),
                                      first, second};
        SSHImportState state;
        // The last row would match web:22 by its resolved port, but its port text is an error.
        state.loadText("host,port,user\nserver1,22,ops\nrdp,22,ops\nweb,,ops\n,22,ops\nnew,22,ops\nweb,x,ops", "x.csv");
        state.rebuildPreviewRows(sessions);
        // This copy is taken before the edits below, so the row's id can still be compared with
        // the one it had at first.
        const QList<ImportPreviewRow> rows = state.previewRows();
        QVERIFY(!rows[0].status.isDuplicate); // letter case counts
        QVERIFY(!rows[1].status.isDuplicate); // another session type
        QVERIFY(rows[2].status.isDuplicate);  // an empty port is 22
        QCOMPARE(rows[2].duplicateMatchId, first.id);
        QVERIFY(!rows[3].isValid());
        QVERIFY(!rows[5].isValid());
        QVERIFY(!rows[5].status.isDuplicate);
        QVERIFY(!rows[5].duplicateMatchId);
        // Rows 3 and 5 have errors, which leaves 0, 1, 2 and 4. Skipping the duplicate, row 2,
        // gives three rows to import; createNew takes it back in and gives four.
        QCOMPARE(state.rowsToImport().size(), 3);
        QCOMPARE(state.skippedDuplicateCount(), 1);
        state.setDuplicateMode(DuplicateHandling::createNew);
        QCOMPARE(state.rowsToImport().size(), 4);
        QCOMPARE(state.skippedDuplicateCount(), 0);

        // An edit is checked again and matched again.
        ImportPreviewRow edited = rows[4];
        // Written with the capital letter, the host now equals the saved one, which row 0 missed
        // by its letter case.
        edited.host = "Server1";
        state.editRow(edited, sessions);
        QVERIFY(state.previewRows()[4].status.isDuplicate);
        edited.portStr = "x";
        state.editRow(edited, sessions);
        QVERIFY(!state.previewRows()[4].status.isDuplicate);
        QVERIFY(!state.previewRows()[4].duplicateMatchId);
        QCOMPARE(state.previewRows()[4].id, rows[4].id);
    }

    // One save, one audit event and one console line for the whole import; the counts add up.
    void importIsOneBatch()
    {
        InventoryWindow w;
        const Session prod = saved("db", 22, "ops", "PROD");
        const Session gone = saved("old", 22, "ops", "DEV");
        w.seed({prod, gone});
        SSHImportState state;
        state.loadText("name,host,port,user,env,team\n"
                       ",db,22,ops,,core\n"        // update: keeps PROD, gains the subgroup
                       "n1,new1,22,ops,staging,\n" // created
                       ",old,22,ops,dev,\n"        // its session is deleted before the import
                       "bad,,22,ops,,\n",          // failed
                       "hosts.csv");
        state.setDuplicateMode(DuplicateHandling::update);
        state.rebuildPreviewRows(w.state->inventory().sessions());
        // Nothing to confirm: the db row names no environment, and the row for "old" names the one
        // its session already has.
        QVERIFY(state.protectedEnvironmentChanges(w.state->inventory().sessions()).isEmpty());
        // The deletion has to come after the rows were built. The row is then still tied to a
        // session that no longer exists, which the import must count as failed.
        w.state->deleteSession(gone);
        w.forgetSave();
        w.drain();
        // Taken after the drain, so that the event of the deletion is already in the count and
        // only the import can add to it.
        const qsizetype auditBefore = w.audit.recentEvents().size();
        ConsoleCapture console;

        state.performImport(*w.state);
        w.drain();

        QCOMPARE(state.step(), ImportWizardStep::result);
        // Created, updated, skipped, failed: new1 is created and db updated, while the row without
        // a host and the row whose session is gone both fail.
        QCOMPARE(*state.importSummary(), (SSHImportState::ImportSummary{1, 1, 0, 2}));
        QVERIFY(w.saved());
        const QList<Session> stored = storedSessions(w);
        // The search goes by id, which shows that the update changed the saved session in place
        // and did not put a new one beside it.
        const auto db = std::find_if(stored.cbegin(), stored.cend(), [&](const Session &s) { return s.id == prod.id; });
        QVERIFY(db != stored.cend());
        QCOMPARE(db->environment, EnvironmentID::prod); // the row named none: PROD stays PROD
        QCOMPARE(db->group, "PROD");
        QCOMPARE(db->subgroup, "core");
        const auto created = std::find_if(stored.cbegin(), stored.cend(), [](const Session &s) { return s.host == "new1"; });
        QVERIFY(created != stored.cend());
        QCOMPARE(created->name, "n1");
        QCOMPARE(created->environment, EnvironmentID::staging);
        QCOMPARE(created->group, "STAGING");
        QCOMPARE(console.texts(), QStringList{"Bulk SSH import: 1 created, 1 updated, 0 skipped, 2 failed"});
        QCOMPARE(w.audit.recentEvents().size(), auditBefore + 1);
        // The newest event stands first in the list.
        QCOMPARE(w.audit.recentEvents().first().action, "sessions_imported");
        QCOMPARE(w.audit.recentEvents().first().details.value("created"), "1");
    }

    void environmentChangesAskToBeTyped()
    {
        InventoryWindow w;
        const Session prod = saved("db", 22, "ops", "PROD");
        const Session dev = saved("web", 22, "ops", "DEV");
        w.seed({prod, dev});
        SSHImportState state;
        state.loadText("host,port,user,env\ndb,22,ops,dev\nweb,22,ops,staging", "x.csv");
        state.rebuildPreviewRows(w.state->inventory().sessions());
        QVERIFY(!state.importConfirmation(w.state->inventory().sessions())); // skip: nothing changes
        state.setDuplicateMode(DuplicateHandling::update);
        const QList<ImportEnvironmentChange> changes = state.protectedEnvironmentChanges(w.state->inventory().sessions());
        // The changes come in the order of the rows, each with the session's id and name and its
        // environment before and after.
        QCOMPARE(changes, (QList<ImportEnvironmentChange>{{prod.id, prod.name, EnvironmentID::prod, EnvironmentID::dev},
                                                           {dev.id, dev.name, EnvironmentID::dev, EnvironmentID::staging}}));
        const std::optional<SafeguardConfirmation> confirmation = state.importConfirmation(w.state->inventory().sessions());
        QVERIFY(confirmation);
        // Two sessions leave their environment, one PROD and one DEV, and the phrase to type is
        // the name of the former.
        QCOMPARE(confirmation->phrase, "PROD");

        w.drain();
        state.performImport(*w.state);
        w.drain();
        QCOMPARE(w.audit.recentEvents().first().details.value("environmentChanges"),
                 QString::fromUtf8("db: PROD \u2192 DEV; web: DEV \u2192 STAGING"));
    }

    void failedSaveChangesNothing()
    {
        InventoryWindow w;
        w.seed({saved("db", 22, "ops", "PROD")});
        const QList<Session> before = w.state->inventory().sessions();
        SSHImportState state;
        state.loadText("host,user\nnew1,ops\nnew2,ops", "x.csv");
        state.rebuildPreviewRows(before);
        // Set by hand so that there is a step to stay on: after a failed save the state must still
        // be at confirm, not at result.
        state.setStep(ImportWizardStep::confirm);
        // A folder where the file goes: the write cannot replace it.
        w.forgetSave();
        // mkpath cannot make a folder where a plain file stands, so it has to follow forgetSave.
        QVERIFY(QDir().mkpath(w.h.configPath()));
        w.drain();
        const qsizetype auditBefore = w.audit.recentEvents().size();

        state.performImport(*w.state);
        w.drain();

        // Neither new1 nor new2 may remain in memory when the write fails: the batch is taken back
        // as a whole.
        QCOMPARE(w.state->inventory().sessions(), before);
        QCOMPARE(state.step(), ImportWizardStep::confirm);
        QVERIFY(state.importError());
        QVERIFY(!state.importSummary());
        QCOMPARE(w.audit.recentEvents().size(), auditBefore);
        // rmdir removes only an empty folder, so this also shows that the failed write left
        // nothing inside it.
        QVERIFY(QDir().rmdir(w.h.configPath()));
    }
};

OBRE_TEST(SessionImportTest)
#include "SessionImportTest.moc"
