#include "AppStateHarness.h"
#include "FreePort.h"
#include "PaintRecording.h"
#include "SaveShot.h"
#include "TestRegistry.h"

#include "app/ui/AppModules.h"
#include "logging/AuditEvent.h"
#include "logging/AuditLogStore.h"
#include "model/ConnectivityRegistry.h"
#include "model/ProdAccessState.h"
#include "modules/TabKinds.h"
#include "monitoring/HostInventoryService.h"
#include "monitoring/HostMetricsService.h"
#include "monitoring/IssuesStore.h"
#include "monitoring/MonitoringThresholds.h"
#include "monitoring/health/HealthCheckAudit.h"
#include "monitoring/health/HealthCheckService.h"
#include "monitoring/ui/DashboardHealthCheckButton.h"
#include "monitoring/ui/HealthCheckSheet.h"
#include "monitoring/ui/HostDashboardStyle.h"
#include "platform/UserDefaults.h"
#include "platform/ui/DashboardEnvPill.h"
#include "platform/ui/DesignFont.h"
#include "rightcolumn/HostColumnRules.h"
#include "rightcolumn/RightColumnChoice.h"
#include "rightcolumn/WebColumnRules.h"
#include "rightcolumn/ui/DashUsageCard.h"
#include "rightcolumn/ui/DashboardBlocks.h"
#include "rightcolumn/ui/HostDashboardPanel.h"
#include "rightcolumn/ui/InspectorEscapeMonitor.h"
#include "rightcolumn/ui/KubernetesInspectorContainer.h"
#include "rightcolumn/ui/RightDashboardContainer.h"
#include "rightcolumn/ui/WebDashboardPanel.h"
#include "monitoring/SessionIconLook.h"
#include "monitoring/ui/SessionIconView.h"
#include "terminal/ReachabilityCoordinator.h"
#include "model/TerminalProgram.h"
#include "web/WebTabState.h"

#include "kubernetes/workspace/K8sInspectorStore.h"

#include <QSignalSpy>
#include <QDesktopServices>
#include <QImage>
#include <QPainter>
#include <QFile>
#include <QElapsedTimer>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include <algorithm>
#include <cmath>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace {

// The program's tab kinds, as its modules register them.
[[maybe_unused]] const bool modulesRegistered = (registerAppModules(), true);

} // namespace

namespace {

// Records the addresses the desktop is asked to open, per scheme.
class OpenedURLs : public QObject {
    Q_OBJECT
public:
    explicit OpenedURLs(const QStringList &schemes)
        : m_schemes(schemes)
    {
        for (const QString &scheme : m_schemes)
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~OpenedURLs() override
    {
        for (const QString &scheme : m_schemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened.append(url); }

private:
    QStringList m_schemes;
};

const QStringList everyScheme{u"http"_s, u"https"_s, u"file"_s, u"javascript"_s, u"smb"_s, u"ftp"_s};

// The header's top rows as drawn: a strip of `strip` at `opacity` over the panel's colour on
// the first row, half a pixel of it on the second, none on the third.
void verifyTopStrip(QWidget &panel, const QString &headerName, const QColor &strip, double opacity)
{
    auto *header = panel.findChild<QWidget *>(headerName);
    QVERIFY(header);
    const QImage image = panel.grab().toImage();
    const QPoint top = header->mapTo(&panel, QPoint(header->width() / 2, 0));
    const QColor row0 = image.pixelColor(top), row1 = image.pixelColor(top + QPoint(0, 1)),
                 row2 = image.pixelColor(top + QPoint(0, 2));
    const QColor background(u"#191A1B"_s);
    const auto over = [&](int s, int under) { return s * opacity + under * (1 - opacity); };
    QVERIFY2(std::abs(row0.red() - over(strip.red(), background.red())) <= 2
                 && std::abs(row0.green() - over(strip.green(), background.green())) <= 2
                 && std::abs(row0.blue() - over(strip.blue(), background.blue())) <= 2,
             qPrintable(row0.name() + u" over "_s + strip.name()));
    QVERIFY2(row1 != row0 && row1 != background, qPrintable(row1.name()));
    QCOMPARE(row2, background);
}

WorkspaceTab webTab(const QUrl &url)
{
    WorkspaceTab tab = makeTab(TabKind::web, makeSession(u"page"_s, SessionType::web));
    tab.web()->url = url;
    return tab;
}

// The live state a health check reads, with nothing known of any host.
struct HealthSources {
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(u"defaults.conf"_s)};
    MonitoringThresholdStore thresholds{defaults};
    HostMetricsService metrics;
    TunnelsStore tunnels;
    TunnelManager manager{tunnels};
    ReachabilityCoordinator reachability{{}};
    HealthCheckService service{{&metrics, &thresholds, &tunnels, &manager, &reachability,
                                [] { return QList<kube::KubernetesPortForward>{}; }, [] { return false; },
                                [] { return QList<LiveRDPSession>{}; }}};
};

// A window's model and the health check's sources, as the dashboard panel is handed them.
struct HealthPanelServices {
    AppStateHarness harness;
    std::unique_ptr<AppState> state = harness.make();
    HealthSources sources;
    HostDashboardPanel::Services services = [this] {
        HostDashboardPanel::Services made;
        made.appState = state.get();
        made.health = &sources.service;
        return made;
    }();
};

QList<AuditEvent> auditFile(const QString &path)
{
    QList<AuditEvent> events;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return events;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (const auto event = AuditEvent::fromJsonLine(line))
            events.append(*event);
    return events;
}

} // namespace

// What the column shows for each kind of selected tab, and when it builds its panel anew.
class RightColumnRoutingTest : public QObject {
    Q_OBJECT
private slots:
    void choiceByTab_data()
    {
        QTest::addColumn<TabKind>("kind");
        QTest::addColumn<SessionType>("type");
        QTest::addColumn<int>("content");
        QTest::addColumn<QString>("reason");
        const auto none = int(RightColumnContent::noSession);
        const auto unavailable = int(RightColumnContent::unavailable);
        const QString local = u"Dashboard is not available\nfor local sessions."_s;
        const QString other = u"Dashboard is not available\nfor this session type."_s;
        QTest::newRow("ssh terminal") << TabKind::terminal << SessionType::ssh
                                      << int(RightColumnContent::hostDashboard) << QString();
        QTest::newRow("ssh sftp") << TabKind::sftp << SessionType::ssh << int(RightColumnContent::hostDashboard)
                                  << QString();
        QTest::newRow("local terminal") << TabKind::terminal << SessionType::local << unavailable << local;
        QTest::newRow("telnet terminal") << TabKind::terminal << SessionType::telnet << unavailable << other;
        QTest::newRow("rdp-typed terminal") << TabKind::terminal << SessionType::rdp << unavailable << other;
        QTest::newRow("rdp of any session") << TabKind::rdp << SessionType::ssh
                                            << int(RightColumnContent::remoteDesktopInfo) << QString();
        QTest::newRow("web") << TabKind::web << SessionType::web << int(RightColumnContent::webDashboard) << QString();
        QTest::newRow("cluster") << TabKind::kubernetes << SessionType::local
                                 << int(RightColumnContent::clusterInspector) << QString();
        QTest::newRow("yaml") << TabKind::kubernetesYAML << SessionType::local << none << QString();
        QTest::newRow("local files") << TabKind::localFiles << SessionType::local << none << QString();
        QTest::newRow("text file") << TabKind::localTextFile << SessionType::local << none << QString();
        QTest::newRow("host dashboard tab") << TabKind::dashboard << SessionType::ssh << none << QString();
    }

    void choiceByTab()
    {
        QFETCH(TabKind, kind);
        QFETCH(SessionType, type);
        QFETCH(int, content);
        QFETCH(QString, reason);
        const Session ssh = makeSession(u"other"_s, SessionType::ssh);
        const WorkspaceTab tab = makeTab(kind, makeSession(u"subject"_s, type));
        // Another open terminal never decides what a selected tab shows.
        const QList<WorkspaceTab> tabs{makeTab(TabKind::terminal, ssh), tab};
        const RightColumnChoice choice = chooseRightColumn(tabs, tab.id, TabKindRegistry::builtIn());
        QCOMPARE(int(choice.content), content);
        QCOMPARE(choice.reason, reason);
    }

    void nothingSelected()
    {
        const QList<WorkspaceTab> tabs{makeTab(TabKind::terminal, makeSession(u"a"_s, SessionType::ssh))};
        QCOMPARE(chooseRightColumn(tabs, std::nullopt, TabKindRegistry::builtIn()).content,
                 RightColumnContent::noSession);
        QCOMPARE(chooseRightColumn(tabs, QUuid::createUuid(), TabKindRegistry::builtIn()).content,
                 RightColumnContent::noSession);
        QCOMPARE(chooseRightColumn({}, std::nullopt, TabKindRegistry::builtIn()).content,
                 RightColumnContent::noSession);
    }

    // Two tabs of one session: the remote-desktop panel and the host dashboard are the session's,
    // so both tabs share one; each web tab has its own web dashboard.
    void subjectOfEachPanel_data()
    {
        QTest::addColumn<TabKind>("kind");
        QTest::addColumn<SessionType>("type");
        QTest::addColumn<bool>("shared");
        QTest::newRow("remote desktop") << TabKind::rdp << SessionType::rdp << true;
        QTest::newRow("host dashboard") << TabKind::terminal << SessionType::ssh << true;
        QTest::newRow("web dashboard") << TabKind::web << SessionType::web << false;
    }
    void subjectOfEachPanel()
    {
        QFETCH(TabKind, kind);
        QFETCH(SessionType, type);
        QFETCH(bool, shared);
        const Session session = makeSession(u"subject"_s, type);
        const QList<WorkspaceTab> tabs{makeTab(kind, session), makeTab(kind, session)};
        const RightColumnChoice first = chooseRightColumn(tabs, tabs[0].id, TabKindRegistry::builtIn());
        const RightColumnChoice second = chooseRightColumn(tabs, tabs[1].id, TabKindRegistry::builtIn());
        QVERIFY(!first.subject.isNull());
        QCOMPARE(first == second, shared);
    }

