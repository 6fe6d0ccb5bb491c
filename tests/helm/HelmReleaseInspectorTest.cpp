/*
 * Checks which live cluster objects count as part of a Helm release, and how the release
 * inspector's state moves through loads, upgrades, rollbacks and uninstalls. The first class fills
 * a store kind by kind and compares the resource list derived from it. The second drives the model
 * against a stub helm with canned answers, while a World object records confirmations, relistings
 * and closings. The model finishes its work asynchronously, so tests start an action, wait for a
 * state or a log entry, and then look at the outcome and the recorded helm runs. Canned answers
 * must be set before the action that needs them.
 */
#include "RunProgram.h"
#include "StubHelm.h"
#include "HelmTestValues.h"
#include "TestRegistry.h"

#include "helm/releases/HelmManagedResources.h"
#include "helm/releases/HelmReleaseInspectorModel.h"
#include "kubernetes/models/Job.h"
#include "kubernetes/models/Pod.h"
#include "kubernetes/models/Secret.h"
#include "kubernetes/store/KubernetesStore.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>

#include <QSignalSpy>
#include <QTest>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace {

constexpr int inspectorHang = 120'000; // deadlines only catch hangs

// Namespace and labels stay optional, so a test can build an object that lacks the field, which is
// not the same as one with an empty value.
kube::ObjectMeta meta(const QString &name, std::optional<QString> ns, std::optional<kube::Labels> labels)
{
    kube::ObjectMeta m;
    m.name = name;
    m.namespaceName = std::move(ns);
    m.labels = std::move(labels);
    return m;
}

kube::Labels helmLabel(const QString &release) { return {{u"meta.helm.sh/release-name"_s, release}}; }

// A count that is not given leaves its whole part of the object out: without ready there is no
// status, without desired no spec. Tests use this for objects on which nothing has been reported
// yet.
kube::Deployment deployment(const QString &name, std::optional<qint64> ready, std::optional<qint64> desired,
                            kube::Labels labels = helmLabel(u"web"_s))
{
    kube::Deployment d;
    d.metadata = meta(name, u"shop"_s, labels);
    // The spec is an optional, so it has to be created before a field in it can be set; the same
    // goes for the status below.
    if (desired) {
        d.spec.emplace();
        d.spec->replicas = desired;
    }
    if (ready) {
        d.status.emplace();
        d.status->readyReplicas = ready;
    }
    return d;
}

// Each call makes a new id, just as a relisting does. Two calls with the same arguments therefore
// give the same release by name and namespace, but not by id.
kube::HelmRelease shopRelease(const QString &name = u"web"_s, const QString &ns = u"shop"_s)
{
    kube::HelmRelease r;
    r.id = QUuid::createUuid();
    r.name = name;
    r.namespaceName = ns;
    r.chart = u"nginx"_s;
    r.status = u"deployed"_s;
    r.revision = 3;
    return r;
}

// A cluster's live state as the store keeps it, filled kind by kind.
struct LiveCluster {
    KubernetesStore store;
    QUuid id = QUuid::createUuid();
    template<typename T>
    void add(QList<T> objects)
    {
        // Objects are handed over one kind at a time, so a test calls this once per kind with all
        // objects of that kind.
        store.mergeListing(id, std::move(objects));
    }
    QList<HelmManagedResource> managed(const kube::HelmRelease &release) const
    {
        return helmManaged::managedResources(release, store.state(id));
    }
};

} // namespace

// Which cluster objects belong to a release and how each is summed up.
class HelmManagedResourcesTest : public QObject {
    Q_OBJECT
private slots:
    void membership()
    {
        const QString name = u"web"_s;
        QVERIFY(helmManaged::isManaged(helmLabel(name), name));
        QVERIFY(helmManaged::isManaged(kube::Labels{{u"app.kubernetes.io/instance"_s, name}}, name));
        // The first key naming another release does not end the test.
        QVERIFY(helmManaged::isManaged(
            kube::Labels{{u"meta.helm.sh/release-name"_s, u"other"_s}, {u"app.kubernetes.io/instance"_s, name}}, name));
        // The value must match in exact case, and an object with empty or absent labels belongs to
        // no release.
        QVERIFY(!helmManaged::isManaged(kube::Labels{{u"app.kubernetes.io/instance"_s, u"Web"_s}}, name));
        QVERIFY(!helmManaged::isManaged(kube::Labels{}, name));
        QVERIFY(!helmManaged::isManaged(std::nullopt, name));
    }

