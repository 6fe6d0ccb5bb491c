/*
 * Takes one live object per resource kind through the kind's table to a row, then asks the
 * built-in wirings what that row offers. The data function supplies the kind, a type-erased object
 * and the expected text; the test looks up the table, compares the model type, builds the row and
 * flattens the hooks' results into lines. Comparing text lets one test body cover kinds whose
 * hooks return different types.
 */
#include "RowMenuFixture.h"
#include "TestRegistry.h"

#include "kubernetes/models/ConfigMap.h"
#include "kubernetes/models/DaemonSet.h"
#include "kubernetes/models/Deployment.h"
#include "kubernetes/models/Ingress.h"
#include "kubernetes/models/Job.h"
#include "kubernetes/models/Node.h"
#include "kubernetes/models/Pod.h"
#include "kubernetes/models/ReplicaSet.h"
#include "kubernetes/models/Service.h"
#include "kubernetes/models/StatefulSet.h"
#include "kubernetes/store/K8sKindRegistry.h"
#include "kubernetes/store/K8sKindTable.h"
#include "kubernetes/workspace/K8sRowWiring.h"

#include <QJsonArray>
#include <QTest>

#include <memory>
#include <typeindex>

using namespace obre;
using namespace obre::test::rowmenus;

namespace {

// A kind's live object, decoded from JSON into the model the kind's table reads.
struct Fixture {
    // Type-erased, yet still freed correctly: the shared_ptr keeps the deleter of the concrete
    // model it was made from.
    std::shared_ptr<const void> object;
    // type_index has no default constructor, so this initializer is what lets a Fixture be
    // default-constructed.
    std::type_index type = typeid(void);
};

// Records typeid(T) beside the pointer, since the pointer alone no longer tells the type; the test
// compares it with the table's modelType before handing the pointer over. A decode failure aborts
// the run, as there is no object to go on with.
template<class T>
Fixture fixture(const QJsonObject &json)
{
    auto object = kube::decodeObject<T>(QJsonDocument(json).toJson());
    if (!object)
        qFatal("fixture object does not decode");
    return {std::make_shared<const T>(std::move(*object)), typeid(T)};
}

// Passing std::nullopt for ns asks for metadata without a namespace, as the stateful set row does.
QJsonObject withSpec(const QString &name, const QJsonObject &spec, const std::optional<QString> &ns = QStringLiteral("shop"))
{
    return with(meta(name, ns), "spec", spec);
}

// What each maker of the kind's entry gives for the object, one line each.
QStringList offered(const K8sRowWiring *wiring, const void *object, const K8sRow &row)
{
    QStringList lines;
    // A kind with no wiring and a wiring that offers nothing both give an empty list.
    if (!wiring)
        return lines;
    // Each hook is tested twice: the hook itself may be unset, and a set hook may still decline
    // this object. Lines are appended in the fixed order pods, forward, scale, web, and expected
    // lists must follow it because QStringList comparison is ordered.
    if (wiring->viewPods)
        if (const auto scope = wiring->viewPods(object, row))
            lines << QStringLiteral("pods ") + scope->title();
    // Blank ports leave just the colon, as in "forward pod shop/web-1 :".
    if (wiring->portForward)
        if (const auto form = wiring->portForward(object, row))
            lines << QStringLiteral("forward %1 %2/%3 %4:%5")
                         .arg(form->targetKind, form->namespaceName, form->targetName, form->localPort,
                              form->remotePort);
    // The count goes through a second arg call, which fills the lowest marker left, here %4.
    if (wiring->scale)
        if (const auto pending = wiring->scale(object, row))
            lines << QStringLiteral("scale %1 %2/%3 from %4")
                         .arg(pending->kind, pending->namespaceName, pending->name)
                         .arg(pending->current);
    if (wiring->webUI)
        if (const auto ingress = wiring->webUI(object, row))
            lines << QStringLiteral("web ") + (ingress->metadata ? ingress->metadata->name.value_or(QString()) : QString());
    return lines;
}

} // namespace

// Has to stand outside the unnamed namespace, because the macro specializes a template at global
// scope.
Q_DECLARE_METATYPE(Fixture)