    // Two terminals of one host share its dashboard and its state; another host gets a new one.
    void panelFollowsItsSubject()
    {
        AppStateHarness harness;
        auto state = harness.make();
        const Session one = makeSession(u"one"_s, SessionType::ssh);
        const Session two = makeSession(u"two"_s, SessionType::ssh);
        const WorkspaceTab a = makeTab(TabKind::terminal, one);
        const WorkspaceTab b = makeTab(TabKind::sftp, one);
        const WorkspaceTab c = makeTab(TabKind::terminal, two);
        const WorkspaceTab k = makeTab(TabKind::kubernetes, makeSession(u"cluster"_s, SessionType::local));
        for (const WorkspaceTab &tab : {a, b, c, k})
            state->tabs().addTab(tab);
        int made = 0;
        RightDashboardContainer::Panels panels;
        panels[RightColumnContent::hostDashboard] = [&made](const RightColumnChoice &choice, QWidget *parent) {
            ++made;
            return new QLabel(choice.tab->session.name, parent);
        };
        RightDashboardContainer column(*state, TabKindRegistry::builtIn(), panels);
        column.show();
        state->tabs().setSelectedTabId(a.id);
        QCOMPARE(made, 1);
        QPointer<QWidget> first = column.panel();
        state->tabs().setSelectedTabId(b.id);
        QCOMPARE(made, 1);
        QCOMPARE(column.panel(), first.data());
        state->tabs().setSelectedTabId(c.id);
        QCOMPARE(made, 2);
        QVERIFY(first.isNull());
        QCOMPARE(qobject_cast<QLabel *>(column.panel())->text(), u"two"_s);
        // Without a factory of its own the cluster tab shows the placeholder, never a stale panel.
        state->tabs().setSelectedTabId(k.id);
        QCOMPARE(column.panel()->objectName(), u"DashboardNoSessionView"_s);
        state->tabs().setSelectedTabId(std::nullopt);
        const auto *none = qobject_cast<DashboardPlaceholder *>(column.panel());
        QVERIFY(none);
        QCOMPARE(none->title(), u"No session selected"_s);
        QCOMPARE(none->text(), u"Select an SSH session\nto view its dashboard."_s);
        // A session type without a dashboard says why under its own title.
        const WorkspaceTab l = makeTab(TabKind::terminal, makeSession(u"laptop"_s, SessionType::local));
        state->tabs().addTab(l);
        state->tabs().setSelectedTabId(l.id);
        const auto *unavailable = qobject_cast<DashboardPlaceholder *>(column.panel());
        QVERIFY(unavailable);
        QCOMPARE(unavailable->objectName(), u"DashboardUnavailableView"_s);
        QCOMPARE(unavailable->title(), u"Dashboard unavailable"_s);
        QCOMPARE(unavailable->text(), u"Dashboard is not available\nfor local sessions."_s);
        QCOMPARE(made, 2);
    }
};

// The web dashboard's addresses and actions.
// The room under the last block of a dashboard's scrolled column when the column is too short
// to stretch it.
int roomUnderColumn(QWidget &panel)
{
    panel.resize(260, 60);
    panel.show();
    if (!QTest::qWaitForWindowExposed(&panel))
        return -1;
    QCoreApplication::sendPostedEvents();
    int least = std::numeric_limits<int>::max();
    for (QScrollArea *scroll : panel.findChildren<QScrollArea *>()) {
        QWidget *content = scroll->widget();
        if (!content || !scroll->isVisible() || content->children().isEmpty())
            continue;
        // The lowest thing drawn: a shown widget with no shown widget inside it.
        int bottom = 0;
        for (QWidget *child : content->findChildren<QWidget *>()) {
            if (!child->isVisibleTo(content))
                continue;
            const auto inner = child->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
            if (std::any_of(inner.cbegin(), inner.cend(), [content](QWidget *w) { return w->isVisibleTo(content); }))
                continue;
            bottom = std::max(bottom, child->mapTo(content, QPoint(0, child->height())).y());
        }
        least = std::min(least, content->height() - bottom);
    }
    return least;
}

class WebDashboardTest : public QObject {
    Q_OBJECT
private slots:
    void addresses()
    {
        WebColumnInputs in;
        in.web.url = QUrl(u"https://admin:s3cret@grafana.internal:3000/d/x?q=1"_s);
        QCOMPARE(webURLText(in), u"https://grafana.internal:3000/d/x?q=1"_s);
        QCOMPARE(webSchemeText(in), u"HTTPS"_s);
        QCOMPARE(webLocalAddressText(in), u"grafana.internal:3000"_s);
        in.web.url = QUrl(u"http://grafana.internal/"_s);
        QCOMPARE(webLocalAddressText(in), u"grafana.internal"_s);
        QVERIFY(!webDestinationText(in));

        TunnelConfig tunnel;
        tunnel.bindAddress.clear();
        tunnel.localPort = u"8080"_s;
        tunnel.destinationPort = u"80"_s;
        in.tunnels = {tunnel};
        in.web.linkedTunnelId = tunnel.id;
        in.web.destinationAddress = u"10.0.0.5"_s;
        QCOMPARE(webLocalAddressText(in), u"127.0.0.1:8080"_s);
        // The tunnel names no destination: the tab's own stands.
        QCOMPARE(webDestinationText(in), u"10.0.0.5"_s);

        // The tab's own destination keeps its port; without one, the address alone.
        WebColumnInputs own;
        own.web.destinationAddress = u"10.0.0.5"_s;
        own.web.destinationPort = u"9090"_s;
        QCOMPARE(webDestinationText(own), u"10.0.0.5:9090"_s);
        own.web.destinationPort = QString();
        QCOMPARE(webDestinationText(own), u"10.0.0.5"_s);

        WebColumnInputs empty;
        QCOMPARE(webURLText(empty), QString());
        QCOMPARE(webSchemeText(empty), u"\u2014"_s);
        QCOMPARE(webLocalAddressText(empty), u"\u2014"_s);
    }

    // The tunnel's target session, else the tab's own: a tunnel whose target is gone falls back.
    void linkedSession()
    {
        const Session bastion = makeSession(u"bastion"_s, SessionType::ssh);
        const Session own = makeSession(u"grafana-host"_s, SessionType::ssh);
        TunnelConfig tunnel;
        tunnel.targetSessionId = bastion.id;
        WebColumnInputs in;
        in.tunnels = {tunnel};
        in.web.linkedTunnelId = tunnel.id;
        in.web.targetSessionId = own.id;
        const auto linked = [&in] {
            const std::optional<Session> session = webLinkedSession(in);
            return session ? session->id : QUuid();
        };
        in.sessions = {own, bastion};
        QCOMPARE(linked(), bastion.id);
        in.sessions = {own};
        QCOMPARE(linked(), own.id);
        in.tunnels = {};
        QCOMPARE(linked(), own.id);
        in.sessions = {bastion};
        QCOMPARE(linked(), QUuid());
    }

    void tunnelLooks_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("pill");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("color");
        using C = TunnelLifecycleState::Case;
        QTest::newRow("active") << int(C::active) << QString() << u"Active"_s << u"Active"_s << u"#34D399"_s;
        QTest::newRow("reconnecting") << int(C::reconnecting) << QString() << u"Active"_s << u"Active"_s
                                      << u"#34D399"_s;
        QTest::newRow("failed, no reason") << int(C::failed) << QString() << u"Error"_s << u"Failed"_s
                                           << u"#F87171"_s;
        QTest::newRow("failed") << int(C::failed) << u"port in use"_s << u"port in use"_s << u"port in use"_s
                                << u"#F87171"_s;
        QTest::newRow("starting") << int(C::starting) << QString() << u"\u2026"_s << u"\u2026"_s << u"#6E6E6E"_s;
        QTest::newRow("stopped") << int(C::stopped) << QString() << u"Idle"_s << u"Idle"_s << u"#6E6E6E"_s;
    }

    void tunnelLooks()
    {
        QFETCH(int, state);
        QFETCH(QString, reason);
        QFETCH(QString, pill);
        QFETCH(QString, card);
        QFETCH(QString, color);
        const WebTunnelLook look = webTunnelLook(TunnelLifecycleState{TunnelLifecycleState::Case(state), 1, reason});
        QCOMPARE(look.pillText, pill);
        QCOMPARE(look.cardText, card);
        QCOMPARE(look.colorHex, color);
    }

