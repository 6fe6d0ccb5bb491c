/*
 * Pins down the values that workspace tabs and their neighbours are built on: the raw texts of the
 * enumerations, the directory history, the split ratio, the texts a tab shows and the data each
 * kind of tab carries. Most tests build a value, change one thing and compare the result; the
 * table tests get their rows from the method of the same name ending in _data. The last test also
 * checks the starting state of PROD access and the exact notification names.
 */
#include "StoredNames.h"
#include "TestRegistry.h"

#include "appstate/AppServices.h"
#include "model/DirHistory.h"
#include "model/NotificationNames.h"
#include "model/ProdAccessState.h"
#include "model/SplitPaneState.h"
#include "model/WorkspacePlaces.h"
#include "model/WorkspaceTab.h"

#include <QtTest>

// Lets a whole WorkspaceTab be a column of a test table, as displayInfo_data needs. The macro has
// to stand outside any namespace, hence the full name.
Q_DECLARE_METATYPE(obre::WorkspaceTab)

using namespace obre;

// QtTest runs a _data method first and then its test once per row. QFETCH finds a column by its
// name as text, so the variable and the column must be renamed together.
class WorkspaceTabTest : public QObject {
    Q_OBJECT
private slots:
    void rawTextsMatchWholeAndExact_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<bool>("isTabKind");
        QTest::newRow("kubernetesYAML") << "kubernetesYAML" << true;
        QTest::newRow("localTextFile") << "localTextFile" << true;
        // This row and those after it each miss a valid name in one way: capital letter,
        // shortened, leading space, nothing at all. None may be accepted by a lenient match.
        QTest::newRow("capitalised") << "KubernetesYAML" << false;
        QTest::newRow("short") << "yaml" << false;
        QTest::newRow("padded") << " web" << false;
        QTest::newRow("empty") << "" << false;
    }
    void rawTextsMatchWholeAndExact()
    {
        QFETCH(QString, raw);
        QFETCH(bool, isTabKind);
        const std::optional<TabKind> kind = fromRaw<TabKind>(raw);
        QCOMPARE(kind.has_value(), isTabKind);
        // An accepted text must come back unchanged, so reading and writing agree.
        if (kind)
            QCOMPARE(toRaw(*kind), raw);
    }

    void storedNamesStayAsWritten()
    {
        using K = TabKind;
        // The texts are written out by hand and not taken from toRaw, so a renamed one fails here
        // instead of silently changing what is stored.
        test::verifyStoredNames<TabKind>(
            allTabKinds,
            {{K::terminal, "terminal"},
             {K::sftp, "sftp"},
             {K::localFiles, "localFiles"},
             {K::web, "web"},
             {K::dashboard, "dashboard"},
             {K::kubernetes, "kubernetes"},
             {K::kubernetesYAML, "kubernetesYAML"},
             {K::localTextFile, "localTextFile"},
             {K::rdp, "rdp"}},
            [](TabKind kind) { return toRaw(kind); }, fromRaw<TabKind>);
        // A failed check inside a helper leaves only the helper, so the test has to stop itself
        // before it goes on to the next enumeration.
        if (QTest::currentTestFailed())
            return;
        using S = SidebarSection;
        test::verifyStoredNames<SidebarSection>(
            allSidebarSections,
            {{S::sessions, "sessions"},
             {S::files, "files"},
             {S::tunnels, "tunnels"},
             {S::runbooks, "runbooks"},
             {S::runbooksV2, "runbooksV2"},
             {S::issues, "issues"},
             {S::monitoring, "monitoring"},
             {S::history, "history"},
             {S::kubernetes, "kubernetes"}},
            [](SidebarSection section) { return toRaw(section); }, fromRaw<SidebarSection>);
    }

    void enumerationsKeepTheirCasesAndOrder()
    {
        // Agrees with the nine names listed in the test above; a new section has to be added in
        // both places.
        QCOMPARE(allSidebarSections.size(), size_t(9));
        QCOMPARE(fromRaw<SidebarSection>(u"runbooksV2"), SidebarSection::runbooksV2);
        QCOMPARE(toRaw(allDashboardSections.back()), QStringLiteral("raw"));
        QCOMPARE(allMonitoringSections.size(), size_t(12));
        QCOMPARE(title(MonitoringSection::thermal), QStringLiteral("Thermal"));
        QCOMPARE(iconName(MonitoringSection::issues), QStringLiteral("exclamationmark.triangle"));
        QCOMPARE(fromRaw<MonitoringSection>(u"connectivity"), MonitoringSection::connectivity);
        QVERIFY(!fromRaw<DashboardSection>(u"stream"));

        const QUuid id = QUuid::createUuid();
        // One id can be used for a host and an RDP target, so the kind must take part in both
        // equality and the hash.
        QVERIFY(MonitoringTarget::host(id) != MonitoringTarget::rdp(id));
        QVERIFY(MonitoringTarget::host(id) == MonitoringTarget::host(id));
        QVERIFY(qHash(MonitoringTarget::host(id)) != qHash(MonitoringTarget::rdp(id)));
    }

    void dirHistoryPush()
    {
        DirHistory history;
        // -1 means that there is no current entry; after three pushes the index is 2, the place of
        // the last one.
        QCOMPARE(history.index, -1);
        for (const char *path : {"/a", "/b", "/c"})
            history.push(QString::fromLatin1(path));
        QCOMPARE(history.stack, QStringList({"/a", "/b", "/c"}));
        QCOMPARE(history.index, 2);

        // Pushing the current path again adds nothing, so the stack stays at 3.
        history.push(QStringLiteral("/c"));
        QCOMPARE(history.stack.size(), 3);

        // Going back to "/a" and pushing "/x" drops what lay ahead: "/b" and "/c" go, and "/x"
        // becomes entry 1.
        history.index = 0;
        history.push(QStringLiteral("/x"));
        QCOMPARE(history.stack, QStringList({"/a", "/x"}));
        QCOMPARE(history.index, 1);

        // With the index at -1 every entry counts as lying ahead, so "/old" is dropped as well and
        // the new path is entry 0.
        DirHistory reset{{"/old"}, -1};
        reset.push(QStringLiteral("/new"));
        QCOMPARE(reset.stack, QStringList({"/new"}));
        QCOMPARE(reset.index, 0);
    }

    void clampedRatio_data()
    {
        QTest::addColumn<double>("ratio");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("expected");
        // At a width of 648 the wish for 0.1 is not followed and the split falls in the middle.
        QTest::newRow("too narrow") << 0.1 << 648.0 << 0.5;
        // Comparisons with NaN are false, so a check written only as "too small" would let it
        // through; it must end at 0.5 too.
        QTest::newRow("not a number") << 0.1 << qQNaN() << 0.5;
        // At 1000 the ratio is held between 0.32 and 0.672, so the first side gets 320 to 672 of
        // the width. At 3000 the limits are 0.2 and 0.8, or 600 to 2400.
        QTest::newRow("1000 low") << 0.1 << 1000.0 << 0.32;
        QTest::newRow("1000 high") << 0.9 << 1000.0 << 0.672;
        QTest::newRow("1000 middle") << 0.5 << 1000.0 << 0.5;
        QTest::newRow("3000 low") << 0.1 << 3000.0 << 0.2;
        QTest::newRow("3000 high") << 0.95 << 3000.0 << 0.8;
    }
    void clampedRatio()
    {
        QFETCH(double, ratio);
        QFETCH(double, width);
        QFETCH(double, expected);
        // qFuzzyCompare compares relative to the size of the values and is unfit for 0; the
        // expected ratios here are 0.2 or more.
        QVERIFY(qFuzzyCompare(SplitPaneState::clampedRatio(ratio, width), expected));
    }

    void displayInfo_data()
    {
        QTest::addColumn<WorkspaceTab>("tab");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("detail"); // "-" for none

        // The same session is changed from row to row. Each row holds the tab as it was when made,
        // so moving a row changes what it tests.
        Session s;
        s.name = QStringLiteral("db");
        s.username = QStringLiteral("U");
        s.host = QStringLiteral("H");
        s.port = 2222;
        s.environment = EnvironmentID::prod;
        QTest::newRow("port") << WorkspaceTab::make(s.id, s, TabKind::terminal) << "db"
                              << "PROD"
                              << "U@H:2222";
        // 22 is left out of the detail, while 2222 above is written after the host.
        s.port = 22;
        QTest::newRow("port 22") << WorkspaceTab::make(s.id, s, TabKind::sftp) << "db"
                                 << "PROD"
                                 << "U@H";
        // Without a user the "@" goes as well, leaving "H:2222".
        s.username.clear();
        s.port = 2222;
        QTest::newRow("no user") << WorkspaceTab::make(s.id, s, TabKind::rdp) << "db"
                                 << "PROD"
                                 << "H:2222";
        s.username = QStringLiteral("U");
        // The user and the port are still set, but without a host there is no detail at all.
        s.host.clear();
        QTest::newRow("no host") << WorkspaceTab::make(s.id, s, TabKind::web) << "db"
                                 << "PROD"
                                 << "-";

        Session local;
        local.type = SessionType::local;
        // An empty name gets a placeholder as the title, and the subtitle comes from the session
        // being local.
        local.name.clear();
        QTest::newRow("unnamed local") << WorkspaceTab::make(local.id, local, TabKind::terminal) << "(unnamed)"
                                       << "LOCAL"
                                       << "-";

        // Here s has the name "db" and no host, yet the tab shows the resource's name as its title
        // and builds its detail from kind, namespace and cluster.
        WorkspaceTab yaml = WorkspaceTab::make(QUuid::createUuid(), s, TabKind::kubernetesYAML);
        yaml.yaml()->resourceKind = QStringLiteral("Deployment");
        yaml.yaml()->namespace_ = QStringLiteral("prod");
        yaml.cluster()->displayName = QStringLiteral("c1");
        yaml.yaml()->resourceName = QStringLiteral("api");
        yaml.cluster()->environmentLabel = QStringLiteral("PROD");
        QTest::newRow("yaml") << yaml << "api"
                              << "PROD"
                              << "Deployment \u00B7 ns: prod \u00B7 c1";
        // An empty display name still counts as given: "c2" is not used in its place, and the part
        // is left out together with its separator.
        yaml.cluster()->displayName = QString();
        yaml.yaml()->clusterName = QStringLiteral("c2");
        QTest::newRow("yaml, empty display name wins") << yaml << "api"
                                                       << "PROD"
                                                       << "Deployment \u00B7 ns: prod";

        // The session is still a PROD one, but the subtitle is empty: a cluster tab does not take
        // it from the session. The empty context likewise gives no detail.
        WorkspaceTab cluster = WorkspaceTab::make(QUuid::createUuid(), s, TabKind::kubernetes);
        cluster.cluster()->displayName = QStringLiteral("kind-dev");
        cluster.cluster()->contextName = QStringLiteral("");
        QTest::newRow("cluster, empty context") << cluster << "kind-dev"
                                                << ""
                                                << "-";

        WorkspaceTab text = WorkspaceTab::make(QUuid::createUuid(), s, TabKind::localTextFile);
        // The path is split into file name and folder. In the rows below, a trailing slash is
        // dropped before the split, and a bare name has no folder and so no detail.
        text.textFile()->path = QStringLiteral("/Users/me/notes.txt");
        QTest::newRow("text file") << text << "notes.txt"
                                   << ""
                                   << "/Users/me";
        text.textFile()->path = QStringLiteral("/Users/me/notes/");
        QTest::newRow("text file, trailing slash") << text << "notes"
                                                   << ""
                                                   << "/Users/me";
        text.textFile()->path = QStringLiteral("notes.txt");
        QTest::newRow("text file, bare name") << text << "notes.txt"
                                              << ""
                                              << "-";
    }
    void displayInfo()
    {
        QFETCH(WorkspaceTab, tab);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QFETCH(QString, detail);
        const TabDisplayInfo info = tab.displayInfo();
        QCOMPARE(info.title, title);
        QCOMPARE(info.subtitle, subtitle);
        // "-" stands for an absent detail, so a detail that is present but empty would fail the
        // comparison.
        QCOMPARE(info.detail.value_or(QStringLiteral("-")), detail);
    }

    void eachKindCarriesItsOwnData()
    {
        for (TabKind kind : allTabKinds) {
            const WorkspaceTab tab = WorkspaceTab::make(QUuid::createUuid(), Session(), kind);
            // The kind's number is also the index of its alternative in the variant, so the
            // enumeration and the variant must keep the same order; a kind inserted in only one of
            // them fails here.
            QCOMPARE(tab.data.index(), size_t(kind));
            QCOMPARE(std::visit([](const auto &data) { return data.kind; }, tab.data), kind);
            QCOMPARE(tab.web() != nullptr, kind == TabKind::web);
            // Cluster data is shared by two kinds, the cluster tab and the YAML tab; the other
            // accessors checked here answer for one kind each and give null for the rest.
            QCOMPARE(tab.cluster() != nullptr, kind == TabKind::kubernetes || kind == TabKind::kubernetesYAML);
            QCOMPARE(tab.textFile() != nullptr, kind == TabKind::localTextFile);
            QCOMPARE(tab.kind(), kind);
        }
        // The kind is the data's: replacing the data changes it, and no tab can hold data of
        // another kind than it says.
        WorkspaceTab tab = WorkspaceTab::make(QUuid::createUuid(), Session(), TabKind::terminal);
        tab.data = KubernetesTabData{};
        QCOMPARE(tab.kind(), TabKind::kubernetes);
        // A number outside the enumeration gives a terminal tab, so the data still matches a valid
        // kind.
        QCOMPARE(WorkspaceTab::make(QUuid::createUuid(), Session(), TabKind(99)).kind(), TabKind::terminal);
        WorkspaceTab a = WorkspaceTab::make(QUuid::createUuid(), Session(), TabKind::web);
        // Changing the copy must leave the original alone, and equality has to look into the
        // kind's own data: the page title is the only difference.
        WorkspaceTab b = a;
        b.web()->pageTitle = QStringLiteral("Grafana");
        QVERIFY(a != b);
    }

    void yamlDocumentPredicate()
    {
        // A document is known by its path on a given cluster; the second path differs only in its
        // last letter.
        const QUuid cluster = QUuid::createUuid();
        WorkspaceTab tab = WorkspaceTab::make(QUuid::createUuid(), Session(), TabKind::kubernetesYAML);
        tab.cluster()->id = cluster;
        tab.yaml()->path = QStringLiteral("/api/v1/namespaces/x/pods/p");
        QVERIFY(tab.showsYAMLDocument(cluster, QStringLiteral("/api/v1/namespaces/x/pods/p")));
        QVERIFY(!tab.showsYAMLDocument(cluster, QStringLiteral("/api/v1/namespaces/x/pods/q")));
        // A tab that creates a resource does not count as showing the document, even with the same
        // cluster and path.
        tab.yaml()->isCreate = true;
        QVERIFY(!tab.showsYAMLDocument(cluster, QStringLiteral("/api/v1/namespaces/x/pods/p")));
    }

    void prodAccessIsOpenAndNamesAreExact()
    {
        // The program's PROD access starts open.
        AppServices services;
        const ProdAccessState &prod = services.prodAccess();
        // Open without an end time, and the generation is still 0.
        QVERIFY(prod.isProdUnlocked());
        QVERIFY(!prod.prodUnlockedUntil());
        QCOMPARE(prod.authGeneration(), 0);

        // The names are compared as whole texts and by position, so both lists must keep the same
        // order when a name is added.
        const QStringList names{
            NotificationNames::newSessionRequested,         NotificationNames::k8sDrawerOpenRequested,
            NotificationNames::k8sDrawerCloseRequested,     NotificationNames::consoleOpenRequested,
            NotificationNames::consoleCloseRequested,       NotificationNames::closeActiveTabRequested,
            NotificationNames::toggleBookmarksBarRequested, NotificationNames::k8sYAMLTabRefreshRequested,
            NotificationNames::runbookNewRunbookRequested};
        QCOMPARE(
            names,
            QStringList({"com.ferrun.obre.newSessionRequested", "com.ferrun.obre.k8sDrawerOpenRequested",
                         "com.ferrun.obre.k8sDrawerCloseRequested", "com.ferrun.obre.consoleOpenRequested",
                         "com.ferrun.obre.consoleCloseRequested", "com.ferrun.obre.closeActiveTabRequested",
                         "com.ferrun.obre.toggleBookmarksBarRequested", "com.ferrun.obre.k8sYAMLTabRefreshRequested",
                         "com.ferrun.obre.runbookNewRunbookRequested"}));
    }
};

OBRE_TEST(WorkspaceTabTest)
#include "WorkspaceTabTest.moc"
