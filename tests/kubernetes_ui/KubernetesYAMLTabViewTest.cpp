#include "SaveShot.h"
#include "EditorPageScript.h"
#include "RunProgram.h"
#include "TestRegistry.h"
#include "WorkspaceFixture.h"

#include "kubernetes/ui/diagnostics/K8sProviderIcon.h"
#include "kubernetes/ui/tabs/KubernetesYAMLTabView.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QPropertyAnimation>
#include <QTest>
#include <QToolButton>

#include <algorithm>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace {

KubernetesYAMLTabData podTab(const QUuid &clusterId)
{
    KubernetesYAMLTabData tab;
    tab.cluster.id = clusterId;
    tab.clusterName = u"prod"_s;
    tab.path = u"/api/v1/namespaces/shop/pods/db-0"_s;
    tab.resourceKind = u"Pod"_s;
    tab.resourceName = u"db-0"_s;
    tab.namespace_ = u"shop"_s;
    return tab;
}

int yamlReads(KubernetesTestServer &server)
{
    int reads = 0;
    for (const HttpRequest &request : server.http().requests())
        reads += request.method == "GET" && request.path == u"/api/v1/namespaces/shop/pods/db-0" ? 1 : 0;
    return reads;
}

} // namespace

// A YAML workspace tab: what it shows first, Ctrl+R, a cluster that connects later, and
// applies through the action service.
class KubernetesYAMLTabViewTest : public QObject {
    Q_OBJECT
private slots:
    // Ctrl+R loads again; a failed reload keeps the edited text and says so.
    void reloadKeepsTextWhenItFails()
    {
        ServedCluster served;
        WorkspaceFixture f(EnvironmentID::prod);
        FixtureActions actions(f.store, [&] { return served.client.get(); });
        KubernetesYAMLTabView view(podTab(f.record.id),
                                   {&f.store, &actions.service, {},
                                    [&](const QUuid &) { return served.client.get(); }});
        view.resize(900, 600);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        K8sYamlPanel *panel = view.panel();
        QTRY_VERIFY_WITH_TIMEOUT(panel->editor()->document().text.contains(u"name: \"db-0\""_s), hang);
        QVERIFY(!panel->applyButton()->isEnabled()); // nothing changed yet
        const QString edited = panel->editor()->document().text + u"# mine\n"_s;
        QVERIFY(typeInEditor(*panel->editor(), edited));
        QTRY_VERIFY_WITH_TIMEOUT(panel->applyButton()->isEnabled(), hang);
        served.server.failResource.insert(u"pods"_s, 403);
        view.activateWindow();
        panel->editor()->setFocus();
        // The key reaches the editor's page, which leaves it to the shortcut.
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() && panel->editor()->isAncestorOf(QApplication::focusWidget()),
                                 hang);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_R, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(panel->status()->text().startsWith(u"Reload failed: "_s), hang);
        QCOMPARE(panel->editor()->document().text, edited);
        saveShot(view, u"yaml-tab-reload-failed"_s);