    // Only the page's own http or https address reaches the desktop, without its credentials.
    void openInBrowserHandsOnlyWebAddresses_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("opened");
        QTest::newRow("https with credentials") << u"https://bob:pw@app.internal:8443/x"_s
                                                << u"https://app.internal:8443/x"_s;
        QTest::newRow("http") << u"http://127.0.0.1:8080/"_s << u"http://127.0.0.1:8080/"_s;
        QTest::newRow("upper-case scheme") << u"HTTP://app.internal/"_s << u"http://app.internal/"_s;
        QTest::newRow("file") << u"file:///etc/passwd"_s << QString();
        QTest::newRow("javascript") << u"javascript:alert(1)"_s << QString();
        QTest::newRow("custom handler") << u"smb://fileserver/share"_s << QString();
        QTest::newRow("no host") << u"http:///path"_s << QString();
    }

    void openInBrowserHandsOnlyWebAddresses()
    {
        QFETCH(QString, page);
        QFETCH(QString, opened);
        AppStateHarness harness;
        auto state = harness.make();
        const WorkspaceTab tab = webTab(QUrl(u"https://start.internal/"_s));
        state->tabs().addTab(tab);
        state->tabs().setSelectedTabId(tab.id);
        // The page navigated on its own to the address under test.
        const auto own = state->webMirror().webTabState(tab.id);
        own->setCurrentURL(QUrl(page));
        state->webMirror().bindActiveWebState(own);
        OpenedURLs urls(everyScheme);
        WebDashboardPanel panel(tab.id, {state.get(), &harness.tunnels, &harness.tunnelManager, {}});
        panel.findChild<DashClickable *>(u"OpenInBrowser"_s)->click();
        if (opened.isEmpty())
            QVERIFY(urls.opened.isEmpty());
        else
            QCOMPARE(urls.opened, QList<QUrl>{QUrl(opened)});
    }

    // The address another web tab's page shows is never this tab's to open or copy.
    void anotherTabsPageIsNotOpened()
    {
        AppStateHarness harness;
        auto state = harness.make();
        const WorkspaceTab mine = webTab(QUrl(u"https://mine.internal/"_s));
        const WorkspaceTab other = webTab(QUrl(u"https://other.internal/"_s));
        state->tabs().addTab(mine);
        state->tabs().addTab(other);
        const auto otherState = state->webMirror().webTabState(other.id);
        otherState->setCurrentURL(QUrl(u"https://other.internal/elsewhere"_s));
        state->webMirror().bindActiveWebState(otherState);
        OpenedURLs urls(everyScheme);
        QStringList copied;
        WebDashboardPanel panel(mine.id, {state.get(), &harness.tunnels, &harness.tunnelManager,
                                          [&copied](const QString &text) { copied.append(text); }});
        panel.openInBrowser();
        panel.copyURL();
        QCOMPARE(urls.opened, QList<QUrl>{QUrl(u"https://mine.internal/"_s)});
        QCOMPARE(copied, QStringList{u"https://mine.internal/"_s});
        QVERIFY(panel.isCopied());
        // "Copied" shows at once; its highlight eases in over a tenth of a second and out again.
        const auto title = [&panel] {
            QStringList texts;
            for (QLabel *label : panel.findChild<QWidget *>(u"CopyURL"_s)->findChildren<QLabel *>())
                texts << label->text();
            return texts;
        };
        QVERIFY(title().contains(u"Copied"_s));
        QVERIFY(panel.copyHighlight() < 0.5);
        QElapsedTimer lit;
        lit.start();
        QTRY_COMPARE_WITH_TIMEOUT(panel.copyHighlight(), 1.0, 2000);
        QVERIFY2(lit.elapsed() >= 80, qPrintable(QString::number(lit.elapsed())));
        QTRY_VERIFY_WITH_TIMEOUT(!panel.isCopied(), 5000);
        QVERIFY(title().contains(u"Copy URL"_s));
        QTRY_COMPARE_WITH_TIMEOUT(panel.copyHighlight(), 0.0, 2000);
    }

    // The tint's strip lies over the header's top edge, 1.5 pt high.
    void headerStrip()
    {
        AppStateHarness harness;
        auto state = harness.make();
        WorkspaceTab tab = webTab(QUrl(u"http://127.0.0.1:3000/"_s));
        state->tabs().addTab(tab);
        WebDashboardPanel panel(tab.id, {state.get(), &harness.tunnels, &harness.tunnelManager, {}});
        panel.resize(300, 400);
        verifyTopStrip(panel, u"WebDashboardHeader"_s, QColor(u"#4ECDC4"_s), 0.72);
    }

    // The URL row takes two lines when the address needs them, broken inside it where it has
    // no word breaks, and ends in an ellipsis when two are not enough.
    void urlRowTakesTwoLines()
    {
        const QString longURL = u"https://grafana.internal:3000/d/abcdefghijkl/very-long-dashboard-name-for-the-"
                                "payments-team?orgId=1&from=now-6h&to=now&var-namespace=payments"_s;
        for (const auto &[address, lines, cut] :
             {std::tuple{u"https://grafana.internal/"_s, 1, false}, {u"https://grafana.internal:3000/d/abcdef"_s, 2, false},
              {longURL, 2, true}}) {
            AppStateHarness harness;
            auto state = harness.make();
            WorkspaceTab tab = webTab(QUrl(address));
            state->tabs().addTab(tab);
            WebDashboardPanel panel(tab.id, {state.get(), &harness.tunnels, &harness.tunnelManager, {}});
            panel.resize(260, 650);
            panel.show();
            QVERIFY(QTest::qWaitForWindowExposed(&panel));
            QLabel *value = nullptr;
            for (QLabel *candidate : panel.findChildren<QLabel *>(u"value"_s))
                if (candidate->parentWidget()->findChildren<QLabel *>().value(0)->text() == u"URL"_s)
                    value = candidate;
            QVERIFY(value);
            const QStringList shown = value->text().split(u'\n');
            QCOMPARE(shown.size(), lines);
            QVERIFY2(shown.first().startsWith(u"https://grafana.internal"_s), qPrintable(value->text()));
            QCOMPARE(shown.last().endsWith(u"\u2026"_s), cut);
            if (!cut)
                QCOMPARE(shown.join(QString()), address);
            for (const QString &line : shown)
                QVERIFY(value->fontMetrics().horizontalAdvance(line) <= value->contentsRect().width());
            QVERIFY(value->height() >= value->fontMetrics().lineSpacing() * lines);
            if (cut)
                saveShot(panel, u"web-dashboard-long-url"_s);
        }
    }

    void tunnelSectionAndSettings()
    {
        AppStateHarness harness;
        auto state = harness.make();
        TunnelConfig tunnel;
        tunnel.label = u"grafana"_s;
        tunnel.localPort = u"3000"_s;
        tunnel.destinationAddress = u"grafana.svc"_s;
        tunnel.destinationPort = u"3000"_s;
        harness.tunnels.setTunnels({tunnel});
        WorkspaceTab tab = webTab(QUrl(u"http://127.0.0.1:3000/"_s));
        tab.web()->linkedTunnelId = tunnel.id;
        state->tabs().addTab(tab);
        WebDashboardPanel panel(tab.id, {state.get(), &harness.tunnels, &harness.tunnelManager, {}});
        QVERIFY(panel.findChild<QWidget *>(u"TunnelCard"_s));
        // The header pill: a 5-point dot, 4 points before the word, in the state's colour.
        auto *pill = panel.findChild<DashStatusPill *>(u"TunnelStatePill"_s);
        QVERIFY(pill);
        QCOMPARE(pill->text(), u"Idle"_s);
        pill->resize(pill->sizeHint());
        PaintRecording painted(pill->size());
        pill->render(&painted);
        QCOMPARE(painted.texts(), QStringList{u"Idle"_s});
        const QColor grey(u"#6E6E6E"_s);
        const QList<PaintedItem> dots = painted.fills(grey);
        QCOMPARE(dots.size(), 1);
        QCOMPARE(dots.first().bounds, QRectF(6, pill->height() / 2.0 - 2.5, 5, 5));
        QCOMPARE(painted.text(u"Idle"_s)->color, grey);
        QVERIFY(qAbs(painted.text(u"Idle"_s)->bounds.left() - (dots.first().bounds.right() + 4)) < 1);
        QColor tint = grey;
        tint.setAlphaF(0.1f);
        QCOMPARE(painted.fills(tint).size(), 1);
        // The column as a 1000x650 and a 1600x1000 window give it.
        for (const QSize size : {QSize(260, 650), QSize(320, 1000)}) {
            panel.resize(size);
            panel.show();
            QTest::qWait(20);
            saveShot(panel, u"web-dashboard-tunnel-%1x%2"_s.arg(size.width()).arg(size.height()));
        }
        panel.hide();
        panel.findChild<DashClickable *>(u"OpenTunnelSettings"_s)->click();
        QCOMPARE(state->navigation().take<TunnelNavigation>(), TunnelNavigation{tunnel.id});

        // The tunnel is removed: a notice, no pill and no settings action.
        harness.tunnels.setTunnels({});
        QCOMPARE(panel.findChild<QWidget *>(u"TunnelNotice"_s)->findChildren<QLabel *>().last()->text(),
                 u"Tunnel entity missing"_s);
        QVERIFY(!panel.findChild<DashStatusPill *>(u"TunnelStatePill"_s));
        QVERIFY(!panel.findChild<DashClickable *>(u"OpenTunnelSettings"_s));
    }

    // The host the tunnel runs through: the linked tunnel's session, else the tab's own, else the
    // tunnel's direct host; its facts below it, and its row opening and selecting the session.
    void forwardingHostSection()
    {
        AppStateHarness harness;
        auto state = harness.make();
        Session bastion = makeSession(u"bastion"_s, SessionType::ssh, u"bastion.internal"_s);
        bastion.username.clear();
        bastion.port = 2222;
        bastion.environment = EnvironmentID::prod;
        // A local session carries an environment too; its pill names that, not "LOCAL".
        Session jump = makeSession(u"jump"_s, SessionType::local, u"jump.internal"_s);
        jump.environment = EnvironmentID::staging;
        state->inventory().setSessions({bastion, jump});
        const auto pairs = [](const QWidget &panel) {
            QStringList rows;
            for (QLabel *value : panel.findChildren<QLabel *>(u"value"_s)) {
                const QString label = value->parentWidget()->findChildren<QLabel *>().value(0)->text();
                if (label == u"SSH"_s || label == u"Port"_s || label == u"Host"_s)
                    rows << label + u'=' + value->toolTip();
            }
            return rows;
        };
        const auto titled = [](const QWidget &panel) {
            for (QLabel *label : panel.findChildren<QLabel *>(u"DashSectionLabel"_s))
                if (label->text() == u"FORWARDING HOST"_s)
                    return true;
            return false;
        };
        const auto texts = [](const QWidget &panel) {
            QStringList all;
            for (QLabel *label : panel.findChildren<QLabel *>())
                all << label->text();
            return all;
        };

        // Through the linked tunnel: its session, the empty user name before "@", the port shown.
        TunnelConfig viaSession;
        viaSession.label = u"grafana"_s;
        viaSession.targetSessionId = bastion.id;
        TunnelConfig direct;
        direct.label = u"db"_s;
        direct.useDirectHost = true;
        direct.directHost = u"db.internal"_s;
        TunnelConfig directNoHost = direct;
        directNoHost.id = QUuid::createUuid();
        directNoHost.directHost.clear();
        TunnelConfig plain;
        plain.label = u"plain"_s;
        harness.tunnels.setTunnels({viaSession, direct, directNoHost, plain});
        const auto tabWith = [&](const std::optional<QUuid> &tunnel, const std::optional<QUuid> &session) {
            WorkspaceTab tab = webTab(QUrl(u"http://127.0.0.1:3000/"_s));
            tab.web()->linkedTunnelId = tunnel;
            tab.web()->targetSessionId = session;
            state->tabs().addTab(tab);
            return tab.id;
        };
        {
            WebDashboardPanel panel(tabWith(viaSession.id, std::nullopt),
                                    {state.get(), &harness.tunnels, &harness.tunnelManager, {}});
            QVERIFY(titled(panel));
            QCOMPARE(pairs(panel), (QStringList{u"SSH=@bastion.internal"_s, u"Port=2222"_s}));
            auto *row = panel.findChild<DashClickable *>(u"ForwardingHostRow"_s);
            QVERIFY(row);
            QCOMPARE(row->findChild<QLabel *>(u"DashboardEnvPill"_s)->text(), u"PROD"_s);
            panel.resize(260, 650);
            panel.show();
            QVERIFY(QTest::qWaitForWindowExposed(&panel));
            saveShot(panel, u"web-dashboard-forwarding-host"_s);
            row->click();
            QCOMPARE(state->navigation().selectedSessionIds(), QSet<QUuid>{bastion.id});
        }
        {
            // The tab's own session, without a tunnel; port 22 is not shown.
            WebDashboardPanel panel(tabWith(std::nullopt, jump.id),
                                    {state.get(), &harness.tunnels, &harness.tunnelManager, {}});
            QCOMPARE(pairs(panel), QStringList{u"SSH=ops@jump.internal"_s});
            auto *row = panel.findChild<DashClickable *>(u"ForwardingHostRow"_s);
            QCOMPARE(row->findChild<QLabel *>(u"DashboardEnvPill"_s)->text(), u"STAGING"_s);
            state->navigation().setSelectedSessionIds({});
            row->click();
            QCOMPARE(state->navigation().selectedSessionIds(), QSet<QUuid>{jump.id});
        }
        {
            WebDashboardPanel panel(tabWith(direct.id, std::nullopt),
                                    {state.get(), &harness.tunnels, &harness.tunnelManager, {}});
            QVERIFY(titled(panel));
            QVERIFY(texts(panel).contains(u"Direct host"_s));
            QVERIFY(!panel.findChild<DashClickable *>(u"ForwardingHostRow"_s));
            QCOMPARE(pairs(panel), QStringList{u"Host=@db.internal"_s});
        }
        {
            WebDashboardPanel panel(tabWith(directNoHost.id, std::nullopt),
                                    {state.get(), &harness.tunnels, &harness.tunnelManager, {}});
            QVERIFY(texts(panel).contains(u"Direct host"_s));
            QVERIFY(pairs(panel).isEmpty());
        }
        {
            // Neither a session nor a direct host: not even the title.
            WebDashboardPanel panel(tabWith(plain.id, std::nullopt),
                                    {state.get(), &harness.tunnels, &harness.tunnelManager, {}});
            QVERIFY(!titled(panel));
            QVERIFY(!texts(panel).contains(u"Direct host"_s));
        }
    }

    // The tunnel card and the host row show their chevron only while hovered, keeping its place;
    // the host's name takes the tint.
    void hoverShowsTheChevrons()
    {
        AppStateHarness harness;
        auto state = harness.make();
        const Session host = makeSession(u"bastion"_s, SessionType::ssh);
        state->inventory().setSessions({host});
        TunnelConfig tunnel;
        tunnel.label = u"grafana"_s;
        tunnel.targetSessionId = host.id;
        harness.tunnels.setTunnels({tunnel});
        WorkspaceTab tab = webTab(QUrl(u"http://127.0.0.1:3000/"_s));
        tab.web()->linkedTunnelId = tunnel.id;
        state->tabs().addTab(tab);
        WebDashboardPanel panel(tab.id, {state.get(), &harness.tunnels, &harness.tunnelManager, {}});
        const auto hover = [](QWidget *row, QEvent::Type type) {
            if (type == QEvent::Enter) {
                QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
                QApplication::sendEvent(row, &enter);
            } else {
                QEvent leave(QEvent::Leave);
                QApplication::sendEvent(row, &leave);
            }
        };
        panel.resize(240, 700);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        for (const QString &name : {u"TunnelCard"_s, u"ForwardingHostRow"_s}) {
            auto *row = panel.findChild<DashClickable *>(name);
            QVERIFY2(row, qPrintable(name));
            auto *chevron = row->findChild<QLabel *>(u"HoverChevron"_s);
            QVERIFY(chevron);
            QVERIFY(chevron->pixmap().isNull());
            const QSize place = chevron->size();
            // The background's tint shows away from the row's texts.
            const QPoint spot(row->width() / 2, 2);
            const QRgb before = row->grab().toImage().pixel(spot * row->devicePixelRatio());
            hover(row, QEvent::Enter);
            QVERIFY(!chevron->pixmap().isNull());
            QVERIFY2(row->grab().toImage().pixel(spot * row->devicePixelRatio()) != before, qPrintable(name));
            hover(row, QEvent::Leave);
            QVERIFY(chevron->pixmap().isNull());
            QCOMPARE(chevron->size(), place);
        }
        auto *hostRow = panel.findChild<DashClickable *>(u"ForwardingHostRow"_s);
        auto *name = hostRow->findChild<QLabel *>(u"ForwardingHostName"_s);
        QVERIFY(name->styleSheet().contains(u"#E8E8E8"_s));
        hover(hostRow, QEvent::Enter);
        QVERIFY(name->styleSheet().contains(u"#4ECDC4"_s));
        hover(hostRow, QEvent::Leave);
        QVERIFY(name->styleSheet().contains(u"#E8E8E8"_s));
    }
};

// The host dashboard: its tunnels' order and words, and the audited health check.
class HostColumnTest : public QObject {
    Q_OBJECT
private slots:
    void linkedTunnelsInStateOrder()
    {
        const QUuid host = QUuid::createUuid();
        using C = TunnelLifecycleState::Case;
        QList<TunnelConfig> saved;
        QList<UnifiedTunnel> unified;
        const QList<std::pair<QString, C>> rows{{u"A"_s, C::stopped}, {u"B"_s, C::active},   {u"C"_s, C::failed},
                                                {u"D"_s, C::reconnecting}, {u"E"_s, C::active}, {u"F"_s, C::stopped}};
        for (const auto &[label, state] : rows) {
            TunnelConfig tunnel;
            tunnel.label = label;
            saved.append(tunnel);
            UnifiedTunnel entry;
            entry.id = tunnel.id;
            entry.state.state = state;
            entry.metadata = SshTunnelMetadata{host, {}, TunnelForwardingType::local, TunnelOwnerKind::manual};
            unified.append(entry);
        }
        // A tunnel of another host and an entry whose tunnel is gone add nothing.
        TunnelConfig elsewhere;
        saved.append(elsewhere);
        UnifiedTunnel other;
        other.id = elsewhere.id;
        other.state.state = C::active;
        other.metadata = SshTunnelMetadata{QUuid::createUuid(), {}, TunnelForwardingType::local, {}};
        unified.append(other);
        UnifiedTunnel gone;
        gone.metadata = SshTunnelMetadata{host, {}, TunnelForwardingType::local, {}};
        unified.append(gone);

        ConnectivityRegistry registry;
        registry.addSource([unified] { return unified; });
        registry.rebuild();
        QStringList order;
        for (const TunnelConfig &tunnel : sortedLinkedTunnels(saved, registry.tunnels(host)))
            order.append(tunnel.label);
        QCOMPARE(order, (QStringList{u"B"_s, u"D"_s, u"E"_s, u"C"_s, u"A"_s, u"F"_s}));
        QCOMPARE(moreTunnelsText(int(order.size()) - 4), u"+ 2 more tunnels"_s);
        QCOMPARE(moreTunnelsText(1), u"+ 1 more tunnel"_s);
        QCOMPARE(moreTunnelsText(0), QString());
    }