class K8sRowWiringTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs this with eachKindGetsItsEntries by the _data suffix and runs that test once
    // per row.
    void eachKindGetsItsEntries_data()
    {
        QTest::addColumn<K8sResource>("resource");
        QTest::addColumn<Fixture>("object");
        QTest::addColumn<QStringList>("expected");

        // Two different ports, so that 8080:8080 proves the first one was taken for both ends.
        const QJsonObject ports{{"ports", QJsonArray{QJsonObject{{"port", 8080}}, QJsonObject{{"port", 9090}}}}};
        // A node has no namespace, so its title carries no "namespace/" part.
        QTest::newRow("node") << K8sResource::nodes << fixture<kube::Node>(meta("node-a", std::nullopt))
                              << QStringList{"pods Node node-a"};
        QTest::newRow("pod") << K8sResource::pods << fixture<kube::Pod>(meta("web-1"))
                             << QStringList{"forward pod shop/web-1 :"};
        QTest::newRow("service, first port on both ends")
            << K8sResource::services << fixture<kube::Service>(withSpec("web", ports))
            << QStringList{"forward service shop/web 8080:8080"};
        QTest::newRow("service without ports") << K8sResource::services << fixture<kube::Service>(meta("web"))
                                               << QStringList{"forward service shop/web :"};
        QTest::newRow("deployment") << K8sResource::deployments
                                    << fixture<kube::Deployment>(withSpec("web", {{"replicas", 3}}))
                                    << QStringList{"pods Deployment shop/web", "scale Deployment shop/web from 3"};
        // A missing replica count is reported as 0, and scaling is still offered.
        QTest::newRow("deployment without replicas")
            << K8sResource::deployments << fixture<kube::Deployment>(meta("web"))
            << QStringList{"pods Deployment shop/web", "scale Deployment shop/web from 0"};
        // Without a namespace in the metadata, both lines name "default".
        QTest::newRow("stateful set, no namespace")
            << K8sResource::statefulSets << fixture<kube::StatefulSet>(withSpec("db", {{"replicas", 2}}, std::nullopt))
            << QStringList{"pods StatefulSet default/db", "scale StatefulSet default/db from 2"};
        // Daemon sets, replica sets and jobs list their pods but expect no scale line.
        QTest::newRow("daemon set") << K8sResource::daemonSets << fixture<kube::DaemonSet>(meta("agent"))
                                    << QStringList{"pods DaemonSet shop/agent"};
        QTest::newRow("replica set") << K8sResource::replicaSets << fixture<kube::ReplicaSet>(meta("web-5d9"))
                                     << QStringList{"pods ReplicaSet shop/web-5d9"};
        QTest::newRow("job") << K8sResource::jobs << fixture<kube::Job>(meta("migrate"))
                             << QStringList{"pods Job shop/migrate"};
        QTest::newRow("ingress") << K8sResource::ingresses << fixture<kube::Ingress>(meta("shop-web"))
                                 << QStringList{"web shop-web"};
        QTest::newRow("config map: the shared menu only")
            << K8sResource::configMaps << fixture<kube::ConfigMap>(meta("settings")) << QStringList{};
    }

    // The entry registered for the kind gives the kind's hooks from its live object and row.
    void eachKindGetsItsEntries()
    {
        QFETCH(K8sResource, resource);
        QFETCH(Fixture, object);
        QFETCH(QStringList, expected);

        // The order matters: the table must exist, and its model type must match, before row() is
        // given an untyped pointer that it cannot check.
        const K8sKindTable *table = K8sKindRegistry::shared().table(resource);
        QVERIFY(table);
        QCOMPARE(table->modelType, object.type);
        // The clock can be the real one because no expected line contains an age or a time.
        const K8sRow row = table->row(object.object.get(), QDateTime::currentDateTimeUtc());
        const K8sRowWirings wirings = K8sRowWirings::builtIn();
        QCOMPARE(offered(wirings.find(resource), object.object.get(), row), expected);
    }
};

// Q_OBJECT is used in a source file, so the moc output has to be included below, after the class
// is complete.
OBRE_TEST(K8sRowWiringTest)
#include "K8sRowWiringTest.moc"
