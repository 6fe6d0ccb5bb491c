/*
 * Checks how a cluster's workloads, pods, services and other objects are gathered into
 * applications, and what such an application then says about itself. Small builders turn names and
 * label JSON into decoded objects, and cluster() combines them into one input where the grouping
 * rules meet. The first tests look at single steps, namely keys, titles, sources and chart names;
 * the middle ones run the whole grouping; the last ones fill an application by hand to check its
 * health and texts. Order matters in the inputs, because a pod that several applications select
 * goes to the one formed first.
 */
#include "KubeFixtures.h"
#include "TestRegistry.h"
#include "kubernetes/models/ApplicationGrouping.h"

#include <QTest>

using namespace obre;
using namespace obre::kube;
using fixtures::read;

namespace {

// The metadata member alone, without outer braces, for callers to place in an object. Labels are
// JSON text, either an object or "null" for none. All three values are filled in by one arg()
// call, so a percent sign in one is not taken as a place for the next.
QByteArray metadataJson(const QString &ns, const QString &name, const QByteArray &labels)
{
    return QStringLiteral(R"("metadata":{"namespace":"%1","name":"%2","labels":%3})")
        .arg(ns, name, QString::fromUtf8(labels))
        .toUtf8();
}

// A deployment whose own labels and selector are set apart, because the labels decide which
// application it belongs to and the selector which pods it takes. Any text in rest must start with
// a comma, as it follows a finished member.
Deployment deployment(const QString &ns, const QString &name, const QByteArray &labels,
                      const QByteArray &matchLabels = "null", const QByteArray &rest = "")
{
    return read<Deployment>("{" + metadataJson(ns, name, labels) + R"(,"spec":{"selector":{"matchLabels":)"
                            + matchLabels + "}}" + rest + "}");
}

// For kinds that need no more than metadata. As above, rest has to begin with a comma.
template<typename T>
T object(const QString &ns, const QString &name, const QByteArray &labels = "null", const QByteArray &rest = "")
{
    return read<T>("{" + metadataJson(ns, name, labels) + rest + "}");
}

// The grouping takes pods as shared pointers to constant objects, so each one is wrapped here.
SharedPod pod(const QString &ns, const QString &name, const QByteArray &labels = "null")
{
    return std::make_shared<const Pod>(object<Pod>(ns, name, labels));
}

// One revision of a Helm release. The app version is made from the revision, so a test can tell
// from "v3" which revision was picked.
HelmRelease release(const QString &ns, const QString &name, qint64 revision, const QString &chart = "web-1.2.3")
{
    HelmRelease r;
    // A new random id on each call: two calls of cluster() give releases with different ids, and
    // the ids of the applications must not follow them.
    r.id = QUuid::createUuid();
    r.name = name;
    r.namespaceName = ns;
    r.chart = chart;
    r.appVersion = QStringLiteral("v%1").arg(revision);
    r.revision = revision;
    return r;
}

// The first application with this namespace and name, or nullptr. The pointer leads into the list,
// so the list must outlive it; don't pass a temporary.
const KubernetesApplication *named(const QList<KubernetesApplication> &apps, const QString &ns, const QString &name)
{
    const auto found = std::ranges::find_if(
        apps, [&](const KubernetesApplication &a) { return a.namespaceName == ns && a.name == name; });
    return found == apps.end() ? nullptr : &*found;
}

// Names in the order the application holds its pods, so comparisons with it check the order too.
QStringList podNames(const KubernetesApplication &app)
{
    QStringList names;
    for (const SharedPod &pod : app.pods)
        names.append(nameOrEmpty(pod->metadata));
    return names;
}

// A cluster with every grouping rule at work.
ApplicationGroupingInput cluster()
{
    ApplicationGroupingInput in;
    // The highest revision stands in the middle, so taking the first or the last one listed would
    // give the wrong answer. The release "empty-release" has no objects at all.
    in.helmReleases = {release("shop", "cart", 1), release("shop", "cart", 3, "cart-4.7.1"), release("shop", "cart", 2),
                       release("shop", "empty-release", 1)};
    // The order counts: "web" comes before "api", and both select the pod web-1. The two "web"
    // deployments are alike except for their namespace, and the last three cover no labels, an
    // empty name label and a release that isn't listed.
    in.deployments = {
        deployment("shop", "cart-api", R"({"meta.helm.sh/release-name":"cart","app":"cart"})",
                   R"({"app":"cart","tier":"api"})"),
        deployment("shop", "web", R"({"app.kubernetes.io/name":"web","app.kubernetes.io/instance":"web-prod"})",
                   R"({"app.kubernetes.io/instance":"web-prod"})"),
        deployment("other", "web", R"({"app.kubernetes.io/name":"web","app.kubernetes.io/instance":"web-prod"})",
                   R"({"app.kubernetes.io/instance":"web-prod"})"),
        deployment("shop", "api", R"({"app":"api"})", R"({"app":"api"})"),
        deployment("shop", "lonely", "null"),
        deployment("shop", "nameless", R"({"app.kubernetes.io/name":""})"),
        deployment("shop", "orphan-chart", R"({"meta.helm.sh/release-name":"gone","app.kubernetes.io/name":"ui"})"),
    };
    // These have no selector, so their pods have to be found by the sets' own labels.
    in.statefulSets = {object<StatefulSet>("shop", "db", R"({"app":"db"})"),
                       object<StatefulSet>("shop", "cache", R"({"app":""})")};
    // Each pod has its own case: selected by two labels, wanted by two applications, in another
    // namespace, carrying just a release label, sharing its name with another pod or with a
    // deployment.
    in.pods = {
        pod("shop", "cart-api-1", R"({"app":"cart","tier":"api"})"),
        pod("shop", "web-1", R"({"app.kubernetes.io/instance":"web-prod","app":"api"})"),
        pod("other", "api-1", R"({"app":"api"})"),
        pod("shop", "db-0", R"({"app":"db"})"),
        pod("shop", "cache-0", R"({"app":""})"),
        pod("shop", "cart-hook", R"({"meta.helm.sh/release-name":"cart"})"),
        pod("shop", "stray", R"({"x":"y"})"),
        pod("shop", "stray", R"({"x":"z"})"),
        pod("shop", "lonely", "null"),
        std::make_shared<const Pod>(read<Pod>("{}")), // no name: in no application
    };
    // Of these six services two find an application: "api" and "cart" in the shop namespace. The
    // ones named "kubernetes" stay out although their label fits, and the others lack a match in
    // their own namespace.
    in.services = {
        object<Service>("default", "kubernetes", R"({"app":"api"})"),
        object<Service>("shop", "kubernetes", R"({"app":"api"})"),
        object<Service>("shop", "api", R"({"app":"api"})"),
        object<Service>("other", "api", R"({"app":"api"})"),
        object<Service>("shop", "cart", R"({"meta.helm.sh/release-name":"cart"})"),
        object<Service>("shop", "nobody", R"({"app":"nobody"})"),
    };
    // One each of the kinds that join by label: the ingress belongs to web, the claim to db and
    // the service account to api.
    in.ingresses = {object<Ingress>("shop", "web", R"({"app.kubernetes.io/instance":"web-prod"})")};
    in.pvcs = {object<PersistentVolumeClaim>("shop", "data-db-0", R"({"app":"db"})")};
    in.serviceAccounts = {object<ServiceAccount>("shop", "api", R"({"app":"api"})")};
    return in;
}

} // namespace

