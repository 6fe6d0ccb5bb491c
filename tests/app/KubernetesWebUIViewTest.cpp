/*
 * Drives cluster web UI tabs over loopback servers and checks what the tab's strip, panels and
 * page show. The sessions object works through an environment of lambdas that read the fixture's
 * cluster record and ingress list on each call, so a test changes the cluster by assigning those
 * members before it opens or reconnects. Opening a tab records its state and address in two maps
 * keyed by tab id, and the view is then built from them, so a session is opened first and viewed
 * second. A load's outcome travels back from the page to the session's readiness, and the badge,
 * panel and diagnostic lines follow from that. Because loads are asynchronous, results are polled
 * with a deadline, while checks that something did not happen follow a short fixed wait.
 */
#include "DiagnosticCapture.h"
#include "FreePort.h"
#include "SaveShot.h"
#include "TestHttpServer.h"
#include "TestRegistry.h"

#include "kubernetes/models/KubeList.h"
#include "kubernetes/webui/access/KubernetesWebUISessions.h"
#include "logging/AuditLogStore.h"
#include "platform/UserDefaults.h"
#include "platform/LocalPortAllocator.h"
#include "platform/ui/ProgressArc.h"
#include "web/OBRETLSProxyManager.h"
#include "web/TLSFailureInfo.h"
#include "web/TrustedCertificateStore.h"
#include "web/ui/K8sWebUIContentLayer.h"
#include "web/ui/KubernetesWebUIChrome.h"
#include "web/ui/WebTLSFailureOverlay.h"
#include "web/ui/WebPageHost.h"
#include "web/ui/WebWorkspaceView.h"

#include <QFontInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineView>

using namespace obre;
using obre::test::HttpRequest;
using obre::test::HttpResponse;
using obre::test::TestHttpServer;

namespace {

// The QTRY macros return as soon as their condition holds, so a long limit costs a passing run
// nothing.
constexpr int webUIDeadlineMs = 30000; // only catches hangs

// Turns a JSON literal into an ingress with the program's own decoder. A literal that does not
// decode ends the whole test program, since qFatal() does not return; that is also why the result
// can be dereferenced without a further check.
kube::Ingress webUIIngress(const QByteArray &json)
{
    auto decoded = kube::decodeObject<kube::Ingress>(json);
    if (!decoded)
        qFatal("fixture does not decode: %s", qPrintable(decoded.error().description()));
    return *decoded;
}

} // namespace

