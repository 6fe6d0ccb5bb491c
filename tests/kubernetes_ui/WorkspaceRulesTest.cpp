/*
 * Runs table-driven and direct checks of the pure rules behind a Kubernetes cluster page, then
 * checks the same counts once more through a real store. Functions ending in _data fill a table,
 * and Qt Test calls the function of the same name once per row. The rule functions get plain
 * values and lambdas, so those checks need no window, server or connection. One test goes further:
 * it merges decoded pods and events into a KubernetesStore and reads the counts back through a
 * K8sWorkspaceState. The two ids held by the class are random and shared by the tests that have to
 * tell one cluster from another.
 */
#include "kubernetes/workspace/WorkspaceRules.h"
#include "TestRegistry.h"
#include "kubernetes/models/KubeEvent.h"
#include "kubernetes/models/KubeList.h"
#include "kubernetes/models/Pod.h"
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/ui/workspace/K8sWorkspaceState.h"
#include "kubernetes/workspace/PortForwardForm.h"

#include <QTest>

using namespace obre;

// The workspace's derived values: which page shows, the namespace filter, the search, the
// row counts, issue ownership and the port-forward form.
class WorkspaceRulesTest : public QObject {
    Q_OBJECT

    const QUuid cluster = QUuid::createUuid();
    // Stands for a foreign cluster. It only has to differ from the id above, so both are generated
    // rather than written out.
    const QUuid other = QUuid::createUuid();

private slots:
    // The navigation selection carries a cluster id beside the page. No selection, or one made for
    // another cluster, falls back to the overview page.
    void selectedResourceFollowsOnlyThisClustersNavigation()
    {
        QCOMPARE(selectedResource(std::nullopt, cluster), K8sResource::overview);
        QCOMPARE(selectedResource(KubernetesNavigationSelection{cluster, K8sResource::pods}, cluster),
                 K8sResource::pods);
        // The page is the same as in the check before and only the id differs, so a result of
        // overview can come only from the id comparison.
        QCOMPARE(selectedResource(KubernetesNavigationSelection{other, K8sResource::pods}, cluster),
                 K8sResource::overview);
    }

