/*
 * Checks that regrouping applications step by step ends where grouping them afresh does. Churn
 * makes a small random cluster and hands out its content as one input; that input goes both to
 * k8sRegroupApplications, whose result is applied to a list kept from step to step, and to
 * groupApplications. Both outcomes become sorted lines of text and must match. The kept list is
 * changed by nothing but those results, so a mistake in one step stays visible in later ones. A
 * second test regroups an unchanged cluster and looks at what is still handed over.
 */
#include "TestRegistry.h"
#include "kubernetes/store/K8sApplicationRegrouping.h"

#include <QRandomGenerator>
#include <QTest>

#include <map>

using namespace obre;
using namespace obre::kube;

namespace {

// Label values are drawn from "a", "b" and the empty string, and "a" and "b" are object and
// release names too, so a label often equals the name of something else in the cluster.
const QStringList labelKeys{"app", "app.kubernetes.io/instance", "app.kubernetes.io/name", "meta.helm.sh/release-name",
                            "tier"};

// A small cluster changed at random, so that names, labels and selectors keep meeting: pods
// named alike, pods named like unlabelled workloads, selectors that several workloads share.
class Churn {
public:
    // The same seed gives the same sequence of changes, so a failing row can be run again. Only
    // the release ids differ from run to run, as they do not come from m_random.
    explicit Churn(quint32 seed)
        : m_random(seed)
    {
    }

    void step()
    {
        // bounded(6) gives 0 to 5, so pods get the one number that no case names.
        switch (m_random.bounded(6)) {
        case 0:
            // This also runs for a deployment that already exists, so a new version can select
            // other pods than the last one did. The selector is set each time, but its labels may
            // be absent.
            change(m_deployments, [this](Deployment &d) {
                d.spec = DeploymentSpec{};
                d.spec->selector = LabelSelector{someLabels(), {}};
            });
            break;
        case 1:
            change(m_statefulSets, [](StatefulSet &) {});
            break;
        case 2:
            change(m_services, [](Service &) {});
            break;
        case 3:
            change(m_serviceAccounts, [](ServiceAccount &) {});
            break;
        case 4:
            changeRelease();
            break;
        default:
            change(m_pods, [](Pod &) {});
        }
    }

    // The objects are copied out in the order of their uids as text, so "10" comes before "2".
    // Pods get a new shared pointer on each call, so an unchanged pod can't be recognised by its
    // address.
    ApplicationGroupingInput input() const
    {
        ApplicationGroupingInput in;
        for (const auto &[uid, release] : m_releases)
            in.helmReleases.append(release);
        in.deployments = values(m_deployments);
        in.statefulSets = values(m_statefulSets);
        for (const auto &[uid, pod] : m_pods)
            in.pods.append(std::make_shared<const Pod>(pod));
        in.services = values(m_services);
        in.serviceAccounts = values(m_serviceAccounts);
        return in;
    }

private:
    template<typename T>
    static QList<T> values(const std::map<QString, T> &objects)
    {
        QList<T> list;
        for (const auto &[uid, object] : objects)
            list.append(object);
        return list;
    }

    // The list must not be empty: at() needs a valid index.
    QString pick(const QStringList &from) { return from.at(m_random.bounded(int(from.size()))); }

    std::optional<Labels> someLabels()
    {
        // One time in four there are no labels at all. Otherwise each key is taken one time in
        // three, so about 13% of these sets, (2/3)^5, are present but empty, which is a different
        // case from nullopt.
        if (m_random.bounded(4) == 0)
            return std::nullopt;
        Labels labels;
        for (const QString &key : labelKeys)
            if (m_random.bounded(3) == 0)
                labels.insert(key, pick({"a", "b", ""}));
        return labels;
    }