    void summariesAndOrder()
    {
        LiveCluster cluster;
        // Carries the release name as an annotation but has no labels. It is missing from the
        // expected list below, so annotations do not make an object managed.
        kube::Deployment annotated = deployment(u"annotated"_s, 1, 1, {});
        annotated.metadata->annotations = helmLabel(u"web"_s);
        // Added out of order on purpose of the check below, which expects names sorted within a
        // kind. "surge" has more ready than desired, 4 of 3, and counts as ready; "zero" wants
        // none and has no status, and reads "0/0", not ready.
        cluster.add(QList<kube::Deployment>{deployment(u"zero"_s, std::nullopt, 0), deployment(u"partial"_s, 2, 3),
                                            deployment(u"full"_s, 3, 3), deployment(u"surge"_s, 4, 3),
                                            deployment(u"elsewhere"_s, 3, 3, helmLabel(u"api"_s)), annotated});
        kube::DaemonSet ds;
        // Has neither spec nor status, so both numbers fall back to zero, giving "0/0" and not
        // ready.
        ds.metadata = meta(u"agent"_s, u"shop"_s, helmLabel(u"web"_s));
        cluster.add(QList<kube::DaemonSet>{ds});
        // The first service has no spec and is expected to read "ClusterIP"; the second names its
        // type. Both count as ready, as a service has no readiness to wait for here.
        kube::Service plain, lb;
        plain.metadata = meta(u"svc"_s, u"shop"_s, helmLabel(u"web"_s));
        lb.metadata = meta(u"lb"_s, u"shop"_s, helmLabel(u"web"_s));
        lb.spec.emplace();
        lb.spec->type = u"LoadBalancer"_s;
        cluster.add(QList<kube::Service>{plain, lb});
        kube::PersistentVolumeClaim pending, bound;
        pending.metadata = meta(u"data-0"_s, u"shop"_s, helmLabel(u"web"_s));
        pending.status.emplace();
        pending.status->phase = u"Pending"_s;
        bound.metadata = meta(u"data-1"_s, u"shop"_s, helmLabel(u"web"_s));
        bound.status.emplace();
        bound.status->phase = u"Bound"_s;
        // Added in reverse, so "data-0" before "data-1" in the result comes from sorting. The
        // phase is the summary, and of these two phases Bound is the ready one.
        cluster.add(QList<kube::PersistentVolumeClaim>{bound, pending});
        kube::ConfigMap otherNamespace;
        // The label fits but the namespace does not, so this object must stay out of the result.
        otherNamespace.metadata = meta(u"cfg"_s, u"prod"_s, helmLabel(u"web"_s));
        cluster.add(QList<kube::ConfigMap>{otherNamespace});
        // A stateful set is read like a deployment: ready from its status, desired from its replicas field.
        kube::StatefulSet db;
        db.metadata = meta(u"db"_s, u"shop"_s, helmLabel(u"web"_s));
        db.spec.emplace();
        db.spec->replicas = 2;
        db.status.emplace();
        db.status->replicas = 2;
        db.status->readyReplicas = 1;
        cluster.add(QList<kube::StatefulSet>{db});
        kube::Ingress edge;
        // An ingress has nothing to count: its summary stays empty and it is listed as ready.
        edge.metadata = meta(u"edge"_s, u"shop"_s, helmLabel(u"web"_s));
        cluster.add(QList<kube::Ingress>{edge});
        kube::ServiceAccount sa;
        sa.metadata = meta(QString(), u"shop"_s, helmLabel(u"web"_s));
        // Takes the name away entirely. The object is still listed, with an empty name.
        sa.metadata->name.reset();
        cluster.add(QList<kube::ServiceAccount>{sa});
        // Kinds that are never scanned, whatever their labels.
        kube::Pod pod;
        pod.metadata = meta(u"web-0"_s, u"shop"_s, helmLabel(u"web"_s));
        cluster.add(QList<kube::Pod>{pod});
        kube::Secret secret;
        secret.metadata = meta(u"web-tls"_s, u"shop"_s, helmLabel(u"web"_s));
        cluster.add(QList<kube::Secret>{secret});
        kube::Job job;
        job.metadata = meta(u"web-migrate"_s, u"shop"_s, helmLabel(u"web"_s));
        cluster.add(QList<kube::Job>{job});

        const auto ns = u"shop"_s;
        // Each row gives kind, name, namespace, summary and readiness, sorted by kind and then by
        // name. The extra parentheses keep the macro from splitting the list at its commas.
        QCOMPARE(cluster.managed(shopRelease()),
                 (QList<HelmManagedResource>{
                     {u"DaemonSet"_s, u"agent"_s, ns, u"0/0"_s, false},
                     {u"Deployment"_s, u"full"_s, ns, u"3/3"_s, true},
                     {u"Deployment"_s, u"partial"_s, ns, u"2/3"_s, false},
                     {u"Deployment"_s, u"surge"_s, ns, u"4/3"_s, true},
                     {u"Deployment"_s, u"zero"_s, ns, u"0/0"_s, false},
                     {u"Ingress"_s, u"edge"_s, ns, QString(), true},
                     {u"PVC"_s, u"data-0"_s, ns, u"Pending"_s, false},
                     {u"PVC"_s, u"data-1"_s, ns, u"Bound"_s, true},
                     {u"Service"_s, u"lb"_s, ns, u"LoadBalancer"_s, true},
                     {u"Service"_s, u"svc"_s, ns, u"ClusterIP"_s, true},
                     {u"ServiceAccount"_s, QString(), ns, QString(), true},
                     {u"StatefulSet"_s, u"db"_s, ns, u"1/2"_s, false},
                 }));
        // Grouping keeps the sorted order of the kinds, so the index used below is stable: 0 is
        // DaemonSet and 1 is Deployment, with full, partial, surge and zero.
        const auto groups = helmManaged::groups(cluster.managed(shopRelease()));
        QStringList kinds;
        for (const auto &group : groups)
            kinds << group.kind;
        QCOMPARE(kinds, (QStringList{u"DaemonSet"_s, u"Deployment"_s, u"Ingress"_s, u"PVC"_s, u"Service"_s,
                                     u"ServiceAccount"_s, u"StatefulSet"_s}));
        QCOMPARE(groups[1].resources.size(), 4);
        // A cluster the store holds no live state for lists nothing.
        QVERIFY(helmManaged::managedResources(shopRelease(), cluster.store.state(QUuid::createUuid())).isEmpty());
    }

