#include "SaveShot.h"
#include "TestRegistry.h"
#include "WorkspaceFixture.h"
#include "kubernetes/models/ConfigMap.h"
#include "kubernetes/ui/inspector/InspectorPanel.h"
#include "kubernetes/ui/inspector/K8sInspectorPane.h"
#include "kubernetes/ui/inspector/K8sInspectorRegistry.h"

#include <QTest>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace {

kube::ConfigMap settingsMap()
{
    kube::ConfigMap map;
    map.metadata = kube::ObjectMeta();
    map.metadata->name = u"web-config"_s;
    map.metadata->namespaceName = u"shop"_s;
    map.metadata->uid = u"uid-web-config"_s;
    map.data = kube::Labels{{u"settings.json"_s, u"{\"a\": 1}"_s},
                            {u"app.conf"_s, u"a: 1\nb: 2"_s},
                            {u"Banner"_s, u"hello"_s}};
    map.binaryData = kube::Labels{{u"logo.png"_s, u"iVBORw0KGgo="_s}};
    return map;
}

} // namespace

// The ConfigMap inspector: its keys with their kind and size, and its Delete asked of the
// action service.
class ConfigMapInspectorTest : public QObject {
    Q_OBJECT

private slots:
    void keysAndHeader()
    {
        const kube::ConfigMap map = settingsMap();
        K8sInspectorContext context;
        const InspectorContent content = K8sInspectorRegistry::builtIn().find(K8sResource::configMaps)->content(&map, context);
        QCOMPARE(content.header.title, u"ConfigMap: web-config"_s);
        QCOMPARE(content.header.subtitle, u"shop"_s);
        QStringList actions;
        for (const InspectorAction &action : content.header.actions)
            actions << action.id;
        QCOMPARE(actions, (QStringList{u"yaml"_s, u"delete"_s}));
        QVERIFY(!content.header.actions.last().handler);

        QStringList shown;
        for (const InspBlock &block : content.blocks) {
            if (const auto *title = std::get_if<InspSectionTitle>(&block))
                shown << title->title;
            else if (const auto *row = std::get_if<InspRowData>(&block))
                shown << row->label + u'=' + row->value;
            else if (const auto *events = std::get_if<InspEventsQuery>(&block))
                shown << u"events:"_s + events->kind + u'/' + events->name;
        }
        // Keys in code-point order (upper case first), each with its guessed kind.
        QCOMPARE(shown.mid(shown.indexOf(u"DATA"_s)),
                 (QStringList{u"DATA"_s, u"Banner=text · 5 chars"_s, u"app.conf=yaml · 9 chars · 2 lines"_s,
                              u"settings.json=json · 8 chars"_s, u"BINARY DATA"_s, u"logo.png=binary · 12 chars"_s,
                              u"events:ConfigMap/web-config"_s}));

        const kube::ConfigMap bare;
        const InspectorContent empty = K8sInspectorRegistry::builtIn().find(K8sResource::configMaps)->content(&bare, context);
        QCOMPARE(empty.header.title, u"ConfigMap: "_s);
        QCOMPARE(empty.header.subtitle, u"default"_s);
    }

    void deleteIsConfirmedNamingTheObject()
    {
        ServedCluster served;
        WorkspaceFixture f;
        FixtureActions actions(f.store, [&served] { return served.client.get(); });
        actions.confirmAnswer = false;
        const kube::ConfigMap map = settingsMap();
        K8sInspectorContext context;
        context.clusterId = f.record.id;
        const InspectorContent content = K8sInspectorRegistry::builtIn().find(K8sResource::configMaps)->content(&map, context);
        std::optional<K8sActionResult> outcome;
        QVERIFY(runInspectorAction(content.header.actions.last(), &actions.service,
                                   [&outcome](const K8sActionResult &result) { outcome = result; }));
        QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), hang);
        QCOMPARE(outcome->error().kind, K8sActionError::Kind::notConfirmed);
        QCOMPARE(actions.asked.size(), 1);
        QVERIFY(actions.asked.first().contains(u"web-config"_s));
    }

    void panelInTheWorkspace()
    {
        WorkspaceFixture f;
        const kube::ConfigMap map = settingsMap();
        f.store.queueUpsert(f.record.id, map);
        f.store.flushQueuedChanges();
        auto &view = f.open();
        view.resize(1200, 800);
        view.show();
        view.openInInspector(K8sResource::configMaps, map.id());
        InspectorPanel *panel = view.inspectorPane()->panel();
        QVERIFY(panel);
        QCOMPARE(panel->row(u"app.conf"_s)->value()->text(), u"yaml · 9 chars · 2 lines"_s);
        saveShot(*view.inspectorPane(), u"inspector-configmap"_s);
    }
};

OBRE_TEST(ConfigMapInspectorTest)
#include "ConfigMapInspectorTest.moc"