// Tests that group build their input anew, so none sees another's changes. The health and text
// tests skip the grouping and set the parts of an application directly.
class KubernetesApplicationsTest : public QObject {
    Q_OBJECT

private slots:
    // Key, title and source each come from a function of their own and rank the labels
    // differently, so every row gives all three. The workload is always the deployment "w" in the
    // namespace "ns".
    void keysSourcesAndNames_data()
    {
        QTest::addColumn<QByteArray>("labels");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("source");

        // With nothing to group by, the workload's own name makes a key under "solo".
        QTest::newRow("no labels") << QByteArray("null") << "solo|ns|w"
                                   << "w"
                                   << "workload Deployment w";
        // The release label decides the key and the source, but the title still comes from the app
        // label.
        QTest::newRow("helm first") << QByteArray(R"({"app":"a","meta.helm.sh/release-name":"r"})") << "helm|ns|r"
                                    << "a"
                                    << "helm r";
        QTest::newRow("instance before name for the key, name first for the title")
            << QByteArray(R"({"app.kubernetes.io/name":"web","app.kubernetes.io/instance":"web-prod"})")
            << "instance|ns|web-prod"
            << "web"
            << "instance web-prod";
        QTest::newRow("name label") << QByteArray(R"({"app.kubernetes.io/name":"ui"})") << "kname|ns|ui"
                                    << "ui"
                                    << "name ui";
        // The app label groups objects and gives the title, yet the source names the workload
        // itself.
        QTest::newRow("app label has no source of its own") << QByteArray(R"({"app":"api"})") << "app|ns|api"
                                                            << "api"
                                                            << "workload Deployment w";
        // A label that is present but empty is used as it is and does not fall back to "w". The
        // title becomes empty, and the grouping drops applications without a name.
        QTest::newRow("empty value counts") << QByteArray(R"({"app":""})") << "app|ns|"
                                            << ""
                                            << "workload Deployment w";
        QTest::newRow("other labels") << QByteArray(R"({"team":"x"})") << "solo|ns|w"
                                      << "w"
                                      << "workload Deployment w";
    }

