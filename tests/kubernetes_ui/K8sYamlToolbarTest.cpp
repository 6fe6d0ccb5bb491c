/*
 * Drives the YAML panel at three levels: alone with text handed to it, inside a tab view that
 * loads a pod, and inside the drawer of a whole workspace. Data runs from a served cluster,
 * through a client looked up by cluster id and at times a document cache, into the panel and its
 * editor; the tests then read back the editor's document, the buttons, the requests the server
 * recorded or the store's sessions. Each test builds what it needs as local objects, so none
 * depends on another having run. The panel's stacked content is read by index throughout: 0 is the
 * text, 1 the loading cover, 2 the error cover.
 */
#include "SaveShot.h"
#include "EditorPageScript.h"
#include "RunProgram.h"
#include "TestRegistry.h"
#include "WorkspaceFixture.h"

#include "kubernetes/inspectors/YAMLDocumentCache.h"
#include "kubernetes/ui/drawer/K8sBottomDrawer.h"
#include "kubernetes/ui/tabs/KubernetesYAMLTabView.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/Motion.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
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

// Leaves initialText unset, so a view over this tab has to take its text from the cache or the
// cluster. The path is spelled the same way as in reads(), which counts requests by exact match.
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

// Counts only GETs whose path is exactly the pod's own, so lists of pods and writes to the same
// object leave the number alone. Tests compare it before and after a step to tell a cached showing
// from a fetched one.
int reads(KubernetesTestServer &server, const QString &pod)
{
    int count = 0;
    for (const HttpRequest &request : server.http().requests())
        count += request.method == "GET" && request.path == u"/api/v1/namespaces/shop/pods/"_s + pod ? 1 : 0;
    return count;
}

// The workspace over the served cluster, shown, inspecting db-0 with its drawer open.
void showWorkspaceWithDrawer(WorkspaceFixture &f, ServedCluster &served)
{
    auto services = f.services();
    // The lookup keeps a reference to the served cluster and the workspace lives in the fixture,
    // so the cluster must outlive the fixture's view. Callers declare the cluster before the
    // fixture, which destroys it after.
    services.client = [&](const QUuid &) { return served.client.get(); };
    f.view = std::make_unique<KubernetesClusterWorkspaceView>(f.record.id, services);
    f.view->resize(1200, 760);
    f.view->show();
    f.view->openInInspector(K8sResource::pods, f.pod(u"db-0"_s)->id());
    // The open drawer is state of the store, not of the view, so it stays set after the view is
    // gone; callers set it back to false when they finish.
    f.store.setDrawerOpen(true);
}

} // namespace

// The YAML viewer's toolbar and covers: Edit/Cancel, Copy, the line count, reload through
// the shared cache, the error cover's Retry and "Open in workspace tab".
class K8sYamlToolbarTest : public QObject {
    Q_OBJECT
private slots:
    // The count is the number of line breaks plus one: "a\nb\nc\n" has three breaks and shows 4.
    // One line still reads "1 lines", and empty text shows nothing at all rather than a zero.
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

    // A title longer than the toolbar's room keeps its kind and the end of its name, on one
    // line, and the toolbar keeps its buttons.
    void longTitleGivesWayInTheMiddle()
    {
        // The generic lambda accepts whatever arguments the panel's callback is given and ignores
        // them, since this test only looks at layout.
        K8sYamlPanel panel([](auto &&...) { });
        // 9 + 300 + 5 = 314 characters, far more than a 1000 pixel toolbar can show, with a
        // recognisable start and end to look for after shortening.
        const QString name = u"checkout-"_s + QString(300, u'x') + u"-7f9c"_s;
        panel.showText(nullptr, {u"/api/v1/namespaces/shop/pods/p"_s, u"Pod"_s, u"shop"_s, name}, u"a: 1\n"_s, false,
                       false);
        panel.resize(1000, 300);
        // The panel has a show() of its own that takes a client and an object, and it hides the
        // one inherited from QWidget, so the base class has to be named.
        panel.QWidget::show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        const QString shown = panel.title()->text();
        QVERIFY2(shown.startsWith(u"Pod \u00B7 checkout-"_s) && shown.endsWith(u"-7f9c"_s) && shown.contains(u'…'),
                 qPrintable(shown));
        // The whole name stays reachable in the tooltip, while text() above returns the shortened
        // form that is on screen.
        QCOMPARE(panel.title()->toolTip(), u"Pod \u00B7 "_s + name);
        QVERIFY(panel.lineCount()->isVisible());
        // A strict comparison: the last pixel column of the title must lie before the first one of
        // the line count, so the two cannot overlap however long the name is.
        QVERIFY(panel.title()->geometry().right() < panel.lineCount()->geometry().left());
        QVERIFY(panel.lineCount()->geometry().right() <= panel.width());
    }