    void tunnelRowWords()
    {
        TunnelConfig tunnel;
        tunnel.localPort = u"8080"_s;
        tunnel.destinationAddress = u"dbhost"_s;
        tunnel.destinationPort = u"5432"_s;
        QCOMPARE(tunnelRowText(tunnel, TunnelLifecycleState::active()),
                 u"Active \u00B7 Local :8080 \u2192 dbhost:5432"_s);
        QCOMPARE(tunnelRowText(tunnel, TunnelLifecycleState{TunnelLifecycleState::Case::reconnecting, 3, {}}),
                 u"Connecting \u00B7 Local :8080 \u2192 dbhost:5432"_s);
        tunnel.type = TunnelForwardingType::dynamic;
        tunnel.destinationAddress.clear();
        QCOMPARE(tunnelRowText(tunnel, std::nullopt), u"Idle \u00B7 Dynamic :8080"_s);
    }

    // The completion record carries the check's outcome: a warning or a critical host fails; a
    // check that could not tell the host's health still ran, and is an info record.
    void completionRecords_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("severity");
        QTest::addColumn<int>("result");
        QTest::newRow("healthy") << int(HealthStatus::healthy) << int(AuditSeverity::info)
                                 << int(AuditResult::success);
        QTest::newRow("warning") << int(HealthStatus::warning) << int(AuditSeverity::warning)
                                 << int(AuditResult::failure);
        QTest::newRow("critical") << int(HealthStatus::critical) << int(AuditSeverity::critical)
                                  << int(AuditResult::failure);
        QTest::newRow("unknown") << int(HealthStatus::unknown) << int(AuditSeverity::info)
                                 << int(AuditResult::success);
    }

    void completionRecords()
    {
        QFETCH(int, status);
        QFETCH(int, severity);
        QFETCH(int, result);
        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath(u"defaults.conf"_s));
        AuditLogStore audit(std::nullopt, defaults);
        const Session host = makeSession(u"db-1"_s, SessionType::ssh);
        auditHealthCheckCompleted(audit, host, HealthStatus(status));
        QTRY_COMPARE(audit.recentEvents().size(), 1);
        const AuditEvent &event = audit.recentEvents().first();
        QCOMPARE(int(event.severity), severity);
        QCOMPARE(int(event.result), result);
        const QString raw = healthStatuses.toRaw(HealthStatus(status));
        QCOMPARE(event.details, (QMap<QString, QString>{{u"status"_s, raw}}));
        QCOMPARE(event.message, u"Health check completed: "_s + raw + u" for 'db-1'"_s);
    }

    // A click runs the check, shows it, and the audit file holds its start and its real end.
    void healthCheckIsAuditedWithItsOutcome()
    {
        AppStateHarness harness;
        auto state = harness.make();
        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath(u"defaults.conf"_s));
        const QString file = dir.filePath(u"audit.log.jsonl"_s);
        auto audit = std::make_unique<AuditLogStore>(file, defaults);
        // Nothing is known of the host, so the check cannot tell its health.
        HealthSources sources;
        HealthCheckService &health = sources.service;
        const Session host = makeSession(u"db-1"_s, SessionType::ssh);
        HostDashboardPanel::Services services;
        services.appState = state.get();
        services.health = &health;
        services.audit = audit.get();
        HostDashboardPanel panel(host, services);
        auto *button = panel.findChild<DashboardHealthCheckButton *>();
        QCOMPARE(button->text(), u"Check Health"_s);
        QCOMPARE(button->iconName(), u"stethoscope"_s);
        button->click();
        QTRY_VERIFY(panel.isRunningHealthCheck());
        QVERIFY(panel.isShowingHealthCheck());
        // While the check runs the bar's button spins and cannot start a second one.
        button = panel.findChild<DashboardHealthCheckButton *>();
        QVERIFY(button->isRunning());
        QVERIFY(!button->isEnabled());
        QTRY_VERIFY(!panel.isRunningHealthCheck());
        QTRY_VERIFY(!panel.findChild<DashboardHealthCheckButton *>()->isRunning());
        QCOMPARE(panel.healthReport()->overallStatus, HealthStatus::unknown);
        QCOMPARE(panel.lastHealthStatus(), HealthStatus::unknown);
        audit.reset(); // everything written
        const QList<AuditEvent> events = auditFile(file);
        QCOMPARE(events.size(), 2);
        QCOMPARE(events[0].action, u"health_check_started"_s);
        QCOMPARE(events[0].result, AuditResult::started);
        QCOMPARE(events[0].environment, u"DEV"_s);
        QVERIFY(events[0].details.isEmpty());
        QCOMPARE(events[1].action, u"health_check_completed"_s);
        QCOMPARE(events[1].details.value(u"status"_s), u"unknown"_s);
        QCOMPARE(events[1].severity, AuditSeverity::info);
        QCOMPARE(events[1].result, AuditResult::success);
        QCOMPARE(events[1].targetId, host.id);
    }

    // The overview's issues: counts of the host's visible critical and warning issues, the first
    // two of them in the store's order, a jump to each one's place and a link to the full list.
    void hostIssuesSectionCountsListsAndJumps()
    {
        AppStateHarness harness;
        auto state = harness.make();
        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath(u"defaults.conf"_s));
        defaults.setValue(IssuesStore::ignoredIdsKey(), QStringList{u"ignored"_s});
        IssuesStore store(defaults);
        QList<AppIssue> reported;
        store.addFeed(IssueFeedStep::hostMetrics, [&reported] { return reported; });
        const Session host = makeSession(u"db-1"_s, SessionType::ssh);
        const auto issue = [](const QString &id, IssueSeverity severity, std::optional<QUuid> target,
                              HealthTargetType type) {
            AppIssue made;
            made.id = id;
            made.title = u"Title "_s + id;
            made.severity = severity;
            made.targetId = target;
            made.targetType = type;
            return made;
        };
        // Nothing that concerns the host: no section, not even its separator.
        reported = {issue(u"t1"_s, IssueSeverity::critical, QUuid::createUuid(), HealthTargetType::tunnel)};
        store.merge();
        HostDashboardPanel::Services services;
        services.appState = state.get();
        services.issues = &store;
        HostDashboardPanel panel(host, services);
        QVERIFY(!panel.findChild<QWidget *>(u"HostIssues"_s));

        using N = IssueNavigationTarget;
        AppIssue raw = issue(u"c1"_s, IssueSeverity::critical, host.id, HealthTargetType::host);
        raw.navigationTarget = N{N::HostDashboard{host.id, DashboardSection::raw}};
        reported = {
            // A host issue naming no host is listed here, and a tunnel issue aimed at this session;
            // another host's issue is not.
            issue(u"w1"_s, IssueSeverity::warning, std::nullopt, HealthTargetType::host),
            issue(u"w2"_s, IssueSeverity::warning, QUuid::createUuid(), HealthTargetType::host),
            raw,
            issue(u"c2"_s, IssueSeverity::critical, host.id, HealthTargetType::tunnel),
            issue(u"c3"_s, IssueSeverity::critical, host.id, HealthTargetType::host),
            issue(u"ignored"_s, IssueSeverity::critical, host.id, HealthTargetType::host),
            issue(u"i1"_s, IssueSeverity::info, host.id, HealthTargetType::host),
            issue(u"t2"_s, IssueSeverity::warning, QUuid::createUuid(), HealthTargetType::tunnel),
        };
        store.merge();
        const auto section = [&panel] { return panel.findChild<QWidget *>(u"HostIssues"_s); };
        QTRY_VERIFY(section());
        QStringList badges;
        for (const QLabel *badge : section()->findChildren<QLabel *>(u"HostIssueBadge"_s)) {
            badges << badge->text() + u' ' + (badge->styleSheet().contains(u"#F87171"_s) ? u"red"_s : u"amber"_s);
            // A capsule: corners of half its height.
            QVERIFY2(badge->styleSheet().contains(u"border-radius: %1px"_s.arg(badge->sizeHint().height() / 2)),
                     qPrintable(badge->styleSheet()));
        }
        QCOMPARE(badges, (QStringList{u"3 red"_s, u"1 amber"_s}));
        QStringList titles;
        for (const QLabel *title : section()->findChildren<QLabel *>(u"HostIssueTitle"_s))
            titles << title->text();
        QCOMPARE(titles, (QStringList{u"Title c1"_s, u"Title c2"_s}));
        panel.resize(360, 650);
        test::saveShot(panel, u"host-issues"_s);
        // Only the issue with a navigation target has a jump; it opens the raw section.
        const QList<QPushButton *> jumps = section()->findChildren<QPushButton *>(u"HostIssueJump"_s);
        QCOMPARE(jumps.size(), 1);
        QCOMPARE(jumps.first()->toolTip(), u"Open Monitoring"_s);
        jumps.first()->click();
        QCOMPARE(state->navigation().selectedMonitoringTarget(), MonitoringTarget::host(host.id));
        QCOMPARE(state->navigation().selectedMonitoringSection(), MonitoringSection::raw);
        QCOMPARE(state->navigation().sidebarSection(), SidebarSection::monitoring);
        section()->findChild<QPushButton *>(u"AllIssues"_s)->click();
        QCOMPARE(state->navigation().sidebarSection(), SidebarSection::issues);

        // Only info issues: no badge; without a window neither button shows.
        reported = {issue(u"i1"_s, IssueSeverity::info, host.id, HealthTargetType::host)};
        reported.first().navigationTarget = raw.navigationTarget;
        store.merge();
        HostDashboardPanel::Services bare;
        bare.issues = &store;
        HostDashboardPanel alone(host, bare);
        QWidget *infoOnly = alone.findChild<QWidget *>(u"HostIssues"_s);
        QVERIFY(infoOnly);
        QVERIFY(infoOnly->findChildren<QLabel *>(u"HostIssueBadge"_s).isEmpty());
        QVERIFY(infoOnly->findChildren<QPushButton *>().isEmpty());
        QCOMPARE(infoOnly->findChild<QLabel *>(u"HostIssueTitle"_s)->text(), u"Title i1"_s);
    }

    // A jump to a place other than a host's section goes where the issues list would go: a
    // tunnel's issue leaves the request for its tunnel.
    void hostIssueJumpFollowsEveryTarget()
    {
        AppStateHarness harness;
        auto state = harness.make();
        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath(u"defaults.conf"_s));
        IssuesStore store(defaults);
        const Session host = makeSession(u"db-1"_s, SessionType::ssh);
        const QUuid tunnel = QUuid::createUuid();
        AppIssue down;
        down.id = u"tunnel-down"_s;
        down.title = u"Tunnel down"_s;
        down.severity = IssueSeverity::critical;
        down.targetId = host.id;
        down.targetType = HealthTargetType::tunnel;
        down.navigationTarget = IssueNavigationTarget{IssueNavigationTarget::Tunnel{tunnel}};
        store.addFeed(IssueFeedStep::hostMetrics, [down] { return QList<AppIssue>{down}; });
        store.merge();
        HostDashboardPanel::Services services;
        services.appState = state.get();
        services.issues = &store;
        HostDashboardPanel panel(host, services);
        QWidget *section = nullptr;
        QTRY_VERIFY((section = panel.findChild<QWidget *>(u"HostIssues"_s)));
        auto *jump = section->findChild<QPushButton *>(u"HostIssueJump"_s);
        QVERIFY(jump);
        QCOMPARE(jump->toolTip(), down.navigationTarget->actionTitle());
        jump->click();
        QCOMPARE(state->navigation().take<TunnelNavigation>(), TunnelNavigation{tunnel});
    }

    // The environment pill is a capsule at any height: 5 pt of room beside its title and 2 pt
    // above and below, its corners clear, its outline faint.
    void environmentPillIsACapsule()
    {
        const std::unique_ptr<QLabel> pill(dashboardEnvPill(u"STAGING"_s, u"#4A90D9"_s, nullptr));
        QCOMPARE(pill->text(), u"STAGING"_s);
        const QFontMetricsF metrics(pill->font());
        QCOMPARE(pill->sizeHint(), QSize(int(std::ceil(metrics.horizontalAdvance(u"STAGING"_s))) + 10,
                                         int(std::ceil(metrics.height())) + 4));
        pill->resize(pill->sizeHint());
        QImage image(pill->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        pill->render(&image, {}, {}, QWidget::DrawChildren);
        const int mid = image.height() / 2;
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
        QCOMPARE(image.pixelColor(image.width() - 1, image.height() - 1).alpha(), 0);
        // The left end: the outline over the fill, well short of the full colour.
        const QColor edge = image.pixelColor(0, mid);
        QVERIFY2(edge.alpha() > 40 && edge.alpha() < 140, qPrintable(QString::number(edge.alpha())));
        // Between title and outline only the fill: 12 % of the colour.
        const QColor inside = image.pixelColor(3, mid);
        QVERIFY2(qAbs(inside.alphaF() - 0.12) < 0.03, qPrintable(QString::number(inside.alphaF())));
        // Stored colours are read as the app's hex texts: no "#" needed, stray blanks ignored.
        for (const QString &stored : {u"4A90D9"_s, u" #4a90d9 "_s}) {
            setDashboardEnvPill(pill.get(), u"DEV"_s, stored);
            QCOMPARE(pill->palette().color(QPalette::WindowText).name(), u"#4a90d9"_s);
        }
    }

    // The sub-tab bar: the tabs in order, the chosen one semibold and light on its rounded
    // ground, the others regular and grey on none, all at 10.5 pt; a click names its tab, the
    // chosen one's too; the pointer over a tab changes nothing, not even its shape. Raw values
    // match their titles exactly.
    void subTabBar()
    {
        QCOMPARE(dashboardViewTabs.fromRaw(u"Overview"), DashboardViewTab::overview);
        QCOMPARE(dashboardViewTabs.fromRaw(u"overview"), std::nullopt);
        QCOMPARE(dashboardViewTabs.fromRaw(u"Runbooks"), DashboardViewTab::runbooks);

        DashboardTabBar bar(DashboardViewTab::overview);
        QList<DashboardViewTab> clicked;
        connect(&bar, &DashboardTabBar::selected, this, [&clicked](DashboardViewTab tab) { clicked << tab; });
        const QList<QPushButton *> buttons = bar.findChildren<QPushButton *>();
        QStringList titles;
        for (const QPushButton *button : buttons)
            titles << button->text();
        QCOMPARE(titles, (QStringList{u"Overview"_s, u"Linked"_s, u"Runbooks"_s}));
        const auto looksChosen = [](const QPushButton *button, bool chosen) {
            QCOMPARE(designSize(button->font()), 10.5);
            QCOMPARE(button->font().weight(), chosen ? QFont::DemiBold : QFont::Normal);
            const QString style = button->styleSheet();
            QVERIFY2(style.contains(chosen ? u"#E8E8E8"_s : u"#A0A0A0"_s), qPrintable(style));
            QVERIFY2(style.contains(u"border-radius: 5px"_s), qPrintable(style));
            QVERIFY2(style.contains(chosen ? dashRgba(u"#34373F"_s, 0.5) : u"transparent"_s), qPrintable(style));
            QVERIFY2(!style.contains(u":hover"_s), qPrintable(style));
            QCOMPARE(button->cursor().shape(), Qt::ArrowCursor);
        };
        looksChosen(buttons[0], true);
        looksChosen(buttons[1], false);
        if (QTest::currentTestFailed())
            return;

        buttons[1]->click();
        QCOMPARE(clicked, QList<DashboardViewTab>{DashboardViewTab::linked});
        QCOMPARE(bar.selection(), DashboardViewTab::linked);
        looksChosen(buttons[0], false);
        looksChosen(buttons[1], true);
        if (QTest::currentTestFailed())
            return;
        buttons[1]->click();
        QCOMPARE(clicked, (QList<DashboardViewTab>{DashboardViewTab::linked, DashboardViewTab::linked}));

        // On the panel's ground, a rule half a point high at half strength along the bottom:
        // one device pixel at a quarter of the rule's colour.
        bar.resize(300, bar.sizeHint().height());
        const QImage image = bar.grab().toImage();
        QCOMPARE(image.pixelColor(image.width() - 4, image.height() - 2), QColor(0x19, 0x1A, 0x1B));
        const QColor rule = image.pixelColor(image.width() - 4, image.height() - 1);
        QVERIFY2(qAbs(rule.red() - 32) <= 1 && qAbs(rule.blue() - 36) <= 1, qPrintable(rule.name()));
    }

    // Choosing the sub-tab on show again leaves the panel as it is: the same widgets.
    void choosingTheShownSubTabKeepsTheContent()
    {
        AppStateHarness harness;
        auto state = harness.make();
        HostDashboardPanel::Services services;
        services.appState = state.get();
        HostDashboardPanel panel(makeSession(u"db-1"_s, SessionType::ssh), services);
        panel.resize(240, 400);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        const QPointer<QScrollArea> scroll = panel.findChild<QScrollArea *>();
        QVERIFY(scroll);
        panel.findChild<QPushButton *>(u"Overview"_s)->click();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(scroll);
        QCOMPARE(panel.findChildren<QScrollArea *>().size(), 1);
        QCOMPARE(panel.dashboardTab(), DashboardViewTab::overview);
    }

    // The header's "Open" button is outlined by half a point inside its edge: the edge pixel
    // takes about half of the line's 60 % over the fill, and the pixel inside it the fill alone.
    void openButtonHasAHalfPointOutline()
    {
        HealthPanelServices f;
        HostDashboardPanel panel(makeSession(u"db-1"_s, SessionType::ssh), f.services);
        auto *open = panel.findChild<QPushButton *>(u"OpenInMonitoring"_s);
        QVERIFY(open);
        panel.resize(300, 400);
        saveShot(panel, u"host-column-open-button"_s);
        QCOMPARE(open->text(), u"Open"_s);
        QCOMPARE(open->toolTip(), u"Open in Monitoring"_s);
        open->resize(open->sizeHint());
        QImage image(open->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        open->render(&image, {}, {}, QWidget::DrawChildren);
        // How far a pixel has gone from the fill towards the line's colour.
        const auto share = [](const QColor &pixel) {
            const QColor fill(u"#191A1B"_s), line(u"#34373F"_s);
            return (pixel.greenF() - fill.greenF()) / (line.greenF() - fill.greenF());
        };
        const int mid = image.height() / 2;
        const QColor edge = image.pixelColor(0, mid);
        QVERIFY2(share(edge) > 0.1 && share(edge) < 0.45, qPrintable(edge.name())); // a full point reaches 0.6
        const QColor inside = image.pixelColor(1, mid);
        QVERIFY2(qAbs(share(inside)) < 0.05, qPrintable(inside.name()));
        QCOMPARE(open->sizeHint().height(), std::max(9, open->fontMetrics().height()) + 6);
    }

    // The overview and the Linked tree end with at least 16 pt of room, on the host's
    // column and on a web tab's.
    void columnsEndWithRoom()
    {
        AppStateHarness harness;
        auto state = harness.make();
        const Session host = makeSession(u"db-1"_s, SessionType::ssh);
        HostDashboardPanel::Services services;
        services.appState = state.get();
        for (DashboardViewTab tab : {DashboardViewTab::overview, DashboardViewTab::linked}) {
            HostDashboardPanel panel(host, services);
            panel.selectTab(tab);
            const int room = roomUnderColumn(panel);
            QVERIFY2(room >= 16, qPrintable(QString::number(room)));
        }
        const WorkspaceTab web = webTab(QUrl(u"https://grafana.internal/"_s));
        state->tabs().addTab(web);
        for (DashboardViewTab tab : {DashboardViewTab::overview, DashboardViewTab::linked}) {
            WebDashboardPanel panel(web.id, {state.get(), &harness.tunnels, &harness.tunnelManager, {}});
            panel.selectTab(tab);
            const int room = roomUnderColumn(panel);
            // The overview: the actions' own 16 pt of padding and at least 16 pt after them.
            const int least = tab == DashboardViewTab::overview ? 32 : 16;
            QVERIFY2(room >= least, qPrintable(QString::number(room)));
        }
    }

    // The probe line: a green circle, the inventory's age, a faint middle dot and the
    // reading's age; a running linked tunnel leads with a circle in its colour.
    void probeLineAndTunnelCircles()
    {
        const Session host = makeSession(u"db-1"_s, SessionType::ssh);
        HostInventoryService inventories;
        HostMetricsService metrics;
        HostInventory inventory;
        inventory.id = host.id;
        inventory.probedAt = QDateTime::currentDateTimeUtc().addSecs(-240);
        inventories.setInventory(host.id, inventory);
        HostRuntimeMetrics reading;
        reading.collectedAt = QDateTime::currentDateTimeUtc();
        metrics.seed(host.id, MetricsProbeState::available(reading), std::nullopt);
        TunnelsStore tunnels;
        TunnelConfig tunnel;
        tunnel.label = u"pg"_s;
        tunnel.localPort = u"5432"_s;
        tunnels.setTunnels({tunnel});
        TunnelManager manager{tunnels};
        manager.lifecycleStates.insert(tunnel.id, TunnelLifecycleState::active());
        UnifiedTunnel entry;
        entry.id = tunnel.id;
        entry.state = TunnelLifecycleState::active();
        entry.metadata = SshTunnelMetadata{host.id, {}, TunnelForwardingType::local, TunnelOwnerKind::manual};
        ConnectivityRegistry registry;
        registry.addSource([entry] { return QList<UnifiedTunnel>{entry}; });
        registry.rebuild();
        HostDashboardPanel::Services services;
        services.inventory = &inventories;
        services.metrics = &metrics;
        services.tunnels = &tunnels;
        services.tunnelManager = &manager;
        services.connectivity = &registry;
        HostDashboardPanel panel(host, services);
        const auto text = [&panel](const QString &name) {
            auto *label = panel.findChild<QLabel *>(name);
            return label ? label->text() : QString();
        };
        QCOMPARE(text(u"ProbeStatus"_s), u"Probed 4m ago"_s);
        QCOMPARE(text(u"ProbeStatusSeparator"_s), u"\u00B7"_s);
        QCOMPARE(text(u"ProbeStatusMetrics"_s), u"Metrics just now"_s);
        QVERIFY(panel.findChild<QLabel *>(u"ProbeStatusSeparator"_s)->styleSheet().contains(u"#34373F"_s));
        QWidget *line = panel.findChild<QLabel *>(u"ProbeStatus"_s)->parentWidget();
        QList<DashCircle *> circles;
        for (QWidget *w : line->findChildren<QWidget *>(u"DashCircle"_s))
            circles.append(static_cast<DashCircle *>(w));
        QVERIFY(!circles.isEmpty());
        for (DashCircle *circle : circles)
            QCOMPARE(circle->diameter(), 5);
        const auto green = std::find_if(circles.cbegin(), circles.cend(), [](DashCircle *c) {
            return c->color().rgb() == QColor(u"#34C759"_s).rgb() && qAbs(c->color().alphaF() - 0.75) < 0.01;
        });
        QVERIFY(green != circles.cend());
        QWidget *row = panel.findChild<QWidget *>(u"LinkedTunnelRow"_s);
        QVERIFY(row);
        auto *lead = static_cast<DashCircle *>(row->findChild<QWidget *>(u"DashCircle"_s));
        QVERIFY(lead);
        QCOMPARE(lead->diameter(), 5);
        QCOMPARE(lead->color(), dashColor(u"#34C759"_s, 0.9));
        // In the column's width both ages show whole.
        panel.resize(260, 420);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        for (const QString &name : {u"ProbeStatus"_s, u"ProbeStatusMetrics"_s}) {
            auto *label = panel.findChild<QLabel *>(name);
            QVERIFY2(label->width() >= label->fontMetrics().horizontalAdvance(label->toolTip()),
                     qPrintable(name + u" "_s + QString::number(label->width())));
        }
        saveShot(panel, u"host-column-probe-line"_s);
    }

    // The column's grid order, and the disk's detail that names the root filesystem.
    void usageCardsInGridOrder()
    {
        HostRuntimeMetrics reading;
        reading.diskUsedGB = 1200;
        reading.diskTotalGB = 2000;
        QStringList labels;
        const QList<DashboardCardData> cards = resourceUsageCards({std::nullopt, false, reading});
        for (const DashboardCardData &card : cards)
            labels.append(card.label);
        QCOMPARE(labels, (QStringList{u"CPU"_s, u"RAM"_s, u"GPU"_s, u"Disk"_s}));
        QCOMPARE(cards.last().valueText, u"1.2 TB"_s);
        QCOMPARE(cards.last().detail, u"of 2.0 TB \u00B7 / root"_s);
        // While probing the reading is not shown, nor its total.
        HostInventory inventory;
        inventory.diskSummary = u"1.8T total"_s;
        const QList<DashboardCardData> probing = resourceUsageCards({inventory, true, std::nullopt});
        QCOMPARE(probing.last().valueText, u"\u2014"_s);
        QCOMPARE(probing.last().detail, u"1.8T total"_s);
    }

    // A new reading updates the cards in place: the same widgets show the new value, which
    // fades in; a PROD gate swaps them for the notice and back without losing them.
    void usageUpdateKeepsTheCards()
    {
        const Session host = makeSession(u"db-1"_s, SessionType::ssh);
        HostMetricsService metrics;
        HostRuntimeMetrics reading;
        reading.sessionId = host.id;
        reading.cpuUsagePercent = 12;
        metrics.seed(host.id, MetricsProbeState::available(reading), std::nullopt);
        HostDashboardPanel::Services services;
        services.metrics = &metrics;
        HostDashboardPanel panel(host, services);
        panel.resize(240, 600);
        const QList<DashUsageCard *> before = panel.findChildren<DashUsageCard *>();
        QCOMPARE(before.size(), 4);
        DashUsageCard *cpu = panel.findChild<DashUsageCard *>(u"usageCard-CPU"_s);
        const QString oldValue = cpu->data().valueText;
        const auto *check = panel.findChild<DashboardHealthCheckButton *>();

        reading.cpuUsagePercent = 87;
        metrics.seed(host.id, MetricsProbeState::available(reading), std::nullopt);
        QCOMPARE(panel.findChildren<DashUsageCard *>(), before);
        QCOMPARE(panel.findChild<DashboardHealthCheckButton *>(), check);
        QVERIFY(cpu->data().valueText != oldValue);
        QCOMPARE(cpu->shownValue(), cpu->data().valueText);
        QVERIFY(cpu->valueProgress() < 1);
        QTRY_COMPARE(cpu->valueProgress(), 1.0);
        // A card whose value did not change does not fade.
        QCOMPARE(panel.findChild<DashUsageCard *>(u"usageCard-RAM"_s)->valueProgress(), 1.0);

        metrics.seed(host.id, MetricsProbeState::plain(MetricsProbeState::Plain::blockedProdAuth), std::nullopt);
        QVERIFY(!panel.findChild<QWidget *>(u"ProdAuthNotice"_s)->isHidden());
        QVERIFY(cpu->parentWidget()->isHidden());
        metrics.seed(host.id, MetricsProbeState::available(reading), std::nullopt);
        QVERIFY(panel.findChild<QWidget *>(u"ProdAuthNotice"_s)->isHidden());
        QCOMPARE(panel.findChildren<DashUsageCard *>(), before);
        // Leaving the overview and coming back keeps them as well.
        panel.selectTab(DashboardViewTab::linked);
        panel.selectTab(DashboardViewTab::overview);
        QCOMPARE(panel.findChildren<DashUsageCard *>(), before);
        QVERIFY(!cpu->isHidden());
    }

    // Each usage card opens the host's monitoring page at its own section; without a window
    // model the cards stay clickable and a click does nothing.
    void usageCardsOpenTheirSections()
    {
        AppStateHarness harness;
        auto state = harness.make();
        const Session host = makeSession(u"db-1"_s, SessionType::ssh);
        HostDashboardPanel::Services services;
        services.appState = state.get();
        HostDashboardPanel panel(host, services);
        const QList<std::pair<QString, MonitoringSection>> cards{{u"CPU"_s, MonitoringSection::cpu},
                                                                 {u"RAM"_s, MonitoringSection::ram},
                                                                 {u"GPU"_s, MonitoringSection::gpu},
                                                                 {u"Disk"_s, MonitoringSection::disk}};
        for (const auto &[label, section] : cards) {
            state->navigation().setSelectedMonitoringSection(MonitoringSection::overview);
            panel.findChild<DashUsageCard *>(u"usageCard-"_s + label)->click();
            QCOMPARE(state->navigation().selectedMonitoringTarget(), MonitoringTarget::host(host.id));
            QCOMPARE(state->navigation().selectedMonitoringSection(), section);
        }
        HostDashboardPanel alone(host, HostDashboardPanel::Services{});
        for (DashUsageCard *card : alone.findChildren<DashUsageCard *>()) {
            QVERIFY(card->isClickable());
            card->click();
        }
    }

    // New readings redraw the panel without moving the reader: the overview stays scrolled
    // where it was and the Runbooks sub-tab keeps its one list.
    void redrawKeepsScrollAndRunbooks()
    {
        AppStateHarness harness;
        auto state = harness.make();
        const Session host = makeSession(u"db-1"_s, SessionType::ssh);
        HostMetricsService metrics;
        HostRuntimeMetrics reading;
        reading.sessionId = host.id;
        reading.cpuUsagePercent = 12;
        metrics.seed(host.id, MetricsProbeState::available(reading), std::nullopt);
        int made = 0;
        HostDashboardPanel::Services services;
        services.appState = state.get();
        services.metrics = &metrics;
        services.makeRunbooks = [&made](const Session &, QWidget *parent) -> QWidget * {
            ++made;
            auto *list = new QLabel(u"runbooks"_s, parent);
            list->setObjectName(u"RunbookList"_s);
            return list;
        };
        HostDashboardPanel panel(host, services);
        panel.resize(240, 260);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QScrollBar *bar = panel.findChild<QScrollArea *>()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 40);
        bar->setValue(bar->maximum());
        const int scrolled = bar->value();

        reading.cpuUsagePercent = 55;
        metrics.seed(host.id, MetricsProbeState::available(reading), std::nullopt);
        QScrollBar *redrawn = panel.findChild<QScrollArea *>()->verticalScrollBar();
        QVERIFY(redrawn != bar);
        QTRY_COMPARE(redrawn->value(), scrolled);

        panel.selectTab(DashboardViewTab::runbooks);
        auto *list = panel.findChild<QLabel *>(u"RunbookList"_s);
        QVERIFY(list);
        QTRY_VERIFY(list->isVisible());
        metrics.seed(host.id, MetricsProbeState::available(reading), std::nullopt);
        reading.cpuUsagePercent = 70;
        metrics.seed(host.id, MetricsProbeState::available(reading), std::nullopt);
        QCOMPARE(made, 1);
        QCOMPARE(panel.findChild<QLabel *>(u"RunbookList"_s), list);
        QTRY_VERIFY(list->isVisible());
        // Another sub-tab starts at its top.
        panel.selectTab(DashboardViewTab::overview);
        QVERIFY(!list->isVisible());
        QCOMPARE(panel.findChild<QScrollArea *>()->verticalScrollBar()->value(), 0);
    }

    // A rename reaches the open summary at once, without reopening it.
    void renameReachesTheSummary()
    {
        AppStateHarness harness;
        auto state = harness.make();
        Session host = makeSession(u"db-1"_s, SessionType::ssh);
        state->addSession(host);
        state->tabs().addTab(WorkspaceTab::make(host.id, host, TabKind::terminal));
        HostDashboardPanel::Services services;
        services.appState = state.get();
        HostDashboardPanel panel(host, services);
        QCOMPARE(panel.findChild<QLabel *>(u"HostName"_s)->text(), u"db-1"_s);
        host.name = u"db-primary"_s;
        state->updateSession(host);
        QCOMPARE(panel.session().name, u"db-primary"_s);
        QTRY_COMPARE(panel.findChild<QLabel *>(u"HostName"_s)->text(), u"db-primary"_s);
    }

    // The title carries the session's own icon, which turns to the distribution's logo once
    // the inventory names one.
    void titleShowsTheSessionIcon()
    {
        const Session host = makeSession(u"db-1"_s, SessionType::ssh);
        HostInventoryService inventories;
        HostDashboardPanel::Services services;
        services.inventory = &inventories;
        HostDashboardPanel panel(host, services);
        QCOMPARE(panel.findChild<SessionIconView *>(u"HostIcon"_s)->look().kind, SessionIconLook::Kind::symbol);
        // A symbol keeps the icon's own grey; the environment shows in the pill beside it.
        QCOMPARE(panel.findChild<SessionIconView *>(u"HostIcon"_s)->look().colourHex, u"#A0A0A0"_s);
        QVERIFY(host.environmentColorHex() != u"#A0A0A0"_s);
        HostInventory inventory;
        inventory.distro = u"Ubuntu 22.04.4 LTS"_s;
        inventory.probedAt = QDateTime::currentDateTimeUtc();
        inventories.setInventory(host.id, inventory);
        const SessionIconLook look = panel.findChild<SessionIconView *>(u"HostIcon"_s)->look();
        QCOMPARE(look.kind, SessionIconLook::Kind::distroAsset);
        QCOMPARE(look.name, u"distro_ubuntu"_s);
    }

    // A remote desktop's Windows logo fills the icon's square, as images do; a symbol keeps to
    // 0.85 of it.
    void iconLooksFillTheirSquare()
    {
        const auto inked = [](const SessionIconLook &look) {
            QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            SessionIconView::paint(painter, QRectF(0, 0, 20, 20), look, 1.0);
            painter.end();
            QRect box;
            for (int y = 0; y < 20; ++y)
                for (int x = 0; x < 20; ++x)
                    if (qAlpha(image.pixel(x, y)) > 0)
                        box |= QRect(x, y, 1, 1);
            return box;
        };
        const Session desktop = makeSession(u"win-1"_s, SessionType::rdp, u"10.0.0.7"_s);
        const QRect logo = inked(sessionIconLook(desktop, nullptr, nullptr));
        QCOMPARE(logo, QRect(0, 0, 20, 20));
        const Session shell = makeSession(u"box"_s, SessionType::telnet, u"10.0.0.8"_s);
        const QRect glyph = inked(sessionIconLook(shell, nullptr, nullptr));
        QVERIFY2(glyph.width() <= 18 && glyph.height() <= 18, qPrintable(u"%1x%2"_s.arg(glyph.width()).arg(glyph.height())));
    }

    // New PROD access probes the PROD host of a panel on screen again (its inventory is dropped
    // first); a hidden panel and a STAGING host keep what they have.
    void prodAccessReprobesOnlyAShownProdHost()
    {
        Session prod = makeSession(u"db-1"_s, SessionType::ssh, u"127.0.0.1"_s);
        prod.port = test::freeLoopbackPort(); // nothing listens: the new probe fails at once
        prod.environment = EnvironmentID::prod;
        Session staging = prod;
        staging.id = QUuid::createUuid();
        staging.environment = EnvironmentID::staging;
        HostInventoryService inventories;
        HostMetricsService metrics;
        ProdAccessState prodAccess(true);
        HostDashboardPanel::Services services;
        services.inventory = &inventories;
        services.metrics = &metrics;
        services.prodAccess = &prodAccess;
        HostDashboardPanel prodPanel(prod, services);
        HostDashboardPanel stagingPanel(staging, services);
        const auto known = [&inventories](const Session &s) { return inventories.inventories().contains(s.id); };
        const auto seed = [&] {
            for (const Session &s : {prod, staging}) {
                HostInventory inventory;
                inventory.id = s.id;
                inventory.probedAt = QDateTime::currentDateTimeUtc();
                inventories.setInventory(s.id, inventory);
            }
        };
        seed();
        emit prodAccess.authGenerationChanged();
        QVERIFY(known(prod));

        prodPanel.show();
        stagingPanel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&prodPanel));
        QTRY_VERIFY_WITH_TIMEOUT(!inventories.isProbing(prod.id) && metrics.inFlight().isEmpty(), 60000);
        seed();
        emit prodAccess.authGenerationChanged();
        QVERIFY(!known(prod));
        QVERIFY(known(staging));
        QTRY_VERIFY_WITH_TIMEOUT(!inventories.isProbing(prod.id) && metrics.inFlight().isEmpty(), 60000);
    }

    // The panel probes its host each time it comes on screen: a host whose probe failed while
    // the panel was away is probed again when it shows once more.
    void probesEachTimeItComesOnScreen()
    {
        Session host = makeSession(u"db-2"_s, SessionType::ssh, u"127.0.0.1"_s);
        host.port = test::freeLoopbackPort(); // nothing listens: each probe fails at once
        HostInventoryService inventories;
        HostMetricsService metrics;
        HostDashboardPanel::Services services;
        services.inventory = &inventories;
        services.metrics = &metrics;
        HostDashboardPanel panel(host, services);
        QSignalSpy started(&metrics, &HostMetricsService::inFlightChanged);
        const auto settled = [&] { return !inventories.isProbing(host.id) && metrics.inFlight().isEmpty(); };
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QVERIFY(!started.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(settled(), 60000);
        panel.hide();
        started.clear();
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QVERIFY(!started.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(settled(), 60000);
    }

    // Realistic figures of big hosts fit the cards of the 240-pt column: no value and no detail
    // is cut.
    void usageCardsFitTheColumn_data()
    {
        QTest::addColumn<HostRuntimeMetrics>("reading");
        QTest::addColumn<bool>("probing");
        const auto reading = [](double cpu, double ramUsed, double ramTotal, double diskUsed, double diskTotal,
                                GpuInfo gpu) {
            HostRuntimeMetrics m;
            m.cpuUsagePercent = cpu;
            m.ramUsedGB = ramUsed;
            m.ramTotalGB = ramTotal;
            m.diskUsedGB = diskUsed;
            m.diskTotalGB = diskTotal;
            m.gpuInfo = gpu;
            m.collectedAt = QDateTime::currentDateTimeUtc();
            return m;
        };
        QTest::newRow("GPU server") << reading(100, 756.3, 1007.7, 252, 999, {GpuInfo::SmiAvailable{
                                                   87, 10240, 81920, u"550.54.15"_s, u"NVIDIA H100"_s}})
                                    << false;
        QTest::newRow("storage host") << reading(7, 12.4, 64, 14800, 15360, {GpuInfo::DriverNoTools{
                                                     u"GA102"_s, u"535.104"_s}})
                                      << false;
        QTest::newRow("cluster node") << reading(61, 0.5, 3.8, 0.4, 29.4, {GpuInfo::K8sOnly{u"8"_s}}) << false;
        QTest::newRow("probing") << HostRuntimeMetrics{} << true;
    }

    void usageCardsFitTheColumn()
    {
        QFETCH(HostRuntimeMetrics, reading);
        QFETCH(bool, probing);
        const Session host = makeSession(u"gpu-node-07.prod-east"_s, SessionType::ssh);
        HostInventory inventory;
        inventory.cpuCores = 64;
        inventory.ramGB = 1007.7;
        inventory.gpuModel = u"NVIDIA H100 80GB HBM3"_s;
        inventory.diskSummary = u"1.8T total, 1.2T free"_s;
        inventory.probedAt = QDateTime::currentDateTimeUtc();
        HostInventoryService inventories;
        inventories.setInventory(host.id, inventory);
        HostMetricsService metrics;
        reading.sessionId = host.id;
        metrics.seed(host.id,
                     probing ? MetricsProbeState::plain(MetricsProbeState::Plain::probing)
                             : MetricsProbeState::available(reading),
                     std::nullopt);
        HostDashboardPanel::Services services;
        services.inventory = &inventories;
        services.metrics = &metrics;
        HostDashboardPanel panel(host, services);
        // Short enough for the scroll bar to take its share of the width.
        panel.resize(240, 320);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        auto *scroll = panel.findChild<QScrollArea *>();
        QTRY_VERIFY(scroll && scroll->verticalScrollBar()->isVisible());
        const QList<DashUsageCard *> cards = panel.findChildren<DashUsageCard *>();
        QCOMPARE(cards.size(), 4);
        for (const DashUsageCard *card : cards) {
            const QString label = card->data().label;
            // Two cards share the row: each takes half the column, less the insets.
            QVERIFY2(card->width() >= 90, qPrintable(label));
            const double room = card->width() - 20;
            const QString value = card->data().valueText;
            QVERIFY2(QFontMetricsF(card->valueFont()).horizontalAdvance(value) <= room,
                     qPrintable(label + u": "_s + value));
            QCOMPARE(card->shownValue(), value);
            if (card->data().detail) {
                const QStringList lines = card->detailLines();
                QVERIFY2(lines.size() <= 2, qPrintable(label));
                // Broken at spaces or after a slash, nothing left out.
                QCOMPARE(lines.join(QString()).remove(u' '), QString(*card->data().detail).remove(u' '));
                const QFont detailFont = [&] {
                    QFont f = card->font();
                    f.setPixelSize(10);
                    return f;
                }();
                for (const QString &line : lines)
                    QVERIFY2(QFontMetricsF(detailFont).horizontalAdvance(line) <= room, qPrintable(line));
                // The card is tall enough for the lines it draws.
                QVERIFY(card->height() >= card->heightForWidth(card->width()));
            }
        }
        if (probing)
            QVERIFY(panel.findChild<QWidget *>(u"ProbingIndicator"_s));
    }

    // A value too long even at 80 % is cut at its end, a detail after its second line, and the
    // card's tooltip then holds both whole; a card without an action is plain.
    void longTextsAreCut()
    {
        const QString driver = u"Driver 550.54.15-open-kernel-module (dkms build), no smi"_s;
        DashboardCardData data{u"cpu"_s, u"CPU"_s, u"123456789 percent"_s, 0.5, u"#0A84FF"_s, driver, {}};
        DashUsageCard card(data, {});
        card.resize(104, card.heightForWidth(104));
        QCOMPARE(card.valueFont().pixelSize(), 14); // 80 % of 17, rounded up
        QVERIFY(card.shownValue().endsWith(u"\u2026"_s));
        QCOMPARE(card.detailLines().size(), 2);
        QVERIFY(card.detailLines().last().endsWith(u"\u2026"_s));
        QVERIFY(card.cutTextTip().contains(u"123456789 percent"_s));
        QVERIFY(card.cutTextTip().contains(driver));
        QVERIFY(!card.isClickable());
        QVERIFY(card.testAttribute(Qt::WA_TransparentForMouseEvents));
        data.valueText = u"37%"_s;
        data.detail = u"64 cores"_s;
        DashUsageCard fits(data, [] {});
        fits.resize(104, fits.heightForWidth(104));
        QCOMPARE(fits.valueFont().pixelSize(), 17);
        QCOMPARE(fits.shownValue(), u"37%"_s);
        QVERIFY(fits.cutTextTip().isEmpty());
    }

    // How a usage card draws its figure: the value white while a fraction is known and grey
    // without one, the fill over the track as wide as the fraction, and only a clickable card
    // lit by the pointer (brighter background, tinted outline and chevron).
    void usageCardLook_data()
    {
        QTest::addColumn<std::optional<double>>("fraction");
        QTest::addColumn<bool>("clickable");
        QTest::addColumn<bool>("hovered");
        QTest::newRow("no figure") << std::optional<double>() << false << false;
        QTest::newRow("zero") << std::optional(0.0) << false << false;
        QTest::newRow("full") << std::optional(1.0) << false << false;
        QTest::newRow("clickable, resting") << std::optional(0.5) << true << false;
        QTest::newRow("clickable, hovered") << std::optional(0.5) << true << true;
        QTest::newRow("plain, pointer over it") << std::optional(0.5) << false << true;
    }
    void usageCardLook()
    {
        QFETCH(std::optional<double>, fraction);
        QFETCH(bool, clickable);
        QFETCH(bool, hovered);
        const QString tint = u"#0A84FF"_s;
        DashUsageCard card({u"cpu"_s, u"CPU"_s, u"42%"_s, fraction, tint, std::nullopt, {}},
                           clickable ? std::function<void()>([] {}) : std::function<void()>());
        card.resize(160, card.heightForWidth(160));
        if (hovered) {
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QCoreApplication::sendEvent(&card, &enter);
        }
        PaintRecording painted(card.size());
        card.render(&painted);

        QCOMPARE(painted.text(u"42%"_s)->color, QColor(fraction ? u"#E8E8E8"_s : u"#6E6E6E"_s));
        QCOMPARE(painted.text(u"CPU"_s)->color, QColor(u"#A0A0A0"_s));
        const bool lit = clickable && hovered;
        QCOMPARE(painted.fills(dashboardColor(u"#191A1B"_s, lit ? 0.9 : 0.6)).size(), 1);
        const QColor outline = lit ? dashboardColor(tint, 0.35) : dashboardColor(u"#34373F"_s, 0.4);
        QVERIFY(std::ranges::any_of(painted.of(PaintedItem::Kind::stroke),
                                    [&](const PaintedItem &s) { return s.color.rgba() == outline.rgba(); }));
        // The track is the full inner width; the fill starts at its left edge.
        const QList<PaintedItem> tracks = painted.fills(dashboardColor(u"#34373F"_s, 0.5));
        QCOMPARE(tracks.size(), 1);
        QCOMPARE(tracks.first().bounds.width(), 140.0);
        QCOMPARE(tracks.first().bounds.height(), 4.0);
        const QList<PaintedItem> fills = painted.fills(dashboardColor(tint, 0.85));
        if (fraction && *fraction > 0) {
            QCOMPARE(fills.size(), 1);
            QCOMPARE(fills.first().bounds.left(), tracks.first().bounds.left());
            QCOMPARE(fills.first().bounds.width(), 140.0 * *fraction);
        } else {
            QVERIFY(fills.isEmpty());
        }
        // The symbol, and the chevron of a clickable card.
        QCOMPARE(painted.of(PaintedItem::Kind::pixmap).size(), clickable ? 2 : 1);
        // Without a detail the card keeps 12 points for it below the bar.
        QCOMPARE(card.heightForWidth(160), int(std::ceil(tracks.first().bounds.bottom() + 5 + 12 + 10)));
    }

    // A clicked card goes dark again once the pointer leaves it: a click gives it no focus
    // to stay lit by, while Tab still reaches it.
    void clickedUsageCardGoesDarkWhenLeft()
    {
        int clicks = 0;
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *field = new QLineEdit;
        layout->addWidget(field);
        auto *cardWidget = new DashUsageCard({u"cpu"_s, u"CPU"_s, u"42%"_s, 0.5, u"#0A84FF"_s, std::nullopt, {}},
                                             [&clicks] { ++clicks; });
        layout->addWidget(cardWidget);
        DashUsageCard &card = *cardWidget;
        window.resize(200, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        field->setFocus();
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(&card, &enter);
        QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(clicks, 1);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&card, &leave);
        PaintRecording painted(card.size());
        card.render(&painted);
        QCOMPARE(painted.fills(dashboardColor(u"#191A1B"_s, 0.6)).size(), 1);
        QVERIFY(card.focusPolicy() & Qt::TabFocus);
    }

    // A one-line text too long for the column is shortened with an ellipsis, never clipped
    // mid-character: at the end for rows, in the middle for info values; wrapped texts are left alone.
    void narrowTextsEndInAnEllipsis()
    {
        QWidget column;
        auto *layout = new QVBoxLayout(&column);
        const QString row = u"Active \u00B7 Local :5432 \u2192 db.internal.example.com:5432"_s;
        QLabel *shrinking = dashShrinking(dashText(row, 10, u"#34C759"_s, &column));
        layout->addWidget(shrinking);
        QWidget *info = dashInfoRow(u"Destination"_s, u"grafana.monitoring.svc.cluster.local:3000"_s, &column);
        layout->addWidget(info);
        QWidget *wrapped = dashInfoRow(u"URL"_s, u"http://127.0.0.1:3000/d/abc/overview?orgId=1"_s, &column);
        auto *url = wrapped->findChild<QLabel *>(u"value"_s);
        url->setWordWrap(true);
        layout->addWidget(wrapped);
        column.resize(160, 200);
        column.show();
        QVERIFY(QTest::qWaitForWindowExposed(&column));
        QVERIFY(shrinking->text().endsWith(u"\u2026"_s));
        QVERIFY(shrinking->fontMetrics().horizontalAdvance(shrinking->text()) <= shrinking->contentsRect().width());
        QCOMPARE(shrinking->toolTip(), row);
        const QString value = info->findChild<QLabel *>(u"value"_s)->text();
        QVERIFY2(value.contains(u"\u2026"_s) && value.endsWith(u":3000"_s), qPrintable(value));
        QCOMPARE(url->text(), u"http://127.0.0.1:3000/d/abc/overview?orgId=1"_s);
        // Wide enough again, the whole text is back.
        column.resize(600, 200);
        QTRY_COMPARE(shrinking->text(), row);
    }

    // While a probe runs the header turns a busy mark and the refresh button is dimmed and off.
    void probingHeader()
    {
        const Session host = makeSession(u"db-1"_s, SessionType::ssh);
        HostMetricsService metrics;
        HostDashboardPanel::Services services;
        services.metrics = &metrics;
        HostDashboardPanel panel(host, services);
        QVERIFY(!panel.findChild<QWidget *>(u"ProbingIndicator"_s));
        QVERIFY(panel.findChild<QPushButton *>(u"RefreshMetrics"_s)->isEnabled());
        metrics.seed(host.id, MetricsProbeState::plain(MetricsProbeState::Plain::probing), std::nullopt);
        QTRY_VERIFY(panel.findChild<QWidget *>(u"ProbingIndicator"_s));
        auto *refresh = panel.findChild<QPushButton *>(u"RefreshMetrics"_s);
        QVERIFY(!refresh->isEnabled());
        const QImage dimmed = refresh->icon().pixmap(10, 10, QIcon::Disabled).toImage();
        int alpha = 0;
        for (int y = 0; y < dimmed.height(); ++y)
            for (int x = 0; x < dimmed.width(); ++x)
                alpha = std::max(alpha, qAlpha(dimmed.pixel(x, y)));
        QVERIFY2(alpha > 80 && alpha < 120, qPrintable(QString::number(alpha))); // 40 % of the grey
    }

    // The environment's strip lies over the header's top edge, 1.5 pt high, stronger for PROD.
    void summaryHeaderStrip()
    {
        for (const auto &[environment, opacity] : {std::pair{EnvironmentID::prod, 0.9}, {EnvironmentID::dev, 0.72}}) {
            Session host = makeSession(u"db-1"_s, SessionType::ssh);
            host.environment = environment;
            HostDashboardPanel panel(host, HostDashboardPanel::Services{});
            panel.resize(300, 400);
            verifyTopStrip(panel, u"HostDashboardHeader"_s, QColor(host.environmentColorHex()), opacity);
        }
    }

    void noWindowModelRunsNothing()
    {
        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath(u"defaults.conf"_s));
        AuditLogStore audit(std::nullopt, defaults);
        HealthSources sources;
        HealthCheckService &health = sources.service;
        HostDashboardPanel::Services services;
        services.health = &health;
        services.audit = &audit;
        HostDashboardPanel panel(makeSession(u"db-1"_s, SessionType::ssh), services);
        QVERIFY(!panel.findChild<QPushButton *>(u"OpenInMonitoring"_s));
        panel.runHealthCheck();
        QVERIFY(panel.isShowingHealthCheck());
        QVERIFY(!panel.isRunningHealthCheck());
        QVERIFY(!panel.healthReport());
        QTest::qWait(0);
        QVERIFY(audit.recentEvents().isEmpty());
    }

    // A second check clears the shown report but keeps the last status on the button until it
    // ends; closing the sheet meanwhile leaves the check running, and its report still lands.
    void secondCheckKeepsTheLastStatusUntilItEnds()
    {
        HealthPanelServices f;
        HostDashboardPanel panel(makeSession(u"db-1"_s, SessionType::ssh), f.services);
        panel.runHealthCheck();
        QTRY_VERIFY(!panel.isRunningHealthCheck());
        QCOMPARE(panel.lastHealthStatus(), std::optional(HealthStatus::unknown));

        panel.runHealthCheck();
        QVERIFY(panel.isRunningHealthCheck());
        QVERIFY(!panel.healthReport());
        QCOMPARE(panel.lastHealthStatus(), std::optional(HealthStatus::unknown));
        auto *sheet = panel.window()->findChild<HealthCheckSheet *>();
        QVERIFY(sheet);
        const QList<QToolButton *> buttons = sheet->findChildren<QToolButton *>();
        const auto close = std::find_if(buttons.begin(), buttons.end(),
                                        [](const QToolButton *b) { return b->toolTip() == u"Close"_s; });
        QVERIFY(close != buttons.end());
        (*close)->click();
        QVERIFY(!panel.isShowingHealthCheck());
        QVERIFY(panel.isRunningHealthCheck());
        QTRY_VERIFY(!panel.isRunningHealthCheck());
        QVERIFY(panel.healthReport());
        QVERIFY(!panel.isShowingHealthCheck());
    }
};