    void keysSourcesAndNames()
    {
        QFETCH(QByteArray, labels);
        // The labels go through the real decoder, so "null" arrives as it would from a cluster, as
        // labels that are absent.
        const auto parsed = read<ObjectMeta>(R"({"labels":)" + labels + "}").labels;
        // QTEST compares with the column of the given name, which therefore needs no QFETCH.
        QTEST(applicationKey(parsed, "ns", "w"), "key");
        QTEST(applicationName(parsed, "w"), "name");
        // One overload for each kind of source. std::visit needs all of them, so a newly added
        // kind will not compile until it has a text here.
        struct Text {
            QString operator()(const HelmSource &s) const { return "helm " + s.releaseName; }
            QString operator()(const LabelInstanceSource &s) const { return "instance " + s.instance; }
            QString operator()(const LabelNameSource &s) const { return "name " + s.appName; }
            QString operator()(const WorkloadSource &s) const { return "workload " + s.kind + ' ' + s.name; }
        };
        QTEST(std::visit(Text(), applicationSource(parsed, "Deployment", "w")), "source");
    }

    void chartNames()
    {
        // The version starts at a dash directly followed by a digit. The dash within
        // "nginx-ingress" is followed by a letter and stays.
        QCOMPARE(chartNameWithoutVersion("nginx-ingress-4.7.1"), "nginx-ingress");
        QCOMPARE(chartNameWithoutVersion("redis"), "redis");
        QCOMPARE(chartNameWithoutVersion("kube-state-metrics"), "kube-state-metrics");
        // Just the dash in front of the digit goes, the one before it stays. A dash at the very
        // end has nothing after it and is kept as well.
        QCOMPARE(chartNameWithoutVersion("web--1"), "web-");
        QCOMPARE(chartNameWithoutVersion("web-"), "web-");
        // Any character with a numeric value, also one outside the basic plane.
        QCOMPARE(chartNameWithoutVersion(QStringLiteral("web-\u00BD")), "web");
        // This digit takes two UTF-16 units, so a check of the single unit after the dash would
        // not recognise it as a number.
        QCOMPARE(chartNameWithoutVersion(QStringLiteral("web-\U0001D7D9.2")), "web");
    }