        served.server.failResource.clear();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_R, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(!panel->editor()->document().text.contains(u"# mine"_s), hang);
        QCOMPARE(yamlReads(served.server), 3);
    }

    // A text handed over from the drawer shows at once and asks the server nothing; applying
    // it is an update through the service, confirmed as PROD.
    void handedOverTextShowsWithoutARequest()
    {
        ServedCluster served;
        WorkspaceFixture f(EnvironmentID::prod);
        FixtureActions actions(f.store, [&] { return served.client.get(); });
        KubernetesYAMLTabData tab = podTab(f.record.id);
        QString text = u"apiVersion: v1\nkind: Pod\nmetadata:\n  name: db-0\n  namespace: shop\n  labels:\n    app: db\n"_s;
        tab.initialText = text;
        KubernetesYAMLTabView view(tab, {&f.store, &actions.service, {}, [&](const QUuid &) { return served.client.get(); }});
        QCOMPARE(view.panel()->editor()->document().text, text);
        QCOMPARE(view.panel()->applyButton()->text(), u"Apply"_s);
        QCOMPARE(yamlReads(served.server), 0);

        QVERIFY(typeInEditor(*view.panel()->editor(), text + u"    tier: data\n"_s));
        QSignalSpy applied(view.panel(), &K8sYamlPanel::applied);
        view.panel()->apply();
        QTRY_COMPARE_WITH_TIMEOUT(applied.size(), 1, hang);
        QVERIFY(applied.first().first().toBool());
        QCOMPARE(actions.asked, QStringList{u"Apply Pod \"db-0\"? / PROD"_s});
        QCOMPARE(served.server.writes.size(), 1);
        QCOMPARE(served.server.writes.first().method, QByteArray("PUT"));
    }

    // A failed apply keeps the edits and the button, which says "Applying…" and stays off
    // until its toast has had its three seconds.
    void applyButtonWaitsForItsToast()
    {
        ServedCluster served;
        WorkspaceFixture f;
        FixtureActions actions(f.store, [&] { return served.client.get(); });
        KubernetesYAMLTabData tab = podTab(f.record.id);
        const QString text = u"apiVersion: v1\nkind: Pod\nmetadata:\n  name: db-0\n  namespace: shop\n"_s;
        tab.initialText = text;
        KubernetesYAMLTabView view(tab, {&f.store, &actions.service, {}, [&](const QUuid &) { return served.client.get(); }});
        view.resize(900, 600);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        K8sYamlPanel *panel = view.panel();
        QVERIFY(panel->applyButton()->styleSheet().contains(u"#34C759"_s));
        QVERIFY(panel->editButton()->styleSheet().contains(u"#A0A0A0"_s, Qt::CaseInsensitive));
        panel->setEditing(true);
        QVERIFY(panel->editButton()->styleSheet().contains(u"#F87171"_s, Qt::CaseInsensitive));
        QVERIFY(typeInEditor(*panel->editor(), text + u"  labels:\n    app: db\n"_s));
        QTRY_VERIFY_WITH_TIMEOUT(panel->applyButton()->isEnabled(), hang);
        // Borderless like every button of the toolbar: only its label lies on the band.
        const QRect button = panel->applyButton()->geometry();
        const QImage band = panel->applyButton()->parentWidget()->grab().toImage();
        QCOMPARE(band.pixelColor(button.left() + 1, button.center().y()).name(), u"#191a1b"_s);
        QCOMPARE(band.pixelColor(button.center().x(), button.top()).name(), u"#191a1b"_s);
        served.server.failResource.insert(u"pods"_s, 403);

        QSignalSpy applied(panel, &K8sYamlPanel::applied);
        panel->apply();
        QTRY_COMPARE_WITH_TIMEOUT(applied.size(), 1, hang);
        QVERIFY(!applied.first().first().toBool());
        QVERIFY(panel->toast()->text().startsWith(u"✗ "_s));
        // The toast fades in.
        QVERIFY(panel->toast()->findChild<QPropertyAnimation *>(u"motionFadeIn"_s, Qt::FindDirectChildrenOnly));
        QCOMPARE(panel->applyButton()->text(), u"Applying…"_s);
        QVERIFY(!panel->applyButton()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(panel->toast()->isHidden(), hang);
        QCOMPARE(panel->applyButton()->text(), u"Apply"_s);
        QVERIFY(panel->applyButton()->isEnabled());
        QVERIFY(panel->editor()->document().text.contains(u"app: db"_s));

        // A load clears the result: the toast fades out.
        panel->apply();
        QTRY_COMPARE_WITH_TIMEOUT(applied.size(), 2, hang);
        QVERIFY(panel->toast()->isVisible());
        panel->reload();
        QVERIFY(panel->toast()->isHidden());
        QVERIFY(panel->toast()->parentWidget()->findChild<QLabel *>(u"motionFadeOut"_s, Qt::FindDirectChildrenOnly));
    }

    // A create hands the template to kubectl and shows its first output line; the text stays
    // in edit mode under Create, ready to be applied again.
    void aCreatedTemplateStaysReadyToCreate()
    {
        WorkspaceFixture f;
        FixtureActions actions(f.store, [] { return nullptr; });
        const QString folder = makeTestFolder(u"yaml-create"_s);
        const QString kubectl = folder + u"/kubectl"_s;
        QVERIFY(writeExecutable(kubectl, "#!/bin/sh\ncat > /dev/null\nprintf '\\ndeployment.apps/web created\\n'\n"));
        actions.useKubectl(kubectl, folder + u"/snapshot.yaml"_s);
        KubernetesYAMLTabData tab;
        tab.cluster.id = f.record.id;
        tab.resourceKind = u"Deployment"_s;
        tab.isCreate = true;
        tab.path = u"/apis/apps/v1/namespaces/shop/deployments/web"_s;
        tab.templateText = u"apiVersion: apps/v1\nkind: Deployment\nmetadata:\n  name: web\n"_s;
        KubernetesYAMLTabView view(tab, {&f.store, &actions.service, {}, [](const QUuid &) { return nullptr; }});
        K8sYamlPanel *panel = view.panel();
        QVERIFY(panel->applyButton()->isEnabled()); // an unchanged template may go as it is

        QSignalSpy applied(panel, &K8sYamlPanel::applied);
        panel->apply();
        QTRY_COMPARE_WITH_TIMEOUT(applied.size(), 1, hang);
        QVERIFY(applied.first().first().toBool());
        QCOMPARE(panel->toast()->toolTip(), u"✓ deployment.apps/web created"_s);
        QCOMPARE(panel->applyButton()->text(), u"Creating…"_s);
        QTRY_VERIFY_WITH_TIMEOUT(panel->toast()->isHidden(), hang);
        QCOMPARE(panel->applyButton()->text(), u"Create"_s);
        QVERIFY(!panel->applyButton()->isHidden());
        QVERIFY(panel->applyButton()->isEnabled());
        QCOMPARE(panel->editor()->document().text, *tab.templateText);
    }

    // A cluster that lost its connection since the text was shown: Apply sends nothing, shows
    // no toast and records no operation, and the edits stay.
    void applyWithoutAConnectionDoesNothing()
    {
        ServedCluster served;
        WorkspaceFixture f;
        bool connected = true;
        const auto client = [&] { return connected ? served.client.get() : nullptr; };
        FixtureActions actions(f.store, client);
        KubernetesYAMLTabData tab = podTab(f.record.id);
        const QString text = u"apiVersion: v1\nkind: Pod\nmetadata:\n  name: db-0\n  namespace: shop\n"_s;
        tab.initialText = text;
        KubernetesYAMLTabView view(tab, {&f.store, &actions.service, {}, [&](const QUuid &) { return client(); }});
        K8sYamlPanel *panel = view.panel();
        panel->setEditing(true);
        QVERIFY(typeInEditor(*panel->editor(), text + u"  labels:\n    app: db\n"_s));
        QTRY_VERIFY_WITH_TIMEOUT(panel->applyButton()->isEnabled(), hang);
        connected = false;

        panel->apply();
        // The editor answers in order: once it answered this, the apply had its text.
        bool answered = false;
        panel->editor()->currentText([&answered](const EditorTextResult &) { answered = true; });
        QTRY_VERIFY_WITH_TIMEOUT(answered, hang);
        QVERIFY2(panel->toast()->isHidden(), qPrintable(panel->toast()->toolTip()));
        QVERIFY(actions.ownOperations.operations().isEmpty());
        QVERIFY(served.server.writes.isEmpty());
        QCOMPARE(panel->applyButton()->text(), u"Apply"_s);
        QVERIFY(panel->applyButton()->isEnabled());
        QVERIFY(panel->editor()->document().text.contains(u"app: db"_s));
    }

    // A template opens ready to create; with no object yet, Ctrl+R has nothing to load.
    void templateOpensInCreateMode()
    {
        WorkspaceFixture f;
        KubernetesYAMLTabData tab;
        tab.cluster.id = f.record.id;
        tab.resourceKind = u"ConfigMap"_s;
        tab.isCreate = true;
        tab.templateText = u"apiVersion: v1\nkind: ConfigMap\nmetadata:\n  name: new\n"_s;
        KubernetesYAMLTabView view(tab, {&f.store, nullptr, {}, [](const QUuid &) { return nullptr; }});
        QCOMPARE(view.panel()->editor()->document().text, *tab.templateText);
        QCOMPARE(view.panel()->applyButton()->text(), u"Create"_s);
        view.panel()->reload();
        QCOMPARE(view.panel()->editor()->document().text, *tab.templateText);

        // The toggle is there as for any object: Cancel leaves the template read-only without
        // Create, Edit takes it up again.
        K8sYamlPanel *panel = view.panel();
        QToolButton *toggle = panel->editButton();
        QVERIFY(toggle->isVisibleTo(panel));
        QCOMPARE(toggle->text(), u"Cancel"_s);
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(!panel->isEditing());
        QVERIFY(!panel->editor()->document().isEditable);
        QVERIFY(!panel->applyButton()->isVisibleTo(panel));
        QCOMPARE(toggle->text(), u"Edit"_s);
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(panel->editor()->document().isEditable);
        QVERIFY(panel->applyButton()->isVisibleTo(panel));
        QCOMPARE(panel->applyButton()->text(), u"Create"_s);
        QCOMPARE(panel->editedYAML(), *tab.templateText);
    }

    // The header's path and the body follow the tab's fields: a tab without a cluster, or with
    // neither a template to create nor a path to show, says it has no resource bound.
    void headerAndBodyFollowTheTab_data()
    {
        QTest::addColumn<bool>("cluster");
        QTest::addColumn<bool>("create");
        QTest::addColumn<QString>("templateText"); // "-": none
        QTest::addColumn<QString>("path");         // "-": none
        QTest::addColumn<QString>("clusterName");
        QTest::addColumn<QString>("namespaceName");
        QTest::addColumn<bool>("bound");
        QTest::addColumn<QString>("crumbs");
        QTest::addColumn<int>("separators");
        QTest::newRow("an object") << true << false << "-" << "/api/v1/namespaces/shop/pods/db-0" << "prod" << "shop"
                                   << true << "prod shop Pod db-0" << 3;
        QTest::newRow("no cluster, a path") << false << false << "-" << "/api/v1/namespaces/shop/pods/db-0" << "prod"
                                            << "shop" << false << "prod shop Pod db-0" << 3;
        QTest::newRow("an empty template creates") << true << true << "" << "-" << "" << "" << true
                                                   << "cluster Create Resource Pod" << 2;
        QTest::newRow("create without template, a path") << true << true << "-" << "/api/v1/namespaces/shop/pods/db-0"
                                                         << "prod" << "" << true << "prod Create Resource Pod" << 2;
        QTest::newRow("create without template or path") << true << true << "-" << "-" << "prod" << "" << false
                                                         << "prod Create Resource Pod" << 2;
        QTest::newRow("an empty path") << true << false << "-" << "" << "prod" << "" << false << "prod Pod db-0" << 2;
    }
    void headerAndBodyFollowTheTab()
    {
        QFETCH(bool, cluster);
        QFETCH(bool, create);
        QFETCH(QString, templateText);
        QFETCH(QString, path);
        QFETCH(QString, clusterName);
        QFETCH(QString, namespaceName);
        QFETCH(bool, bound);
        QFETCH(QString, crumbs);
        QFETCH(int, separators);
        WorkspaceFixture f;
        KubernetesYAMLTabData tab;
        if (cluster)
            tab.cluster.id = f.record.id;
        tab.isCreate = create;
        if (templateText != u"-")
            tab.templateText = templateText;
        if (path != u"-")
            tab.path = path;
        tab.clusterName = clusterName;
        tab.namespace_ = namespaceName;
        tab.resourceKind = u"Pod"_s;
        tab.resourceName = u"db-0"_s;
        int closed = 0;
        KubernetesYAMLTabView view(tab, {&f.store, nullptr, {}, [](const QUuid &) { return nullptr; }});
        view.setCloseAction([&closed] { ++closed; });
        view.resize(1000, 650);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCOMPARE(view.showsEmptyState(), !bound);
        QCOMPARE(view.panel()->isVisible(), bound);
        QStringList shown;
        int chevrons = 0;
        for (const QLabel *label : view.header()->findChildren<QLabel *>()) {
            if (!label->text().isEmpty())
                shown << label->text();
            if (!label->pixmap().isNull())
                ++chevrons;
        }
        // The namespace shows only in a tab that views an object, and only when it has one.
        QCOMPARE(shown.join(u' '), crumbs);
        // One separator between crumbs: none is left behind by a namespace that is not shown.
        QCOMPARE(chevrons, separators);
        bool saysUnbound = false;
        for (const QLabel *label : view.findChildren<QLabel *>())
            saysUnbound = saysUnbound || (label->text() == u"YAML tab has no resource bound."_s && label->isVisible());
        QCOMPARE(saysUnbound, !bound);
        if (!bound) {
            const auto *empty = view.findChild<QWidget *>(u"YAMLTabEmptyState"_s);
            QVERIFY(empty);
            const auto labels = empty->findChildren<QLabel *>();
            const auto glyph = std::ranges::find_if(labels, [](const QLabel *l) { return !l->pixmap().isNull(); });
            QVERIFY(glyph != labels.end());
            QCOMPARE((*glyph)->pixmap().deviceIndependentSize(), QSizeF(22, 22));
        }
        auto *close = view.header()->findChild<QToolButton *>(u"YAMLTabClose"_s);
        QVERIFY(close);
        QCOMPARE(close->toolTip(), u"Close YAML tab"_s);
        QTest::mouseClick(close, Qt::LeftButton);
        QCOMPARE(closed, 0); // after the click returns
        QTRY_COMPARE(closed, 1);
        saveShot(view, u"yaml-tab-"_s + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
    }

    // Only a create tab makes a new object from a template: a tab that views an object loads
    // its path, whatever template it carries.
    void aViewTabLoadsItsPathOverATemplate()
    {
        ServedCluster served;
        WorkspaceFixture f;
        KubernetesYAMLTabData tab = podTab(f.record.id);
        tab.templateText = u"apiVersion: v1\nkind: ConfigMap\nmetadata:\n  name: new\n"_s;
        KubernetesYAMLTabView view(tab, {&f.store, nullptr, {}, [&](const QUuid &) { return served.client.get(); }});
        QTRY_VERIFY_WITH_TIMEOUT(view.panel()->editor()->document().text.contains(u"name: \"db-0\""_s), hang);
        QCOMPARE(view.panel()->applyButton()->text(), u"Apply"_s);
        QCOMPARE(yamlReads(served.server), 1);
    }

    // Without a known provider the header shows the Kubernetes logo in its own colours (the
    // blue wheel and its white spokes), not a tinted glyph.
    void anUnknownProviderShowsTheKubernetesLogo()
    {
        WorkspaceFixture f;
        KubernetesYAMLTabData tab = podTab(f.record.id);
        tab.cluster.id.reset();
        KubernetesYAMLTabView view(tab, {&f.store, nullptr, {}, [](const QUuid &) { return nullptr; }});
        view.resize(600, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QImage header = view.header()->grab().toImage();
        int blue = 0;
        int white = 0;
        // The mark's 14-point square at the header's leading edge.
        for (int y = 11; y < 25; ++y)
            for (int x = 12; x < 26; ++x) {
                const QColor c = header.pixelColor(x * header.devicePixelRatio(), y * header.devicePixelRatio());
                blue += c.blue() > 180 && c.red() < 110 ? 1 : 0;
                white += c.red() > 220 && c.green() > 220 && c.blue() > 220 ? 1 : 0;
            }
        QVERIFY2(blue > 10 && white > 3, qPrintable(u"blue %1, white %2"_s.arg(blue).arg(white)));
    }

    // The header's mark is the cluster's effective provider: saved, else read off its context;
    // a cluster the store no longer knows gets the Kubernetes mark.
    void headerMarkFollowsTheClustersProvider_data()
    {
        using P = KubernetesClusterRecord::CloudProvider;
        QTest::addColumn<P>("saved");
        QTest::addColumn<QString>("context");
        QTest::addColumn<bool>("known");
        QTest::addColumn<P>("shown");
        QTest::newRow("saved aks") << P::aks << u"prod"_s << true << P::aks;
        QTest::newRow("saved openshift") << P::openshift << u"prod"_s << true << P::openshift;
        QTest::newRow("generic, gke context") << P::generic << u"gke_shop_europe-west1_prod"_s << true << P::gke;
        QTest::newRow("generic, plain context") << P::generic << u"prod"_s << true << P::generic;
        QTest::newRow("unknown cluster") << P::eks << u"prod"_s << false << P::generic;
    }
    void headerMarkFollowsTheClustersProvider()
    {
        using P = KubernetesClusterRecord::CloudProvider;
        QFETCH(P, saved);
        QFETCH(QString, context);
        QFETCH(bool, known);
        QFETCH(P, shown);
        WorkspaceFixture f;
        f.record.cloudProvider = saved;
        f.record.contextName = context;
        f.store.setClusters({f.record});
        KubernetesYAMLTabData tab = podTab(known ? f.record.id : QUuid::createUuid());
        KubernetesYAMLTabView view(tab, {&f.store, nullptr, {}, [](const QUuid &) { return nullptr; }});
        const auto *mark = dynamic_cast<const K8sClusterMark *>(
            view.header()->findChild<QWidget *>(u"YAMLTabProviderMark"_s));
        QVERIFY(mark);
        QCOMPARE(mark->provider(), shown);
        QCOMPARE(mark->size(), QSize(14, 14));
    }

    // The mark follows the cluster's record while the tab is open: a provider saved later shows,
    // and a cluster deleted meanwhile falls back to the Kubernetes mark.
    void headerMarkFollowsEditsOfTheCluster()
    {
        using P = KubernetesClusterRecord::CloudProvider;
        WorkspaceFixture f;
        f.record.cloudProvider = P::generic;
        f.record.contextName = u"prod"_s;
        f.store.setClusters({f.record});
        KubernetesYAMLTabView view(podTab(f.record.id), {&f.store, nullptr, {}, [](const QUuid &) { return nullptr; }});
        const auto *mark = dynamic_cast<const K8sClusterMark *>(
            view.header()->findChild<QWidget *>(u"YAMLTabProviderMark"_s));
        QVERIFY(mark);
        QCOMPARE(mark->provider(), P::generic);
        f.record.cloudProvider = P::eks;
        f.store.setClusters({f.record});
        QCOMPARE(mark->provider(), P::eks);
        f.store.setClusters({});
        QCOMPARE(mark->provider(), P::generic);
    }

    // A name too long for the header is shortened in its middle: both its ends stay readable.
    void aLongNameIsShortenedInTheMiddle()
    {
        WorkspaceFixture f;
        KubernetesYAMLTabData tab = podTab(f.record.id);
        const QString name = u"payments-gateway-"_s + QString(60, u'x') + u"-canary-7f9c"_s;
        tab.resourceName = name;
        KubernetesYAMLTabView view(tab, {&f.store, nullptr, {}, [](const QUuid &) { return nullptr; }});
        view.resize(420, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QLabel *shown = nullptr;
        for (const QLabel *label : view.header()->findChildren<QLabel *>())
            if (label->text().startsWith(u"payments-"_s))
                shown = label;
        QVERIFY(shown);
        QVERIFY(shown->text().contains(u'…'));
        QVERIFY(shown->text().endsWith(u"canary-7f9c"_s));
    }

    // Opened before its cluster connected: it says so, and loads once the cluster is there.
    void loadsOnceTheClusterConnects()
    {
        ServedCluster served;
        WorkspaceFixture f;
        KubernetesAPIClient *client = nullptr;
        KubernetesYAMLTabView view(podTab(f.record.id), {&f.store, nullptr, {}, [&](const QUuid &) { return client; }});
        QCOMPARE(view.panel()->status()->text(), u"No connection"_s);
        client = served.client.get();
        f.store.updateState(f.record.id, [](KubernetesClusterRuntimeState &s) {
            s.connectionStatus = ClusterConnectionStatus::connected(u"v1.30"_s);
        });
        QTRY_VERIFY_WITH_TIMEOUT(view.panel()->editor()->document().text.contains(u"name: \"db-0\""_s), hang);
    }
};

OBRE_TEST(KubernetesYAMLTabViewTest)
#include "KubernetesYAMLTabViewTest.moc"