// An inspector's shell is a terminal tab of its own that runs the command's program; nothing is
// typed into a shell.
class ShellTabTest : public QObject {
    Q_OBJECT
private slots:
    void programTabRunsTheArguments()
    {
        AppStateHarness harness;
        auto state = harness.make();
        const QStringList program{u"kubectl"_s, u"debug"_s, u"node/$(id)"_s, u"-it"_s, u"--image=busybox"_s};
        const qsizetype before = state->tabs().activeTabs().size();
        state->openProgram(u"node: $(id)"_s, {terminalProgramCommand(program.first(), program.mid(1)), {}, {}, false, std::nullopt});
        state->openProgram(u"node: w2"_s, {terminalProgramCommand(u"kubectl"_s, {}), {}, {}, false, std::nullopt});
        const QList<WorkspaceTab> tabs = state->tabs().activeTabs().mid(before);
        QCOMPARE(tabs.size(), 2);
        const WorkspaceTab first = tabs.first();
        QCOMPARE(first.kind(), TabKind::terminal);
        QCOMPARE(first.session.type, SessionType::local);
        QCOMPARE(first.session.name, u"node: $(id)"_s);
        QVERIFY(state->terminals().program(first.session.id));
        QCOMPARE(state->terminals().program(first.session.id)->command.arguments, program.mid(1));
        const auto *terminal = state->terminals().find(first.session.id);
        QVERIFY(!terminal || !terminal->pendingCommand);
        QVERIFY(tabs.last().id != first.id);
        QCOMPARE(state->tabs().selectedTabId(), tabs.last().id);
        // Closing the tab leaves nothing for a later tab of the same id.
        state->closeTab(first.id, true);
        QVERIFY(!state->terminals().program(first.session.id));
    }
};