    // An object without a namespace lives in "default".
    void missingNamespaceIsDefault()
    {
        LiveCluster cluster;
        kube::ConfigMap cm;
        cm.metadata = meta(u"cfg"_s, std::nullopt, helmLabel(u"web"_s));
        cluster.add(QList<kube::ConfigMap>{cm});
        // The same object is looked up for two releases that differ only in namespace; the one in
        // "default" gets it and the one in "shop" does not.
        QCOMPARE(cluster.managed(shopRelease(u"web"_s, u"default"_s)),
                 (QList<HelmManagedResource>{{u"ConfigMap"_s, u"cfg"_s, u"default"_s, QString(), true}}));
        QVERIFY(cluster.managed(shopRelease()).isEmpty());
        // The icon is chosen by the exact spelling of the kind, so lower-case "pvc" gets a
        // different one from "PVC".
        QCOMPARE(helmManaged::kindIcon(u"PVC"_s), u"externaldrive"_s);
        QCOMPARE(helmManaged::kindIcon(u"pvc"_s), u"cube.box"_s);
    }
};

// Gives phases a readable name for the event log, where a test can compare them as text.
static QString toText(HelmTextState::Phase phase)
{
    using P = HelmTextState::Phase;
    // Without a default branch the compiler can warn when a phase is added and not handled here.
    // The return after the switch serves values outside the enum.
    switch (phase) {
    case P::idle: return u"idle"_s;
    case P::loading: return u"loading"_s;
    case P::loaded: return u"loaded"_s;
    case P::failed: return u"failed"_s;
    case P::empty: return u"empty"_s;
    }
    return {};
}

// The release inspector's state against a stub helm.
class HelmReleaseInspectorModelTest : public QObject {
    Q_OBJECT