    // A new object, another version of one, or one gone.
    template<typename T, typename Fill>
    void change(std::map<QString, T> &objects, Fill fill)
    {
        // With objects there, 1/4 of the calls remove one, 3/8 change one and 3/8 add one, so the
        // cluster slowly grows. The empty check comes first, as an empty map has no element to
        // choose.
        if (!objects.empty() && m_random.bounded(4) == 0) {
            objects.erase(std::next(objects.begin(), m_random.bounded(int(objects.size()))));
            return;
        }
        QString uid;
        T object;
        if (!objects.empty() && m_random.bounded(2) == 0) {
            const auto it = std::next(objects.begin(), m_random.bounded(int(objects.size())));
            // Uid, namespace and name stay as they were; labels, version and what fill sets are
            // new.
            uid = it->first;
            object = it->second;
        } else {
            // The counter serves all kinds and never goes back, so no two objects share a uid and
            // a removed object's uid does not return.
            uid = QString::number(++m_lastUid);
            object.metadata = ObjectMeta{};
            object.metadata->uid = uid;
            object.metadata->namespaceName = pick({"ns", "other"});
            // Two namespaces and four names make eight pairs, so objects of one kind soon share
            // both and differ only by uid.
            object.metadata->name = pick({"a", "b", "web", "db"});
        }
        object.metadata->labels = someLabels();
        // Now and then an object without a version: its application never reads as unchanged.
        if (m_random.bounded(10) == 0)
            object.metadata->resourceVersion.reset();
        else
            object.metadata->resourceVersion = QString::number(++m_lastVersion);
        fill(object);
        objects[uid] = std::move(object);
    }

    void changeRelease()
    {
        // A release is added or removed, never changed in place. Several may have the same name
        // and namespace, with different charts or revisions.
        if (!m_releases.empty() && m_random.bounded(3) == 0) {
            m_releases.erase(std::next(m_releases.begin(), m_random.bounded(int(m_releases.size()))));
            return;
        }
        HelmRelease release;
        release.id = QUuid::createUuid(); // new for every listing, as the store's are
        release.name = pick({"a", "b"});
        release.namespaceName = pick({"ns", "other"});
        release.chart = pick({"a-1.0.0", "b-2.1"});
        // The upper bound is exclusive: the revision is 1 or 2.
        release.revision = m_random.bounded(1, 3);
        release.contentVersion = QString::number(++m_lastVersion);
        m_releases[QString::number(++m_lastUid)] = release;
    }

    QRandomGenerator m_random;
    qint64 m_lastUid = 0;
    qint64 m_lastVersion = 0;
    // Ordered maps matter here: objects are chosen by position, and a container with an unstable
    // order would choose others for the same seed.
    std::map<QString, HelmRelease> m_releases;
    std::map<QString, Deployment> m_deployments;
    std::map<QString, StatefulSet> m_statefulSets;
    std::map<QString, Pod> m_pods;
    std::map<QString, Service> m_services;
    std::map<QString, ServiceAccount> m_serviceAccounts;
};

template<typename T>
QStringList names(const QList<T> &objects)
{
    // Gives texts such as "web@17", or "web@-" without a version. The metadata must be there, as
    // Churn sets it on every object it makes.
    QStringList list;
    for (const T &object : objects)
        list.append(nameOrEmpty(object.metadata) + '@' + object.metadata->resourceVersion.value_or("-"));
    return list;
}

// An application as a line of text, members and their versions included.
QString described(const KubernetesApplication &app)
{
    // Pods are written by uid because their names repeat. Members keep the order the application
    // lists them in, so the same members in another order count as a difference.
    QStringList pods;
    for (const SharedPod &pod : app.pods)
        pods.append(*pod->metadata->uid + '@' + pod->metadata->resourceVersion.value_or("-"));
    return QStringList{app.id.toString(),
                       app.namespaceName,
                       app.name,
                       app.sourceText(),
                       app.parts().chartName,
                       app.helmRelease ? app.helmRelease->contentVersion : "no release",
                       names(app.parts().deployments).join(','),
                       names(app.parts().statefulSets).join(','),
                       pods.join(','),
                       names(app.parts().services).join(','),
                       names(app.parts().serviceAccounts).join(','),
                       app.contentVersion}
        .join(" | ");
}

template<typename Apps>
QStringList describedSorted(const Apps &apps)
{
    // The lines are sorted because the two sides order applications differently: taking one out of
    // the kept list moves its last row into the gap.
    QStringList lines;
    for (const KubernetesApplication &app : apps)
        lines.append(described(app));
    lines.sort();
    return lines;
}

} // namespace