// The inspector's place beside a cluster tab.
class InspectorContainerTest : public QObject {
    Q_OBJECT
private slots:
    void showsTheClustersInspectedObject()
    {
        KubernetesStore store;
        K8sInspectorStore inspector(store);
        const QUuid cluster = QUuid::createUuid();
        int hidden = 0;
        KubernetesInspectorContainer::Services services;
        services.inspector = &inspector;
        services.hideColumn = [&hidden] { ++hidden; };
        services.makeInspector = [](const QUuid &, QWidget *parent, std::function<void()>) {
            return new QLabel(u"inspector"_s, parent);
        };
        KubernetesInspectorContainer container(cluster, services);
        QVERIFY(container.showsEmptyState());
        inspector.inspect({QUuid::createUuid(), K8sResource::pods, u"x"_s});
        QVERIFY(container.showsEmptyState()); // another cluster's object
        inspector.inspect({cluster, K8sResource::pods, u"x"_s});
        QVERIFY(!container.showsEmptyState());
        container.closeInspector();
        QVERIFY(!inspector.inspected());
        QCOMPARE(hidden, 1);
        QVERIFY(container.showsEmptyState());

        // Shown, the column fades out before it is hidden; the inspector empties at once and a
        // second close meanwhile hides it once.
        inspector.inspect({cluster, K8sResource::pods, u"x"_s});
        container.resize(240, 400);
        container.show();
        QVERIFY(QTest::qWaitForWindowExposed(&container));
        container.closeInspector();
        QVERIFY(!inspector.inspected());
        QVERIFY(container.isClosing());
        QCOMPARE(hidden, 1);
        container.closeInspector();
        QTRY_COMPARE(hidden, 2);
        QVERIFY(!container.isClosing());
        QTest::qWait(KubernetesInspectorContainer::closeFadeMs);
        QCOMPARE(hidden, 2);

        // Without a cluster only the empty state shows.
        KubernetesInspectorContainer unbound(std::nullopt, services);
        inspector.inspect({cluster, K8sResource::pods, u"x"_s});
        QVERIFY(unbound.showsEmptyState());
    }