    void namespaceAndSearchFilters_data()
    {
        // The rule travels through the table as an int and is cast back to K8sFilterRule before
        // the call.
        QTest::addColumn<int>("rule");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("ns");
        QTest::addColumn<QString>("alias");
        QTest::addColumn<bool>("passes");
        // Here ns is the rule that looks at both namespace and search, not a namespace. It is the
        // first value of the rows that use it, followed by selection, search, name, row namespace,
        // alias and expected result.
        const int ns = int(K8sFilterRule::namespaceAndSearch), only = int(K8sFilterRule::searchOnly),
                  events = int(K8sFilterRule::events), service = int(K8sFilterRule::serviceSearch);
        // An empty selection means no namespace filter, so a row in "prod" passes.
        QTest::newRow("all namespaces") << ns << ""
                                        << ""
                                        << "web"
                                        << "prod"
                                        << "" << true;
        // The word "all" has no special meaning: it selects a namespace of that name. This row is
        // in "prod" and is dropped, while the next one is in "all" and passes.
        QTest::newRow("a namespace called all is one namespace") << ns << "all"
                                                                << ""
                                                                << "web"
                                                                << "prod"
                                                                << "" << false;
        QTest::newRow("a namespace called all") << ns << "all"
                                                << ""
                                                << "web"
                                                << "all"
                                                << "" << true;
        QTest::newRow("other namespace") << ns << "kube-system"
                                         << ""
                                         << "web"
                                         << "default"
                                         << "" << false;
        // The rule sees the text "default" here. That a pod without any namespace counts as
        // "default" is checked with pod "b" in the store test further down.
        QTest::newRow("missing namespace is default") << ns << "default"
                                                      << ""
                                                      << "web"
                                                      << "default"
                                                      << "" << true;
        // Namespaces are compared by exact case, unlike the search text, so "Prod" does not select
        // "prod".
        QTest::newRow("no case folding of namespaces") << ns << "Prod"
                                                       << ""
                                                       << "web"
                                                       << "prod"
                                                       << "" << false;
        QTest::newRow("search contains, any case") << ns << ""
                                                   << "API"
                                                   << "payments-api"
                                                   << "x"
                                                   << "" << true;
        QTest::newRow("small letters find capitals") << ns << ""
                                                     << "api"
                                                     << "Payments-API"
                                                     << "x"
                                                     << "" << true;
        // U+212A is the Kelvin sign, which case folding turns into a plain "k". A comparison that
        // folded only the ASCII letters would miss this name when searching for "kube".
        QTest::newRow("a name folding to ASCII") << ns << ""
                                                 << "kube"
                                                 << QString::fromUtf16(u"\u212Aube-proxy")
                                                 << "x"
                                                 << "" << true;
        // Capital and small accented letters must match too: the search is the upper-case form of
        // the last three letters of the name.
        QTest::newRow("a search beyond ASCII") << ns << ""
                                               << QString::fromUtf16(u"\u00C9T\u00C9")
                                               << QString::fromUtf16(u"cache-\u00E9t\u00E9")
                                               << "x"
                                               << "" << true;
        QTest::newRow("search drops") << ns << ""
                                      << "api"
                                      << "web"
                                      << "x"
                                      << "" << false;
        // The selection is "kube-system" and the row says "default", yet it passes, because this
        // rule never drops a row for its namespace.
        QTest::newRow("cluster-scoped ignore namespace") << only << "kube-system"
                                                         << ""
                                                         << "node-1"
                                                         << "default"
                                                         << "" << true;
        // "zzz" does not occur in "ev", but the namespace matches and that alone decides for
        // events.
        QTest::newRow("events ignore search") << events << "default"
                                              << "zzz"
                                              << "ev"
                                              << "default"
                                              << "" << true;
        QTest::newRow("events keep namespace") << events << "default"
                                               << ""
                                               << "ev"
                                               << "prod"
                                               << "" << false;
        // This rule searches the alias as well as the name, and one hit is enough. "web" is found
        // in the name, "front" in the next row only in the alias, and "api" in the last row in
        // neither.
        QTest::newRow("slice by name") << service << ""
                                       << "web"
                                       << "web-abcde"
                                       << "x"
                                       << "frontend" << true;
        QTest::newRow("slice by service") << service << ""
                                          << "front"
                                          << "web-abcde"
                                          << "x"
                                          << "frontend" << true;
        QTest::newRow("slice neither") << service << ""
                                       << "api"
                                       << "web-abcde"
                                       << "x"
                                       << "frontend" << false;
    }
    void namespaceAndSearchFilters()
    {
        // QFETCH finds a column by the variable's name and checks its type, so a rename here needs
        // the same rename in the addColumn call.
        QFETCH(int, rule);
        QFETCH(QString, selected);
        QFETCH(QString, search);
        QFETCH(QString, name);
        QFETCH(QString, ns);
        QFETCH(QString, alias);
        QFETCH(bool, passes);
        // Only the three fields that these rules are tested on are filled; the rest of the row
        // keeps its defaults.
        K8sRow row;
        row.name = name;
        row.namespaceName = ns;
        row.searchAlias = alias;
        QCOMPARE(rowPasses(K8sFilterRule(rule), row, selected, search), passes);
    }

    void resourceCounts_data()
    {
        QTest::addColumn<K8sResource>("resource");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<qsizetype>("count");
        // The fixture holds 5 objects of each kind, 2 of them in "prod".
        QTest::newRow("namespaced, all") << K8sResource::pods << "" << qsizetype(5);
        QTest::newRow("namespaced, one") << K8sResource::deployments << "prod" << qsizetype(2);
        // The fixture would answer 2 if asked about "prod". Getting 5 shows that the count for
        // nodes is asked for without a namespace.
        QTest::newRow("cluster-scoped ignores namespace") << K8sResource::nodes << "prod" << qsizetype(5);
        // The count of events ignores the namespace, although the events rule in the filter test
        // above does drop rows by namespace.
        QTest::newRow("events ignore namespace") << K8sResource::events << "prod" << qsizetype(5);
        // The fixture answers 5 for whatever kind it is asked about, so 0 here and in the next
        // three rows means that these pages have no count of their own.
        QTest::newRow("overview") << K8sResource::overview << "" << qsizetype(0);
        QTest::newRow("applications") << K8sResource::applications << "" << qsizetype(0);
        QTest::newRow("helm charts") << K8sResource::helmCharts << "" << qsizetype(0);
        QTest::newRow("crds") << K8sResource::crdDefinitions << "" << qsizetype(0);
        // Forwards and issues take their own totals, 3 and 7, whatever namespace is selected.
        QTest::newRow("port forwards") << K8sResource::portForwards << "prod" << qsizetype(3);
        QTest::newRow("issues") << K8sResource::issues << "prod" << qsizetype(7);
        QTest::newRow("helm releases by namespace") << K8sResource::helmReleases << "prod" << qsizetype(2);
    }
    void resourceCounts()
    {
        QFETCH(K8sResource, resource);
        QFETCH(QString, selected);
        QFETCH(qsizetype, count);
        K8sCountInputs inputs;
        inputs.selectedNamespace = selected;
        // No value means every namespace. An empty string would give 0 here, so the rows with an
        // empty selection get 5 only if resourceCount turns it into no value first.
        inputs.objects = [](K8sResource, const std::optional<QString> &ns) -> qsizetype {
            return !ns ? 5 : (*ns == u"prod" ? 2 : 0);
        };
        // 3 and 7 differ from the 5, 2 and 0 that the lambda can return, so a count taken from the
        // wrong source shows up.
        inputs.portForwards = 3;
        inputs.issues = 7;
        QCOMPARE(resourceCount(resource, inputs), count);
    }

