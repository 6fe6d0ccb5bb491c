/*
 * Checks the logic behind a session list without opening a window: search ranking, row layout, row
 * colours, selection, menus, move confirmations and drag-and-drop planning. Small builders turn a
 * few names and groups into sessions and list inputs, which then go either straight to free
 * functions or through SessionListModel, whose rows are read back as strings and compared as a
 * whole. Filters, display order and model are tested on similar data because the model's rows have
 * to agree with the plain functions. Each test builds its own sessions, so the tests share no
 * state and need no order among themselves.
 */
#include "ClusterRecords.h"
#include "TestRegistry.h"

#include "sessionlist/SessionListFilters.h"
#include "sessionlist/SessionListModel.h"
#include "sessionlist/SessionMenus.h"
#include "sessionlist/SessionRowLook.h"
#include "sessionlist/SessionSearch.h"
#include "sessionlist/SessionSelection.h"

#include <QtTest>

using namespace obre;

namespace {

// Builds a session whose environment follows from its group, so a test that passes "PROD" also
// gets PROD behaviour. With the defaults, two sessions differ in name and id but share the target
// ops@h, which matters wherever rows are matched by connection rather than by id.
Session make(const QString &name, const QString &group = QStringLiteral("DEV"), const QString &subgroup = {},
             const QString &host = QStringLiteral("h"), SessionType type = SessionType::ssh)
{
    Session s;
    s.name = name;
    s.group = group;
    s.subgroup = subgroup;
    s.host = host;
    s.username = QStringLiteral("ops");
    s.type = type;
    // A group with no environment of its own leaves the field as Session initialises it; the group
    // text alone decides, so a test that needs a mismatch has to overwrite the environment
    // afterwards.
    if (const auto environment = environmentOfGroup(group))
        s.environment = *environment;
    return s;
}

// The model hands out its row kind as an int through KindRole, hence the cast back to the enum
// before comparing.
bool isSpacer(const SessionListModel &model, int row)
{
    return SessionListModel::RowKind(model.index(row, 0).data(SessionListModel::KindRole).toInt())
        == SessionListModel::RowKind::spacer;
}

QStringList names(const QList<Session> &sessions)
{
    QStringList result;
    for (const Session &s : sessions)
        result << s.name;
    return result;
}

// The order of groupNames is the order of the sections in every expected row list. All five names
// are listed even when no session belongs to them, which is why the expectations contain headers
// for empty groups.
SessionListInputs inputsOf(const QList<Session> &sessions, QHash<QString, QStringList> subgroups = {})
{
    SessionListInputs inputs;
    inputs.sessions = sessions;
    inputs.groupNames = {"LOCAL", "DEV", "STAGING", "PROD", "Apps"};
    inputs.subgroups = std::move(subgroups);
    return inputs;
}

} // namespace