    void grouping()
    {
        const auto apps = groupApplications(cluster());

        // Sorted by namespace, then name; buckets whose name stayed empty are dropped.
        QStringList order;
        // Namespace and name together, because "web" appears in two namespaces.
        for (const auto &app : apps)
            order.append(app.namespaceName + '/' + app.name);
        // The deployment "orphan-chart" appears as "ui" after its name label. "nameless" and
        // "cache" are gone because their labels are empty, and "lonely" is there once although a
        // deployment and a pod have that name.
        QCOMPARE(order,
                 QStringList({"other/api-1", "other/web", "shop/api", "shop/cache-0", "shop/cart", "shop/db",
                              "shop/empty-release", "shop/lonely", "shop/stray", "shop/ui", "shop/web"}));

        // The highest revision stands for a release listed once per revision.
        const auto *cart = named(apps, "shop", "cart");
        // Leaves the test if the application is missing, before the lines below read through the
        // pointer.
        QVERIFY(cart);
        QCOMPARE(cart->helmRelease->revision, 3);
        // The chart of revision 3 is "cart-4.7.1", shown without its version. The other revisions
        // have the default chart and would give "web".
        QCOMPARE(cart->parts().chartName, "cart");
        QCOMPARE(cart->parts().appVersion, "v3");
        QCOMPARE(cart->source, ApplicationSource(HelmSource{"cart"}));
        QCOMPARE(cart->parts().deployments.size(), 1);
        QCOMPARE(cart->sourceText(), "Helm / cart");
        // By selector, and by the release label alone.
        QCOMPARE(podNames(*cart), QStringList({"cart-api-1", "cart-hook"}));
        QCOMPARE(cart->parts().services.size(), 1);
        QCOMPARE(nameOrEmpty(cart->parts().services.first().metadata), "cart");

        // A listed release makes an application even when nothing in the cluster belongs to it.
        // With no workload and no pod to judge by, its health is unknown.
        const auto *empty = named(apps, "shop", "empty-release");
        QVERIFY(empty->parts().deployments.isEmpty() && empty->pods.isEmpty());
        QCOMPARE(empty->health(), ApplicationStatus::unknown);

        // The same instance in two namespaces: two applications.
        const auto *web = named(apps, "shop", "web");
        QCOMPARE(web->source, ApplicationSource(LabelInstanceSource{"web-prod"}));
        // web-1 is selected by its instance label, although its app label fits "api" too.
        QCOMPARE(podNames(*web), QStringList({"web-1"}));
        QCOMPARE(web->parts().ingresses.size(), 1);
        QVERIFY(named(apps, "other", "web"));

        const auto *api = named(apps, "shop", "api");
        QCOMPARE(api->source, ApplicationSource(WorkloadSource{"Deployment", "api"}));
        QVERIFY(podNames(*api).isEmpty()); // web-1 went to the first application that selects it
        QCOMPARE(api->parts().services.size(), 1);
        QCOMPARE(nameOrEmpty(api->parts().services.first().metadata), "api");
        QCOMPARE(api->parts().serviceAccounts.size(), 1);

        // A pod in another namespace does not join; it forms its own application.
        const auto *otherPod = named(apps, "other", "api-1");
        // An application made from a lone pod has a workload source of the kind "Pod".
        QCOMPARE(otherPod->source, ApplicationSource(WorkloadSource{"Pod", "api-1"}));
        QCOMPARE(otherPod->parts().services.size(), 0);

        // Stateful sets own pods by their own labels. One named by an empty label is dropped,
        // and an empty label owns no pod: its pod stands alone.
        QCOMPARE(podNames(*named(apps, "shop", "db")), QStringList({"db-0"}));
        // The claim came in by its app label, the same one that joins the pod to the set.
        QCOMPARE(named(apps, "shop", "db")->parts().pvcs.size(), 1);
        QVERIFY(!named(apps, "shop", "cache"));
        QCOMPARE(named(apps, "shop", "cache-0")->source, ApplicationSource(WorkloadSource{"Pod", "cache-0"}));

        // The second pod of the same name joins nothing; the pod named like an unlabelled
        // deployment finds that deployment's key taken.
        QCOMPARE(podNames(*named(apps, "shop", "stray")), QStringList({"stray"}));
        // Without labels, deployment and pod both lead to the key "solo|shop|lonely". The
        // deployment has it first, and the pod neither forms an application nor joins this one.
        const auto *lonely = named(apps, "shop", "lonely");
        QCOMPARE(lonely->source, ApplicationSource(WorkloadSource{"Deployment", "lonely"}));
        QVERIFY(lonely->pods.isEmpty());

        // A release label whose release is not listed.
        const auto *ui = named(apps, "shop", "ui");
        // The label is enough for a Helm source. The release itself is unset, so there is no chart
        // name, and the text has no release name behind "Helm".
        QCOMPARE(ui->source, ApplicationSource(HelmSource{"gone"}));
        QVERIFY(!ui->helmRelease);
        QCOMPARE(ui->parts().chartName, QString());
        QCOMPARE(ui->sourceText(), "Helm");

        // "kubernetes" services and services nobody matches are in no application.
        qsizetype services = 0;
        // Counted over all applications, a service that slipped into any of them would raise the
        // sum above the two of cart and api.
        for (const auto &app : apps)
            services += app.parts().services.size();
        QCOMPARE(services, 2);
    }