    // A band of #191A1B closed by a half-point rule: at one device pixel, the line colour at
    // half of its 50 % over the band.
    void toolbarBandAndItsRule()
    {
        K8sYamlPanel panel([](auto &&...) { });
        panel.showText(nullptr, {u"/api/v1/namespaces/shop/pods/p"_s, u"Pod"_s, u"shop"_s, u"p"_s}, u"a: 1\n"_s,
                       false, false);
        panel.resize(1000, 300);
        QWidget *toolbar = panel.findChild<QWidget *>(u"yamlToolbar"_s);
        QVERIFY(toolbar);
        QCOMPARE(toolbar->height(), 32);
        // grab() renders the widget into a pixmap by itself, so the panel need not be shown on a
        // screen for its pixels to be read.
        const QImage band = toolbar->grab().toImage();
        // Mixes a colour over the band, channel by channel. For the rule below, red goes from 25
        // towards 52 by a quarter, 31.75, rounded to 32; green gives 33 and blue 36, so the
        // expected pixel is #202124.
        const auto blend = [](const QColor &over, double alpha) {
            const QColor back(0x19, 0x1A, 0x1B);
            return QColor(qRound(back.red() + (over.red() - back.red()) * alpha),
                          qRound(back.green() + (over.green() - back.green()) * alpha),
                          qRound(back.blue() + (over.blue() - back.blue()) * alpha));
        };
        // Allows each channel to be off by one, as the painter may round a blend differently from
        // the arithmetic above.
        const auto near = [](QRgb pixel, const QColor &expected) {
            return qAbs(qRed(pixel) - expected.red()) <= 1 && qAbs(qGreen(pixel) - expected.green()) <= 1
                && qAbs(qBlue(pixel) - expected.blue()) <= 1;
        };
        // The row just above the last must still be the plain band colour, which proves that the
        // rule takes up a single pixel row and does not bleed upwards.
        QVERIFY(near(band.pixel(500, band.height() - 2), QColor(0x19, 0x1A, 0x1B)));
        // 0.25 is the line colour's 50 % halved again, because a half-point rule covers only half
        // of the pixel row.
        QVERIFY2(near(band.pixel(500, band.height() - 1), blend(QColor(0x34, 0x37, 0x3F), 0.25)),
                 qPrintable(QColor(band.pixel(500, band.height() - 1)).name()));
    }

    // The rows fix the order of choice: the drawer has one constant id whatever else is passed, a
    // tab with a path is named by cluster and path even when it has a tab id, a tab without a path
    // by its tab id, and a tab with neither falls back to the drawer's id.
    void documentIds_data()
    {
        QTest::addColumn<bool>("tab");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("withTabId");
        QTest::addColumn<QString>("expected");
        const QString pod = u"/api/v1/namespaces/shop/pods/db-0"_s;
        QTest::newRow("tab with a path") << true << pod << true
                                         << u"yaml-res-0A1B2C3D-0000-4000-8000-00000000000A"_s + pod;
        QTest::newRow("new object's tab") << true << QString() << true
                                          << u"yaml-create-5E6F7A8B-0000-4000-8000-00000000000B"_s;
        QTest::newRow("tab without path or id") << true << QString() << false << u"drawer-yaml"_s;
        QTest::newRow("drawer, whatever it shows") << false << pod << true << u"drawer-yaml"_s;
    }
    void documentIds()
    {
        QFETCH(bool, tab);
        QFETCH(QString, path);
        QFETCH(bool, withTabId);
        QFETCH(QString, expected);
        // Given in lower case with braces, while the expected ids are in upper case without them,
        // so the rows also pin down the formatting: {0a1b2c3d-…} has to come out as 0A1B2C3D-….
        const QUuid cluster(u"{0a1b2c3d-0000-4000-8000-00000000000a}"_s);
        // A default-constructed QUuid is null and stands for a tab that has no id.
        const QUuid tabId = withTabId ? QUuid(u"{5e6f7a8b-0000-4000-8000-00000000000b}"_s) : QUuid();
        QCOMPARE(K8sYamlPanel::documentId(tab, cluster, path, tabId), expected);
    }