    // Nothing inspected: the faded Kubernetes logo over two centred lines in the muted grey.
    void emptyStateShowsTheFadedLogoAndItsWords()
    {
        KubernetesStore store;
        K8sInspectorStore inspector(store);
        KubernetesInspectorContainer::Services services;
        services.inspector = &inspector;
        KubernetesInspectorContainer container(QUuid::createUuid(), services);
        QVERIFY(container.showsEmptyState());
        const QWidget *empty = container.findChild<QWidget *>(u"InspectorEmptyState"_s);
        QVERIFY(empty);
        const QList<QLabel *> labels = empty->findChildren<QLabel *>();
        QCOMPARE(labels.size(), 2);
        const QLabel *logo = labels[0];
        QLabel *words = labels[1];
        words->ensurePolished();
        QCOMPARE(logo->pixmap().deviceIndependentSize().toSize(), QSize(24, 24));
        const auto *fade = qobject_cast<QGraphicsOpacityEffect *>(logo->graphicsEffect());
        QVERIFY(fade);
        QCOMPARE(fade->opacity(), 0.4);
        QCOMPARE(words->text(), u"Select a resource\nto inspect"_s);
        QCOMPARE(words->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
        QCOMPARE(words->palette().color(QPalette::WindowText), QColor(u"#A0A0A0"_s));
        QCOMPARE(words->font().pixelSize(), 11);
    }

    // The inspector pane belongs to the cluster's workspace, which another sidebar section takes
    // away; back in the Sessions section the next workspace's pane shows the same object.
    void inspectorComesBackWithTheNextWorkspace()
    {
        KubernetesStore store;
        K8sInspectorStore inspector(store);
        const QUuid cluster = QUuid::createUuid();
        auto workspace = std::make_unique<QObject>();
        KubernetesInspectorContainer::Services services;
        services.inspector = &inspector;
        services.makeInspector = [&workspace](const QUuid &, QWidget *parent, std::function<void()>) -> QWidget * {
            if (!workspace)
                return nullptr;
            auto *pane = new QLabel(u"inspector"_s, parent);
            QObject::connect(workspace.get(), &QObject::destroyed, pane, [pane] { delete pane; });
            return pane;
        };
        QWidget column;
        auto *container = new KubernetesInspectorContainer(cluster, services, &column);
        (new QVBoxLayout(&column))->addWidget(container);
        column.resize(240, 400);
        column.show();
        QVERIFY(QTest::qWaitForWindowExposed(&column));
        inspector.inspect({cluster, K8sResource::pods, u"x"_s});
        QVERIFY(!container->showsEmptyState());

        column.hide();
        workspace.reset();
        QTest::qWait(50);
        QVERIFY(container->showsEmptyState());
        workspace = std::make_unique<QObject>();
        column.show();
        QTRY_VERIFY(!container->showsEmptyState());
        QVERIFY(inspector.inspected());

        // A workspace made again while the column stays in view is asked at once.
        workspace = std::make_unique<QObject>();
        QTRY_VERIFY(!container->showsEmptyState());
    }

    // Escape in the inspector's window closes it, and a focused text field never sees it.
    void escapeClosesInItsWindowOnly()
    {
        // A field that counts the Escape presses reaching it.
        struct Field : QLineEdit {
            using QLineEdit::QLineEdit;
            int escapes = 0;
            void keyPressEvent(QKeyEvent *event) override
            {
                escapes += event->key() == Qt::Key_Escape;
                QLineEdit::keyPressEvent(event);
            }
        };
        QWidget window;
        auto *field = new Field(&window);
        auto *inspector = new QWidget(&window);
        int closes = 0;
        InspectorEscapeMonitor monitor(inspector, [&closes] { ++closes; });
        QWidget elsewhere;
        auto *otherField = new Field(&elsewhere);
        window.show();
        elsewhere.show();
        QVERIFY(monitor.isMonitoring());
        field->setText(u"typed"_s);
        QTest::keyClick(field, Qt::Key_Escape);
        QCOMPARE(closes, 1);
        QCOMPARE(field->escapes, 0);
        // Modifiers are not looked at: Shift-Escape closes too, once.
        QTest::keyClick(field, Qt::Key_Escape, Qt::ShiftModifier);
        QCOMPARE(closes, 2);
        QCOMPARE(field->escapes, 0);
        closes = 1;
        QTest::keyClick(field, Qt::Key_A);
        QCOMPARE(field->text(), u"typeda"_s);
        QCOMPARE(closes, 1);
        QTest::keyClick(otherField, Qt::Key_Escape);
        QCOMPARE(closes, 1);
        QCOMPARE(otherField->escapes, 1);
        monitor.setOnEscape([&closes] { closes += 10; });
        QTest::keyClick(field, Qt::Key_Escape);
        QCOMPARE(closes, 11);
        inspector->hide();
        QVERIFY(!monitor.isMonitoring());
        QTest::keyClick(field, Qt::Key_Escape);
        QCOMPARE(closes, 11);
        inspector->show();
        QVERIFY(monitor.isMonitoring());
    }
};

OBRE_TEST(RightColumnRoutingTest)
OBRE_TEST(WebDashboardTest)
OBRE_TEST(HostColumnTest)
OBRE_TEST(InspectorContainerTest)
OBRE_TEST(ShellTabTest)
#include "RightColumnTest.moc"