    // The same cluster grouped twice, even with the lists in another order, gives the same ids.
    void idsSurviveARefresh()
    {
        const auto first = groupApplications(cluster());
        auto shuffled = cluster();
        // Neither the deployments' nor the releases' place in the input may enter an id. Names and
        // ids are compared below, not which pods each application holds.
        std::ranges::reverse(shuffled.deployments);
        std::ranges::reverse(shuffled.helmReleases);
        const auto second = groupApplications(shuffled);
        QCOMPARE(first.size(), second.size());
        // Equal ids on both sides would also come from a constant, so the set shows that no two
        // applications share one.
        QSet<QUuid> ids;
        for (qsizetype i = 0; i < first.size(); ++i) {
            QCOMPARE(first[i].name, second[i].name);
            QCOMPARE(first[i].id, second[i].id);
            QVERIFY(!first[i].id.isNull());
            ids.insert(first[i].id);
        }
        QCOMPARE(ids.size(), first.size());
        QCOMPARE(named(second, "shop", "cart")->helmRelease->revision, 3);
    }

    // Applications of the same namespace and name stay in the order they were formed:
    // those of workloads before those of lone pods.
    void sameNamesKeepTheOrderTheyWereFormed()
    {
        // The deployment "d" is titled "web" by its label. The pod "web" has no labels, so the
        // selector passes it by and it forms a second application with the same title in the same
        // namespace.
        ApplicationGroupingInput in;
        in.pods = {pod("ns", "web"), pod("ns", "a"), pod("ms", "web")};
        in.deployments = {deployment("ns", "d", R"({"app":"web"})", R"({"app":"web"})")};
        QStringList order;
        for (const auto &app : groupApplications(in))
            order.append(app.namespaceName + '/' + app.name + ' ' + std::get<WorkloadSource>(app.source).kind);
        // All four have a workload source, which std::get insists on: it throws for any other
        // kind. The two "ns/web" entries can be told apart by that kind alone.
        QCOMPARE(order, QStringList({"ms/web Pod", "ns/a Pod", "ns/web Deployment", "ns/web Pod"}));
    }

    // A pod that two applications select goes to the one formed first, every time.
    void contestedPodGoesToTheFirstFormed()
    {
        ApplicationGroupingInput in;
        // Different app labels make two applications, while the same selector makes both claim the
        // pod.
        in.deployments = {deployment("ns", "a", R"({"app":"a"})", R"({"role":"x"})"),
                          deployment("ns", "b", R"({"app":"b"})", R"({"role":"x"})")};
        in.pods = {pod("ns", "p", R"({"role":"x"})")};
        // Repeated so that a choice that changes from one grouping to the next has a chance to
        // show.
        for (int run = 0; run < 3; ++run) {
            const auto apps = groupApplications(in);
            QCOMPARE(podNames(*named(apps, "ns", "a")), QStringList({"p"}));
            QVERIFY(named(apps, "ns", "b")->pods.isEmpty());
        }
    }

    // An empty workload means the application has no deployment. Each phase makes one pod, an
    // empty phase a pod without status, and the crash loop flag applies to each pod that has a
    // phase.
    void health_data()
    {
        QTest::addColumn<QByteArray>("workload");
        QTest::addColumn<QStringList>("phases");
        QTest::addColumn<bool>("crashLoop");
        QTest::addColumn<ApplicationStatus>("status");

        // Three of three are ready here and one of three in the next text, the case the row names
        // call short.
        const QByteArray ready = R"({"spec":{"replicas":3},"status":{"readyReplicas":3}})";
        const QByteArray shortOf = R"({"spec":{"replicas":3},"status":{"readyReplicas":1}})";
        // Bad pods are looked at before workloads: three of three ready does not help, neither
        // here nor with the failed pod in the next row.
        QTest::newRow("crash loop beats ready workloads")
            << ready << QStringList({"Running"}) << true << ApplicationStatus::failed;
        QTest::newRow("one failed pod") << ready << QStringList({"Running", "Failed"}) << false
                                        << ApplicationStatus::failed;
        // With too few ready, a pending pod means that the rest is on its way; without one the
        // same numbers count as degraded.
        QTest::newRow("short with a pending pod")
            << shortOf << QStringList({"Running", "Pending"}) << false << ApplicationStatus::progressing;
        QTest::newRow("short without pending")
            << shortOf << QStringList({"Running"}) << false << ApplicationStatus::degraded;
        QTest::newRow("short without pods") << shortOf << QStringList() << false << ApplicationStatus::degraded;
        // A missing ready count is taken as 0, which is below the 1 that is wanted.
        QTest::newRow("no status counts none ready")
            << QByteArray(R"({"spec":{"replicas":1}})") << QStringList() << false << ApplicationStatus::degraded;
        // A pending pod matters when something is short. Here the workload is complete, so the
        // application is healthy.
        QTest::newRow("ready with a pending pod")
            << ready << QStringList({"Pending"}) << false << ApplicationStatus::healthy;
        // Without workloads the pods decide. A running one is enough for healthy, while a pod that
        // has finished, in the next row, says nothing about health.
        QTest::newRow("lone running pod")
            << QByteArray() << QStringList({"Running"}) << false << ApplicationStatus::healthy;
        QTest::newRow("lone succeeded pod")
            << QByteArray() << QStringList({"Succeeded"}) << false << ApplicationStatus::unknown;
        QTest::newRow("pod without status") << QByteArray() << QStringList({""}) << false << ApplicationStatus::unknown;
        QTest::newRow("nothing") << QByteArray() << QStringList() << false << ApplicationStatus::unknown;
    }