    StubHelm m_helm;

    // Everything one inspector test needs, with the callbacks' records beside the objects that
    // cause them. Members are destroyed in reverse order, so the model goes before the service it
    // was built on, and both go before the records their callbacks write to.
    struct World {
        QList<QUuid> relisted;
        QList<bool> doneWhenRelisted; // whether the outcome was shown before each relist
        QStringList events; // "relist <history phase>" per relisting, "closed" per close
        // The answer given to each confirmation; a test sets it to false to play a user who
        // cancels.
        bool confirm = true;
        QList<SafeguardConfirmation> asked;
        std::unique_ptr<HelmReleaseDataService> service;
        std::unique_ptr<HelmReleaseInspectorModel> model;
    };

    std::unique_ptr<World> world()
    {
        auto w = std::make_unique<World>();
        // The callbacks keep this plain pointer. It stays valid when the unique_ptr is returned,
        // because the World itself does not move on the heap.
        World *raw = w.get();
        HelmReleaseDataService::Environment environment;
        environment.kubeconfigPath = [](const QUuid &) { return std::optional<QString>(u"/snapshots/k.yaml"_s); };
        // The question is recorded before it is answered, so its wording can be checked after a
        // refusal too.
        environment.gate.confirm = [raw](SafeguardConfirmation asked) -> QCoro::Task<bool> {
            raw->asked << asked;
            co_return raw->confirm;
        };
        environment.relist = [raw](QUuid id) -> QCoro::Task<> {
            raw->relisted << id;
            // The model is null once a test has dropped it, and a relisting may still arrive after
            // that, so the pointer is checked first.
            raw->doneWhenRelisted << (raw->model && raw->model->upgradeDone());
            raw->events << u"relist "_s + (raw->model ? toText(raw->model->historyState().phase) : QString());
            co_return;
        };
        w->service = std::make_unique<HelmReleaseDataService>(environment);
        HelmReleaseInspectorModel::Environment modelEnvironment;
        // Service and model share one callback. Relistings from either land in the same log, and a
        // count of one shows that they did not both ask.
        modelEnvironment.relist = environment.relist;
        // A release with an empty chart has no known chart, which is how a test reaches the "not
        // found in the Helm catalog" error. The others are placed in the "community" repository.
        modelEnvironment.chartOf = [](const kube::HelmRelease &r) -> std::optional<HelmChartReference> {
            if (r.chart.isEmpty())
                return std::nullopt;
            return HelmChartReference{u"community"_s, r.chart, {}};
        };
        w->model = std::make_unique<HelmReleaseInspectorModel>(*w->service, modelEnvironment);
        return w;
    }

    // True as soon as values, notes and history have all stopped loading. Failed and empty count
    // as well, so a caller that needs a certain outcome must check the phase afterwards.
    static bool loaded(const HelmReleaseInspectorModel &model)
    {
        using P = HelmTextState::Phase;
        return model.valuesState().phase != P::loading && model.notesState().phase != P::loading
               && model.historyState().phase != P::loading;
    }

private slots:
    void initTestCase() { QVERIFY(m_helm.install(makeTestFolder(u"helm"_s))); }
    void cleanupTestCase() { m_helm.restore(); }
    void init()
    {
        // Runs before each test. The stub is shared by the class, so its run log and its canned
        // answers would otherwise carry over from the test before.
        m_helm.clearRuns();
        m_helm.setCanned({});
    }

