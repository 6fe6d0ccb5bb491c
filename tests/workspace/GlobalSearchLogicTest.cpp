/*
 * Checks the logic behind the search palette without a window: how inventory becomes a flat list
 * of hits, how a query ranks them, how they fall into groups, and how the search state holds its
 * snapshot and selection. Most tests start from one small fixture whose data passes through
 * buildGlobalSearchResults and then rankGlobalSearch, directly or by way of GlobalSearchState.
 * Expected titles and counts depend on the exact strings in that fixture, so a changed name, user
 * or host there can alter the outcome of several tests at once. Ids are created anew with every
 * fixture, so hits are compared by their text.
 */
#include "ClusterRecords.h"
#include "TestRegistry.h"

#include "globalsearch/GlobalSearch.h"

#include <QtTest>

using namespace obre;

namespace {

// The user comes before the host in the arguments, as in the "user@host" subtitle it ends up in.
// An empty user is allowed: the web and RDP entries of the fixture rely on it.
Session session(const QString &name, SessionType type, const QString &user, const QString &host,
                EnvironmentID environment = EnvironmentID::dev)
{
    Session s;
    s.name = name;
    s.type = type;
    s.username = user;
    s.host = host;
    s.environment = environment;
    return s;
}

// Context and cluster name are set apart here because the hit shows them in different places: the
// context as its title, the cluster name as its subtitle.
KubernetesClusterRecord cluster(const QString &context, const QString &name,
                                EnvironmentID environment = EnvironmentID::dev, const QString &subgroup = {})
{
    KubernetesClusterRecord c = test::clusterIn(context, environment, subgroup);
    c.clusterName = name;
    return c;
}

// A small inventory with one item of every source.
GlobalSearchSources sources()
{
    GlobalSearchSources s;
    // Just one session of each type. The strings overlap on purpose of the ranking rows: "dweb"
    // contains "web" in its middle, while "webmail.example" starts with it.
    s.sessions = {
        session("ssh", SessionType::ssh, "root", "alpha"), session("portal", SessionType::web, "", "webmail.example"),
        session("shell", SessionType::local, "dweb", "localhost"),
        session("switch", SessionType::telnet, "admin", "sw-1"), session("desk", SessionType::rdp, "", "10.0.0.5")};
    // The first id is captured by value, so the callback stays valid after the sources are
    // returned. Every other id yields nullopt, which the hits turn into "unknown" rather than into
    // no dot.
    s.sessionStatus = [first = s.sessions[0].id](const QUuid &id) -> std::optional<ClusterConnectionVisualState> {
        if (id == first)
            return ClusterConnectionVisualState::healthy;
        return std::nullopt;
    };
    s.clusters = {cluster("prod-eu", "eks-prod")};
    TunnelConfig tunnel;
    tunnel.localPort = "8080";
    tunnel.destinationAddress = "db";
    tunnel.destinationPort = "5432";
    tunnel.isRunning = true;
    s.tunnels = {tunnel};
    s.hostHealth = [](const Session &) { return HostHealthState::warning; };
    s.runbooks = {{QUuid::createUuid(), "Disk cleanup", {}, GlobalSearchRunbook::Category::diagnostics}};
    // This problem carries the title "ssh" although it is ignored: if it slipped through, it would
    // be a further exact match in the "ssh" ranking and in the counts of three below.
    GlobalSearchProblem hidden{QUuid::createUuid().toString(), "ssh", GlobalSearchProblem::Severity::critical, {}, {}};
    GlobalSearchProblem shown{
        QUuid::createUuid().toString(), "Pod crash", GlobalSearchProblem::Severity::warning, QString("api"), {}};
    s.problems = {hidden, shown};
    s.ignoredProblemIds = {hidden.id};
    return s;
}

// Joins the three visible texts of a hit, as in "SSH|ssh|root@alpha", so that a failed comparison
// names the row that differs.
QStringList rows(const QList<GlobalSearchResult> &results)
{
    QStringList lines;
    for (const GlobalSearchResult &r : results)
        lines << r.category + u'|' + r.title + u'|' + r.subtitle;
    return lines;
}

} // namespace

class GlobalSearchLogicTest : public QObject {
    Q_OBJECT
private slots:
    void buildsEveryHitInSourceOrder()
    {
        // Sessions come first, then clusters, tunnels, monitoring, runbooks and problems. The
        // telnet host is filed under "SSH", and the web, telnet and RDP sessions get no "Monitor"
        // row. Without a user the RDP subtitle keeps its "@", whereas the web one is the bare
        // host.
        const QList<GlobalSearchResult> all = buildGlobalSearchResults(sources());
        QCOMPARE(rows(all),
                 (QStringList{
                     "SSH|ssh|root@alpha",
                     "Web|portal|webmail.example",
                     "Local|shell|dweb@localhost",
                     "SSH|switch|admin@sw-1",
                     "RDP|desk|@10.0.0.5",
                     "Kubernetes|prod-eu|eks-prod",
                     "Tunnels|Tunnel :8080|:8080 \u2192 db:5432",
                     "Monitoring|Global Overview|Infrastructure health",
                     "Monitoring|Refresh Monitoring|Collect metrics for monitored hosts now",
                     "Monitoring|Monitor ssh|Warning \u00B7 alpha",
                     "Monitoring|Monitor shell|Warning \u00B7 localhost",
                     "Runbooks|Disk cleanup|Diagnostics",
                     "Problems|Pod crash|Warning \u00B7 api",
                 }));
        // Status dots: the engine's state, unknown without an entry, none for local shells
        // and for everything that is no session or tunnel.
        QCOMPARE(all[0].status, std::optional(ClusterConnectionVisualState::healthy));
        QCOMPARE(all[1].status, std::optional(ClusterConnectionVisualState::unknown));
        QCOMPARE(all[2].status, std::nullopt);
        QCOMPARE(all[5].status, std::nullopt);
        QCOMPARE(all[6].status, std::optional(ClusterConnectionVisualState::healthy));
        QCOMPARE(all[3].icon, QStringLiteral("server.rack"));
        // Two builds never share hit ids.
        QVERIFY(buildGlobalSearchResults(sources())[0].id != all[0].id);
    }