    // The counts read the store's own lists: a pod without namespace is one of "default", the
    // names compare whole and by case, events count whatever the filter, and a cluster the
    // store holds nothing of counts only its forwards and issues.
    void countsReadTheStoreListsUnderTheNamespaceFilter()
    {
        KubernetesStore store;
        KubernetesClusterRecord record;
        record.contextName = QStringLiteral("prod");
        store.setClusters({record});
        store.setBatchInterval(0);
        // Takes the bare metadata object and wraps it into a pod. The text must decode, since the
        // result is dereferenced at once.
        const auto pod = [](const char *metadata) {
            return *kube::decodeObject<kube::Pod>(QByteArray(R"({"metadata":)") + metadata + "}");
        };
        // Four near misses: "team-a", no namespace, "Team-A", and "team-a" with a trailing blank.
        // Trimming or case folding would make the count for "team-a" 2 or 3 instead of 1.
        store.mergeListing(record.id, QList<kube::Pod>{pod(R"({"name":"a","namespace":"team-a"})"),
                                                       pod(R"({"name":"b"})"), pod(R"({"name":"c","namespace":"Team-A"})"),
                                                       pod(R"({"name":"d","namespace":"team-a "})")});
        // Neither event is in "default" or "Team-A", so a count of 2 under those selections shows
        // that events are not filtered.
        store.mergeListing(record.id,
                           QList<kube::KubeEvent>{*kube::decodeObject<kube::KubeEvent>(
                                                      R"({"metadata":{"name":"e1","namespace":"team-a"}})"),
                                                  *kube::decodeObject<kube::KubeEvent>(
                                                      R"({"metadata":{"name":"e2","namespace":"kube-system"}})")});
        K8sWorkspaceState state(store, record.id);
        // Each call changes the selection on the shared state before reading, and the selection
        // stays until the next call.
        const auto counts = [&state](const QString &selected) {
            state.setSelectedNamespace(selected);
            return std::pair{state.resourceCount(K8sResource::pods), state.resourceCount(K8sResource::events)};
        };
        QCOMPARE(counts(QString()), std::pair(qsizetype(4), qsizetype(2)));
        QCOMPARE(counts(QStringLiteral("team-a")), std::pair(qsizetype(1), qsizetype(2)));
        QCOMPARE(counts(QStringLiteral("default")), std::pair(qsizetype(1), qsizetype(2)));
        // One event but no pod lives in "kube-system", so the pod count drops to 0 while the
        // events stay at 2.
        QCOMPARE(counts(QStringLiteral("kube-system")), std::pair(qsizetype(0), qsizetype(2)));
        // The search text stays set for the next check: it matches no pod name, yet the count
        // under "Team-A" is still 1.
        state.setFilterText(QStringLiteral("zzz"));
        QCOMPARE(counts(QStringLiteral("Team-A")), std::pair(qsizetype(1), qsizetype(2)));

        K8sWorkspaceState unknown(store, QUuid::createUuid());
        // These two counts come from callbacks on the state rather than from the store, so they
        // work for an id the store was never given.
        unknown.portForwardCount = [] { return qsizetype(2); };
        unknown.issueCount = [] { return qsizetype(3); };
        QCOMPARE(unknown.resourceCount(K8sResource::pods), 0);
        QCOMPARE(unknown.resourceCount(K8sResource::events), 0);
        QCOMPARE(unknown.resourceCount(K8sResource::nodes), 0);
        QCOMPARE(unknown.resourceCount(K8sResource::portForwards), 2);
        QCOMPARE(unknown.resourceCount(K8sResource::issues), 3);
    }