    // A tab's editor holds YAML under the tab's own address; a new object's tab under its id.
    void tabsNameTheirDocument()
    {
        WorkspaceFixture f;
        const QUuid tabId = QUuid::createUuid();
        KubernetesYAMLTabData tab = tabOf(f.record.id, u"db-0"_s);
        // Text handed over with the tab takes the place of a load: the client lookup below returns
        // null, yet the editor must hold this text as soon as the view is built.
        tab.initialText = u"kind: Pod\n"_s;
        KubernetesYAMLTabView view(tab, {&f.store, nullptr, {}, [](const QUuid &) { return nullptr; }}, tabId);
        const EditorDocument &shown = view.panel()->editor()->document();
        QCOMPARE(shown.uri, u"obre-monaco://yaml-res-"_s + f.record.id.toString(QUuid::WithoutBraces).toUpper() +
                                u"/api/v1/namespaces/shop/pods/db-0"_s);
        QCOMPARE(shown.language, EditorLanguage::yaml);
        QCOMPARE(shown.text, u"kind: Pod\n"_s);

        KubernetesYAMLTabData create;
        create.cluster.id = f.record.id;
        // This is the address of the collection, not of an object, so it must not end up in the
        // document's name; two create forms for the same kind would otherwise share one document.
        create.path = u"/api/v1/namespaces/shop/configmaps"_s;
        create.isCreate = true;
        create.templateText = u"kind: ConfigMap\n"_s;
        KubernetesYAMLTabView creating(create, {&f.store, nullptr, {}, [](const QUuid &) { return nullptr; }}, tabId);
        QCOMPARE(creating.panel()->editor()->document().uri,
                 u"obre-monaco://yaml-create-"_s + tabId.toString(QUuid::WithoutBraces).toUpper());
        // A new object has nothing to protect from accidental edits, so its editor accepts typing
        // without a click on Edit.
        QVERIFY(creating.panel()->editor()->document().isEditable);
    }

