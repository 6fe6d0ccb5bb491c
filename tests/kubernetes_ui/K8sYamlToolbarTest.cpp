#include "SaveShot.h"
#include "EditorPageScript.h"
#include "TestRegistry.h"
#include "WorkspaceFixture.h"

#include "kubernetes/inspectors/YAMLDocumentCache.h"
#include "kubernetes/ui/K8sBottomDrawer.h"
#include "kubernetes/ui/KubernetesYAMLTabView.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace {

KubernetesYAMLTabData tabOf(const QUuid &clusterId, const QString &pod)
{
    KubernetesYAMLTabData tab;
    tab.cluster.id = clusterId;
    tab.path = u"/api/v1/namespaces/shop/pods/"_s + pod;
    tab.resourceKind = u"Pod"_s;
    tab.resourceName = pod;
    tab.namespace_ = u"shop"_s;
    return tab;
}

int reads(KubernetesTestServer &server, const QString &pod)
{
    int count = 0;
    for (const HttpRequest &request : server.http().requests())
        count += request.method == "GET" && request.path == u"/api/v1/namespaces/shop/pods/"_s + pod ? 1 : 0;
    return count;
}

} // namespace

// The YAML viewer's toolbar and covers: Edit/Cancel, Copy, the line count, reload through
// the shared cache, the error cover's Retry and "Open in workspace tab".
class K8sYamlToolbarTest : public QObject {
    Q_OBJECT
private slots:
    void lineCount_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("one line") << u"a: 1"_s << u"1 lines"_s;
        QTest::newRow("three lines and a newline") << u"a\nb\nc\n"_s << u"4 lines"_s;
    }
    void lineCount()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(K8sYamlPanel::lineCountText(text), shown);
    }

    // Read-only until Edit; Copy takes the working copy while editing; Cancel puts the loaded
    // text back.
    void editCopyAndCancel()
    {
        ServedCluster served;
        WorkspaceFixture f;
        YAMLDocumentCache cache;
        KubernetesYAMLTabView view(tabOf(f.record.id, u"db-0"_s),
                                   {&f.store, nullptr, {}, [&](const QUuid &) { return served.client.get(); }, &cache});
        view.resize(900, 500);
        view.show();
        K8sYamlPanel *panel = view.panel();
        QTRY_VERIFY_WITH_TIMEOUT(!panel->editor()->document().text.isEmpty(), hang);
        const QString loaded = panel->editor()->document().text;
        QVERIFY(!panel->editor()->document().isEditable);
        QVERIFY(!panel->applyButton()->isVisible());
        QCOMPARE(panel->lineCount()->text(), K8sYamlPanel::lineCountText(loaded));
        QVERIFY(panel->openInTabButton()->isHidden()); // a tab offers no tab of itself

        QTest::mouseClick(panel->editButton(), Qt::LeftButton);
        QVERIFY(panel->editor()->document().isEditable);
        QVERIFY(panel->applyButton()->isVisible());
        QCOMPARE(panel->editButton()->text(), u"Cancel"_s);
        QVERIFY(typeInEditor(*panel->editor(), loaded + u"# mine\n"_s));
        panel->copyYAML();
        QCOMPARE(QGuiApplication::clipboard()->text(), loaded + u"# mine\n"_s);
        saveShot(view, u"yaml-toolbar-editing"_s);

        QTest::mouseClick(panel->editButton(), Qt::LeftButton);
        QCOMPARE(panel->editor()->document().text, loaded);
        QVERIFY(!panel->editor()->document().isEditable);
        QCOMPARE(panel->editButton()->text(), u"Edit"_s);
        panel->copyYAML();
        QCOMPARE(QGuiApplication::clipboard()->text(), loaded);
    }

    // The same object opened again shows the kept text without a request; the reload button
    // fetches it again.
    void cachedTextShowsAtOnceUntilReloaded()
    {
        ServedCluster served;
        WorkspaceFixture f;
        YAMLDocumentCache cache;
        const KubernetesYAMLTabView::Services services{
            &f.store, nullptr, {}, [&](const QUuid &) { return served.client.get(); }, &cache};
        {
            KubernetesYAMLTabView first(tabOf(f.record.id, u"db-0"_s), services);
            QTRY_VERIFY_WITH_TIMEOUT(!first.panel()->editor()->document().text.isEmpty(), hang);
        }
        QCOMPARE(reads(served.server, u"db-0"_s), 1);
        KubernetesYAMLTabView second(tabOf(f.record.id, u"db-0"_s), services);
        QVERIFY(second.panel()->editor()->document().text.contains(u"db-0"_s));
        QCOMPARE(second.panel()->content()->currentIndex(), 0);
        QCOMPARE(reads(served.server, u"db-0"_s), 1);

        QSignalSpy loaded(second.panel(), &K8sYamlPanel::loaded);
        QTest::mouseClick(second.panel()->reloadButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, hang);
        QCOMPARE(reads(served.server, u"db-0"_s), 2);
    }

    // A first load that fails shows the error cover; Retry asks again.
    void errorCoverOffersRetry()
    {
        ServedCluster served;
        WorkspaceFixture f;
        KubernetesYAMLTabView view(tabOf(f.record.id, u"ghost"_s),
                                   {&f.store, nullptr, {}, [&](const QUuid &) { return served.client.get(); }});
        view.resize(700, 400);
        view.show();
        K8sYamlPanel *panel = view.panel();
        QTRY_COMPARE_WITH_TIMEOUT(panel->content()->currentIndex(), 2, hang);
        QVERIFY(!panel->coverError()->text().isEmpty());
        QCOMPARE(panel->retryButton()->text(), u"Retry"_s);
        saveShot(view, u"yaml-error-cover"_s);
        QCOMPARE(reads(served.server, u"ghost"_s), 1);
        QTest::mouseClick(panel->retryButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(reads(served.server, u"ghost"_s), 2, hang);
        QTRY_COMPARE_WITH_TIMEOUT(panel->content()->currentIndex(), 2, hang);
    }

    // The drawer's viewer hands its text, edits included, to a new workspace tab.
    void drawerOpensItsTextInATab()
    {
        ServedCluster served;
        WorkspaceFixture f;
        QList<std::pair<K8sWrite, QString>> opened;
        auto services = f.services();
        services.client = [&](const QUuid &) { return served.client.get(); };
        services.openYamlTab = [&](const QUuid &, const K8sWrite &object, const QString &text) {
            opened.append({object, text});
        };
        f.view = std::make_unique<KubernetesClusterWorkspaceView>(f.record.id, services);
        f.view->resize(1200, 760);
        f.view->openInInspector(K8sResource::pods, f.pod(u"db-0"_s)->id());
        f.view->openYamlOfInspected();
        K8sYamlPanel *panel = f.view->drawer()->yamlPanel();
        QTRY_VERIFY_WITH_TIMEOUT(!panel->editor()->document().text.isEmpty(), hang);
        f.view->show();
        QVERIFY(panel->openInTabButton()->isVisible());
        saveShot(*f.view->drawer(), u"drawer-yaml-toolbar"_s);
        panel->setEditing(true);
        QVERIFY(typeInEditor(*panel->editor(), u"kind: Pod\n# mine\n"_s));
        QTest::mouseClick(panel->openInTabButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, hang);
        QCOMPARE(opened.first().first.path, u"/api/v1/namespaces/shop/pods/db-0"_s);
        QCOMPARE(opened.first().second, u"kind: Pod\n# mine\n"_s);
    }
};

OBRE_TEST(K8sYamlToolbarTest)
#include "K8sYamlToolbarTest.moc"