// Qt Test runs each private slot as a test and pairs a slot with the one of the same name plus
// "_data", which supplies its rows. Renaming one of a pair without the other cuts the test off
// from its data, and each QFETCH name has to match a column name.
class SessionListLogicTest : public QObject {
    Q_OBJECT
private slots:
    void ranking_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        // sessions: web-01 (host alpha), db (host web-db), Web (exact), api-web (host gamma), tagless
        QTest::newRow("exact title, then prefix, then substring, then host")
            << "web" << QStringList{"Web", "web-01", "api-web", "db"};
        // The query is trimmed and compared without case: "  WEB-0 " becomes "web-0", which begins
        // "web-01" and occurs in no other title or host.
        QTest::newRow("case and spaces do not count") << "  WEB-0 " << QStringList{"web-01"};
        QTest::newRow("host only") << "gamma" << QStringList{"api-web"};
        // Only db is in PROD, so its subtitle "ops@web-db PROD" is the one that contains the
        // query.
        QTest::newRow("environment label in the subtitle") << "prod" << QStringList{"db"};
        // "sess" occurs in no title or subtitle here, only in the kind word "session", so all five
        // sessions tie at the lowest score and the tie keeps their input order.
        QTest::newRow("kind word matches everything, in stored order")
            << "sess" << QStringList{"web-01", "db", "Web", "api-web", "local"};
        // A query of nothing but white space yields no matches rather than the whole list; callers
        // have to treat blank input as "not searching" themselves.
        QTest::newRow("blank is no search") << " \n" << QStringList{};
        QTest::newRow("no match") << "zzz" << QStringList{};
    }
    void ranking()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        // The stored order differs from the ranked order on purpose: for "web" the third session
        // scores 1000, the first 800, api-web 500 and db 400 through its host, giving Web, web-01,
        // api-web, db.
        QList<Session> sessions{make("web-01", "DEV", {}, "alpha"), make("db", "PROD", {}, "web-db"),
                                make("Web", "DEV", {}, "beta"), make("api-web", "STAGING", {}, "gamma"),
                                make("local", "LOCAL", {}, {}, SessionType::local)};
        QCOMPARE(names(matchingSessions(sessions, query)), expected);
    }

    // One assertion for each score band. Title beats subtitle at the same kind of match, and an
    // exact match beats a prefix, which beats a substring; the kind word comes last. The queries
    // are passed already in lower case, while title and subtitle may be in any case.
    void scoreTable()
    {
        QCOMPARE(searchScore("Web", "", "session", "web"), 1000);
        // The whole subtitle equals the query apart from case, which ranks above a mere title
        // prefix (900 against 800).
        QCOMPARE(searchScore("x", "ops@h DEV", "session", "ops@h dev"), 900);
        QCOMPARE(searchScore("webby", "", "session", "web"), 800);
        QCOMPARE(searchScore("x", "ops@h", "session", "ops"), 700);
        QCOMPARE(searchScore("a-web", "", "session", "web"), 500);
        QCOMPARE(searchScore("x", "a@web", "session", "web"), 400);
        QCOMPARE(searchScore("x", "y", "session", "ses"), 100);
        QCOMPARE(searchScore("x", "y", "session", "q"), 0);
        // The subtitle is user@host, a space and the environment label, so a search for a user, a
        // host or an environment goes through the same text.
        QCOMPARE(sessionSearchSubtitle(make("n", "PROD", {}, "db1")), QStringLiteral("ops@db1 PROD"));
    }

    // A local session is found as "LOCAL" whatever its environment; every other session by its
    // environment's label.
    void searchKindLabelFollowsTheType()
    {
        Session shell = make("shell", "LOCAL", {}, {}, SessionType::local);
        // Overrides what make() derived, so that type and environment disagree and the test can
        // tell which of them supplies the label.
        shell.environment = EnvironmentID::prod;
        const Session db = make("db", "PROD", {}, "db1");
        // Returns each match as "name=score" in result order, so one comparison covers who was
        // found, how well, and in what order.
        const auto scores = [&](const QString &query) {
            QStringList found;
            for (const ScoredSession &match : sessionSearchMatches({shell, db}, query))
                found << match.session.name + "=" + QString::number(match.score);
            return found;
        };
        QCOMPARE(scores("local"), QStringList{"shell=400"});
        // The shell has the PROD environment too, yet is not found: its label comes from its type.
        // db scores 400 because "prod" stands inside its subtitle, not at the start.
        QCOMPARE(scores("prod"), QStringList{"db=400"});
        // Both match through the kind word alone, and the equal scores leave them in input order.
        QCOMPARE(scores("ses"), (QStringList{"shell=100", "db=100"}));
    }

    void displayOrder()
    {
        const QList<Session> sessions{make("a", "DEV", "web"), make("b", "DEV"),        make("c", "PROD"),
                                      make("d", "DEV", "db"),  make("e", "DEV", "web"), make("f", "Apps")};
        // The subgroup order comes from this list, not from the sessions: "web" is met first among
        // the sessions, but "db" is listed first and so is shown first.
        const auto inputs = inputsOf(sessions, {{"DEV", {"db", "web"}}});
        // Within a group the sessions without a subgroup come first: DEV gives b, then d from db,
        // then a and e from web, followed by PROD and Apps.
        QCOMPARE(names(visibleSessionsInOrder(inputs, {})), (QStringList{"b", "d", "a", "e", "c", "f"}));
        // A subgroup's collapse key is "group/subgroup"; folding it hides a and e and leaves the
        // rest of DEV visible.
        QCOMPARE(names(visibleSessionsInOrder(inputs, {"DEV/web"})), (QStringList{"b", "d", "c", "f"}));
        // Folding a group hides its subgroups' sessions as well, without their own keys being in
        // the set.
        QCOMPARE(names(visibleSessionsInOrder(inputs, {"DEV", "Apps"})), (QStringList{"c"}));

        SessionListModel model;
        // A favourite is listed twice, under FAVORITES and in its own group, so PROD counts 2
        // below.
        Session fav = make("g", "PROD");
        fav.isFavorite = true;
        model.setInputs(inputsOf(sessions + QList<Session>{fav}, {{"DEV", {"db", "web"}}}));
        QStringList rows;
        // Each row becomes "title:count", with spacers named as such because they have no title to
        // compare. Session rows report a count of 0.
        for (int r = 0; r < model.rowCount(); ++r)
            rows << (isSpacer(model, r) ? QStringLiteral("spacer")
                                        : model.index(r, 0).data().toString() + u':'
                                 + model.index(r, 0).data(SessionListModel::CountRole).toString());
        // A header counts its subgroups' sessions too: DEV:4 is b, d, a and e. An open group with
        // nothing in it is followed by a spacer, and the Apps header is shown in upper case
        // although its stored name is not.
        QCOMPARE(rows,
                 (QStringList{"FAVORITES:1", "g:0", "LOCAL:0", "spacer", "DEV:4", "b:0", "db:1", "d:0", "web:2", "a:0",
                              "e:0", "STAGING:0", "spacer", "PROD:2", "c:0", "g:0", "APPS:1", "f:0"}));
        model.toggleCollapsed("DEV");
        // Folding DEV removes six rows: b, the db header, d, the web header, a and e. The DEV
        // header stays, and no spacer takes their place.
        QCOMPARE(model.rowCount(), 18 - 6);
        model.toggleCollapsed("DEV");
        // A filter of spaces leaves the normal grouped layout in place, so all 18 rows are still
        // there.
        model.setFilterText("  ");
        QCOMPARE(model.rowCount(), 18);
        // While searching, the first row is the best match itself, with no header above it. "e"
        // wins by its exact title, although the other DEV sessions also contain the letter in
        // their subtitle.
        model.setFilterText("e");
        QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("e"));
        QVERIFY(model.isSearching());
        model.setFilterText("qqq");
        QVERIFY(!model.hasMatches());
    }

    // Behind a session row: selection over the selected tab over the pointer; under the pointer
    // a PROD session shows its own colour faintly, any other the hover grey. The leading bar is
    // the accent for a selected or active row, else the environment's colour at 0.55.
    void sessionRowLook()
    {
        const Session dev = make("web");
        const Session prod = make("db", "PROD");
        Session local = make("shell", "LOCAL", {}, "", SessionType::local);
        const QString accent = QStringLiteral("#F59E0B");
        const QString prodHex = prod.environmentColorHex();
        // The cases hold references to the sessions above, so those locals have to outlive the
        // table. An empty background stands for a row with no tint of its own.
        const struct {
            const Session &session;
            bool selected, active, hovered;
            SessionRowTint background, stripe;
        } cases[]{
            {dev, false, false, false, {}, {dev.environmentColorHex(), 0.55}},
            {dev, false, false, true, {"#33373E", 1.0}, {dev.environmentColorHex(), 0.55}},
            {prod, false, false, true, {prodHex, 0.08}, {prodHex, 0.55}},
            {prod, false, true, true, {accent, 0.07}, {accent, 1.0}},
            {prod, true, true, true, {accent, 0.12}, {accent, 1.0}},
            {dev, true, false, false, {accent, 0.12}, {accent, 1.0}},
            {local, false, false, true, {"#33373E", 1.0}, {"#8E8E93", 0.55}},
        };
        // Background and stripe are separate functions, and only the background takes the hover
        // flag. The label names the failing combination, since all cases run inside one test.
        for (const auto &c : cases) {
            const QString label = QStringLiteral("%1 selected=%2 active=%3 hovered=%4")
                                      .arg(c.session.name)
                                      .arg(c.selected)
                                      .arg(c.active)
                                      .arg(c.hovered);
            QVERIFY2(sessionRowBackground(c.session, c.selected, c.active, c.hovered) == c.background,
                     qPrintable(label));
            QVERIFY2(sessionRowStripe(c.session, c.selected, c.active) == c.stripe, qPrintable(label));
        }
    }

    // A session's row is followed by its file-browser row (SSH and local sessions only), then
    // by its tunnels row when tunnels run through it; a favourite shows the same group twice.
    void rowGroups()
    {
        Session ssh = make("ssh");
        ssh.isFavorite = true;
        const Session web = make("web", "DEV", {}, "h", SessionType::web);
        const Session telnet = make("telnet", "DEV", {}, "h", SessionType::telnet);
        const Session rdp = make("rdp", "DEV", {}, "h", SessionType::rdp);
        Session local = make("shell", "LOCAL", {}, "", SessionType::local);
        SessionListInputs inputs = inputsOf({local, ssh, web, telnet, rdp});
        // Every session is marked as having its files open, also those that cannot show a file
        // row; only the type filter keeps the row away from web, telnet and rdp.
        for (const Session &s : inputs.sessions)
            inputs.sessionFilesOpen.insert(s.id);
        // Two running tunnels and one stopped give "2/3" for the row.
        inputs.hostTunnels[ssh.id] = {{QUuid::createUuid(), true}, {QUuid::createUuid(), true},
                                      {QUuid::createUuid(), false}};
        // An entry with no tunnels in it has to behave like no entry: web gets no tunnels row.
        inputs.hostTunnels[web.id] = {};
        SessionListModel model;
        model.setInputs(inputs);
        QStringList rows;
        for (int r = 0; r < model.rowCount(); ++r) {
            const QModelIndex index = model.index(r, 0);
            switch (SessionListModel::RowKind(index.data(SessionListModel::KindRole).toInt())) {
            case SessionListModel::RowKind::session:
                rows << index.data().toString();
                break;
            case SessionListModel::RowKind::sessionFiles:
                rows << QStringLiteral("  files");
                break;
            // On this kind of row CountRole is the total number of tunnels, whereas on a header it
            // is the number of entries in the section.
            case SessionListModel::RowKind::sessionConnectivity:
                rows << QStringLiteral("  tunnels %1/%2")
                            .arg(index.data(SessionListModel::RunningRole).toInt())
                            .arg(index.data(SessionListModel::CountRole).toInt());
                break;
            case SessionListModel::RowKind::spacer:
                rows << QStringLiteral("  spacer");
                break;
            // What remains are the section headers, marked with "# " so that a header cannot be
            // mistaken for a session of the same name.
            default:
                rows << QStringLiteral("# ") + index.data().toString();
            }
        }
        // The extra rows travel with the session: ssh is shown with its files and tunnels both
        // under FAVORITES and under DEV. The LOCAL section has a session and therefore no spacer.
        QCOMPARE(rows, (QStringList{"# FAVORITES", "ssh", "  files", "  tunnels 2/3", "# LOCAL", "shell", "  files",
                                    "# DEV", "ssh", "  files", "  tunnels 2/3", "web", "telnet", "rdp", "# STAGING",
                                    "  spacer", "# PROD", "  spacer", "# APPS", "  spacer"}));
    }

    // The groups' members: names compared exactly, the input order kept; clusters by the
    // display name of their environment. The list's rows are made from the same filters.
    void groupFilters()
    {
        // "B" exists under two groups and "a" differs from "A" only in case, so a filter that
        // ignored the group or the case would return a session too many.
        const QList<Session> sessions{make("a", "A"), make("ab", "A", "B"), make("xb", "X", "B"), make("lower", "a")};
        QCOMPARE(names(groupSessionsWithoutSubgroup(sessions, "A")), QStringList{"a"});
        QCOMPARE(names(groupSessions(sessions, "A")), (QStringList{"a", "ab"}));
        QCOMPARE(names(subgroupSessions(sessions, "A", "B")), QStringList{"ab"});
        // Without a group argument the filter crosses groups and finds both sessions in "B".
        QCOMPARE(names(subgroupSessions(sessions, "B")), (QStringList{"ab", "xb"}));
        QCOMPARE(names(subgroupSessions(sessions, "b")), QStringList{});
        // The bounds are half open: 1 to 3 takes positions 1 and 2. Equal bounds give an empty
        // list, and an end beyond the list is cut to its size, so 3 to 9 yields just the last
        // session.
        QCOMPARE(sessionNames(sessions, 1, 3), (QStringList{"ab", "xb"}));
        QCOMPARE(sessionIds(sessions, 1, 3), (QList<QUuid>{sessions[1].id, sessions[2].id}));
        QCOMPARE(sessionIds(sessions, 2, 2), QList<QUuid>{});
        QCOMPARE(sessionIds(sessions, 3, 9), QList<QUuid>{sessions[3].id});

        const QList<KubernetesClusterRecord> clusters{test::clusterIn("s1", EnvironmentID::staging),
                                                      test::clusterIn("s2", EnvironmentID::staging, "eu"),
                                                      test::clusterIn("p", EnvironmentID::prod)};
        QCOMPARE(environmentClusters(clusters, "STAGING").size(), 2);
        // Clusters are matched against the exact display name, so the lower-case spelling finds
        // none.
        QCOMPARE(environmentClusters(clusters, "staging").size(), 0);
        QCOMPARE(environmentClustersWithoutSubgroup(clusters, "STAGING").first().contextName, QStringLiteral("s1"));
        QCOMPARE(environmentClusters(clusters, "STAGING", "eu").first().contextName, QStringLiteral("s2"));

        // The subgroup "eu" holds both a session and a cluster, which checks that the two kinds
        // are merged under one header.
        SessionListInputs inputs = inputsOf({make("web", "STAGING", "eu"), make("db", "STAGING")}, {{"STAGING", {"eu"}}});
        inputs.clusters = clusters;
        SessionListModel model;
        model.setInputs(inputs);
        QStringList rows;
        for (int r = 0; r < model.rowCount(); ++r)
            rows << (isSpacer(model, r) ? QStringLiteral("spacer")
                                        : model.index(r, 0).data().toString() + u':'
                                 + model.index(r, 0).data(SessionListModel::CountRole).toString());
        // STAGING:4 is two sessions plus two clusters, and eu:2 is web plus s2. Clusters without a
        // subgroup come after the subgroups, unlike sessions, which come before them. PROD has a
        // cluster only, and that is enough to avoid a spacer.
        QCOMPARE(rows, (QStringList{"LOCAL:0", "spacer", "DEV:0", "spacer", "STAGING:4", "db:0", "eu:2", "web:0", "s2:0",
                                    "s1:0", "PROD:1", "p:0", "APPS:0", "spacer"}));
    }

    void environmentSummaryOrders()
    {
        QList<Session> sessions;
        for (const char *group : {"DEV", "PROD", "DEV"})
            sessions << make("x", group);
        using Pairs = QList<std::pair<EnvironmentID, int>>;
        // Counted in the environments' own order; the panel puts the weightiest first.
        Pairs summary = environmentSessionCounts(sessions);
        QCOMPARE(summary, (Pairs{{EnvironmentID::dev, 2}, {EnvironmentID::prod, 1}}));
        // Weight belongs to the environment, not to the count: PROD with 1 session moves ahead of
        // DEV with 2.
        sortByEnvironmentWeight(summary);
        QCOMPARE(summary, (Pairs{{EnvironmentID::prod, 1}, {EnvironmentID::dev, 2}}));
        QCOMPARE(environmentSessionCounts({}), Pairs{});
        Pairs pairs{
            {EnvironmentID::dev, 2}, {EnvironmentID::prod, 1}, {EnvironmentID::staging, 4}, {EnvironmentID::prod, 5}};
        // The sort has to be stable: the two PROD entries have equal weight and keep their order,
        // 1 before 5, and both precede STAGING with its 4.
        sortByEnvironmentWeight(pairs);
        QCOMPARE(pairs,
                 (Pairs{{EnvironmentID::prod, 1},
                        {EnvironmentID::prod, 5},
                        {EnvironmentID::staging, 4},
                        {EnvironmentID::dev, 2}}));
    }

    void colorsAndBuiltIns()
    {
        SessionListInputs inputs;
        // The custom colour for "PROD" is there to be ignored: the built-in group keeps its fixed
        // colour. The entry for lower-case "dev" is honoured.
        inputs.groupColors = {{"dev", "#112233"}, {"PROD", "#000000"}};
        inputs.subgroupColors = {{"PROD/Db", "#445566"}};
        QCOMPARE(groupColorHex(inputs, "dev"), QStringLiteral("#112233"));
        QCOMPARE(groupColorHex(inputs, "PROD"), QStringLiteral("#E74C3C"));
        // A group with neither a built-in nor a stored colour falls back to this default.
        QCOMPARE(groupColorHex(inputs, "Other"), QStringLiteral("#93C5FD"));
        // No colour is stored under "PROD/Web", so the parent colour passed as the last argument
        // comes back; "PROD/Db" has one and overrides it.
        QCOMPARE(subgroupColorHex(inputs, "PROD", "Web", "#E74C3C"), QStringLiteral("#E74C3C"));
        QCOMPARE(subgroupColorHex(inputs, "PROD", "Db", "#E74C3C"), QStringLiteral("#445566"));
        QVERIFY(isBuiltInGroup("dev"));
        QVERIFY(!isBuiltInGroup("Local"));
        QVERIFY(isBuiltInGroup("LOCAL"));
        // A lone local session does not count as content by itself; the second argument being
        // above zero does. A session of another type is enough on its own, as activeRowsByType
        // checks.
        QVERIFY(!hasListContent({make("l", "LOCAL", {}, {}, SessionType::local)}, 0));
        QVERIFY(hasListContent({make("l", "LOCAL", {}, {}, SessionType::local)}, 1));
    }

    void activeRows()
    {
        Session a = make("A", "DEV", {}, "HOST");
        a.username = "Root";
        Session b = make("B", "DEV", {}, "host");
        b.username = "root";
        Session web = make("W", "DEV", {}, "h", SessionType::web);
        SessionListInputs inputs;
        // With no selected tab, no row is active.
        QVERIFY(!isRowActive(inputs, a));
        inputs.selectedTab = WorkspaceTab{};
        inputs.selectedTab->session = a;
        QVERIFY(isRowActive(inputs, a));
        // b is a different session, but its user and host equal a's once both are in lower case,
        // so one terminal tab lights both rows.
        QVERIFY(isRowActive(inputs, b));
        QVERIFY(!isRowActive(inputs, web));
        inputs.selectedTab->session = web;
        QVERIFY(!isRowActive(inputs, web)); // a terminal tab is not the web session's
        // Only the tab's data changes here, not its session, which shows that the kind of tab
        // takes part in the match for web sessions.
        inputs.selectedTab->data = WebTabData{};
        QVERIFY(isRowActive(inputs, web));
    }

    // What a session connects to: host and user in lower case, the port in decimal; every local
    // session shares one key; each web session is its own.
    void connectionKeys_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("host");
        QTest::addColumn<qint64>("port");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("key");
        QTest::newRow("ssh") << int(SessionType::ssh) << "DB-01" << qint64(22) << "Admin" << "SSH|db-01|22|admin";
        // A missing user still leaves its separator, so the key ends in a bar and keeps its four
        // fields.
        QTest::newRow("telnet") << int(SessionType::telnet) << "Switch" << qint64(2323) << "" << "Telnet|switch|2323|";
        QTest::newRow("rdp") << int(SessionType::rdp) << "WinBox" << qint64(3389) << "ADMIN" << "RDP|winbox|3389|admin";
        // Host, port and user are filled in to show that a local session ignores them.
        QTest::newRow("local") << int(SessionType::local) << "ignored" << qint64(1) << "me" << "local";
    }
    void connectionKeys()
    {
        QFETCH(int, type);
        QFETCH(QString, host);
        QFETCH(qint64, port);
        QFETCH(QString, user);
        QFETCH(QString, key);
        Session session = make("s", "DEV", {}, host, SessionType(type));
        session.port = port;
        session.username = user;
        QCOMPARE(connectionKey(session), key);
    }

    // A web session's key is its own id, upper case; a remote desktop row stands only for a
    // remote desktop tab of that very session; a local terminal tab makes every local row active.
    void activeRowsByType()
    {
        const Session web = make("W", "DEV", {}, "h", SessionType::web);
        QCOMPARE(connectionKey(web), "Web|" + web.id.toString(QUuid::WithoutBraces).toUpper());

        Session rdp = make("R", "DEV", {}, "WinBox", SessionType::rdp);
        // The copy carries the id along, so it needs a new one to become another session with the
        // same target.
        Session twin = rdp;
        twin.id = QUuid::createUuid();
        SessionListInputs inputs;
        inputs.selectedTab = WorkspaceTab{};
        inputs.selectedTab->session = rdp;
        QVERIFY(!isRowActive(inputs, rdp)); // a terminal tab
        inputs.selectedTab->data = RDPTabData{};
        QVERIFY(isRowActive(inputs, rdp));
        QVERIFY(!isRowActive(inputs, twin)); // same target, another session

        const Session shell = make("L1", "LOCAL", {}, {}, SessionType::local);
        const Session other = make("L2", "LOCAL", {}, "elsewhere", SessionType::local);
        // Starts from a fresh tab, since the previous one still carries remote desktop data and
        // would not count as a terminal.
        inputs.selectedTab = WorkspaceTab{};
        inputs.selectedTab->session = shell;
        QVERIFY(isRowActive(inputs, shell));
        QVERIFY(isRowActive(inputs, other));
        QVERIFY(hasListContent({shell, web}, 0));
    }

    void selection()
    {
        QList<Session> order;
        for (const char *n : {"1", "2", "3", "4", "5"})
            order << make(n);
        // Translates zero-based positions in the display order into the id set that the selection
        // holds, so position 2 is the session named "3".
        const auto ids = [&](std::initializer_list<int> positions) {
            QSet<QUuid> set;
            for (int p : positions)
                set.insert(order[p].id);
            return set;
        };
        using Click = SessionSelection::Click;
        SessionSelection selection;
        // The result is false for a range click and true for the plain click further down, so
        // callers can tell the two apart. Without an anchor the clicked row becomes the anchor.
        QVERIFY(!selection.click(order[2].id, Click::range, order)); // no anchor: that row alone
        QCOMPARE(selection.ids(), ids({2}));
        QCOMPARE(selection.anchor(), order[2].id);
        // The range runs upwards from the anchor at position 2; both ends are included whichever
        // way it goes.
        selection.click(order[0].id, Click::range, order);
        QCOMPARE(selection.ids(), ids({0, 1, 2}));
        // A new range replaces the old one instead of adding to it: positions 0 and 1 drop out.
        selection.click(order[4].id, Click::range, order); // the anchor did not move
        QCOMPARE(selection.ids(), ids({2, 3, 4}));
        // Toggling moves the anchor even when it takes the row out of the selection.
        selection.click(order[3].id, Click::toggle, order);
        QCOMPARE(selection.ids(), ids({2, 4}));
        QCOMPARE(selection.anchor(), order[3].id);
        const Session hidden = make("hidden");
        // A range needs both ends in the display order; otherwise the clicked row alone replaces
        // the selection.
        selection.click(hidden.id, Click::range, order); // not in the display order
        QCOMPARE(selection.ids(), QSet<QUuid>{hidden.id});
        // A plain click empties the selection but sets the anchor, ready for a later range click.
        QVERIFY(selection.click(order[1].id, Click::plain, order));
        QVERIFY(selection.isEmpty());
        QCOMPARE(selection.anchor(), order[1].id);
        selection.click(order[1].id, Click::toggle, order);
        selection.click(order[1].id, Click::toggle, order);
        QVERIFY(selection.isEmpty());
        QCOMPARE(selection.anchor(), order[1].id);
    }

    // The collapse-all request folds the groups only; anything folded, even favourites alone,
    // makes the next request unfold everything.
    void toggleAllGroups()
    {
        SessionListModel model;
        model.setInputs(inputsOf({make("a", "DEV", "db")}, {{"DEV", {"db"}}}));
        const QString sub = subgroupSectionKey("DEV", "db");
        // Only a subgroup is folded at this point, which is already enough to make the next
        // request unfold.
        model.toggleCollapsed(sub);
        model.toggleAllGroups();
        QCOMPARE(model.collapsedSections(), (QSet<QString>{}));
        model.toggleAllGroups();
        // The set holds the stored group names, hence "Apps" and not the upper-case title. Neither
        // the subgroup nor the favourites are folded along.
        QCOMPARE(model.collapsedSections(), (QSet<QString>{"LOCAL", "DEV", "STAGING", "PROD", "Apps"}));
        // Folds the subgroup on top of the five groups, to check that unfolding clears both kinds
        // of key.
        model.toggleCollapsed(sub);
        model.toggleAllGroups();
        QVERIFY(model.collapsedSections().isEmpty());
        model.toggleCollapsed(favoritesSectionKey);
        model.toggleAllGroups();
        QVERIFY(model.collapsedSections().isEmpty());
    }

    void menuItems_data()
    {
        using enum SessionMenuItem;
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("inSelection");
        QTest::addColumn<QList<SessionMenuItem>>("expected");
        // The full menu is for SSH; the plain one leaves out openSFTP, openDashboard and share.
        // The order is part of the expectation.
        const QList<SessionMenuItem> full{connect, openSFTP,          openDashboard,  edit,         duplicate,
                                          share,   moveToEnvironment, toggleFavorite, deleteSession};
        const QList<SessionMenuItem> plain{connect, edit, duplicate, moveToEnvironment, toggleFavorite, deleteSession};
        QTest::newRow("ssh") << int(SessionType::ssh) << false << full;
        QTest::newRow("web") << int(SessionType::web) << false << plain;
        QTest::newRow("rdp") << int(SessionType::rdp) << false << plain;
        QTest::newRow("telnet") << int(SessionType::telnet) << false << plain;
        QTest::newRow("local") << int(SessionType::local) << false << QList{newSession, openTerminal, openLocalFiles};
        // A local session keeps its own menu even inside a selection and is not offered the bulk
        // actions.
        QTest::newRow("local in a selection")
            << int(SessionType::local) << true << QList{newSession, openTerminal, openLocalFiles};
        QTest::newRow("ssh in a selection")
            << int(SessionType::ssh) << true
            << QList{selectionCount, duplicateSelection, moveSelection, deleteSelection};
    }
    void menuItems()
    {
        QFETCH(int, type);
        QFETCH(bool, inSelection);
        QFETCH(QList<SessionMenuItem>, expected);
        const Session session = make("s", "DEV", {}, "h", SessionType(type));
        // Both branches contain the session's own id: a selection of just this one row still gets
        // the ordinary menu, and the bulk menu needs at least a second id.
        const QSet<QUuid> selected =
            inSelection ? QSet<QUuid>{session.id, QUuid::createUuid()} : QSet<QUuid>{session.id};
        QCOMPARE(sessionMenuItems(session, selected), expected);
    }

    void moveConfirmations_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("phrase"); // empty: none asked
        QTest::newRow("DEV to DEV") << int(EnvironmentID::dev) << "DEV"
                                    << "";
        QTest::newRow("DEV to STAGING") << int(EnvironmentID::dev) << "STAGING"
                                        << "STAGING";
        QTest::newRow("DEV to PROD") << int(EnvironmentID::dev) << "PROD"
                                     << "PROD";
        // Leaving a guarded environment asks for the name of the one being left. From PROD to
        // STAGING both ends are guarded, and the one left, PROD, gives the phrase.
        QTest::newRow("STAGING to DEV") << int(EnvironmentID::staging) << "DEV"
                                        << "STAGING";
        QTest::newRow("PROD to STAGING") << int(EnvironmentID::prod) << "STAGING"
                                         << "PROD";
        QTest::newRow("PROD to PROD") << int(EnvironmentID::prod) << "PROD"
                                      << "";
        // A custom label stands for no environment, so the move asks nothing, even for a PROD
        // session.
        QTest::newRow("PROD to a custom label") << int(EnvironmentID::prod) << "Apps"
                                                << "";
        QTest::newRow("lower-case prod is a plain label") << int(EnvironmentID::dev) << "prod"
                                                          << "";
    }
    void moveConfirmations()
    {
        QFETCH(int, from);
        QFETCH(QString, group);
        QFETCH(QString, phrase);
        const auto confirmation = sessionMoveConfirmation(EnvironmentID(from), group, "db");
        // An absent confirmation and one without a phrase both come out as an empty string here.
        QCOMPARE(confirmation && confirmation->phrase ? *confirmation->phrase : QString(), phrase);
    }

    // A bulk move asks once: for the strongest environment that sessions leave, naming the first
    // three of them; otherwise for the guarded environment that sessions enter.
    void bulkMoveConfirmations_data()
    {
        QTest::addColumn<QStringList>("from"); // group of each moved session, named after it
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("phrase"); // empty: none asked
        QTest::addColumn<QString>("message");
        QTest::newRow("to a plain label") << QStringList{"PROD", "STAGING"} << "Apps" << "" << "";
        // DEV would be an upgrade and STAGING stays where it is, so only the PROD session is named
        // and only its departure is confirmed.
        QTest::newRow("downgrades win over upgrades")
            << QStringList{"DEV", "STAGING", "PROD"} << "STAGING" << "PROD"
            << "'PROD' is a PROD session. Moving it to STAGING will remove PROD safeguards.";
        // All four sessions are downgrades. The strongest, PROD, gives the phrase, but the names
        // are the first three in input order whatever their environment, with an ellipsis for the
        // fourth.
        QTest::newRow("four downgrades: three names and more")
            << QStringList{"STAGING", "PROD", "STAGING", "STAGING"} << "DEV" << "PROD"
            << "'STAGING, PROD, STAGING \u2026' is a PROD session. Moving it to DEV will remove PROD safeguards.";
        // The session already in PROD does not move and is left out of the names.
        QTest::newRow("upgrades only") << QStringList{"PROD", "DEV", "STAGING"} << "PROD" << "PROD"
                                       << "'DEV, STAGING' will be moved into PRODUCTION. PROD sessions are subject "
                                          "to stricter safeguards and destructive-action confirmations.";
        QTest::newRow("into DEV from DEV") << QStringList{"DEV", "DEV"} << "DEV" << "" << "";
    }

    void bulkMoveConfirmations()
    {
        QFETCH(QStringList, from);
        QFETCH(QString, group);
        QFETCH(QString, phrase);
        QFETCH(QString, message);
        QList<Session> sessions;
        // Each session is named after its group, so the names in the message show which
        // environments were picked.
        for (const QString &environment : from)
            sessions << make(environment, environment);
        const auto confirmation = bulkMoveConfirmation(sessions, group);
        QCOMPARE(confirmation && confirmation->phrase ? *confirmation->phrase : QString(), phrase);
        // Comparing the message as well catches an unexpected confirmation that carries text but
        // no phrase.
        QCOMPARE(confirmation ? confirmation->message : QString(), message);
    }

    void groupMenuDots()
    {
        // The spelling's case does not matter here: "dev", "Prod" and "local" all get their own
        // colour. A name such as "Apps" gets the neutral default.
        const QList<std::pair<QString, QString>> cases{
            {"dev", "#48BB78"}, {"STAGING", "#4A90D9"}, {"Prod", "#E74C3C"}, {"local", "#6E6E6E"}, {"Apps", "#A0A0A0"}};
        for (const auto &[group, hex] : cases)
            QCOMPARE(groupMenuDotColorHex(group), hex);
    }

    // A failed inventory probe explains the dot of a web, Telnet or RDP row only with a message.
    void probeFailureTooltips()
    {
        QCOMPARE(probeFailureTooltip(InventoryProbeState::failed(QStringLiteral("timed out"))),
                 std::optional<QString>(QStringLiteral("Connection failed: timed out")));
        // Three states without a tooltip: a failure with an empty message, the default state, and
        // a probe still running.
        for (const InventoryProbeState &state :
             {InventoryProbeState::failed({}), InventoryProbeState{},
              InventoryProbeState::plain(InventoryProbeState::Plain::probing)})
            QCOMPARE(probeFailureTooltip(state), std::nullopt);
    }

    void strictestEnvironmentOfADeletion()
    {
        // DEV is the floor: with no sessions there is nothing stricter to report. Otherwise the
        // strictest one wins wherever it stands in the list.
        QCOMPARE(strictestEnvironment({}), EnvironmentID::dev);
        QCOMPARE(strictestEnvironment({make("a", "STAGING"), make("b", "DEV")}), EnvironmentID::staging);
        QCOMPARE(strictestEnvironment({make("a", "DEV"), make("b", "PROD"), make("c", "STAGING")}),
                 EnvironmentID::prod);
        // The last label colour is the same value that groupColorHex returns for an unknown group.
        QCOMPARE(labelPalette().last().hex, QStringLiteral("#93C5FD"));
        QVERIFY(subgroupPalette().last().hex.isEmpty());
    }

    void drops()
    {
        const QStringList order{"LOCAL", "DEV", "STAGING", "PROD"};
        Session prod = make("db", "PROD");
        Session local = make("me", "LOCAL", {}, {}, SessionType::local);
        const QList<Session> sessions{prod, local};
        using Kind = SidebarDrop::Kind;

        // The dragged group takes the position that the target had: PROD goes from 3 to DEV's 1
        // and pushes DEV down. In the other direction LOCAL goes from 0 to STAGING's 2 and so ends
        // up behind it.
        auto drop = planSidebarDrop("group://PROD", "DEV", {}, order, sessions);
        QCOMPARE(drop.kind, Kind::reorderGroups);
        QCOMPARE(drop.groupOrder, (QStringList{"LOCAL", "PROD", "DEV", "STAGING"}));
        drop = planSidebarDrop("group://LOCAL", "STAGING", {}, order, sessions);
        QCOMPARE(drop.groupOrder, (QStringList{"DEV", "STAGING", "LOCAL", "PROD"}));
        // A group missing from the order and a group dropped on itself both plan nothing.
        QCOMPARE(planSidebarDrop("group://Gone", "DEV", {}, order, sessions).kind, Kind::none);
        QCOMPARE(planSidebarDrop("group://DEV", "DEV", {}, order, sessions).kind, Kind::none);

        // A payload without a scheme is a session id. The drop leaves PROD for DEV, so the plan
        // carries the same kind of confirmation as a move from the menu.
        drop = planSidebarDrop(prod.id.toString(QUuid::WithoutBraces), "DEV", "web", order, sessions);
        QCOMPARE(drop.kind, Kind::moveSession);
        QCOMPARE(drop.id, prod.id);
        QVERIFY(drop.confirmation && drop.confirmation->phrase == QStringLiteral("PROD"));
        // Only the subgroup changes, so the session moves without a question.
        drop = planSidebarDrop(prod.id.toString(QUuid::WithoutBraces), "PROD", "db", order, sessions);
        QCOMPARE(drop.kind, Kind::moveSession);
        QVERIFY(!drop.confirmation);

        // Group and subgroup are already the session's own, so there is nothing to move.
        QCOMPARE(planSidebarDrop(prod.id.toString(QUuid::WithoutBraces), "PROD", {}, order, sessions).kind, Kind::none);
        // A local session stays where it is, even though DEV would be a real change of group.
        QCOMPARE(planSidebarDrop(local.id.toString(QUuid::WithoutBraces), "DEV", {}, order, sessions).kind, Kind::none);
        // A well-formed id that belongs to none of the sessions, as opposed to text that is no id
        // at all in the next check; both are dropped quietly.
        QCOMPARE(planSidebarDrop(QUuid::createUuid().toString(), "DEV", {}, order, sessions).kind, Kind::none);
        QCOMPARE(planSidebarDrop("not an id", "DEV", {}, order, sessions).kind, Kind::none);
        // A cluster payload with an id that matches nothing passed in also plans nothing, and is
        // not mistaken for a session.
        QCOMPARE(planSidebarDrop("cluster://" + QUuid::createUuid().toString(QUuid::WithoutBraces), "DEV", {}, order,
                                 sessions)
                     .kind,
                 Kind::none);
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the generated .moc has to be included here, after
// the class definition; without it the meta-object code is missing and the slots cannot be run.
OBRE_TEST(SessionListLogicTest)
#include "SessionListLogicTest.moc"