    void health()
    {
        QFETCH(QByteArray, workload);
        QFETCH(QStringList, phases);
        QFETCH(bool, crashLoop);
        QFETCH(ApplicationStatus, status);
        KubernetesApplication app;
        if (!workload.isEmpty())
            app.editParts().deployments = {read<Deployment>(workload)};
        // Goes into the status behind the phase, hence the comma at its start.
        const QByteArray waiting =
            crashLoop ? ",\"containerStatuses\":[{\"state\":{\"waiting\":{\"reason\":\"CrashLoopBackOff\"}}}]" : "";
        for (const QString &phase : phases) {
            // For an empty phase the pod becomes "{}", which has no status at all.
            const QByteArray status =
                phase.isEmpty() ? "" : "\"status\":{\"phase\":\"" + phase.toUtf8() + "\"" + waiting + "}";
            app.pods.append(std::make_shared<const Pod>(read<Pod>("{" + status + "}")));
        }
        QCOMPARE(app.health(), status);
    }

    // A workload without a desired count (a daemon set without status, a stateful set without
    // spec, a count of 0) is never short: with a pending pod the application stays healthy.
    void workloadsWithoutADesiredCountAreNeverShort()
    {
        KubernetesApplication app;
        // Three ways to have no wanted count. If any of them counted as short, the pending pod
        // below would turn the result into progressing.
        app.editParts().daemonSets = {read<DaemonSet>(R"({"metadata":{"name":"d"}})")};
        app.editParts().statefulSets = {read<StatefulSet>(R"({"status":{"readyReplicas":0}})"),
                                        read<StatefulSet>(R"({"spec":{"replicas":0}})")};
        app.pods = {std::make_shared<const Pod>(read<Pod>(R"({"status":{"phase":"Pending"}})"))};
        QCOMPARE(app.health(), ApplicationStatus::healthy);

        // The same daemon set wanting two pods with one ready is short.
        app.editParts().daemonSets = {
            read<DaemonSet>(R"({"status":{"desiredNumberScheduled":2,"numberReady":1}})")};
        // One of two is ready, and the pending pod from above is still there, so progressing and
        // not degraded.
        QCOMPARE(app.health(), ApplicationStatus::progressing);
    }