// The strip and the panels of a cluster web UI's tab, over real sessions and pages.
class KubernetesWebUIViewTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Kept in a file inside the temporary directory, so the tests leave the user's own settings
    // alone.
    std::unique_ptr<UserDefaults> m_defaults;
    // Built over *m_defaults and declared after it, so it is destroyed before it.
    std::unique_ptr<AuditLogStore> m_audit;
    // The view gets only a pointer to this store, so it has to outlive the views a test makes.
    TrustedCertificateStore m_trust;
    // Read afresh by the environment's callback: assigning ingressExposure in the middle of a test
    // is how an ingress moves to another port. init() sets only the context name, so each test
    // that opens a session assigns its own exposure first.
    KubernetesClusterRecord m_cluster;
    // Filled by openWith(). The tests open its first entry, so it must not be empty at that point.
    QList<kube::Ingress> m_ingresses;
    LocalPortAllocator m_ports;
    // Filled by the openTab callback. The map's share keeps a tab's state alive for the whole
    // test, while view() hands another share to the widget.
    QHash<QUuid, std::shared_ptr<WebTabState>> m_states;
    // The address each tab was last sent to, written by openTab and again by repointTab. The
    // expected failure texts are put together from it.
    QHash<QUuid, QUrl> m_urls;
    // Addresses meant for the system browser. The openURL callback appends them here instead, so a
    // test can count and compare them without starting a browser.
    QList<QUrl> m_opened;
    // Its callbacks capture the fixture and it holds a pointer to m_ports. Declared last, it is
    // destroyed before the members it uses.
    std::unique_ptr<KubernetesWebUISessions> m_sessions;

    // Builds the widget for a tab that has been opened, and shows it as a window of 1000 by 600.
    // For an id that openTab has not seen, both maps give default values, that is a null state and
    // an empty address, so open the session first. The caller owns the view, which borrows the
    // stores and the sessions and must go before them; as a local of a test it does, because
    // cleanup() runs later.
    std::unique_ptr<WebWorkspaceView> view(const QUuid &tab)
    {
        WebWorkspaceServices services;
        services.trustStore = &m_trust;
        services.audit = m_audit.get();
        services.tlsProxies = &OBRETLSProxyManager::shared();
        services.webUI = m_sessions.get();
        services.openURL = [this](const QUrl &url) { m_opened << url; };
        WebTabContent content{tab, m_urls.value(tab), std::nullopt, false, false, QStringLiteral("dev")};
        auto made = std::make_unique<WebWorkspaceView>(content, m_states.value(tab), services);
        made->resize(1000, 600);
        made->show();
        return made;
    }

    // Replaces the ingress list by a single ingress whose one rule sends the path / on the given
    // host to port 80 of the service argocd. Despite its name it opens nothing: the test still
    // sets the exposure and calls open(). The host is spliced into the JSON as it is, so it must
    // not hold characters that need escaping.
    void openWith(const QString &host)
    {
        m_ingresses = {webUIIngress(R"({"metadata":{"name":"argo_cd-ui","namespace":"argocd"},"spec":{"rules":[{"host":")"
                               + host.toUtf8()
                               + R"(","http":{"paths":[{"path":"/","backend":{"service":{"name":"argocd",)"
                                 R"("port":{"number":80}}}}]}}]}})")};
    }

private slots:
    // Qt Test calls this before each test function, on the same fixture object. What one test left
    // in the maps and the list of opened addresses is therefore cleared here, and the sessions are
    // made last, once everything their environment refers to is ready.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_defaults = std::make_unique<UserDefaults>(m_dir->path() + QStringLiteral("/defaults.conf"));
        m_audit = std::make_unique<AuditLogStore>(std::nullopt, *m_defaults);
        m_cluster.contextName = QStringLiteral("kind-lab");
        m_states.clear();
        m_urls.clear();
        m_opened.clear();
        KubernetesWebUISessions::Environment environment;
        // The id is ignored: whatever cluster is asked for, the answer is a copy of the one record
        // as it stands at that moment.
        environment.cluster = [this](const QUuid &) { return std::optional(m_cluster); };
        environment.ingresses = [this](const QUuid &) { return m_ingresses; };
        // Empty optionals for the snapshot path and for kubectl keep the tests independent of what
        // is installed on the machine.
        environment.snapshotPath = [](const QUuid &) { return std::optional<QString>(); };
        environment.kubectl = [] { return std::optional<QString>(); };
        // Stands in for the window: it records the tab rather than adding one. The id goes back
        // unchanged, so the id a test gets from open() is also the key to both maps.
        environment.openTab = [this](const QUuid &id, const QUrl &url, const KubernetesWebUIContext &context) {
            auto state = std::make_shared<WebTabState>();
            state->setKubernetesContext(context);
            m_states.insert(id, state);
            m_urls.insert(id, url);
            return id;
        };
        // Sends an existing tab elsewhere by changing its address and the context of the same
        // state object, so a view that shares this state can follow. The tab must be known
        // already, because an unknown id would give a null state here.
        environment.repointTab = [this](const QUuid &id, const QUrl &url, const KubernetesWebUIContext &context) {
            m_urls.insert(id, url);
            m_states.value(id)->setKubernetesContext(context);
        };
        environment.ports = &m_ports;
        m_sessions = std::make_unique<KubernetesWebUISessions>(environment);
    }

    // Ends the sessions after each test, while the members their callbacks use still exist. The
    // views were locals of the test and are gone by then.
    void cleanup() { m_sessions.reset(); }

    // Checks the strip by itself, on a context made by hand. The sessions have no entry for its
    // fresh id, so no readiness is known and the badge takes the style for nullopt, Resolving.
    void badgesAndSubtitle()
    {
        using R = WebUIReadiness::Case;
        QCOMPARE(KubernetesWebUIChrome::badgeStyle(std::nullopt).word, QStringLiteral("Resolving"));
        QCOMPARE(KubernetesWebUIChrome::badgeStyle(std::nullopt).colour, QColor(0x94, 0xA3, 0xB8));
        QCOMPARE(KubernetesWebUIChrome::badgeStyle(WebUIReadiness{R::failed, {}, {}}).colour, QColor(0xEF, 0x44, 0x44));
        QCOMPARE(KubernetesWebUIChrome::badgeStyle(WebUIReadiness{R::probing, {}, {}}).word, QStringLiteral("Probing"));
        KubernetesWebUIContext context;
        context.id = QUuid::createUuid();
        context.clusterName = QStringLiteral("c1");
        context.namespace_ = QStringLiteral("ns");
        context.resourceName = QStringLiteral("web");
        context.strategy = WebUIAccessStrategy::portForward(QStringLiteral("web"), 80, 40001);
        KubernetesWebUIChrome forwarded(context, *m_sessions, [] { return QUrl(); }, [this](const QUrl &url) { m_opened << url; });
        QCOMPARE(forwarded.subtitle(), QStringLiteral("c1 · ns/web • port-forward"));
        // A forward has no fallback button, while the direct session in
        // unreachableIngressShowsTheFailure() has one.
        QVERIFY(!forwarded.fallbackButton());
        QCOMPARE(forwarded.badgeWord(), QStringLiteral("Resolving"));
        QCOMPARE(forwarded.findChild<QWidget *>(QStringLiteral("badge"))->toolTip(), QStringLiteral("Resolving backend…"));
        forwarded.openInBrowser(); // no session, no page address: nothing
        QVERIFY(m_opened.isEmpty());

        // A subtitle too long for the strip is shortened in its middle.
        context.clusterName = QStringLiteral("production-cluster-eu-west-1-primary");
        context.namespace_ = QStringLiteral("observability-platform");
        context.resourceName = QStringLiteral("grafana-operator-dashboard");
        KubernetesWebUIChrome narrow(context, *m_sessions, [] { return QUrl(); }, {});
        // 520 pixels are too few for the three long names just set, so the label has to shorten
        // its text. subtitle() keeps returning the full text, which is what the label is compared
        // with below.
        narrow.resize(520, narrow.sizeHint().height());
        narrow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&narrow));
        const QString shown = narrow.findChild<QLabel *>(QStringLiteral("subtitle"))->text();
        // The window's sizes are pixels: the title at 11.5 (drawn at 12), the subtitle at 10.
        const auto labels = narrow.findChildren<QLabel *>();
        const auto title = std::ranges::find_if(labels, [](QLabel *l) { return l->text().startsWith(u"[K8S] "); });
        QVERIFY(title != labels.end());
        // QFontInfo tells which font is really used, not which was asked for, and its pixelSize()
        // is a whole number.
        QCOMPARE(QFontInfo((*title)->font()).pixelSize(), 12);
        QCOMPARE(QFontInfo(narrow.findChild<QLabel *>(QStringLiteral("subtitle"))->font()).pixelSize(), 10);
        QVERIFY2(shown != narrow.subtitle() && shown.contains(QStringLiteral("…")), qPrintable(shown));
        // The start comes from the cluster name and the end from the access strategy. Cutting at
        // either end would lose one of them, so both surviving shows that the cut is in between.
        QVERIFY2(shown.startsWith(QStringLiteral("produ")) && shown.endsWith(QStringLiteral("port-forward")),
                 qPrintable(shown));
        test::saveShot(narrow, QStringLiteral("k8s-webui-chrome-narrow"));
    }

    // A direct session whose ingress refuses the connection fails in its tab, offers Retry and
    // the explicit switch, and never moves by itself.
    void unreachableIngressShowsTheFailure()
    {
        openWith(QStringLiteral("127.0.0.1"));
        // Held until the end of the test, as the port has to go on refusing while the view loads
        // from it.
        const test::RefusingLoopbackPort refusing;
        // Points the ingress at the loopback port. It has to be in place before open(), which
        // works out the address from the cluster record.
        m_cluster.ingressExposure = IngressExposure{{}, refusing.port(), {}, {}};
        QStringList pageLines;
        // Capturing starts before view() begins the load, so no line about the load is missed. The
        // list is declared first because the capture writes into it and must go before it.
        const test::TaggedLineCapture pageCapture(u"web.debug", pageLines);
        const auto tab = m_sessions->open(m_ingresses.first(), m_cluster.id, false);
        QVERIFY(tab);
        auto shown = view(*tab);
        QVERIFY(shown->kubernetesChrome());
        // A direct session counts as ready from the start, although nothing answers at its
        // address. Only the failed load of the page turns it to Failed further down.
        QCOMPARE(shown->kubernetesChrome()->badgeWord(), QStringLiteral("Ready"));
        // The fallback button is grey on a clear ground until the session fails, then amber on
        // amber.
        QToolButton *fallback = shown->kubernetesChrome()->fallbackButton();
        QVERIFY(fallback);
        // Red minus blue of one pixel near the button's corner, clear of its text. Grey has equal
        // parts and gives about 0, while the full amber #f59e0b would give 245 - 11 = 234. A pale
        // tint of amber lies in between, so the limits are below 30 for grey and above 40 for
        // amber. The button is drawn anew on each call.
        const auto warmth = [fallback] {
            const QColor ground = fallback->grab().toImage().pixelColor(3, 3);
            return ground.red() - ground.blue();
        };
        // The look before the failure is checked ahead of the first waiting macro, because waiting
        // runs the event loop and lets the failure arrive.
        QVERIFY2(warmth() < 30, qPrintable(QString::number(warmth())));
        QCOMPARE(fallback->palette().color(QPalette::ButtonText).name(), QStringLiteral("#6e6e6e"));
        QTRY_COMPARE_WITH_TIMEOUT(shown->panelTitle(), QStringLiteral("Ingress unreachable"), webUIDeadlineMs);
        QCOMPARE(shown->kubernetesChrome()->badgeWord(), QStringLiteral("Failed"));
        // Makes sure the style has been applied to the button before its pixels and palette are
        // read.
        fallback->ensurePolished();
        QVERIFY2(warmth() > 40, qPrintable(QString::number(warmth())));
        QCOMPARE(fallback->palette().color(QPalette::ButtonText).name(), QStringLiteral("#f59e0b"));
        QCOMPARE(m_sessions->readinessByTabId().value(*tab).reason,
                 QStringLiteral("Connection refused at ") + m_urls.value(*tab).toString());
        // The engine's error page in its place is no page of the ingress: the load failed before one came.
        QCOMPARE(pageLines.filter(QStringLiteral("[web.debug] didFailProvisionalNavigation tab=")).size(), 1);
        // A didFail line would mean that a page had begun to show.
        // pageThatShowedAndStalledStaysReady() expects exactly the reverse of these two counts.
        QVERIFY(pageLines.filter(QStringLiteral("[web.debug] didFail tab=")).isEmpty());
        auto *layer = shown->findChild<K8sWebUIContentLayer *>();
        QVERIFY(layer && layer->retryButton() && layer->fallbackButton());
        // The session is still a direct one after failing: the switch to a forward is offered on a
        // button and has not been pressed.
        QCOMPARE(m_sessions->session(*tab)->context.strategy.kind, WebUIAccessStrategy::Kind::directURL);
        // Nothing signals that painting is done, so a fixed wait comes before the picture.
        QTest::qWait(300);
        test::saveShot(*shown, QStringLiteral("k8s-webui-ingress-unreachable"));
        for (const QSize size : {QSize(1000, 650), QSize(1600, 1000)}) {
            shown->resize(size);
            QTest::qWait(50);
            test::saveShot(*shown, QStringLiteral("k8s-webui-ingress-unreachable-%1x%2").arg(size.width()).arg(size.height()));
        }

        shown->kubernetesChrome()->openInBrowser(); // failed: the page's own address
        // init() emptied the list, so this one entry comes from the call just made.
        QCOMPARE(m_opened.size(), 1);
    }

    // A refused certificate's warning lies over the content, whatever it is, and leaves the
    // cluster strip above it in reach.
    void certificateWarningLeavesTheStrip()
    {
        openWith(QStringLiteral("127.0.0.1"));
        const test::RefusingLoopbackPort refusing;
        m_cluster.ingressExposure = IngressExposure{{}, refusing.port(), {}, {}};
        const auto tab = m_sessions->open(m_ingresses.first(), m_cluster.id, false);
        QVERIFY(tab);
        auto shown = view(*tab);
        // The window must be laid out before the positions below mean anything.
        QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
        // The failure is made by hand and put into the tab's state, so the test needs no TLS
        // server. The view learns of it because it shares that state with m_states.
        TLSFailureInfo failure;
        failure.id = QUuid::createUuid();
        failure.host = QStringLiteral("127.0.0.1");
        failure.port = refusing.port();
        failure.urlString = m_urls.value(*tab).toString();
        failure.reasonText = QStringLiteral("The certificate is not trusted");
        m_states.value(*tab)->setTLSFailure(failure);
        QTRY_VERIFY(shown->overlay()->isVisible());
        KubernetesWebUIChrome *chrome = shown->kubernetesChrome();
        QVERIFY(chrome);
        // A widget's position is relative to its parent, so the overlay's corner is mapped into
        // the coordinates of the whole view.
        const QRect covered(shown->overlay()->mapTo(shown.get(), QPoint(0, 0)), shown->overlay()->size());
        // QRect::bottom() is top + height - 1, so the first row below the strip is bottom() + 1. A
        // strip 40 pixels high at the top would have its bottom at 39, and the warning would have
        // to start at 40. In the same way the last row of a view 600 high is 599.
        QCOMPARE(covered.top(), chrome->geometry().bottom() + 1);
        QCOMPARE(covered.bottom(), shown->height() - 1);
        QCOMPARE(covered.width(), shown->width());
        QToolButton *fallback = chrome->fallbackButton();
        QVERIFY(fallback);
        // childAt() gives the topmost visible child at a point, so a warning reaching over the
        // strip would be returned in place of the button. A widget inside the button counts as a
        // hit too.
        QWidget *hit = shown->childAt(fallback->mapTo(shown.get(), fallback->rect().center()));
        QVERIFY(hit == fallback || fallback->isAncestorOf(hit));
        // A larger tab takes the warning along.
        shown->resize(1200, 700);
        QTRY_COMPARE(shown->overlay()->height(), shown->height() - chrome->height());
    }

    // An ingress that takes the connection and never answers is given up at the load limit and
    // reported as a time-out, in the diagnostic line too.
    void silentIngressTimesOut()
    {
        // Nothing handles this server's connections, so the page gets its connection and then not
        // a single byte of an answer.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        // The limit is one static value for every page in the program. The guard below puts it
        // back on each way out, also when a failed check returns early, so that later tests load
        // with the usual limit.
        const int limit = WebPageHost::loadLimitMs;
        // Lowered before view() starts the load, and far below the 30000 ms for which the test is
        // ready to wait.
        WebPageHost::loadLimitMs = 400;
        const auto restore = qScopeGuard([limit] { WebPageHost::loadLimitMs = limit; });
        QStringList lines;
        const test::TaggedLineCapture capture(u"WebView", lines);
        openWith(QStringLiteral("127.0.0.1"));
        m_cluster.ingressExposure = IngressExposure{{}, silent.serverPort(), {}, {}};
        const auto tab = m_sessions->open(m_ingresses.first(), m_cluster.id, false);
        QVERIFY(tab);
        auto shown = view(*tab);
        QTRY_COMPARE_WITH_TIMEOUT(shown->panelTitle(), QStringLiteral("Ingress unreachable"), webUIDeadlineMs);
        const QString reason = QStringLiteral("Connection timed out reaching ") + m_urls.value(*tab).toString();
        QCOMPARE(m_sessions->readinessByTabId().value(*tab).reason, reason);
        // The whole list is compared, so a second line under this tag would fail the test just as
        // a missing one would.
        QCOMPARE(lines, QStringList{QStringLiteral("[WebView] K8s direct-strategy failed \u2014 surfacing to chrome "
                                                   "(no auto-fallback): ") + reason});
    }

    // A page that has begun to show and then stalls ends as it stands: no failed ingress, the
    // session stays ready and its tab keeps the page.
    void pageThatShowedAndStalledStaysReady()
    {
        QTcpServer stalling;
        QVERIFY(stalling.listen(QHostAddress::LocalHost));
        connect(&stalling, &QTcpServer::newConnection, &stalling, [&stalling] {
            // One newConnection signal can stand for several waiting sockets, so the queue is
            // emptied until it gives null.
            while (QTcpSocket *socket = stalling.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    socket->readAll();
                    // A request may arrive in pieces, each with its own readyRead. The mark on the
                    // socket lets only the first piece bring the answer, so the page is not sent
                    // twice.
                    if (socket->property("answered").toBool())
                        return;
                    socket->setProperty("answered", true);
                    // The header promises 100000 bytes and only a short beginning follows. The
                    // engine has enough to show a title and some text, but the load cannot finish
                    // and runs into the limit.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 100000\r\n\r\n"
                                  "<html><head><title>Argo</title></head><body>first rows");
                });
        });
        const int limit = WebPageHost::loadLimitMs;
        WebPageHost::loadLimitMs = 400;
        const auto restore = qScopeGuard([limit] { WebPageHost::loadLimitMs = limit; });
        QStringList lines;
        const test::TaggedLineCapture capture(u"WebView", lines);
        QStringList pageLines;
        const test::TaggedLineCapture pageCapture(u"web.debug", pageLines);
        openWith(QStringLiteral("127.0.0.1"));
        m_cluster.ingressExposure = IngressExposure{{}, stalling.serverPort(), {}, {}};
        const auto tab = m_sessions->open(m_ingresses.first(), m_cluster.id, false);
        QVERIFY(tab);
        auto shown = view(*tab);
        // The page host is a child of the tab's state and not of the view, and it is looked up
        // once the view has been made.
        auto *host = m_states.value(*tab)->findChild<WebPageHost *>();
        QVERIFY(host);
        // The stalled load changes neither the panel nor the badge, so the host's own flag is the
        // thing to wait for.
        QTRY_VERIFY_WITH_TIMEOUT(host->lastLoadTimedOut(), webUIDeadlineMs);
        // What follows checks that nothing was reported, so a late failure gets time to arrive
        // first.
        QTest::qWait(300);
        QCOMPARE(shown->panelTitle(), QString());
        QCOMPARE(m_sessions->readinessByTabId().value(*tab).state, WebUIReadiness::Case::ready);
        QCOMPARE(shown->webView()->page()->title(), QStringLiteral("Argo"));
        // No line about a failed ingress, in contrast to silentIngressTimesOut(), where the same
        // limit passes without any page.
        QCOMPARE(lines, QStringList());
        // Told as the failure of a page that had begun, not of one that never came.
        QCOMPARE(pageLines.filter(QStringLiteral("[web.debug] didFail tab=")).size(), 1);
        QVERIFY(pageLines.filter(QStringLiteral("didFailProvisionalNavigation")).isEmpty());
    }

    // A ready session shows its page; another ready address (a forward on a new port) loads
    // in the same tab.
    void readyPageAndNewAddress()
    {
        TestHttpServer server;
        // The wildcard answers every GET path, so further requests by the engine get a page too.
        server.route("GET", QStringLiteral("/{rest*}"), [](const HttpRequest &) {
            return HttpResponse::text("<html><head><title>Argo</title></head><body style='background:#fff'>"
                                      "<h1>Argo CD</h1></body></html>",
                                      200, "text/html; charset=utf-8");
        });
        QVERIFY(server.listen());
        openWith(QStringLiteral("127.0.0.1"));
        m_cluster.ingressExposure = IngressExposure{{}, server.port(), {}, {}};
        const auto tab = m_sessions->open(m_ingresses.first(), m_cluster.id, false);
        QVERIFY(tab);
        auto shown = view(*tab);
        QTRY_COMPARE_WITH_TIMEOUT(shown->webView()->page()->title(), QStringLiteral("Argo"), webUIDeadlineMs);
        QCOMPARE(shown->panelTitle(), QString());
        QTest::qWait(300);
        test::saveShot(*shown, QStringLiteral("k8s-webui-ready"));
        // Open in browser takes the ready address, not wherever the page has gone since.
        KubernetesWebUIChrome chrome(m_sessions->session(*tab)->context, *m_sessions,
                                     [] { return QUrl(QStringLiteral("http://127.0.0.1:1/elsewhere")); },
                                     [this](const QUrl &url) { m_opened << url; });
        QCOMPARE(chrome.badgeWord(), QStringLiteral("Ready"));
        // Emptied so that the comparison below sees only what this strip opens.
        m_opened.clear();
        chrome.openInBrowser();
        // The strip's page callback offers another address, so equality with the ready one shows
        // which of the two was taken.
        QCOMPARE(m_opened, QList<QUrl>{m_sessions->readinessByTabId().value(*tab).url});

        TestHttpServer second;
        second.route("GET", QStringLiteral("/{rest*}"), [](const HttpRequest &) {
            return HttpResponse::text("<html><head><title>Again</title></head></html>", 200, "text/html");
        });
        QVERIFY(second.listen());
        // The session keeps its tab; reconnect() asks the environment for the cluster again and so
        // finds the second server's port.
        m_cluster.ingressExposure = IngressExposure{{}, second.port(), {}, {}};
        // Taken before the reconnect. A QPointer turns null when its object is destroyed, so it
        // can show that the old view is gone where a plain pointer would dangle.
        const QPointer<QWebEngineView> firstHost = shown->webView();
        QVERIFY(m_sessions->reconnect(*tab));
        // The macro calls webView() again at each try, which it must, as the view is replaced
        // while it waits.
        QTRY_COMPARE_WITH_TIMEOUT(shown->webView()->page()->title(), QStringLiteral("Again"), webUIDeadlineMs);
        // Each ready address is shown by a view made for it.
        QVERIFY(firstHost.isNull());

        // Also when the tab goes from one ready address straight to another.
        m_cluster.ingressExposure = IngressExposure{{}, server.port(), {}, {}};
        const QPointer<QWebEngineView> secondHost = shown->webView();
        // The last argument names the tab to use again. The address therefore changes under the
        // view already shown, without a reconnect in between.
        QVERIFY(m_sessions->open(m_ingresses.first(), m_cluster.id, false, *tab));
        QTRY_COMPARE_WITH_TIMEOUT(shown->webView()->page()->title(), QStringLiteral("Argo"), webUIDeadlineMs);
        QVERIFY(secondHost.isNull());
    }

    // An ingress that answers with an error status has answered: its page shows, and the
    // session is not marked failed.
    void ingressErrorStatusShowsItsPage()
    {
        TestHttpServer server;
        server.route("GET", QStringLiteral("/{rest*}"), [](const HttpRequest &) {
            return HttpResponse::text("<html><head><title>Bad Gateway</title></head><body>no backend</body></html>", 502,
                                      "text/html; charset=utf-8");
        });
        QVERIFY(server.listen());
        openWith(QStringLiteral("127.0.0.1"));
        m_cluster.ingressExposure = IngressExposure{{}, server.port(), {}, {}};
        const auto tab = m_sessions->open(m_ingresses.first(), m_cluster.id, false);
        QVERIFY(tab);
        auto shown = view(*tab);
        // The title comes from the body of the 502 answer, so it matches only if that body is
        // really shown.
        QTRY_COMPARE_WITH_TIMEOUT(shown->webView()->page()->title(), QStringLiteral("Bad Gateway"), webUIDeadlineMs);
        // Leaves time for a wrongly reported failure to reach the session before the two checks.
        QTest::qWait(300);
        QCOMPARE(shown->panelTitle(), QString());
        QCOMPARE(m_sessions->readinessByTabId().value(*tab).state, WebUIReadiness::Case::ready);
    }

    // Pins the wording of load failures. Name lookup and certificate failures name the address and
    // drop the engine's text, while the other two keep the engine's text and drop the address. The
    // code counts as well as the domain: within ConnectionErrorDomain, -105 gives the DNS text,
    // whereas -3 with the text "aborted" gives "Ingress unreachable: aborted".
    void loadFailureTexts()
    {
        using D = QWebEngineLoadingInfo::ErrorDomain;
        const QString target = QStringLiteral("https://argo.lab/");
        QCOMPARE(describeNavigationFailure(D::ConnectionErrorDomain, -105, QStringLiteral("x"), target),
                 QStringLiteral("DNS resolution failed for https://argo.lab/"));
        QCOMPARE(describeNavigationFailure(D::CertificateErrorDomain, -202, QStringLiteral("x"), target),
                 QStringLiteral("TLS handshake failed for https://argo.lab/"));
        QCOMPARE(describeNavigationFailure(D::HttpStatusCodeDomain, 502, QStringLiteral("Bad Gateway"), target),
                 QStringLiteral("Ingress request failed: Bad Gateway"));
        QCOMPARE(describeNavigationFailure(D::ConnectionErrorDomain, -3, QStringLiteral("aborted"), target),
                 QStringLiteral("Ingress unreachable: aborted"));
    }

    // Builds the panels straight from readiness values, with no session behind the tab id, so
    // states of a forward can be checked without running kubectl.
    void panelsOfAForward()
    {
        using R = WebUIReadiness::Case;
        const QUuid tab = QUuid::createUuid();
        K8sWebUIContentLayer stopped(tab, WebUIReadiness{R::stopped, {}, {}}, false, *m_sessions);
        QCOMPARE(stopped.title(), QStringLiteral("Web UI Stopped"));
        K8sWebUIContentLayer failed(tab, WebUIReadiness{R::failed, {}, QStringLiteral("kubectl exited unexpectedly (code 1)")},
                                    false, *m_sessions);
        QCOMPARE(failed.title(), QStringLiteral("Web UI session failed"));
        // Retry is the only way on from this panel, whereas the failed direct session's panel
        // offers the fallback as well.
        QVERIFY(failed.retryButton() && !failed.fallbackButton());
        // The reason is shown as plain text, like the rest of the panel: nothing in it to select.
        const auto labels = failed.findChildren<QLabel *>();
        const auto reason = std::ranges::find_if(
            labels, [](QLabel *l) { return l->text() == QStringLiteral("kubectl exited unexpectedly (code 1)"); });
        QVERIFY(reason != labels.end());
        QVERIFY(!((*reason)->textInteractionFlags() & Qt::TextSelectableByMouse));
        // Retry is a small button: lower than an ordinary one, its text and symbol at 11.
        const QPushButton ordinary(QStringLiteral("Retry"));
        QCOMPARE(QFontInfo(failed.retryButton()->font()).pixelSize(), 11);
        QCOMPARE(failed.retryButton()->iconSize(), QSize(11, 11));
        // Measured against a plain button in the same style, so the check does not depend on how
        // high the platform makes its buttons.
        QVERIFY(failed.retryButton()->sizeHint().height() < ordinary.sizeHint().height());
        K8sWebUIContentLayer probing(tab, WebUIReadiness{R::probing, {}, {}}, false, *m_sessions);
        QCOMPARE(probing.title(), QStringLiteral("Verifying connectivity…"));
        const auto *spinner = probing.findChild<ProgressArc *>();
        QVERIFY(spinner);
        QCOMPARE(spinner->size(), QSize(28, 28));
        // The spinner turns only while it shows.
        QVERIFY(!spinner->isTurning());
        // The panels are shown only now, after the spinner was seen at rest, so that showing is
        // what starts it.
        for (auto *panel : {&stopped, &failed, &probing}) {
            panel->resize(1000, 650);
            panel->show();
        }
        // Checked with no wait in between: the turning begins with the show itself.
        QVERIFY(spinner->isTurning());
        QTest::qWait(100);
        test::saveShot(stopped, QStringLiteral("k8s-webui-stopped"));
        test::saveShot(failed, QStringLiteral("k8s-webui-forward-failed"));
        test::saveShot(probing, QStringLiteral("k8s-webui-probing"));
        // Hiding has to stop the spinner at once, so this too is checked without waiting.
        probing.hide();
        QVERIFY(!spinner->isTurning());
    }
};

// The class is defined in a source file, so the moc output for it is included below, after the
// definition it needs.
OBRE_TEST(KubernetesWebUIViewTest)
#include "KubernetesWebUIViewTest.moc"