class K8sApplicationRegroupingTest : public QObject {
    Q_OBJECT

private slots:
    // The applications kept up to date by the changes each regrouping gives are those a full
    // grouping gives, after every step of a long run of changes; with a small largest change
    // many steps give the whole grouping instead.
    void deltasKeepTheApplicationsOfAFullGrouping_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<qsizetype>("largest");
        for (const quint32 seed : {1u, 2u, 3u, 4u}) {
            QTest::addRow("seed %u, any change", seed) << seed << qsizetype(1000);
            QTest::addRow("seed %u, changes of 2 at most", seed) << seed << qsizetype(2);
        }
    }

    void deltasKeepTheApplicationsOfAFullGrouping()
    {
        QFETCH(quint32, seed);
        QFETCH(qsizetype, largest);
        Churn churn(seed);
        K8sObjectList<KubernetesApplication> applications;
        int deltas = 0;
        int wholes = 0;
        for (int step = 0; step < 300; ++step) {
            churn.step();
            // Steps 1, 4, 7 and so on make two changes before regrouping, so one result has to
            // cover both.
            if (step % 3 == 1)
                churn.step();
            const ApplicationGroupingInput input = churn.input();
            K8sApplicationRegrouping regrouped = k8sRegroupApplications(input, applications, largest);
            // The delta names the generation it was worked out from. This has to be compared
            // before anything is applied, since applying it raises the generation.
            QCOMPARE(regrouped.delta.base, applications.generation());
            // A result is either the whole grouping or a delta. When the whole is given, the delta
            // must be empty.
            if (regrouped.applications) {
                QVERIFY(regrouped.delta.isEmpty());
                applications = K8sObjectList<KubernetesApplication>(std::move(*regrouped.applications));
                ++wholes;
            } else {
                // Upserts and removals count together: with a largest change of 2, one of each is
                // still a delta.
                QVERIFY(regrouped.delta.upserts.size() + regrouped.delta.removed.size() <= largest);
                for (KubernetesApplication &app : regrouped.delta.upserts)
                    applications.upsert(std::move(app));
                // take() gives null for an id that is not in the list, so a removal of an unknown
                // application fails here.
                for (const QString &id : std::as_const(regrouped.delta.removed))
                    QVERIFY(applications.take(id));
                ++deltas;
            }
            const QStringList expected = describedSorted(groupApplications(input));
            const QStringList actual = describedSorted(applications);
            // The two lists are put in with one arg() call, so a percent sign followed by a digit
            // in the first is not taken for a place to fill.
            if (actual != expected)
                QFAIL(qPrintable(QStringLiteral("step %1:\nexpected\n  %2\nactual\n  %3")
                                     .arg(step)
                                     .arg(expected.join("\n  "), actual.join("\n  "))));
        }
        // Shows that the run really went through the delta branch, and with the small limit
        // through the whole grouping too; otherwise the comparisons above could pass with one
        // branch untried.
        QVERIFY(deltas > 0);
        if (largest < 10)
            QVERIFY(wholes > 0);
    }

    // Applications that did not change are not handed over again, and an unchanged cluster
    // gives no change at all.
    void unchangedApplicationsAreLeftOut()
    {
        Churn churn(7);
        for (int step = 0; step < 40; ++step)
            churn.step();
        const ApplicationGroupingInput input = churn.input();
        const QList<KubernetesApplication> grouped = groupApplications(input);
        // Counts the applications that can be recognised as unchanged. One with an empty
        // contentVersion can't be.
        qsizetype versioned = 0;
        for (const KubernetesApplication &app : grouped)
            versioned += app.contentVersion.isEmpty() ? 0 : 1;
        QVERIFY(versioned > 0);
        const K8sObjectList<KubernetesApplication> applications(grouped);
        const K8sApplicationRegrouping again = k8sRegroupApplications(input, applications, 1000);
        QVERIFY(!again.applications);
        // Those without a version come again each time: of 10 applications with 8 versioned,
        // exactly 2 are handed over.
        QCOMPARE(again.delta.upserts.size(), grouped.size() - versioned);
        QVERIFY(again.delta.removed.isEmpty());
    }
};

OBRE_TEST(K8sApplicationRegroupingTest)
#include "K8sApplicationRegroupingTest.moc"