    // Apply sends what the editor holds at that moment, even an edit the editor has not yet
    // reported (it reports a moment after typing stops).
    void applyTakesTheEditorsLiveText()
    {
        ServedCluster served;
        WorkspaceFixture f;
        FixtureActions actions(f.store, [&] { return served.client.get(); });
        KubernetesYAMLTabView view(tabOf(f.record.id, u"db-0"_s),
                                   {&f.store, &actions.service, {}, [&](const QUuid &) { return served.client.get(); }});
        view.resize(900, 500);
        view.show();
        K8sYamlPanel *panel = view.panel();
        QTRY_VERIFY_WITH_TIMEOUT(panel->isEditing() || !panel->yaml().isEmpty(), hang);
        panel->setEditing(true);
        // A first edit that the panel does hear about. It gives the panel a working copy that
        // differs from the live text set later, so the two can be told apart.
        QVERIFY(typeInEditor(*panel->editor(), panel->yaml() + u"# first\n"_s));
        QString live = panel->yaml();
        // The four spaces nest the new entry under the pod's metadata.labels, which is where the
        // body of the recorded write is searched for it further down.
        live.replace(u"labels:"_s, u"labels:\n    typed: \"late\""_s);
        QSignalSpy applied(panel, &K8sYamlPanel::applied);
        // Filled in the page's callback, so it has to live until the wait below is over. The text
        // enters the script as a one-element JSON array, because a QJsonDocument holds an array or
        // an object at its top and not a bare string; JSON escaping carries the quotes and line
        // breaks, and [0] takes the string out again.
        QString heardWhenApplied;
        // Applied as soon as the page has the text, before it reports the edit.
        panel->editor()->host().webView()->page()->runJavaScript(
            u"monaco.editor.getEditors()[0].getModel().setValue(%1[0]); true"_s.arg(
                QString::fromUtf8(QJsonDocument(QJsonArray{live}).toJson(QJsonDocument::Compact))),
            [&](const QVariant &) {
                // Read before apply(), because applying brings the panel's working copy up to the
                // live text, as the last check shows.
                heardWhenApplied = panel->editedYAML();
                panel->apply();
            });
        QTRY_COMPARE_WITH_TIMEOUT(applied.size(), 1, hang);
        QVERIFY(heardWhenApplied.contains(u"# first"_s));
        QVERIFY(applied.first().first().toBool());
        // Exactly one write: the late edit travels in the same request, not in a second one that
        // follows it.
        QCOMPARE(served.server.writes.size(), 1);
        const QJsonObject sent = served.server.writes.first().body;
        QCOMPARE(sent["metadata"]["labels"]["typed"].toString(), u"late"_s);
        QCOMPARE(panel->editedYAML(), live);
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
        // Waits for the editor's document rather than for a fixed time, since the text comes from
        // the served cluster asynchronously.
        QTRY_VERIFY_WITH_TIMEOUT(!panel->editor()->document().text.isEmpty(), hang);
        const QString loaded = panel->editor()->document().text;
        QVERIFY(!panel->editor()->document().isEditable);
        QVERIFY(!panel->applyButton()->isVisible());
        // The toolbar's count is checked against the same static function that lineCount() tests
        // row by row, so no number has to be spelled out here.
        QCOMPARE(panel->lineCount()->text(), K8sYamlPanel::lineCountText(loaded));
        QVERIFY(panel->openInTabButton()->isHidden()); // a tab offers no tab of itself

        QTest::mouseClick(panel->editButton(), Qt::LeftButton);
        QVERIFY(panel->editor()->document().isEditable);
        QVERIFY(panel->applyButton()->isVisible());
        QCOMPARE(panel->editButton()->text(), u"Cancel"_s);
        // The working copy differs from the loaded text by one line, so the clipboard shows which
        // of the two was copied.
        QVERIFY(typeInEditor(*panel->editor(), loaded + u"# mine\n"_s));
        panel->copyYAML();
        QCOMPARE(QGuiApplication::clipboard()->text(), loaded + u"# mine\n"_s);
        saveShot(view, u"yaml-toolbar-editing"_s);

        // The same button as before: while editing it reads Cancel, and the second click drops the
        // working copy without asking the cluster again.
        QTest::mouseClick(panel->editButton(), Qt::LeftButton);
        QCOMPARE(panel->editor()->document().text, loaded);
        QVERIFY(!panel->editor()->document().isEditable);
        QCOMPARE(panel->editButton()->text(), u"Edit"_s);
        // Copy follows the editing state, so after Cancel it must give the loaded text and not the
        // discarded edit.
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
        // Captured by reference in the lookup below, so changing it later cuts off or restores the
        // cluster for views that already exist.
        bool connected = true;
        const KubernetesYAMLTabView::Services services{
            &f.store, nullptr, {}, [&](const QUuid &) { return connected ? served.client.get() : nullptr; }, &cache};
        {
            // The first view is destroyed at the end of this scope, so the text the second one
            // shows can only have come from the cache.
            KubernetesYAMLTabView first(tabOf(f.record.id, u"db-0"_s), services);
            QTRY_VERIFY_WITH_TIMEOUT(!first.panel()->editor()->document().text.isEmpty(), hang);
        }
        QCOMPARE(reads(served.server, u"db-0"_s), 1);
        KubernetesYAMLTabView second(tabOf(f.record.id, u"db-0"_s), services);
        // Checked without any wait: cached text has to be in place once the constructor returns,
        // before the event loop could deliver an answer.
        QVERIFY(second.panel()->editor()->document().text.contains(u"db-0"_s));
        QCOMPARE(second.panel()->content()->currentIndex(), 0);
        QCOMPARE(reads(served.server, u"db-0"_s), 1);

        QSignalSpy loaded(second.panel(), &K8sYamlPanel::loaded);
        // Holds the answer back by 300 ms, so the checks right after the click see the panel while
        // its reload is still under way.
        served.server.slowObjectMs.insert(u"pods"_s, 300);
        QTest::mouseClick(second.panel()->reloadButton(), Qt::LeftButton);
        // While it reloads, the text stays shown without a cover or a status line.
        QCOMPARE(second.panel()->content()->currentIndex(), 0);
        QCOMPARE(second.panel()->status()->text(), QString());
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, hang);
        QCOMPARE(reads(served.server, u"db-0"_s), 2);
        // The arrow, turned while loading, eases back upright.
        const auto *settle = second.panel()->findChild<MotionValue *>(u"yamlReloadSettle"_s);
        QVERIFY(settle);
        // Has to follow closely on the loaded signal, while the easing is still running: the angle
        // is above zero and its target is already 0.
        QVERIFY(settle->isMoving());
        QCOMPARE(settle->target().toDouble(), 0.0);
        QVERIFY(settle->number() > 0.0);
        QTRY_VERIFY_WITH_TIMEOUT(!settle->isMoving(), hang);
        QCOMPARE(settle->number(), 0.0);