    // The editor holds the values of the release shown, or nothing.
    void editedValuesBelongToTheReleaseShown()
    {
        auto w = world();
        auto &model = *w->model;
        const KubernetesClusterRecord shop = helmValues::shopCluster();
        m_helm.setCanned({{u"get values"_s, helmValues::answer(u"replicaCount: 2\n"_s)},
                          {u"history"_s, helmValues::answer(u"REVISION\tUPDATED\tSTATUS\tCHART\tAPP VERSION\tDESCRIPTION\n3\tMon Jan  1 10:00:00 2024\tdeployed\tweb-1\t1.0\tInstall\n"_s)}});
        model.show(shopRelease(), shop);
        QTRY_VERIFY_WITH_TIMEOUT(loaded(model), inspectorHang);
        // The loaded text has lost its final line break, while text set by setEditedValues below
        // keeps the one it was given.
        QCOMPARE(model.editedValues(), u"replicaCount: 2"_s);
        QCOMPARE(model.historyState().revisions.size(), 1);
        model.setEditedValues(u"replicaCount: 5\n"_s);

        // The same release, relisted (a new value with a new id): nothing is fetched again.
        const int runs = m_helm.runs().size();
        model.show(shopRelease(), shop);
        QCOMPARE(m_helm.runs().size(), runs);
        // The typed text is still there, so showing the same release again does not refill the
        // editor.
        QCOMPARE(model.editedValues(), u"replicaCount: 5\n"_s);

        // Another release whose values come back empty: the earlier text is gone.
        m_helm.setCanned({{u"get values"_s, helmValues::answer(u"null\n"_s)}});
        model.show(shopRelease(u"api"_s), shop);
        // Checked before the new loads have ended: the old text must go at once, or an upgrade
        // started meanwhile could send the values of "web" to "api".
        QVERIFY(model.editedValues().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(loaded(model), inspectorHang);
        // Helm prints "null" for a release without values of its own, and this is treated as empty
        // and not as text to edit.
        QCOMPARE(model.valuesState().phase, HelmTextState::Phase::empty);
        QVERIFY(model.editedValues().isEmpty());

        // A refresh of a release whose values now fail to load clears the editor too.
        model.setEditedValues(u"typed: 1\n"_s);
        m_helm.setCanned({{u"get values"_s, helmValues::answer({}, u"Error: forbidden\n"_s, 1)}});
        model.refreshRelease();
        // A refresh relists the cluster and also reloads the texts, so the wait covers both its
        // flag and the three phases.
        QTRY_VERIFY_WITH_TIMEOUT(!model.isRefreshing() && loaded(model), inspectorHang);
        QCOMPARE(model.valuesState().phase, HelmTextState::Phase::failed);
        QVERIFY(model.editedValues().isEmpty());
        // The one relisting belongs to the refresh; showing a release, twice above, asked for
        // none.
        QCOMPARE(w->relisted.size(), 1);
    }

    // Takes one release through blank text, a failed upgrade, a refresh, a successful upgrade and
    // a reset, in that order, because each step starts from the state the last one left. A release
    // without a known chart comes at the end.
    void upgradeAndReset()
    {
        auto w = world();
        auto &model = *w->model;
        m_helm.setCanned({{u"get values"_s, helmValues::answer(u"a: 1\n"_s)}});
        model.show(shopRelease(), helmValues::shopCluster());
        QTRY_VERIFY_WITH_TIMEOUT(loaded(model), inspectorHang);

        // Blank text: no helm run.
        model.setEditedValues(u"  \n\n"_s);
        const int runs = m_helm.runs().size();
        model.saveUpgrade();
        // Blank text is turned away within the call itself, so this can be checked without
        // waiting.
        QVERIFY(!model.isSavingUpgrade());
        QCOMPARE(m_helm.runs().size(), runs);

        m_helm.setCanned({{u"upgrade"_s, helmValues::answer({}, u"Error: UPGRADE FAILED: timed out\n"_s, 1)}});
        model.setEditedValues(u"\na: 2\n\n"_s);
        model.saveUpgrade();
        // The flag must be set before saveUpgrade returns. If it came later, the wait on the next
        // line would pass at once, before helm had run.
        QVERIFY(model.isSavingUpgrade());
        QTRY_VERIFY_WITH_TIMEOUT(!model.isSavingUpgrade(), inspectorHang);
        QVERIFY(model.upgradeError());
        QVERIFY(model.upgradeError()->contains(u"UPGRADE FAILED"_s));
        // A failed upgrade leaves the typed text exactly as it was, so the user can correct it and
        // try again.
        QCOMPARE(model.editedValues(), u"\na: 2\n\n"_s);

        // The red banner outlives the inspector's refresh: only Reset or a later Upgrade clears it.
        m_helm.setCanned({{u"get values"_s, helmValues::answer(u"a: 1\n"_s)}});
        model.refreshRelease();
        QTRY_VERIFY_WITH_TIMEOUT(!model.isRefreshing() && loaded(model), inspectorHang);
        QVERIFY(model.upgradeError());
        // The refresh loaded the values anew, so the text for the next upgrade is set once more.
        model.setEditedValues(u"\na: 2\n\n"_s);

        m_helm.setCanned({});
        // The refresh above has already added a relisting, so the upgrade's own is counted from
        // here.
        const qsizetype relists = w->relisted.size();
        model.saveUpgrade();
        QTRY_VERIFY_WITH_TIMEOUT(!model.isSavingUpgrade(), inspectorHang);
        QVERIFY(!model.upgradeError());
        QVERIFY(model.upgradeDone());
        // The cluster is relisted once, after the outcome is shown.
        QTRY_COMPARE_WITH_TIMEOUT(w->relisted.size(), relists + 1, inspectorHang);
        // Recorded inside the relist callback: the model already reported the upgrade as done when
        // the relisting began.
        QVERIFY(w->doneWhenRelisted.last());
        // The chart is the one chartOf gave, written as repository and name, and not the bare
        // "nginx" of the release.
        QCOMPARE(m_helm.lastArguments().mid(0, 3), (QStringList{u"upgrade"_s, u"web"_s, u"community/nginx"_s}));
        // The blank lines around the text go to helm as typed: only the blank test trims.
        QCOMPARE(m_helm.runs().last().value(u"values"_s).toString(), u"\na: 2\n\n"_s);

        // Goes back to the values loaded from the cluster, in their trimmed form, and takes down
        // the success message as well.
        model.resetValues();
        QCOMPARE(model.editedValues(), u"a: 1"_s);
        QVERIFY(!model.upgradeDone());

        // A release whose chart is not known: a clear error, no helm run.
        kube::HelmRelease unknown = shopRelease(u"mystery"_s);
        unknown.chart.clear();
        model.show(unknown, helmValues::shopCluster());
        QTRY_VERIFY_WITH_TIMEOUT(loaded(model), inspectorHang);
        model.setEditedValues(u"a: 3"_s);
        // Counted after the loads have ended, because those are helm runs too.
        const int before = m_helm.runs().size();
        model.saveUpgrade();
        QTRY_VERIFY_WITH_TIMEOUT(!model.isSavingUpgrade(), inspectorHang);
        QCOMPARE(model.upgradeError().value_or(QString()),
                 u"The chart of release 'mystery' was not found in the Helm catalog."_s);
        QCOMPARE(m_helm.runs().size(), before);
    }

    void rollbackAndUninstall()
    {
        auto w = world();
        auto &model = *w->model;
        QSignalSpy closing(&model, &HelmReleaseInspectorModel::closeRequested);
        // Writes closings into the same list as the relistings, so that their order can be
        // checked; the spy alone only counts them.
        connect(&model, &HelmReleaseInspectorModel::closeRequested, this, [&w] { w->events << u"closed"_s; });
        model.show(shopRelease(), helmValues::shopCluster());
        QTRY_VERIFY_WITH_TIMEOUT(loaded(model), inspectorHang);

        // A rollback shows the reloaded history, then relists the cluster.
        model.rollback(2);
        // Relisting is the last step of a rollback, so waiting for its entry covers the helm run
        // and the reloading of the history too.
        QTRY_COMPARE_WITH_TIMEOUT(w->events.size(), 1, inspectorHang);
        // The entry holds the history's phase at the moment of relisting. The phase may be
        // anything but loading, for example "relist empty".
        QVERIFY2(w->events.first().startsWith(u"relist "_s) && w->events.first() != u"relist loading"_s,
                 qPrintable(w->events.first()));
        QCOMPARE(m_helm.lastArguments().first(), u"history"_s); // the history was read again first
        w->events.clear();

        m_helm.setCanned({{u"rollback"_s, helmValues::answer({}, u"Error: no revision 9\n"_s, 1)}});
        model.rollback(9);
        // The phase turns to loading within the call, so the wait below cannot be met by a state
        // left from before.
        QCOMPARE(model.historyState().phase, HelmTextState::Phase::loading);
        QTRY_COMPARE_WITH_TIMEOUT(model.historyState().phase, HelmTextState::Phase::failed, inspectorHang);
        QVERIFY(model.historyState().message.contains(u"no revision 9"_s));

        // A cancelled confirmation: nothing to report, and the history the user chose from stays.
        m_helm.setCanned({{u"history"_s, helmValues::answer(u"REVISION\tUPDATED\tSTATUS\tCHART\tAPP VERSION\tDESCRIPTION\n3\tMon Jan  1 10:00:00 2024\tdeployed\tweb-1\t1.0\tInstall\n"_s)}});
        model.refreshRelease();
        QTRY_VERIFY_WITH_TIMEOUT(!model.isRefreshing() && loaded(model), inspectorHang);
        w->events.clear();
        // A copy, since the model's state passes through loading and back while the question is
        // asked.
        const HistoryState shown = model.historyState();
        QCOMPARE(shown.revisions.size(), 1);
        w->confirm = false;
        const int runs = m_helm.runs().size();
        model.rollback(2);
        QTRY_VERIFY_WITH_TIMEOUT(model.historyState().phase != HelmTextState::Phase::loading, inspectorHang);
        QCOMPARE(model.historyState().phase, HelmTextState::Phase::loaded);
        QCOMPARE(model.historyState().revisions, shown.revisions);
        // The refusal comes before helm is started, so no run is added.
        QCOMPARE(m_helm.runs().size(), runs);
        model.uninstallRelease();
        QTRY_VERIFY_WITH_TIMEOUT(!model.isUninstalling(), inspectorHang);
        // Cancelling is the user's choice and leaves no error behind.
        QVERIFY(!model.uninstallError());
        QCOMPARE(w->asked.constLast().title, u"Uninstall web?"_s);
        QCOMPARE(w->asked.constLast().message,
                 u"Removes all K8s resources managed by this release from namespace \"shop\". Cannot be undone."_s);
        QCOMPARE(w->asked.constLast().buttonTitle, u"Uninstall"_s);

        // A failed uninstall keeps the panel open and says why.
        w->confirm = true;
        m_helm.setCanned({{u"uninstall"_s, helmValues::answer({}, u"Error: uninstall: release not loaded\n"_s, 1)}});
        model.uninstallRelease();
        QTRY_VERIFY_WITH_TIMEOUT(!model.isUninstalling(), inspectorHang);
        QVERIFY(model.uninstallError());
        QVERIFY(model.uninstallError()->contains(u"release not loaded"_s));
        QCOMPARE(closing.size(), 0);

        m_helm.setCanned({});
        model.uninstallRelease();
        // The old error goes as soon as a new attempt starts, before helm has answered.
        QVERIFY(!model.uninstallError());
        // The spy's wait sees only signals that arrive while it waits, so nothing that runs the
        // event loop may come between the call and this line.
        QVERIFY(closing.wait(inspectorHang));
        QCOMPARE(m_helm.lastArguments().mid(0, 2), (QStringList{u"uninstall"_s, u"web"_s}));
        // The inspector closes before the cluster is relisted; a failed uninstall relisted nothing.
        QTRY_COMPARE_WITH_TIMEOUT(w->events.size(), 2, inspectorHang);
        QCOMPARE(w->events.first(), u"closed"_s);
        QVERIFY(w->events.last().startsWith(u"relist"_s));
    }

    // A change that went through relists the cluster also when the inspector went on to
    // another release, or away, before it ended; its outcome does not reach the release shown.
    void changesRelistAfterTheInspectorMovedOn()
    {
        auto w = world();
        auto &model = *w->model;
        const KubernetesClusterRecord shop = helmValues::shopCluster();
        model.show(shopRelease(), shop);
        QTRY_VERIFY_WITH_TIMEOUT(loaded(model), inspectorHang);

        // No event loop runs between this call and the next, so the rollback is certain to be
        // unfinished when the inspector moves to "api".
        model.rollback(2);
        model.show(shopRelease(u"api"_s), shop);
        QTRY_COMPARE_WITH_TIMEOUT(w->relisted.size(), 1, inspectorHang);
        // The relisting names the cluster of the release that was changed, which is the same for
        // both releases here.
        QCOMPARE(w->relisted.first(), shop.id);
        QTRY_VERIFY_WITH_TIMEOUT(loaded(model), inspectorHang);
        QCOMPARE(model.release().name, u"api"_s);

        model.setEditedValues(u"a: 2\n"_s);
        model.saveUpgrade();
        QVERIFY(model.isSavingUpgrade());
        model.show(shopRelease(), shop);
        QTRY_COMPARE_WITH_TIMEOUT(w->relisted.size(), 2, inspectorHang);
        // The upgrade belonged to "api", so "web", now shown, must not claim it as done.
        QVERIFY(!model.upgradeDone());

        model.uninstallRelease();
        // Deletes the model while the uninstall is under way. The service lives on in the World,
        // and the relisting must still come.
        w->model.reset();
        QTRY_COMPARE_WITH_TIMEOUT(w->relisted.size(), 3, inspectorHang);
        // The loads of "web" shown just before may end after it: the uninstall is one of the runs,
        // not always the last to start.
        QStringList commands;
        // Reduces each recorded run to its first two arguments, such as "uninstall web". For a run
        // with a single argument, at(1) gives an undefined value that turns into an empty string.
        for (const QJsonObject &run : m_helm.runs()) {
            const QJsonArray args = run.value(u"args"_s).toArray();
            commands << args.at(0).toString() + u' ' + args.at(1).toString();
        }
        QVERIFY2(commands.contains(u"uninstall web"_s), qPrintable(commands.join(u", "_s)));
    }

    void statusTexts()
    {
        // Colours are alpha, red, green, blue. Matching is by exact case: "Deployed" with a
        // capital is not taken for "deployed" and gets the same colour as "pending-install".
        const std::pair<const char *, QRgb> colours[] = {{"deployed", 0xFF34C759},   {"failed", 0xFFF87171},
                                                         {"superseded", 0xFF6E6E6E}, {"Deployed", 0xFFF59E0B},
                                                         {"pending-install", 0xFFF59E0B}};
        for (const auto &[status, colour] : colours)
            QCOMPARE(HelmReleaseInspectorModel::statusColor(QString::fromLatin1(status)), colour);
        kube::HelmRelease r = shopRelease();
        QCOMPARE(HelmReleaseInspectorModel::chartLine(r), u"nginx"_s);
        r.chartVersion = u"1.2.0"_s;
        QCOMPARE(HelmReleaseInspectorModel::chartLine(r), u"nginx 1.2.0"_s);
        // This release has no update time, and a dash stands in its place.
        QCOMPARE(HelmReleaseInspectorModel::updatedText(r), u"—"_s);
    }

    // The chart an upgrade installs, found in the catalog by the release's chart label.
    void chartInCatalog()
    {
        // Two repositories offer a chart named "nginx", and the cases below expect the one listed
        // first.
        const QList<HelmChartEntry> charts{{u"bitnami"_s, u"nginx"_s, {}},
                                           {u"prometheus"_s, u"kube-prometheus-stack"_s, {}},
                                           {u"other"_s, u"nginx"_s, {}}};
        // A label is a chart name, alone or followed by a hyphen and a version. Both parts may
        // hold hyphens themselves: "kube-prometheus-stack-45.1.0-rc.1" must be cut before "45",
        // which is neither its first nor its last hyphen.
        const std::pair<const char *, const char *> cases[] = {
            {"nginx", "bitnami/nginx"},
            {"nginx-16.0.0", "bitnami/nginx"},
            {"kube-prometheus-stack-45.1.0-rc.1", "prometheus/kube-prometheus-stack"},
            {"nginx-ingress", ""}, // a chart of another name, not a version
            {"", ""},
        };
        for (const auto &[label, expected] : cases) {
            kube::HelmRelease r = shopRelease();
            r.chart = QString::fromLatin1(label);
            const auto found = HelmReleaseInspectorModel::chartInCatalog(charts, r);
            // No match is compared as an empty string, which is what the last two cases expect.
            QCOMPARE(found ? found->repoId + u'/' + found->name : QString(), QString::fromLatin1(expected));
            // The version in the label is used only to find the chart and is not passed on:
            // "nginx-16.0.0" gives a reference without a version.
            if (found)
                QVERIFY(!found->version);
        }
    }
};

OBRE_TEST(HelmManagedResourcesTest)
OBRE_TEST(HelmReleaseInspectorModelTest)

#include "HelmReleaseInspectorTest.moc"