    void textsOfAnApplication()
    {
        KubernetesApplication app;
        // The older timestamp and the usable version are both on the second deployment, so taking
        // the first one found fails. An empty version label has to be skipped.
        app.editParts().deployments = {read<Deployment>(R"({"metadata":{"creationTimestamp":"2025-03-02T00:00:00Z",
            "labels":{"app.kubernetes.io/version":"","app.kubernetes.io/part-of":"shop"}}})"),
                           read<Deployment>(R"({"metadata":{"creationTimestamp":"2025-03-01T00:00:00Z",
            "labels":{"app.kubernetes.io/version":"2.1"}}})")};
        app.pods = {std::make_shared<const Pod>(
            read<Pod>(R"({"spec":{"containers":[{"name":"c","image":"registry:5000/team/app:9"}]}})"))};
        // A headless service, one without ports, and one with more ports than are shown, including
        // an entry without a number.
        app.editParts().services = {
            read<Service>(R"({"spec":{"clusterIP":"None","ports":[{"port":1}]}})"),
            read<Service>(
                R"({"spec":{"clusterIP":"10.0.0.5"},"status":{"loadBalancer":{"ingress":[{"hostname":"lb"}]}}})"),
            read<Service>(
                R"({"spec":{"clusterIP":"10.0.0.6","externalIPs":["5.5.5.5"],"ports":[{"port":1},{"port":2,"protocol":"UDP"},
                {"port":3},{"port":4},{},{"port":6}]},"status":{"loadBalancer":{"ingress":[{"ip":"9.9.9.9"}]}}})")};
        app.editParts().ingresses = {read<Ingress>(R"({"spec":{"rules":[{"host":"shop.example"},{},{"host":""}]}})")};

        QCOMPARE(app.oldestCreationTimestamp(), std::optional<QString>("2025-03-01T00:00:00Z"));
        QCOMPARE(app.partOf(), "shop");
        // The version label wins over the tag 9 of the pod's image. The next lines add a chart
        // version and then an app version, and each takes the place of the one before.
        QCOMPARE(app.versionText(), "2.1");
        app.editParts().chartVersion = "1.0.0";
        QCOMPARE(app.versionText(), "1.0.0");
        app.editParts().appVersion = "v7";
        QCOMPARE(app.versionText(), "v7");
        // The headless service is left out, and one without ports shows its bare address. A
        // missing protocol reads TCP. The third service's list ends after its first four ports, so
        // port 6 does not appear.
        QCOMPARE(app.serviceEndpoints(),
                 QStringList({"10.0.0.5", "10.0.0.6:1/TCP", "10.0.0.6:2/UDP", "10.0.0.6:3/TCP", "10.0.0.6:4/TCP"}));
        QCOMPARE(app.externalHosts(), QStringList({"shop.example", "", "lb", "5.5.5.5"}));
        // Counted from the oldest deployment, of 1 March; the other one would give a single day.
        QCOMPARE(app.ageText(QDateTime(QDate(2025, 3, 3), QTime(0, 0), Qt::UTC)), "2d");

        KubernetesApplication helm;
        helm.helmRelease = release("ns", "r", 1);
        // These deployments have creation times, yet the age is a dash: for a Helm application
        // they don't stand in for the release, and release() sets no date.
        helm.editParts().deployments = app.parts().deployments;
        QCOMPARE(helm.ageText(), "—");
        // A release found in the cluster names itself; otherwise the source's kind is shown.
        QCOMPARE(helm.sourceText(), "Helm / r");
        // With the release gone the source speaks, and just by its kind: the "r" in each of these
        // sources is not shown.
        helm.helmRelease.reset();
        helm.source = HelmSource{"r"};
        QCOMPARE(helm.sourceText(), "Helm");
        helm.source = LabelInstanceSource{"r"};
        QCOMPARE(helm.sourceText(), "Instance");
        helm.source = LabelNameSource{"r"};
        QCOMPARE(helm.sourceText(), "Label");
        helm.source = WorkloadSource{"Deployment", "r"};
        QCOMPARE(helm.sourceText(), "Workload");

        QCOMPARE(imageTag("nginx:1.25"), "1.25");
        // The colon before the port is not taken for the one before a tag: a tag has to come after
        // the last slash. Without one the result is empty, as for an empty image.
        QCOMPARE(imageTag("registry:5000/team/app:2.0"), "2.0");
        QCOMPARE(imageTag("registry:5000/team/app"), QString());
        QCOMPARE(imageTag(""), QString());
    }

    void sourcesCompareByCaseAndPayload()
    {
        QVERIFY(ApplicationSource(WorkloadSource{"Deployment", "a"})
                != ApplicationSource(WorkloadSource{"Deployment", "b"}));
        // The same text under another kind of source is another source.
        QVERIFY(ApplicationSource(LabelNameSource{"x"}) != ApplicationSource(LabelInstanceSource{"x"}));
        QVERIFY(ApplicationSource(HelmSource{"x"}) == ApplicationSource(HelmSource{"x"}));
    }
};

// As the class is declared in this .cpp file, its meta-object code has to be included after it, or
// the test does not link.
OBRE_TEST(KubernetesApplicationsTest)
#include "KubernetesApplicationsTest.moc"