        // A reload while the cluster is gone keeps the text on screen but drops the kept copy:
        // the next showing asks the cluster again.
        connected = false;
        // No wait is needed after this click, because without a client the reload fails at once
        // instead of sending a request.
        QTest::mouseClick(second.panel()->reloadButton(), Qt::LeftButton);
        QCOMPARE(second.panel()->content()->currentIndex(), 0);
        QCOMPARE(second.panel()->status()->text(), u"Reload failed: No connection"_s);
        QVERIFY(!cache.document(f.record.id, tabOf(f.record.id, u"db-0"_s).path.value_or(QString())));
        connected = true;
        KubernetesYAMLTabView third(tabOf(f.record.id, u"db-0"_s), services);
        // The count moves from 2 to 3: the failed reload added no request, and the third view had
        // to fetch since the kept copy was gone.
        QTRY_COMPARE_WITH_TIMEOUT(reads(served.server, u"db-0"_s), 3, hang);
    }

    // A first load that fails shows the error cover; Retry asks again.
    void errorCoverOffersRetry()
    {
        ServedCluster served;
        WorkspaceFixture f;
        KubernetesYAMLTabView view(tabOf(f.record.id, u"ghost"_s),
                                   {&f.store, nullptr, {}, [&](const QUuid &) { return served.client.get(); }});
        view.resize(1000, 650);
        view.show();
        K8sYamlPanel *panel = view.panel();
        // Until the answer comes, the loading cover: a small spinner over "Loading YAML…".
        QCOMPARE(panel->content()->currentIndex(), 1);
        // Searched below the current page only, so a spinner belonging to another page of the
        // stack would not satisfy the check.
        const QWidget *spinner = panel->content()->currentWidget()->findChild<QWidget *>(u"yamlLoadingSpinner"_s);
        QVERIFY(spinner);
        QCOMPARE(spinner->size(), QSize(11, 11));
        QVERIFY(panel->content()->currentWidget()->findChild<QLabel *>()->text() == u"Loading YAML…"_s);
        saveShot(view, u"yaml-loading-cover"_s);
        QTRY_COMPARE_WITH_TIMEOUT(panel->content()->currentIndex(), 2, hang);
        QVERIFY(!panel->coverError()->text().isEmpty());
        QCOMPARE(panel->retryButton()->text(), u"Retry"_s);
        saveShot(view, u"yaml-error-cover"_s);
        // A failure by itself leads to no second request; the number grows only once Retry is
        // clicked.
        QCOMPARE(reads(served.server, u"ghost"_s), 1);
        QTest::mouseClick(panel->retryButton(), Qt::LeftButton);
        // The second request is awaited before the cover, so that the cover left from the first
        // failure cannot satisfy the last check on its own.
        QTRY_COMPARE_WITH_TIMEOUT(reads(served.server, u"ghost"_s), 2, hang);
        QTRY_COMPARE_WITH_TIMEOUT(panel->content()->currentIndex(), 2, hang);
    }

    // Shown while its cluster was not connected: the cover says so, and Retry once the cluster
    // is there loads the text.
    void retryReachesAClusterThatConnected()
    {
        ServedCluster served;
        WorkspaceFixture f;
        // Starts out null and is captured by reference. The view must ask the lookup again on each
        // Retry; a client remembered from construction would stay null for good.
        KubernetesAPIClient *client = nullptr;
        KubernetesYAMLTabView view(tabOf(f.record.id, u"db-0"_s),
                                   {&f.store, nullptr, {}, [&](const QUuid &) { return client; }});
        view.resize(700, 400);
        view.show();
        K8sYamlPanel *panel = view.panel();
        // Index 2 straight away: without a client there is nothing to wait for, so the loading
        // cover is passed over.
        QCOMPARE(panel->content()->currentIndex(), 2);
        QCOMPARE(panel->coverError()->text(), u"No connection"_s);
        QTest::mouseClick(panel->retryButton(), Qt::LeftButton);
        // A Retry that still finds no client ends in the same message, and the cover stays usable
        // for the next attempt.
        QCOMPARE(panel->coverError()->text(), u"No connection"_s);
        client = served.client.get();
        QTest::mouseClick(panel->retryButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(panel->editor()->document().text.contains(u"db-0"_s), hang);
        QVERIFY(panel->content()->currentIndex() != 2);
    }

    // The drawer's viewer moves its session, edits included, to a new workspace tab.
    void drawerOpensItsTextInATab()
    {
        ServedCluster served;
        WorkspaceFixture f;
        // Collects calls of the openYamlTab service. It has to stay empty, because moving a
        // session goes through the store's pending request instead.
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
        // Replaces the whole loaded text, so the request can only match if it carries the edit and
        // not what the cluster sent.
        QVERIFY(typeInEditor(*panel->editor(), u"kind: Pod\n# mine\n"_s));
        QTest::mouseClick(panel->openInTabButton(), Qt::LeftButton);
        // The session moves: the window opens the tab from the store's request.
        QTRY_VERIFY_WITH_TIMEOUT(f.store.pendingYAMLTabRequest(), hang);
        QVERIFY(opened.isEmpty());
        const std::optional<K8sYAMLTabRequest> request = f.store.pendingYAMLTabRequest();
        QCOMPARE(request->clusterId, f.record.id);
        QCOMPARE(request->path, u"/api/v1/namespaces/shop/pods/db-0"_s);
        QCOMPARE(request->resourceKind, u"Pod"_s);
        QCOMPARE(request->resourceName, u"db-0"_s);
        QCOMPARE(request->namespace_, u"shop"_s);
        QVERIFY(!request->isCreate);
        // The edit travels inside the request, so the new tab can start from it without loading
        // the object and losing what was typed.
        QCOMPARE(request->initialText, std::optional(u"kind: Pod\n# mine\n"_s));
        // The session has one holder at a time: once the request is pending, the drawer's session
        // is over and its panel empty.
        QVERIFY(!f.store.activeYAMLSession());
        // The text goes on in the tab; the drawer's YAML session ends.
        QCOMPARE(f.view->drawer()->tab(), K8sDrawerTab::activity);
        QVERIFY(panel->yaml().isEmpty());
    }

    // The code editor paints the YAML of a tab and of the drawer (pictures with OBRE_SHOTS_DIR).
    void editorPaintsTheYAML()
    {
        ServedCluster served;
        WorkspaceFixture f;
        YAMLDocumentCache cache;
        KubernetesYAMLTabView view(tabOf(f.record.id, u"db-0"_s),
                                   {&f.store, nullptr, {}, [&](const QUuid &) { return served.client.get(); }, &cache});
        view.resize(900, 460);
        view.show();
        QTRY_VERIFY_WITH_TIMEOUT(!view.panel()->yaml().isEmpty(), hang);
        // Having the text in the panel does not mean that the web page has drawn it, so the
        // picture waits for the pod's name to be painted.
        QVERIFY(waitForPaintedEditor(*view.panel()->editor(), u"db-0"_s));
        QTest::qWait(300); // the compositor's next frame
        saveShot(view, u"yaml-tab-editor"_s);

        showWorkspaceWithDrawer(f, served);
        f.view->openYamlOfInspected();
        K8sYamlPanel *panel = f.view->drawer()->yamlPanel();
        QTRY_VERIFY_WITH_TIMEOUT(!panel->yaml().isEmpty(), hang);
        QVERIFY(waitForPaintedEditor(*panel->editor(), u"db-0"_s));
        QTest::qWait(300);
        saveShot(*f.view, u"drawer-yaml-editor"_s);
        // The view goes first, so closing the drawer in the store afterwards no longer reaches a
        // live workspace.
        f.view.reset();
        f.store.setDrawerOpen(false);
    }

    // A create form started again from the template it shows keeps what was typed; another
    // template replaces it.
    void createFormFromTheSameTemplateKeepsItsEdit()
    {
        ServedCluster served;
        WorkspaceFixture f;
        showWorkspaceWithDrawer(f, served);
        K8sYamlPanel *panel = f.view->drawer()->yamlPanel();
        const QString configMap = u"kind: ConfigMap\n"_s;
        // The session is opened on the store and reaches the drawer's panel from there, which is
        // why the text is awaited and not compared at once.
        f.store.openYAMLCreateSession(f.record.id, K8sResource::configMaps, configMap);
        QTRY_COMPARE_WITH_TIMEOUT(panel->editedYAML(), configMap, hang);
        QCOMPARE(panel->title()->fullText(), u"Create Resource \u00B7 ConfigMap"_s);
        QVERIFY(typeInEditor(*panel->editor(), u"kind: ConfigMap\n# mine\n"_s));
        QTRY_COMPARE_WITH_TIMEOUT(panel->editedYAML(), u"kind: ConfigMap\n# mine\n"_s, hang);

        f.store.openYAMLCreateSession(f.record.id, K8sResource::configMaps, configMap);
        // The rule is that nothing changes, and there is no signal for that, so the test gives a
        // possible reset 100 ms to show itself.
        QTest::qWait(100);
        QCOMPARE(panel->editedYAML(), u"kind: ConfigMap\n# mine\n"_s);

        // Another kind with another template: here the typed text must give way, or the form would
        // offer a ConfigMap under the title of a Secret.
        f.store.openYAMLCreateSession(f.record.id, K8sResource::secrets, u"kind: Secret\n"_s);
        QTRY_COMPARE_WITH_TIMEOUT(panel->editedYAML(), u"kind: Secret\n"_s, hang);
        f.view.reset();
        f.store.setDrawerOpen(false);
    }

    // The drawer's Close ends its YAML session: the drawer goes back to the tab it showed, the
    // panel forgets the object (a load still under way lands nowhere), and the YAML tab shows
    // the inspected object afresh.
    void drawerCloseEndsTheSession()
    {
        ServedCluster served;
        WorkspaceFixture f;
        showWorkspaceWithDrawer(f, served);
        K8sBottomDrawer *drawer = f.view->drawer();
        // Chosen before the YAML opens, so that closing has a tab to return to that differs from
        // both YAML and activity.
        drawer->selectTab(K8sDrawerTab::logs);
        f.view->openYamlOfInspected();
        K8sYamlPanel *panel = drawer->yamlPanel();
        QCOMPARE(panel->editor()->document().uri, u"obre-monaco://drawer-yaml"_s);
        QVERIFY(panel->closeButton()->isVisibleTo(drawer));
        QCOMPARE(panel->closeButton()->toolTip(), u"Close YAML panel"_s);
        QTest::mouseClick(panel->closeButton(), Qt::LeftButton); // while the text is loading
        QCOMPARE(drawer->tab(), K8sDrawerTab::logs);
        // Closing lets go of the load at once; the panel must not stay busy until an answer
        // arrives that nobody wants.
        QVERIFY(!panel->isBusy());
        // Leaves time for the abandoned answer to arrive. If it were still accepted, the text
        // would show up in the two checks that follow.
        QTest::qWait(200);
        QVERIFY(panel->yaml().isEmpty());
        QCOMPARE(panel->editor()->document().text, QString());

        // Choosing the tab by hand, with no session open, loads the inspected object again from
        // the start.
        drawer->selectTab(K8sDrawerTab::yaml);
        QTRY_VERIFY_WITH_TIMEOUT(panel->yaml().contains(u"db-0"_s), hang);
        QTRY_VERIFY_WITH_TIMEOUT(panel->editor()->document().text.contains(u"db-0"_s), hang);
        QTest::mouseClick(panel->closeButton(), Qt::LeftButton);
        QCOMPARE(drawer->tab(), K8sDrawerTab::logs);
        QVERIFY(panel->yaml().isEmpty());
        f.view.reset();
        f.store.setDrawerOpen(false);
    }
    // Another object shown while an apply is under way, or while its toast stands, starts free:
    // no toast of the other object, an Apply of its own, and the old result lands nowhere.
    void anotherObjectIsFreeOfTheLastApply()
    {
        WorkspaceFixture f;
        // Without an API client the apply has to go through the kubectl script set up below, whose
        // timing the test controls.
        FixtureActions actions(f.store, [] { return nullptr; });
        const QString folder = makeTestFolder(u"yaml-switch"_s);
        const QString kubectl = folder + u"/kubectl"_s;
        // This file is the gate for the script: it drains its input, then looks every 50 ms for a
        // file named go in its own folder, and prints its answer only once that exists.
        const QString go = folder + u"/go"_s;
        // Answers once the test lets it through.
        QVERIFY(writeExecutable(kubectl, "#!/bin/sh\ncat > /dev/null\nwhile [ ! -e \"$(dirname \"$0\")/go\" ]; do "
                                         "sleep 0.05; done\necho 'deployment.apps/web created'\n"));
        actions.useKubectl(kubectl, folder + u"/snapshot.yaml"_s);
        YAMLDocumentCache cache;
        const QString podPath = u"/api/v1/namespaces/shop/pods/db-1"_s;
        const QString pod = u"apiVersion: v1\nkind: Pod\nmetadata:\n  name: db-1\n"_s;
        // Put into the cache beforehand, so that show() can display the pod at once although it is
        // given no client.
        cache.store(pod, f.record.id, podPath);
        K8sYamlPanel panel({});
        panel.setActions(&actions.service, f.record.id);
        panel.setDocumentCache(&cache);
        // Path and name are empty because the object does not exist yet; the name is found only in
        // the YAML text.
        const K8sWrite web{QString(), u"Deployment"_s, u"shop"_s, QString()};
        const K8sWrite db1{podPath, u"Pod"_s, u"shop"_s, u"db-1"_s};
        const QString deployment = u"apiVersion: apps/v1\nkind: Deployment\nmetadata:\n  name: web\n"_s;

        // Opening for writing creates the file, and the temporary QFile closes it again at once.
        // The gate is open for the first apply, which therefore runs to its end.
        QVERIFY(QFile(go).open(QIODevice::WriteOnly));
        QSignalSpy applied(&panel, &K8sYamlPanel::applied);
        panel.showText(nullptr, web, deployment, true, false);
        panel.apply();
        QTRY_COMPARE_WITH_TIMEOUT(applied.size(), 1, hang);
        // The panel itself is never shown, so isVisible() would be false for its children;
        // isVisibleTo() asks whether the toast would show along with the panel.
        QVERIFY(panel.toast()->isVisibleTo(&panel));
        panel.show(nullptr, db1, false);
        QCOMPARE(panel.yaml(), pod);
        QVERIFY(panel.toast()->isHidden());
        QCOMPARE(panel.applyButton()->text(), u"Apply"_s);

        // Closes the gate, so the second apply hangs in the script until the file is created
        // again.
        QVERIFY(QFile::remove(go));
        panel.showText(nullptr, web, deployment, true, false);
        panel.apply();
        // Makes sure the apply has really begun before the switch; otherwise the test could pass
        // without any work being under way.
        QTRY_COMPARE_WITH_TIMEOUT(panel.applyButton()->text(), u"Creating…"_s, hang);
        panel.show(nullptr, db1, false);
        QVERIFY(!panel.isBusy());
        QCOMPARE(panel.applyButton()->text(), u"Apply"_s);
        QVERIFY(QFile(go).open(QIODevice::WriteOnly));
        // The panel no longer reports this apply, so its end is taken from the audit log: one
        // event for the first apply and one for the second.
        QTRY_COMPARE_WITH_TIMEOUT(actions.audit.recentEvents().size(), 2, hang);
        QTest::qWait(100);
        // Still the one signal from the first round: the second result was logged, but it raised
        // neither a signal nor a toast on the pod now shown.
        QCOMPARE(applied.size(), 1);
        QVERIFY(panel.toast()->isHidden());
        QVERIFY(!panel.isBusy());
        QCOMPARE(panel.applyButton()->text(), u"Apply"_s);
    }
};

// The class uses Q_OBJECT inside a .cpp file, so its generated moc code is included at the end,
// where the class is already fully defined.
OBRE_TEST(K8sYamlToolbarTest)
#include "K8sYamlToolbarTest.moc"