    void ranking_data()
    {
        // A row's titles are the complete expected list in rank order, so an additional hit fails
        // it just as a missing one does. For "ssh", "switch" comes last because it matches through
        // its category alone.
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("exact title first, then category matches in build order")
            << "ssh" << QStringList{"ssh", "Monitor ssh", "switch"};
        QTest::newRow("subtitle prefix above subtitle substring") << "web" << QStringList{"portal", "shell"};
        QTest::newRow("upper case query is lower-cased") << "WEB" << QStringList{"portal", "shell"};
        QTest::newRow("a space is part of the query")
            << " " << QStringList{"Tunnel :8080",  "Global Overview", "Refresh Monitoring", "Monitor ssh",
                                  "Monitor shell", "Disk cleanup",    "Pod crash"};
        QTest::newRow("the word monitoring finds the two fixed entries")
            << "monitoring" << QStringList{"Refresh Monitoring", "Global Overview", "Monitor ssh", "Monitor shell"};
        QTest::newRow("ignored problems are never listed") << "crash" << QStringList{"Pod crash"};
        QTest::newRow("empty query lists nothing") << "" << QStringList{};
    }
    void ranking()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, titles);
        QStringList got;
        // The sources are rebuilt for every row, so no row depends on what another one did.
        for (const GlobalSearchResult &r : rankGlobalSearch(buildGlobalSearchResults(sources()), query))
            got << r.title;
        QCOMPARE(got, titles);
    }

    void groupsFollowTheDisplayOrderWhileHitsKeepTheirRank()
    {
        GlobalSearchSources s;
        // The title "alpha" equals the query, while "the alpha box" merely contains it. The best
        // hit therefore belongs to a group that is displayed second, which shows that rank and
        // group order are independent.
        s.clusters = {cluster("alpha", "one")};
        s.sessions = {session("the alpha box", SessionType::ssh, "u", "h")};
        const auto ranked = rankGlobalSearch(buildGlobalSearchResults(s), "alpha");
        QCOMPARE(ranked.first().category, QStringLiteral("Kubernetes")); // 1000 beats 500
        QCOMPARE(visibleCategories(ranked), (QStringList{"SSH", "Kubernetes", "Monitoring"}));
        QCOMPARE(resultsInCategory(ranked, "SSH").size(), 1);
    }

    void snapshotIsTakenAtTheFirstKeystrokeAndKeptUntilReset()
    {
        int builds = 0;
        GlobalSearchSources s = sources();
        // The callback reads `s` by reference, so a later build sees the appended session; an
        // unchanged hit count thus proves that the old snapshot was used.
        GlobalSearchState state([&] {
            ++builds;
            return buildGlobalSearchResults(s);
        });
        state.setQuery({});
        QCOMPARE(builds, 0);
        state.setQuery("s");
        state.setQuery("ss");
        state.setQuery({});
        QVERIFY(state.hasSnapshot());
        s.sessions.append(session("sshd-2", SessionType::ssh, "u", "h")); // the store changes meanwhile
        state.setQuery("ssh");
        QCOMPARE(builds, 1);
        QCOMPARE(state.filteredResults().size(), 3);
        state.reset();
        QVERIFY(!state.hasSnapshot());
        state.setQuery("ssh");
        QCOMPARE(builds, 2);
        // The three earlier hits plus "sshd-2" and its "Monitor sshd-2".
        QCOMPARE(state.filteredResults().size(), 5);
    }

    void selectionStaysInsideTheHits()
    {
        GlobalSearchState state([] { return buildGlobalSearchResults(sources()); });
        // With no query there are no hits: moving must leave the index at 0, and there is no
        // target to run.
        state.moveDown();
        QCOMPARE(state.selectedIndex(), 0);
        QVERIFY(!state.selectedTarget());
        state.setQuery("ssh"); // three hits
        for (int i = 0; i < 5; ++i)
            state.moveDown();
        QCOMPARE(state.selectedIndex(), 2);
        // A query with the same number of hits keeps the position; another count resets it.
        state.setQuery("ss");
        // "ss" is inside "ssh", "Monitor ssh" and the category "SSH" of "switch", so the count
        // stays at three and index 2 is still valid.
        QCOMPARE(state.filteredResults().size(), 3);
        QCOMPARE(state.selectedIndex(), 2);
        state.setQuery("s");
        QCOMPARE(state.selectedIndex(), 0);
        for (int i = 0; i < 5; ++i)
            state.moveUp();
        QCOMPARE(state.selectedIndex(), 0);
    }
};

OBRE_TEST(GlobalSearchLogicTest)
#include "GlobalSearchLogicTest.moc"