    void issuesBelongByClusterIdNotByName()
    {
        KubernetesIssueRef prodEu{
            QStringLiteral("1"), QStringLiteral("kubernetes/prod-eu"), other, {}, {}, {}, {}, {}, {}};
        KubernetesIssueRef prod{
            QStringLiteral("2"), QStringLiteral("kubernetes/prod"), cluster, {}, {}, {}, {}, {}, {}};
        // Same source text as the issue above but without a cluster id. The name alone must not
        // assign it to a cluster.
        KubernetesIssueRef unowned{
            QStringLiteral("3"), QStringLiteral("kubernetes/prod"), std::nullopt, {}, {}, {}, {}, {}, {}};
        QVERIFY(!issueBelongsToCluster(prodEu, cluster)); // its source contains "prod"
        QVERIFY(issueBelongsToCluster(prod, cluster));
        QVERIFY(!issueBelongsToCluster(unowned, cluster));
        // A null id is not a wildcard: an issue that has an owner does not belong to it.
        QVERIFY(!issueBelongsToCluster(prod, QUuid()));
    }

    void portForwardForm_data()
    {
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("remote");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("error"); // empty: valid
        // The expected texts are built from the error kinds themselves, so rewording a description
        // does not break the table.
        const QString local = PortForwardFormError{PortForwardFormError::Kind::badLocalPort}.description();
        const QString remote = PortForwardFormError{PortForwardFormError::Kind::badRemotePort}.description();
        const QString target = PortForwardFormError{PortForwardFormError::Kind::missingTarget}.description();
        // Both ends of the port range, 1 and 65535, are allowed. The rows below step just outside,
        // with 0 and 65536.
        QTest::newRow("lowest and highest") << "1"
                                            << "65535"
                                            << "web"
                                            << "";
        // Port text is not trimmed: a blank on either side makes it invalid.
        QTest::newRow("spaces around") << " 8080 "
                                       << "80"
                                       << "web" << local;
        QTest::newRow("blank after the remote port") << "8080"
                                                     << "80 "
                                                     << "web" << remote;
        QTest::newRow("zero") << "0"
                              << "80"
                              << "web" << local;
        QTest::newRow("negative") << "-1"
                                  << "80"
                                  << "web" << local;
        QTest::newRow("too high") << "70000"
                                  << "80"
                                  << "web" << local;
        QTest::newRow("remote too high") << "8080"
                                         << "65536"
                                         << "web" << remote;
        QTest::newRow("not a number") << "80a"
                                      << "80"
                                      << "web" << local;
        // One leading plus sign is accepted on either port, so "+80" becomes 80 and "+443" becomes
        // 443. Two signs, a lone sign or a blank after it are refused in the rows that follow.
        QTest::newRow("plus sign") << "+80"
                                   << "+443"
                                   << "web"
                                   << "";
        QTest::newRow("two plus signs") << "++80"
                                        << "80"
                                        << "web" << local;
        QTest::newRow("plus sign alone") << "8080"
                                         << "+"
                                         << "web" << remote;
        QTest::newRow("blank after the plus sign") << "+ 80"
                                                   << "80"
                                                   << "web" << local;
        QTest::newRow("empty remote") << "8080"
                                      << ""
                                      << "web" << remote;
        QTest::newRow("no target") << "8080"
                                   << "80"
                                   << " " << target;
        // The target is not trimmed into shape either: a leading blank gives the same error as a
        // target that is all blank.
        QTest::newRow("blank before the target") << "8080"
                                                 << "80"
                                                 << " web" << target;
        // A target that reads like a command-line option is refused with the missing-target error.
        QTest::newRow("option as target") << "8080"
                                          << "80"
                                          << "--address=0.0.0.0" << target;
    }
    void portForwardForm()
    {
        QFETCH(QString, local);
        QFETCH(QString, remote);
        QFETCH(QString, target);
        QFETCH(QString, error);
        // Label, namespace and target kind stay at the form's defaults; the last three checks
        // below depend on that.
        PortForwardForm form;
        form.localPort = local;
        form.remotePort = remote;
        form.targetName = target;
        const auto result = validatePortForwardForm(form);
        // A valid form compares as an empty string, so a single comparison covers both acceptance
        // and the kind of error.
        QCOMPARE(result ? QString() : result.error().description(), error);
        if (result) {
            // Strips the plus sign before converting, so the expected number for "+80" is 80, and
            // the check does not rely on the validator's own parsing.
            QCOMPARE(result->localPort.value(), local.mid(local.startsWith(u'+') ? 1 : 0).toInt());
            QCOMPARE(result->remotePort.value(), remote.mid(remote.startsWith(u'+') ? 1 : 0).toInt());
            QCOMPARE(result->label, target.trimmed()); // an empty label takes the target's name
            QCOMPARE(result->namespaceName, QStringLiteral("default"));
            QCOMPARE(result->targetKind, QStringLiteral("service"));
        }
    }
};

OBRE_TEST(WorkspaceRulesTest)
#include "WorkspaceRulesTest.moc"
