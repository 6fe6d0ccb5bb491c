// The tunnel workspace's pure rules (hop health, the service behind a port and what opening
// a target does), the topology rows, the details pane's items and the live dashboard.
#include "AppStateHarness.h"
#include "PaintRecording.h"
#include "SaveShot.h"
#include "TestRegistry.h"

#include "model/ConnectivityRegistry.h"
#include "tunnels/SavedTunnels.h"
#include "tunnels/TopologyHealth.h"
#include "tunnels/TunnelTargetActions.h"
#include "tunnels/ui/TunnelDetailsView.h"
#include "tunnels/ui/TunnelLiveDashboardView.h"
#include "tunnels/ui/TunnelTopologyRow.h"
#include "tunnels/ui/TunnelTopologyRows.h"
#include "tunnels/ui/KubernetesWebUITopologyRow.h"
#include "tunnels/ui/WizardStyle.h"

#include "RunProgram.h"

#include "kubernetes/models/KubeList.h"
#include "kubernetes/models/KubernetesPortForward.h"
#include "kubernetes/webui/access/KubernetesWebUISessions.h"
#include "logging/AuditLogStore.h"
#include "platform/UserDefaults.h"
#include "platform/LocalPortAllocator.h"
#include "platform/ui/SymbolTextButton.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QTimer>
#include <QLabel>
#include <QPushButton>
#include <QMenu>
#include <QContextMenuEvent>
#include <QApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

using namespace obre;
using namespace Qt::StringLiterals;
using namespace obre::test;

// Checks the tunnel workspace from the bottom up: value rules through data tables, then rows that
// are drawn, clicked or hovered, then whole views fed by a registry. Tests that need a model build
// their own TopologyWindow, and its setState writes a lifecycle state, announces it and rebuilds
// the registry, so the views under test can be checked on the next line. Pixel checks size a
// widget first and grab it afterwards, because the rectangles they sample come from the row's
// current geometry. The metatype declaration lets TopologyHealth be a column type in the data
// tables.
Q_DECLARE_METATYPE(obre::TopologyHealth)

namespace {

using H = TopologyHopHealth;

// The hops are given in path order: this computer's end, the host in between, the destination.
// Motion defaults to off, so an expected value names it only where the dashes should move, as for
// a starting or an active forward.
TopologyHealth hops(H local, H bridge, H target, bool animated = false)
{
    return {local, bridge, target, animated};
}

// The two arguments are what the rules branch on: the destination port picks the service and the
// type picks the kind of forward. Everything else is constant, so a test that needs another value
// changes the returned copy.
TunnelConfig tunnelTo(const QString &port, TunnelForwardingType type = TunnelForwardingType::local)
{
    TunnelConfig t;
    t.label = QStringLiteral("web");
    t.type = type;
    t.localPort = QStringLiteral("8443");
    t.bindAddress = QStringLiteral(" 127.0.0.1 ");
    t.destinationAddress = QStringLiteral("app.internal");
    t.destinationPort = port;
    // The session is given by name only. Rules that need a linked session, such as the host's
    // distribution or its group colour, apply only after a test also sets targetSessionId.
    t.targetSessionName = QStringLiteral("bastion");
    return t;
}

// The forward's id is constant, so two calls describe one forward in two states. A row built as
// active can therefore be handed the result for another state, as webUIRowFollowsTheState does.
UnifiedTunnel webUIForward(const TunnelLifecycleState &state)
{
    UnifiedTunnel grafana;
    grafana.id = QUuid(QStringLiteral("{6f1f3a52-8c7e-4c53-9d3b-2a4f0c1e7b11}"));
    grafana.label = QStringLiteral("grafana");
    grafana.localPort = 43127;
    grafana.state = state;
    // The second id is random on each call, so it matches no cluster of the harness. A test that
    // follows the cluster node has to put a known cluster's id into the metadata itself.
    grafana.metadata = KubernetesWebUIMetadata{grafana.id, QUuid::createUuid(), QStringLiteral("shop"),
                                               QStringLiteral("service"), QStringLiteral("monitoring"),
                                               QStringLiteral("grafana"), QStringLiteral("Grafana"),
                                               QStringLiteral("port-forward")};
    return grafana;
}

// A stand-in for kubectl's port-forward: listens on the local port it is given, says so and
// answers every request as a web server would.
constexpr const char *answeringKubectl = R"PY(#!/usr/bin/env python3
import socket, sys
local, remote = sys.argv[-1].split(":")
server = socket.socket()
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
server.bind(("127.0.0.1", int(local)))
server.listen(8)
print("Forwarding from 127.0.0.1:%s -> %s" % (local, remote), flush=True)
while True:
    peer, _ = server.accept()
    peer.recv(65536)
    peer.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
    peer.close()
)PY";

// Records the addresses handed to the desktop.
class UrlSink : public QObject {
    Q_OBJECT
public:
    // Entries pile up for as long as the sink lives and are never cleared. Later checks in a test
    // therefore count from what came before: in clickingTheTarget the rdp address is entry 1,
    // because the https address is already entry 0.
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls this by the name given to setUrlHandler, through the meta-object. It
    // has to stay a slot named "open" that takes one QUrl; a rename here needs the same change in
    // each setUrlHandler call.
    void open(const QUrl &url) { opened << url; }
};

// Member order matters: the state is declared last and so destroyed first, while the harness and
// the registry it was given pointers to still exist. The source added in the constructor captures
// this, so an instance must stay where it was built.
struct TopologyWindow {
    AppStateHarness harness;
    ConnectivityRegistry registry;
    // Forwards that come from no saved tunnel. The registry reads the list through the lambda in
    // the constructor, so an assignment shows up only at the next rebuild.
    QList<UnifiedTunnel> extra;
    std::unique_ptr<AppState> state;
    TopologyWindow()
    {
        addSavedTunnels(registry, harness.tunnels, harness.tunnelManager);
        AppStateServices services = harness.services();
        // The harness's service bundle is adjusted before AppState is constructed from it. With
        // these two pointers the state uses this window's registry and the inventory that tests
        // fill through harness.hostInventory.
        services.connectivity = &registry;
        services.hostInventory = &harness.hostInventory;
        state = std::make_unique<AppState>(services);
        registry.addSource([this] { return extra; });
        // No waiting time is left between a change and the registry's own rebuild. Tests that
        // check straight after a change still call rebuild themselves, so they need no turn of the
        // event loop.
        registry.setDebounce(std::chrono::milliseconds(0));
        registry.wireUp();
    }
    void setState(const QUuid &id, TunnelLifecycleState s)
    {
        // The new state is stored before the signal goes out, so whoever reads the states in
        // response already finds it. Inserting under an id that is present replaces its state,
        // which is how a test walks one tunnel through several states. The final rebuild makes the
        // registry current before this returns.
        harness.tunnelManager.lifecycleStates.insert(id, s);
        emit harness.tunnelManager.lifecycleStatesChanged();
        registry.rebuild();
    }
};

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data fills the table for
// the slot of the same name without the suffix, which then runs once per row. The class has no
// fields, so no test can depend on what another left in it. URL handlers are process-wide, and the
// tests that install one unset it as they finish.
class TunnelTopologyTest : public QObject {
    Q_OBJECT

private slots:
    void healthFromState_data()
    {
        QTest::addColumn<std::optional<TunnelLifecycleState>>("state");
        QTest::addColumn<TopologyHealth>("expected");
        using S = TunnelLifecycleState;
        // Qt Test checks a streamed value's type against its column. Passing the state through an
        // optional parameter turns both std::nullopt and a plain state such as S::stopped() into
        // the column's type; streamed directly, neither would match it.
        const auto row = [](const char *name, std::optional<S> s, TopologyHealth h) { QTest::newRow(name) << s << h; };
        row("no entry", std::nullopt, hops(H::inactive, H::inactive, H::inactive));
        row("stopped", S::stopped(), hops(H::inactive, H::inactive, H::inactive));
        row("starting", S::starting(), hops(H::checking, H::checking, H::checking, true));
        // The attempt number plays no part in the health: a third reconnect gives the same
        // checking hops and the same motion as a first start.
        row("reconnecting 3", S{S::Case::reconnecting, 3, {}}, hops(H::checking, H::checking, H::checking, true));
        row("active", S::active(), hops(H::healthy, H::healthy, H::healthy, true));
        // forFailureReason matches lower-case text only, as its "Connection Refused" row shows, so
        // the text has to be lowered before it gets there. This row sends mixed case through
        // forState and expects the result of the lower-case message: the local hop failed and the
        // two behind it unverified.
        row("failed, lowered first", S::failed(QStringLiteral("bind: Address Already In Use")),
            hops(H::failed, H::unverified, H::unverified));
        // No rule matches this text, so it takes the fallback in which all three hops fail.
        // Detailed wording in a reason does not help to locate the failure unless a rule knows it.
        row("no session", S::failed(QStringLiteral("No SSH session found for this tunnel.")),
            hops(H::failed, H::failed, H::failed));
    }
    void healthFromState()
    {
        QFETCH(std::optional<TunnelLifecycleState>, state);
        QTEST(TopologyHealth::forState(state), "expected");
    }

    void healthFromReason_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<TopologyHealth>("expected");
        // The outcomes encode how far the connection got: hops before the failing one are healthy,
        // since they must have worked for the error to arise there, and hops behind it are
        // unverified, since nothing reached them. The last one is the fallback for a text that
        // names no place.
        const TopologyHealth local = hops(H::failed, H::unverified, H::unverified);
        const TopologyHealth bridge = hops(H::healthy, H::failed, H::unverified);
        const TopologyHealth target = hops(H::healthy, H::healthy, H::failed);
        const TopologyHealth all = hops(H::failed, H::failed, H::failed);
        QTest::newRow("address in use") << "bind [127.0.0.1]:8080: address already in use" << local;
        // The port rule needs two things in the text, "port" and "in use". The next row has "port
        // 22" without "in use", so it passes this rule by and is decided by "connection refused",
        // which puts the failure at the target.
        QTest::newRow("port in use") << "local port 8080 is already in use." << local;
        QTest::newRow("port without in use") << "connect to port 22: connection refused" << target;
        // Rules look for substrings, not words: "dns" is found inside "dnsserver". A new rule with
        // a short text can therefore catch messages it was not meant for.
        QTest::newRow("dns inside a word") << "cannot query the dnsserver" << bridge;
        // Both the dns rule and the refused rule fit this text, and the first one wins. If the
        // order were swapped, the failure would move from the bridge to the target.
        QTest::newRow("dns before refused") << "dns failed; connection refused" << bridge;
        // This message fits two bridge rules at once, "permission denied" and "publickey", so it
        // would still pass if one of them were dropped. The rows further down test the two
        // separately.
        QTest::newRow("publickey") << "permission denied (publickey)." << bridge;
        QTest::newRow("network is unreachable") << "connect: network is unreachable" << bridge;
        // Each rule's text on its own, so that none of them is carried by another.
        QTest::newRow("address already in use alone") << "listen: address already in use" << local;
        QTest::newRow("bind alone") << "cannot bind to 127.0.0.1:8080" << local;
        QTest::newRow("could not resolve") << "could not resolve hostname web: name unknown" << bridge;
        QTest::newRow("permission denied alone") << "permission denied, please try again." << bridge;
        QTest::newRow("authentication") << "too many authentication failures" << bridge;
        QTest::newRow("publickey alone") << "no more publickey methods" << bridge;
        QTest::newRow("host unreachable") << "connect to host web: host unreachable" << bridge;
        QTest::newRow("no route") << "connect to host web: no route to host" << bridge;
        // A separate wording from "network is unreachable" above: neither text contains the other,
        // so each needs to be recognised by itself.
        QTest::newRow("network unreachable") << "connect: network unreachable" << bridge;
        QTest::newRow("connection refused alone") << "channel 2: open failed: connection refused" << target;
        QTest::newRow("kubectl exit") << "kubectl exited with code 1" << all;
        // This contains "port" but not "in use", so it is not taken for an occupied local port and
        // ends in the fallback. The empty reason below ends there too: a failure without a text
        // still marks all three hops as failed.
        QTest::newRow("port not available") << "port 8080 not available" << all;
        QTest::newRow("empty") << "" << all;
        QTest::newRow("capitals unmatched") << "Connection Refused" << all;
    }
    void healthFromReason()
    {
        QFETCH(QString, reason);
        QTEST(TopologyHealth::forFailureReason(reason), "expected");
    }

    void colours()
    {
        // A connector has one colour for the two hops it joins. The cases fix which hop decides:
        // an unverified or inactive hop on the left gives grey even beside a checking one, and a
        // failed or checking hop on the left outweighs a healthy one on the right.
        QCOMPARE(segmentColor(H::unverified, H::checking), QStringLiteral("#6E6E6E"));
        QCOMPARE(segmentColor(H::failed, H::healthy), QStringLiteral("#F87171"));
        QCOMPARE(segmentColor(H::checking, H::healthy), QStringLiteral("#F59E0B"));
        QCOMPARE(segmentColor(H::healthy, H::healthy), QStringLiteral("#34C759"));
        QCOMPARE(segmentColor(H::inactive, H::checking), QStringLiteral("#6E6E6E"));
        // Five health values map to four colours, since unverified and inactive share the grey. A
        // test that needs to tell those two apart has to compare health values, not colours.
        const QStringList hopColours{hopColor(H::healthy), hopColor(H::checking), hopColor(H::failed),
                                     hopColor(H::unverified), hopColor(H::inactive)};
        QCOMPARE(hopColours, (QStringList{"#34C759", "#F59E0B", "#F87171", "#6E6E6E", "#6E6E6E"}));
        // The summary stands for the whole path, so one failed hop in the middle turns it red
        // although a healthy hop precedes it and an unverified one follows.
        QCOMPARE(hops(H::healthy, H::failed, H::unverified).summaryColor(), QStringLiteral("#F87171"));
        QCOMPARE(hops(H::healthy, H::healthy, H::healthy, true).summaryColor(), QStringLiteral("#34C759"));
        QCOMPARE(TopologyHealth::unverified.summaryColor(), QStringLiteral("#6E6E6E"));
    }

    void serviceForPort_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<std::optional<TunnelServiceKind>>("expected");
        using S = TunnelServiceKind;
        // The empty result needs the column's exact type, because Qt Test rejects a value of
        // another type. For the same reason the other rows wrap the service in std::optional.
        const std::optional<S> none;
        QTest::newRow("http") << "8080" << std::optional(S::http);
        // Blanks and line ends around the number are dropped before the lookup: " 443\n" counts as
        // 443.
        QTest::newRow("https trimmed") << " 443\n" << std::optional(S::https);
        // The text has to be the port's plain digits. QString::toInt would read "0443" as 443 and
        // "+80" as 80, so conversion alone is not enough to refuse these rows. "443/tcp" has to be
        // refused as well, not read up to the slash.
        QTest::newRow("leading zero") << "0443" << none;
        QTest::newRow("suffix") << "443/tcp" << none;
        QTest::newRow("signed") << "+80" << none;
        QTest::newRow("ssh") << "2222" << std::optional(S::ssh);
        QTest::newRow("rdp") << "3389" << std::optional(S::rdp);
        QTest::newRow("vnc") << "5903" << std::optional(S::vnc);
        QTest::newRow("rtsp") << "8554" << std::optional(S::rtsp);
        QTest::newRow("database") << "27017" << std::optional(S::database);
        QTest::newRow("kubernetes") << "6443" << std::optional(S::kubernetes);
        QTest::newRow("empty") << "" << none;
        // A valid number that belongs to no known service gives the same empty result as
        // unreadable text, so callers cannot tell the two apart.
        QTest::newRow("unknown") << "9999" << none;
    }
    void serviceForPort()
    {
        QFETCH(QString, port);
        QTEST(tunnelServiceForPort(port), "expected");
    }

    // What the target offers, by service: its address (always the tunnel's local end), what
    // "Open" does, and the texts the copy commands write.
    void targetActions_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<TunnelForwardingType>("type");
        // States whether the caller has a window of this application to put a web tab in. It
        // changes only how the address is opened, not the address itself.
        QTest::addColumn<bool>("window");
        QTest::addColumn<QString>("url");   // "" for none
        QTest::addColumn<QString>("open");  // "tab", "desktop" or ""
        QTest::addColumn<QString>("copied");
        using T = TunnelForwardingType;
        QTest::newRow("web tab") << "443" << T::local << true << "https://127.0.0.1:8443"
                                 << "tab"
                                 << "https://127.0.0.1:8443";
        // Without a window there is no place for a tab, so the same kind of address goes to the
        // desktop instead. Only the way of opening differs from a web tab.
        QTest::newRow("no window: desktop") << "80" << T::local << false << "http://127.0.0.1:8443"
                                            << "desktop"
                                            << "http://127.0.0.1:8443";
        QTest::newRow("remote like local") << "80" << T::remote << true << "http://127.0.0.1:8443"
                                           << "tab"
                                           << "http://127.0.0.1:8443";
        // A Kubernetes API has an https address, yet it goes to the desktop even though a window
        // is available. The service decides here, not the scheme.
        QTest::newRow("kubernetes: desktop") << "6443" << T::local << true << "https://127.0.0.1:8443"
                                             << "desktop"
                                             << "https://127.0.0.1:8443";
        // Remote desktops, shells and streams open in the application registered for the scheme.
        QTest::newRow("rdp: desktop") << "3389" << T::local << true << "rdp://127.0.0.1:8443"
                                      << "desktop"
                                      << "rdp://127.0.0.1:8443";
        QTest::newRow("ssh: desktop") << "22" << T::remote << true << "ssh://127.0.0.1:8443"
                                      << "desktop"
                                      << "ssh://127.0.0.1:8443";
        // A database port has no address to open, so there is neither a URL nor an action. The
        // copy command still has something to write and falls back to host and port without a
        // scheme.
        QTest::newRow("database") << "5432" << T::local << true << ""
                                  << ""
                                  << "127.0.0.1:8443";
        // For a dynamic forward the type overrules the port: 443 would mean https on a local
        // forward, but here it yields no URL and nothing to open.
        QTest::newRow("dynamic") << "443" << T::dynamic << true << ""
                                 << ""
                                 << "127.0.0.1:8443";
    }
    void targetActions()
    {
        QFETCH(QString, port);
        QFETCH(TunnelForwardingType, type);
        QFETCH(bool, window);
        QFETCH(QString, url);
        QFETCH(QString, open);
        const TunnelTargetActions actions{tunnelTo(port, type), window};
        // A missing address becomes an empty QUrl, whose text is the empty string. That is what
        // lets the table write "" for no address.
        QCOMPARE(actions.targetURL().value_or(QUrl()).toString(), url);
        const TunnelTargetOpen primary = actions.primaryAction();
        // The action's kind is folded into the table's words. Whatever is neither a web tab nor a
        // desktop address becomes an empty string, the table's mark for nothing to open.
        const QString kind = primary.kind == TunnelTargetOpen::Kind::webTab ? QStringLiteral("tab")
            : primary.kind == TunnelTargetOpen::Kind::desktop                ? QStringLiteral("desktop")
                                                                              : QString();
        QCOMPARE(kind, open);
        // An action that opens nothing has no meaningful address, so its URL is compared only when
        // the row expects something to open.
        if (!open.isEmpty())
            QCOMPARE(primary.url.toString(), url);
        QTEST(actions.copiedURL(), "copied");
        // The endpoint command writes the far end, destination address and port, whatever the type
        // or service. It is therefore the same rule for all rows, the dynamic one included.
        QCOMPARE(actions.copiedEndpoint(), QStringLiteral("app.internal:") + port);
    }

    void targetEdges()
    {
        TunnelConfig t = tunnelTo(QStringLiteral("80"));
        // A tab opened for an unnamed tunnel still needs a title, so with an empty label the
        // destination serves as one: "app.internal:80".
        t.label.clear();
        QCOMPARE((TunnelTargetActions{t, true}.primaryAction().title), QStringLiteral("app.internal:80"));
        // Without a local port there is no address to open, either as a target or in the browser.
        // The copy command does not refuse: it writes the host and the colon with nothing after
        // it.
        t.localPort.clear();
        QVERIFY(!(TunnelTargetActions{t, true}.targetURL()));
        QVERIFY(!(TunnelTargetActions{t, true}.browserURL()));
        QCOMPARE((TunnelTargetActions{t, true}.copiedURL()), QStringLiteral("127.0.0.1:"));
        // Two fallbacks meet here. A bind address of blanks counts as the loopback address, and a
        // database port, which has no target address, still gets a plain http one when the browser
        // is asked for explicitly.
        t = tunnelTo(QStringLiteral("5432"));
        t.bindAddress = QStringLiteral("  ");
        QCOMPARE((TunnelTargetActions{t, true}.browserURL()->toString()), QStringLiteral("http://127.0.0.1:8443"));
    }

    // A click on a healthy row's target opens it: a web service in a web tab bound to the
    // tunnel, a Kubernetes API in the desktop's browser (captured by a URL handler); an
    // unverified row's target does nothing.
    void clickingTheTarget()
    {
        TopologyWindow w;
        UrlSink sink;
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &sink, "open");
        const TunnelConfig web = tunnelTo(QStringLiteral("443"));
        const TopologyHealth healthy = TopologyHealth::forState(TunnelLifecycleState::active());
        // The empty braces are the callback for editing, which this test does not need. With no
        // parent given, the unique_ptr is the row's only owner, so the resets below destroy the
        // previous row.
        std::unique_ptr<TunnelTopologyRow> row(makeSshTopologyRow(web, healthy, w.state.get(), {}, nullptr));
        // The row is never shown, so no layout gives it a size. It has to be sized here, before
        // targetRect is read, or the click would be aimed with the wrong geometry.
        row->resize(row->sizeHint());
        QTest::mouseClick(row.get(), Qt::LeftButton, {}, row->targetRect().center());
        const std::optional<WorkspaceTab> tab = w.state->tabs().selectedTab();
        QVERIFY(tab && tab->web());
        // The tab shows the tunnel's local end, and linkedTunnelId ties it to the tunnel. The
        // empty sink after it shows that the click did not also hand the address to the desktop.
        QCOMPARE(tab->web()->url, QUrl(QStringLiteral("https://127.0.0.1:8443")));
        QCOMPARE(tab->web()->linkedTunnelId, std::optional(web.id));
        QVERIFY(sink.opened.isEmpty());

        row.reset(makeSshTopologyRow(tunnelTo(QStringLiteral("6443")), healthy, w.state.get(), {}, nullptr));
        row->resize(row->sizeHint());
        QTest::mouseClick(row.get(), Qt::LeftButton, {}, row->targetRect().center());
        QCOMPARE(sink.opened, QList<QUrl>{QUrl(QStringLiteral("https://127.0.0.1:8443"))});

        // This is the same tunnel as in the click before, with only the health changed. The count
        // of opened addresses staying at 1 shows that health alone decides whether the target
        // reacts.
        row.reset(makeSshTopologyRow(tunnelTo(QStringLiteral("6443")), TopologyHealth::unverified, w.state.get(), {},
                                     nullptr));
        row->resize(row->sizeHint());
        QTest::mouseClick(row.get(), Qt::LeftButton, {}, row->targetRect().center());
        QCOMPARE(sink.opened.size(), 1);
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));

        // A remote desktop goes to the application registered for rdp.
        QDesktopServices::setUrlHandler(QStringLiteral("rdp"), &sink, "open");
        row.reset(makeSshTopologyRow(tunnelTo(QStringLiteral("3389")), healthy, w.state.get(), {}, nullptr));
        row->resize(row->sizeHint());
        QTest::mouseClick(row.get(), Qt::LeftButton, {}, row->targetRect().center());
        // This is the second address the sink received, after the https one. QList::value gives an
        // empty URL when there is no such entry, so a click that opened nothing fails the
        // comparison and does not stop the program.
        QCOMPARE(sink.opened.value(1), QUrl(QStringLiteral("rdp://127.0.0.1:8443")));
        QDesktopServices::unsetUrlHandler(QStringLiteral("rdp"));
    }

    // The target's menu: "Open" only where a click would open something, "Open In Browser" only
    // on a healthy forward that is not a proxy; the copies always; "Edit Tunnel" when given.
    // "~" marks a disabled entry.
    void targetMenu_data()
    {
        QTest::addColumn<TunnelConfig>("tunnel");
        QTest::addColumn<bool>("healthy");
        QTest::addColumn<bool>("editable");
        QTest::addColumn<QStringList>("entries");
        // The lists start with "-" because a separator comes before each group. They are joined
        // onto the first two entries, so a tunnel that cannot be edited ends after the copies,
        // without a trailing separator.
        const QStringList copies{u"-"_s, u"Copy URL"_s, u"Copy Tunnel Endpoint"_s};
        const QStringList edit{u"-"_s, u"Edit Tunnel"_s};
        QTest::newRow("healthy https") << tunnelTo(u"443"_s) << true << true
                                       << QStringList{u"Open"_s, u"Open In Browser"_s} + copies + edit;
        QTest::newRow("unverified https") << tunnelTo(u"443"_s) << false << true
                                          << QStringList{u"~Open"_s, u"~Open In Browser"_s} + copies + edit;
        // The two open commands follow different rules. A database has no target address, so
        // "Open" is greyed out, while "Open In Browser" stays available because the browser
        // address falls back to plain http.
        QTest::newRow("healthy database") << tunnelTo(u"5432"_s) << true << false
                                          << QStringList{u"~Open"_s, u"Open In Browser"_s} + copies;
        // Being healthy is not enough for a proxy: it has no web page behind its local port, so
        // both commands are disabled. The copies remain.
        QTest::newRow("healthy proxy") << tunnelTo(u"0"_s, TunnelForwardingType::dynamic) << true << false
                                       << QStringList{u"~Open"_s, u"~Open In Browser"_s} + copies;
    }
    void targetMenu()
    {
        QFETCH(TunnelConfig, tunnel);
        QFETCH(bool, healthy);
        QFETCH(bool, editable);
        QFETCH(QStringList, entries);
        TopologyWindow w;
        // Whether "Edit Tunnel" is offered depends on the callback: an empty std::function leaves
        // the entry out, and one with a body, even one that does nothing, brings it in.
        std::unique_ptr<TunnelTopologyRow> row(makeSshTopologyRow(
            tunnel, healthy ? TopologyHealth::forState(TunnelLifecycleState::active()) : TopologyHealth::unverified,
            w.state.get(), editable ? std::function<void()>([] {}) : std::function<void()>(), nullptr));
        row->resize(row->sizeHint());
        row->show();
        QStringList shown;
        // The open menu runs an event loop of its own, and sendEvent returns only when the menu
        // closes. The timer is queued first, so it fires inside that loop, reads the entries and
        // closes the menu. Set up after sendEvent it would never get its turn, and the test would
        // hang.
        QTimer::singleShot(0, row.get(), [&shown] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            // If no menu is open, the list stays empty and the comparison at the end fails with
            // the expected entries printed. There is nothing to close in that case.
            if (!menu)
                return;
            for (const QAction *action : menu->actions())
                shown << (action->isSeparator() ? u"-"_s : (action->isEnabled() ? QString() : u"~"_s) + action->text());
            menu->close();
        });
        const QPoint at = row->targetRect().center();
        // The event carries the point twice, in the row's coordinates and on the screen. The local
        // one tells the row which part was clicked, and it has to lie inside targetRect for the
        // target's menu to be the one that opens.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, row->mapToGlobal(at));
        QApplication::sendEvent(row.get(), &event);
        QCOMPARE(shown, entries);
    }

    // The target menu's commands as chosen: the copies write the clipboard (the address of the
    // local end, else host and port; the endpoint as stored), "Open In Browser" hands the
    // desktop the web address of the local end, plain http for any other service.
    void targetMenuCommands()
    {
        TopologyWindow w;
        UrlSink sink;
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &sink, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &sink, "open");
        // Opens the target's menu on a fresh row and runs the entry with the given text, in the
        // same way as targetMenu. If no entry has that text, nothing is run and the clipboard or
        // the sink keeps its earlier content, which the next comparison reveals.
        const auto choose = [&w](const TunnelConfig &tunnel, const QString &command) {
            std::unique_ptr<TunnelTopologyRow> row(makeSshTopologyRow(
                tunnel, TopologyHealth::forState(TunnelLifecycleState::active()), w.state.get(), {}, nullptr));
            row->resize(row->sizeHint());
            row->show();
            QTimer::singleShot(0, row.get(), [command] {
                auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                if (!menu)
                    return;
                // Triggering an action from code does not close its menu, so the menu is closed
                // afterwards to let sendEvent return. The effect is complete by the time choose
                // returns, and the checks need not wait.
                for (QAction *action : menu->actions())
                    if (action->text() == command)
                        action->trigger();
                menu->close();
            });
            const QPoint at = row->targetRect().center();
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, row->mapToGlobal(at));
            QApplication::sendEvent(row.get(), &event);
        };
        QClipboard *clipboard = QApplication::clipboard();
        choose(tunnelTo(u"443"_s), u"Copy URL"_s);
        QCOMPARE(clipboard->text(), u"https://127.0.0.1:8443"_s);
        choose(tunnelTo(u"5432"_s), u"Copy URL"_s);
        QCOMPARE(clipboard->text(), u"127.0.0.1:8443"_s);
        // The stored port has a leading blank and the endpoint is expected to keep it:
        // "app.internal: 5432". Copying takes the text as stored, unlike the service lookup, which
        // trims it.
        choose(tunnelTo(u" 5432"_s), u"Copy Tunnel Endpoint"_s);
        QCOMPARE(clipboard->text(), u"app.internal: 5432"_s);

        choose(tunnelTo(u"443"_s), u"Open In Browser"_s);
        choose(tunnelTo(u"5432"_s), u"Open In Browser"_s);
        // One sink takes both schemes, so the list also shows the order of the two commands. The
        // web service keeps https, and the database gets http for the same local end.
        QCOMPARE(sink.opened, (QList<QUrl>{QUrl(u"https://127.0.0.1:8443"_s), QUrl(u"http://127.0.0.1:8443"_s)}));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }

    // This computer opens the local terminal; the server opens its session's terminal and selects it.
    void clickingTheHops()
    {
        TopologyWindow w;
        Session bastion;
        bastion.name = QStringLiteral("bastion");
        bastion.host = QStringLiteral("10.0.0.9");
        w.state->addSession(bastion);
        // Makes sure the inventory has a session for this computer and keeps it, so the first
        // hop's tab can be recognised by that session's id.
        const Session local = w.state->inventory().ensureLocalSession();
        TunnelConfig web = tunnelTo(QStringLiteral("443"));
        web.targetSessionId = bastion.id;
        w.harness.tunnels.setTunnels({web});
        // The health is unverified on purpose of the check: hops can be clicked in that state,
        // although the target, as clickingTheTarget shows, cannot.
        std::unique_ptr<TunnelTopologyRow> row(
            makeSshTopologyRow(web, TopologyHealth::unverified, w.state.get(), {}, nullptr));
        row->resize(row->sizeHint());

        QTest::mouseClick(row.get(), Qt::LeftButton, {}, row->discRect(0).center());
        std::optional<WorkspaceTab> tab = w.state->tabs().selectedTab();
        QVERIFY(tab);
        QCOMPARE(tab->session.id, local.id);
        QTest::mouseClick(row.get(), Qt::LeftButton, {}, row->discRect(1).center());
        tab = w.state->tabs().selectedTab();
        QVERIFY(tab);
        QCOMPARE(tab->session.id, bastion.id);
        // The whole set is compared, so opening the server has to replace the selection with the
        // bastion alone, not add it to what was selected before.
        QCOMPARE(w.state->navigation().selectedSessionIds(), QSet<QUuid>{bastion.id});

        // A hop is a button over its caption too.
        const auto caption = [&](int hop) { return QPoint(row->discRect(hop).center().x(), row->discRect(hop).bottom() + 20); };
        QTest::mouseClick(row.get(), Qt::LeftButton, {}, caption(0));
        QCOMPARE(w.state->tabs().selectedTab()->session.id, local.id);
        QTest::mouseClick(row.get(), Qt::LeftButton, {}, caption(1));
        QCOMPARE(w.state->tabs().selectedTab()->session.id, bastion.id);
        // It acts when the press is released over it: not on the press, nor on a release elsewhere.
        QTest::mousePress(row.get(), Qt::LeftButton, {}, caption(0));
        QCOMPARE(w.state->tabs().selectedTab()->session.id, bastion.id);
        QTest::mouseRelease(row.get(), Qt::LeftButton, {}, caption(0));
        QCOMPARE(w.state->tabs().selectedTab()->session.id, local.id);
        // Press and release fall on different hops here. The local session stays selected, so the
        // press on the server hop did not open it.
        QTest::mousePress(row.get(), Qt::LeftButton, {}, caption(1));
        QTest::mouseRelease(row.get(), Qt::LeftButton, {}, caption(0));
        QCOMPARE(w.state->tabs().selectedTab()->session.id, local.id);

        // Without the window's model the hops are not buttons.
        row.reset(makeSshTopologyRow(web, TopologyHealth::unverified, nullptr, {}, nullptr));
        row->resize(row->sizeHint());
        // The tabs are counted before the click, because rows built earlier in this test have
        // already opened some. What counts is that the number does not grow.
        const qsizetype tabs = w.state->tabs().activeTabs().size();
        QTest::mouseClick(row.get(), Qt::LeftButton, {}, row->discRect(1).center());
        QCOMPARE(w.state->tabs().activeTabs().size(), tabs);
    }

    // The server hop shows the distribution its saved session's probe found, and only for the
    // session the tunnel names by id.
    void hostHopShowsItsDistribution()
    {
        TopologyWindow w;
        Session bastion;
        bastion.name = QStringLiteral("bastion");
        bastion.host = QStringLiteral("10.0.0.9");
        w.state->addSession(bastion);
        HostInventory inventory;
        inventory.distro = QStringLiteral("Ubuntu 22.04.4 LTS");
        w.harness.hostInventory.setInventory(bastion.id, inventory);
        TunnelConfig web = tunnelTo(QStringLiteral("443"));
        web.targetSessionName = bastion.name;

        // Builds a new row for each question, so it reports what the inventory says at that
        // moment. Rows that live through a change are tested separately at the end.
        const auto hostAsset = [&](const TunnelConfig &tunnel) {
            std::unique_ptr<TunnelTopologyRow> row(
                makeSshTopologyRow(tunnel, TopologyHealth::unverified, w.state.get(), {}, nullptr));
            return row->nodes()[1].iconAsset;
        };
        QCOMPARE(hostAsset(web), QString()); // named, not linked by id
        web.targetSessionId = bastion.id;
        // The probe's full text "Ubuntu 22.04.4 LTS" leads to the asset for the distribution, so
        // the version in the text does not matter. The later text with 24.04 gives the same asset.
        QCOMPARE(hostAsset(web), QStringLiteral("distro_ubuntu"));
        {
            // The tunnel is drawn as its framed path; the logo takes its hop's colour as a symbol does.
            std::unique_ptr<TunnelTopologyRow> row(makeSshTopologyRow(
                web, TopologyHealth::forState(TunnelLifecycleState::active()), w.state.get(), {}, nullptr));
            QVERIFY(row->hasPathLook());
            QCOMPARE(row->nodes()[0].symbol, QStringLiteral("applelogo"));
            QCOMPARE(row->nodes()[0].title, QStringLiteral("Local Computer"));
            QCOMPARE((QStringList{row->nodes()[0].badge, row->nodes()[1].badge, row->nodes()[2].badge}),
                     (QStringList{u"terminal"_s, u"terminal"_s, u"arrow.up.right.square"_s}));
            row->resize(900, row->sizeHint().height());
            const QImage shot = row->grab().toImage();
            // The disc's rectangle is drawn in by 18 pixels on each side, which leaves the ring
            // and the outer part of the disc out. The counts below then concern the logo and the
            // tint directly behind it.
            const QRect logo = row->discRect(1).adjusted(18, 18, -18, -18);
            int light = 0;
            int green = 0;
            for (int y = logo.top(); y <= logo.bottom(); ++y)
                for (int x = logo.left(); x <= logo.right(); ++x) {
                    const QColor c = shot.pixelColor(x, y);
                    // Each comparison adds 0 or 1. A logo left in white would count as light,
                    // since all three channels exceed 0xC0. The healthy colour #34C759 counts as
                    // green instead: its green of 0xC7 is above 0x90 and its red of 0x34 below
                    // 0x70.
                    light += c.red() > 0xC0 && c.green() > 0xC0 && c.blue() > 0xC0;
                    green += c.green() > 0x90 && c.red() < 0x70;
                }
            QCOMPARE(light, 0);
            QVERIFY(green > 10);
        }
        // An unknown distribution gives an empty asset name, the same result as for a host without
        // a linked session. Replacing the inventory must also clear the earlier Ubuntu logo.
        inventory.distro = QStringLiteral("Plan 9");
        w.harness.hostInventory.setInventory(bastion.id, inventory);
        QCOMPARE(hostAsset(web), QString());

        // A row already on screen (as the live dashboard keeps its rows) follows the probes.
        std::unique_ptr<TunnelTopologyRow> shown(
            makeSshTopologyRow(web, TopologyHealth::unverified, w.state.get(), {}, nullptr));
        QCOMPARE(shown->nodes()[1].iconAsset, QString());
        inventory.distro = QStringLiteral("Ubuntu 24.04 LTS");
        // The row already exists when the inventory changes, and nothing in the test rebuilds or
        // resizes it. The new asset can only get there if the row listens to the inventory, and
        // its title has to survive the update.
        w.harness.hostInventory.setInventory(bastion.id, inventory);
        QCOMPARE(shown->nodes()[1].iconAsset, QStringLiteral("distro_ubuntu"));
        QCOMPARE(shown->nodes()[1].title, QStringLiteral("bastion"));
    }

    // The dashes flow while the forward is being set up or carries traffic, 20 points a second
    // toward where it goes (toward this computer for a remote forward); stopped or failed, they
    // stand at their start at once; off screen nothing runs.
    void rowsFlowWhileTheForwardIsUp_data()
    {
        using C = TunnelLifecycleState::Case;
        // The enum value travels as an int, so the table needs no metatype for it. The test turns
        // it back into a Case when it builds the state.
        QTest::addColumn<int>("lifecycle");
        QTest::addColumn<bool>("flows");
        QTest::newRow("active") << int(C::active) << true;
        QTest::newRow("starting") << int(C::starting) << true;
        QTest::newRow("reconnecting") << int(C::reconnecting) << true;
        QTest::newRow("stopped") << int(C::stopped) << false;
        QTest::newRow("failed") << int(C::failed) << false;
    }
    void rowsFlowWhileTheForwardIsUp()
    {
        QFETCH(int, lifecycle);
        QFETCH(bool, flows);
        TunnelLifecycleState state{TunnelLifecycleState::Case(lifecycle), 2, {}};
        // A failure is built with its factory because its health depends on a reason. "Connection
        // refused" puts the fault at the target and leaves two healthy hops, which still must not
        // make the dashes move.
        if (state.state == TunnelLifecycleState::Case::failed)
            state = TunnelLifecycleState::failed(QStringLiteral("Connection refused"));
        const std::array<TopologyNode, 3> nodes{TopologyNode{QStringLiteral("laptopcomputer"), QStringLiteral("This Computer"), {}},
                                                TopologyNode{QStringLiteral("server.rack"), QStringLiteral("bastion"), {}},
                                                TopologyNode{QStringLiteral("globe"), QStringLiteral("web"), {}}};
        for (const bool right : {true, false}) {
            // Each row begins stopped, so the first check proves that showing a row does not start
            // the motion by itself. The change of health below is then the only cause of it.
            TunnelTopologyRow row(nodes, TopologyHealth::forState(TunnelLifecycleState::stopped()),
                                  QColor(0xA0, 0xA0, 0xA0), right);
            row.show();
            QVERIFY(!row.isAnimating());
            row.setHealth(TopologyHealth::forState(state));
            QCOMPARE(row.isAnimating(), flows);
            if (!flows) {
                QCOMPARE(row.phase(), 0.0);
                continue;
            }
            // The phase advances with time, so the test waits for the first step. A row flowing
            // right counts from 0 down to -20 and one flowing left from 0 up to 20, so the sign
            // shows the direction.
            QTRY_VERIFY(std::abs(row.phase()) > 0);
            QVERIFY(right ? row.phase() < 0 && row.phase() >= -20 : row.phase() > 0 && row.phase() <= 20);
            // A stopped row has to return to phase 0 at once, not at the next step of the motion.
            // Both checks follow without waiting for that reason.
            row.setHealth(TopologyHealth::forState(TunnelLifecycleState::stopped()));
            QVERIFY(!row.isAnimating());
            QCOMPARE(row.phase(), 0.0);
            row.setHealth(TopologyHealth::forState(state));
            QVERIFY(row.isAnimating());
            // The health still asks for motion when the row is hidden, so visibility is a
            // condition of its own: a row has to be both on screen and up for its dashes to run.
            row.hide();
            QVERIFY(!row.isAnimating());
        }
    }

    // The connectors' own stroke: 3 wide, butt caps, mitre joins up to 10, 8 drawn and 8 skipped.
    void connectorStroke()
    {
        const std::array<TopologyNode, 3> nodes{TopologyNode{QStringLiteral("laptopcomputer"), QStringLiteral("a"), {}},
                                                TopologyNode{QStringLiteral("server.rack"), QStringLiteral("b"), {}},
                                                TopologyNode{QStringLiteral("globe"), QStringLiteral("c"), {}}};
        TunnelTopologyRow row(nodes, TopologyHealth::forState(TunnelLifecycleState::active()), QColor(0xA0, 0xA0, 0xA0),
                              true);
        row.resize(900, row.sizeHint().height());
        test::PaintRecording recording(row.size());
        row.render(&recording);
        QList<test::PaintedItem> connectors;
        // The recording contains other strokes too, such as the rings around the discs. Width 3
        // together with a custom dash pattern picks out the connectors, and three nodes leave two
        // gaps between them to join.
        for (const test::PaintedItem &s : recording.of(test::PaintedItem::Kind::stroke))
            if (s.penWidth == 3 && s.pen.style() == Qt::CustomDashLine)
                connectors << s;
        QCOMPARE(connectors.size(), 2);
        for (const test::PaintedItem &c : connectors) {
            QCOMPARE(c.pen.capStyle(), Qt::FlatCap);
            QCOMPARE(c.pen.joinStyle(), Qt::MiterJoin);
            QCOMPARE(c.pen.miterLimit(), 10.0);
            // Qt measures dash patterns in pen widths, so 8 points at a width of 3 are written as
            // 8/3. The pattern has to change along with the width. The flat cap checked above
            // keeps a drawn dash at 8 points, since a square cap would add 1.5 at each end.
            QCOMPARE(c.pen.dashPattern(), (QList<qreal>{8.0 / 3, 8.0 / 3}));
        }
    }

    // Without the highlight a node is grey, its disc unchanged under the pointer; a node that
    // is a button is still ringed in the row's accent.
    void plainNodesAreGrey()
    {
        const std::array<TopologyNode, 3> nodes{TopologyNode{QStringLiteral("laptopcomputer"), QStringLiteral("a"), {}},
                                                TopologyNode{QStringLiteral("server.rack"), QStringLiteral("b"), {}},
                                                TopologyNode{QStringLiteral("globe"), QStringLiteral("c"), {}}};
        const QColor accent(0x10, 0xB9, 0x81);
        TunnelTopologyRow row(nodes, TopologyHealth::forState(TunnelLifecycleState::active()), accent);
        // Only the first node gets an action, which makes it a button. The hover checks below
        // therefore use that node: its ring may take the accent while its disc must not change.
        row.setNodeAction(0, [] {});
        row.resize(900, row.sizeHint().height());
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        // The row's health is active, yet its nodes are grey. Without the path look or the
        // highlight, health does not colour the nodes.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(row.nodeColor(i), wizardStyle::systemGrey);
        const QRect disc = row.discRect(0);
        // A point 20 pixels left of the centre lies inside the disc but beside the symbol in its
        // middle, so it shows the disc's fill. The second point is one pixel inside the disc's
        // upper edge, on the ring.
        const QPoint inDisc = disc.center() - QPoint(20, 0);
        const QPoint onRing(disc.center().x(), disc.top() + 1);
        const auto pixel = [&row](QPoint at) { return row.grab().toImage().pixelColor(at); };
        const QColor resting = pixel(inDisc);
        // Grey has nearly equal channels, so a small gap between green and red is allowed for. The
        // accent #10B981 has a gap of 0xB9 - 0x10 = 169, so a noticeable tint would go past the
        // limit.
        QVERIFY2(std::abs(resting.green() - resting.red()) < 6, qPrintable(resting.name()));
        QTest::mouseMove(&row, disc.center());
        QTRY_VERIFY(pixel(onRing).green() - pixel(onRing).red() > 40);
        QCOMPARE(pixel(inDisc), resting);
    }

    // Every node's caption title is 13 points bold in white over its subtitle in the system
    // grey, in the plain strip of a web interface as in a tunnel's framed path.
    void nodeCaptionTitleIsBoldWhite_data()
    {
        QTest::addColumn<bool>("pathLook");
        QTest::newRow("plain strip") << false;
        QTest::newRow("framed path") << true;
    }
    void nodeCaptionTitleIsBoldWhite()
    {
        QFETCH(bool, pathLook);
        // Wide letters fill most of the node's column, so the ink's width can be compared with the
        // font's own measure. Title and subtitle have the same text, so only position, weight and
        // colour tell them apart.
        const QString title = QStringLiteral("MMMMMMM");
        const std::array<TopologyNode, 3> nodes{TopologyNode{QStringLiteral("laptopcomputer"), title, title},
                                                TopologyNode{QStringLiteral("server.rack"), title, title},
                                                TopologyNode{QStringLiteral("globe"), title, title}};
        TunnelTopologyRow row(nodes, TopologyHealth::forState(TunnelLifecycleState::active()), QColor(0x10, 0xB9, 0x81));
        // The two looks are set up by different calls and the same checks follow for both. The
        // caption's style must not depend on which look is chosen.
        if (pathLook)
            row.setPathLook();
        else
            row.setHighlighted(QStringLiteral("terminal"));
        row.resize(900, row.sizeHint().height());
        // Over black, whatever backdrop the plain strip would stand on.
        QImage image(row.size(), QImage::Format_ARGB32);
        image.fill(Qt::black);
        // Only the child flag is passed, so the row's own window background is left out and the
        // black fill stays behind the text. White ink can then be measured without a backdrop
        // mixed into it.
        row.render(&image, {}, {}, QWidget::DrawChildren);
        const QRect disc = row.discRect(0);
        const QRect band(disc.center().x() - 60, disc.bottom() + 10, 120, 18);
        // The edges start the wrong way round, so the first bright pixel sets both. If no pixel
        // qualifies, the width comes out as 1 - 119 = -118 and the check fails.
        int left = band.right(), right = band.left(), brightest = 0;
        for (int y = band.top(); y <= band.bottom(); ++y)
            for (int x = band.left(); x <= band.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // The smallest of the three channels is taken, so only a pixel that is bright in
                // all of them counts. The maximum reaches 255 only for pure white, and a light
                // tint falls short.
                brightest = std::max(brightest, std::min({c.red(), c.green(), c.blue()}));
                if (c.red() > 128 && c.green() > 128 && c.blue() > 128) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        QCOMPARE(brightest, 255);
        const int advance = QFontMetrics(wizardStyle::pixelFont(13, QFont::Bold)).horizontalAdvance(title);
        // The ink may be up to 3 pixels narrower than the advance, because a letter's advance
        // includes the blank space at its sides. A title in a smaller size would fall further
        // below it.
        QVERIFY2(right - left + 1 >= advance - 3,
                 qPrintable(QStringLiteral("ink %1, advance %2").arg(right - left + 1).arg(advance)));

        // The subtitle's fullest ink is the system grey.
        QColor ink(Qt::black);
        // The subtitle's line lies 31 to 49 pixels under the disc. Smoothed edges blend with the
        // black behind them, so only the lightest pixel shows the pen's full colour, and that one
        // is compared.
        for (int y = disc.bottom() + 31; y <= disc.bottom() + 49; ++y)
            for (int x = band.left(); x <= band.right(); ++x)
                if (const QColor c = image.pixelColor(x, y); c.lightness() > ink.lightness())
                    ink = c;
        QCOMPARE(ink, wizardStyle::systemGrey);
    }

    // A caption longer than the node's width wraps onto more lines (a word too long for a line
    // is broken) instead of being cut, and the row grows to hold it.
    void longCaptionsWrapWithinTheNode()
    {
        const auto rowWith = [](const QString &title) {
            const std::array<TopologyNode, 3> nodes{TopologyNode{QStringLiteral("globe"), QStringLiteral("a"), {}},
                                                    TopologyNode{QStringLiteral("globe"), title, {}},
                                                    TopologyNode{QStringLiteral("globe"), QStringLiteral("c"), {}}};
            auto row = std::make_unique<TunnelTopologyRow>(nodes, TopologyHealth::unverified, QColor(0x10, 0xB9, 0x81));
            // The height comes from the row's own hint, so a row that grows for its caption gets
            // the room it asks for. Both test rows share the width of 900, which leaves the
            // caption as the only difference.
            row->resize(900, row->sizeHint().height());
            return row;
        };
        const auto whiteBelowFirstLine = [](TunnelTopologyRow &row) {
            QImage image(row.size(), QImage::Format_ARGB32);
            image.fill(Qt::black);
            row.render(&image, {}, {}, QWidget::DrawChildren);
            const QRect disc = row.discRect(1);
            int white = 0;
            // The scan starts 17 pixels below the title's first line at 13 under the disc, so it
            // covers where a second line would stand. The nodes have no subtitle, and white pixels
            // there can only belong to a wrapped title.
            for (int y = disc.bottom() + 13 + 17; y <= disc.bottom() + 13 + 32; ++y)
                for (int x = disc.center().x() - 60; x <= disc.center().x() + 60; ++x)
                    if (const QColor c = image.pixelColor(x, y); c.red() > 200 && c.green() > 200 && c.blue() > 200)
                        ++white;
            return white;
        };
        const auto shortRow = rowWith(QStringLiteral("grafana"));
        const auto longRow = rowWith(QStringLiteral("service/kube-prometheus-stack-grafana"));
        // The long name contains no blank to break at, so it has to be split inside the word.
        // Growing by at least 14 points means room for one more line. The pixel counts then show
        // that the second line is really drawn.
        QVERIFY(longRow->sizeHint().height() >= shortRow->sizeHint().height() + 14);
        QCOMPARE(whiteBelowFirstLine(*shortRow), 0);
        QVERIFY(whiteBelowFirstLine(*longRow) > 20);
        saveShot(*longRow, QStringLiteral("topology-long-caption"));
    }

    // A Kubernetes forward's path: the kind upper-cased in the badge and as given in the target's
    // title, and every colour of the row from the hops' health, whatever accent the caller passes.
    void portForwardPathTakesItsColoursFromHealth_data()
    {
        QTest::addColumn<TopologyHealth>("health");
        QTest::addColumn<QStringList>("nodes");
        QTest::addColumn<QString>("outline");
        // QColor::name writes lower-case digits, so the expected colours are lower-case here,
        // whereas the colour functions return upper-case texts that are compared directly in
        // colours().
        const QString grey = QStringLiteral("#6e6e6e"), red = QStringLiteral("#f87171"), green = QStringLiteral("#34c759");
        QTest::newRow("live dashboard, unverified") << TopologyHealth::unverified << QStringList{grey, grey, grey} << grey;
        // The local hop alone has failed, so its node is red while the other two are grey. The
        // outline takes the summary colour and is red for the whole panel.
        QTest::newRow("local hop failed") << TopologyHealth{H::failed, H::unverified, H::unverified, false}
                                          << QStringList{red, grey, grey} << red;
        QTest::newRow("active") << TopologyHealth::forState(TunnelLifecycleState::active())
                                << QStringList{green, green, green} << green;
    }
    void portForwardPathTakesItsColoursFromHealth()
    {
        QFETCH(TopologyHealth, health);
        QFETCH(QStringList, nodes);
        QFETCH(QString, outline);
        const auto forward = kube::KubernetesPortForward::make(QUuid::createUuid(), QStringLiteral("staging"),
                                                               QStringLiteral("shop"), QStringLiteral("Service"),
                                                               QStringLiteral("web"), 8080, 80, QStringLiteral("shop web"));
        // With no model passed, the row is built only to be looked at. Its texts come from the
        // forward and its colours from the health.
        std::unique_ptr<TunnelTopologyRow> row(makePortForwardTopologyRow(forward, health, nullptr));
        QVERIFY(row->hasPathLook());
        const auto &shown = row->nodes();
        QCOMPARE(shown[0].symbol, QStringLiteral("applelogo"));
        QCOMPARE(shown[0].subtitle, QStringLiteral("localhost:8080"));
        QCOMPARE(shown[1].title, QStringLiteral("staging"));
        QCOMPARE(shown[1].subtitle, QStringLiteral("shop"));
        QCOMPARE(shown[2].symbol, QStringLiteral("server.rack"));
        // The kind keeps the spelling it was given, "Service/web". The remote port appears alone
        // as ":80", while the local end has a full "localhost:8080".
        QCOMPARE(shown[2].title, QStringLiteral("Service/web"));
        QCOMPARE(shown[2].subtitle, QStringLiteral(":80"));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(row->nodeColor(i).name(), nodes[i]);
        // On the window's dark backdrop, as the details view and the dashboard show it.
        QPalette dark = row->palette();
        dark.setColor(QPalette::Window, QColor(0x19, 0x1A, 0x1B));
        row->setPalette(dark);
        row->setAutoFillBackground(true);
        row->resize(900, row->sizeHint().height());
        const QImage shot = row->grab().toImage();
        // The panel's outline, at a quarter of the summary colour over the panel.
        const QRect frame = row->stripFrame();
        const QColor edge = shot.pixelColor(frame.center().x(), frame.top());
        const QColor summary(outline);
        const QColor panel(0x19, 0x1A, 0x1B);
        // A quarter of the summary colour and three quarters of the panel. For green #34C759 the
        // green channel is 199 * 0.25 + 26 * 0.75 = 69.25, cut to 69. The tolerance of 12 allows
        // for smoothing at the edge.
        QVERIFY2(std::abs(edge.red() - int(summary.red() * 0.25 + panel.red() * 0.75)) <= 12
                     && std::abs(edge.green() - int(summary.green() * 0.25 + panel.green() * 0.75)) <= 12,
                 qPrintable(edge.name()));
        // Ten pixels inside the outline the backdrop shows unchanged, so the panel adds no tint of
        // its own.
        QCOMPARE(shot.pixelColor(frame.center().x(), frame.top() + 10), panel);
        // The hop's disc in its own colour.
        const QColor disc = shot.pixelColor(row->discRect(0).center() + QPoint(0, 20));
        const QColor hop(nodes[0]);
        // The disc is filled with 15 % of its hop's colour. For a failed hop, #F87171, red comes
        // to 248 * 0.15 + 25 * 0.85 = 58.45, cut to 58.
        QVERIFY2(std::abs(disc.red() - int(hop.red() * 0.15 + panel.red() * 0.85)) <= 3, qPrintable(disc.name()));
        // The first connector starts 10 points past its node's 120-point column, whose middle
        // holds the disc (about 30 points from the disc's edge to the column's): beside the disc
        // the panel shows; the connector glows in its colour just beside its first dash, and not
        // between dashes.
        const int connectorStart = row->discRect(0).right() + 42;
        // The point is 4 pixels into the first 8-pixel dash and 2 above the middle line. The
        // stroke is 3 wide and reaches about 1.5 up, so this pixel shows the glow beside the dash,
        // not the dash itself. The row is not shown, so its dashes stand at their start even for
        // an active forward.
        const QPoint dash(connectorStart + 4, row->discRect(0).center().y() - 2);
        QCOMPARE(shot.pixelColor(row->discRect(0).right() + 12, dash.y()), panel);
        const QColor glow = shot.pixelColor(dash);
        const QColor line(segmentColor(health.local, health.bridge));
        // The glow has to differ from the panel but may not be further from it than the
        // connector's full colour. This holds for any strength of glow and does not fix one.
        QVERIFY2(glow != panel && std::abs(glow.green() - panel.green()) <= std::abs(line.green() - panel.green()),
                 qPrintable(glow.name()));
        // 9 pixels further is 13 from the connector's start, inside the gap that runs from 8 to
        // 16. The bare panel there shows that the glow follows the dashes and is not a continuous
        // band.
        QCOMPARE(shot.pixelColor(dash + QPoint(9, 0)), panel);
        // The row's tag becomes part of the picture's name, with blanks and commas replaced: "live
        // dashboard, unverified" ends up as "live-dashboard--unverified".
        saveShot(*row, QStringLiteral("topology-k8s-") + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-').replace(u',', u'-'));
    }

    // A web interface's dashes always move: toward it while it runs, toward this computer,
    // dimmed, once the forward stopped.
    void webUIRowsAlwaysFlow()
    {
        UnifiedTunnel grafana;
        grafana.id = QUuid::createUuid();
        grafana.label = QStringLiteral("grafana");
        grafana.localPort = 43127;
        // The sign says which way the phase should move: negative toward the web interface,
        // positive back toward this computer. Multiplying by it turns both directions into one
        // check for a positive value.
        for (const auto &[state, sign] : {std::pair{TunnelLifecycleState::active(), -1.0},
                                          std::pair{TunnelLifecycleState::stopped(), 1.0}}) {
            grafana.state = state;
            KubernetesWebUITopologyRow row(grafana, nullptr);
            row.show();
            // Unlike an SSH row, which stands still once stopped, this strip has to be moving in
            // both states as soon as it is shown.
            QVERIFY(row.strip()->isAnimating());
            QTRY_VERIFY(row.strip()->phase() * sign > 0);
        }
    }

    // A web interface's nodes lead somewhere: under the pointer each grows to 106 % over 0.15 s
    // and back when it leaves.
    void webUINodesGrowUnderThePointer()
    {
        TopologyWindow w;
        KubernetesWebUITopologyRow row(webUIForward(TunnelLifecycleState::active()), w.state.get());
        row.resize(900, row.sizeHint().height());
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        TunnelTopologyRow *strip = row.strip();
        // The duration is read from the motion's settings and not measured, so a slow machine
        // cannot make this check fail.
        QCOMPARE(strip->nodeGrowth(1).motion().durationMs, 150);
        for (int node = 0; node < 3; ++node) {
            QTest::mouseMove(strip, strip->discRect(node).center());
            // The target is the size the node is heading for and changes as soon as the pointer is
            // noticed. The current number follows over time, so it is awaited separately, with a
            // long limit for slow machines.
            QTRY_VERIFY(strip->nodeGrowth(node).target() == QVariant(1.06));
            QCOMPARE(strip->cursor().shape(), Qt::PointingHandCursor);
            QTRY_COMPARE_WITH_TIMEOUT(strip->nodeGrowth(node).number(), 1.06, 20000);
            saveShot(*strip, QStringLiteral("tunnel-webui-node-hovered-%1").arg(node));
        }
        // A corner of the strip that lies outside the nodes, so the last node loses the pointer
        // and has to shrink back to its normal size.
        QTest::mouseMove(strip, QPoint(2, 2));
        QTRY_VERIFY(strip->nodeGrowth(2).target() == QVariant(1.0));
        QTRY_COMPARE_WITH_TIMEOUT(strip->nodeGrowth(2).number(), 1.0, 20000);
    }

    // The web interface's header and strip by the forward's state: only a running forward has
    // the green chip and Stop; only a stopped one is dimmed and loses its local port.
    void webUIRowFollowsTheState_data()
    {
        QTest::addColumn<TunnelLifecycleState>("state");
        QTest::addColumn<QString>("chip");
        QTest::addColumn<bool>("stop");
        QTest::addColumn<qreal>("strip");
        QTest::addColumn<qreal>("frame");
        QTest::addColumn<QString>("local");
        using S = TunnelLifecycleState;
        QTest::newRow("active") << S::active() << "Active" << true << 1.0 << 0.25 << "localhost:43127";
        // A reconnecting forward counts as running: it keeps the "Active" chip and can be stopped.
        QTest::newRow("reconnecting") << S{S::Case::reconnecting, 2, {}} << "Active" << true << 1.0 << 0.25
                                      << "localhost:43127";
        // Starting and failed forwards get the "Stopped" chip and no Stop button, yet they are not
        // dimmed and keep their port. Chip and dimming therefore follow two different conditions,
        // and only a truly stopped forward meets the one for dimming.
        QTest::newRow("starting") << S::starting() << "Stopped" << false << 1.0 << 0.25 << "localhost:43127";
        QTest::newRow("failed") << S::failed(QStringLiteral("kubectl exited")) << "Stopped" << false << 1.0 << 0.25
                                << "localhost:43127";
        QTest::newRow("stopped") << S::stopped() << "Stopped" << false << 0.55 << 0.1 << "(stopped)";
    }
    void webUIRowFollowsTheState()
    {
        QFETCH(TunnelLifecycleState, state);
        TopologyWindow w;
        // Made running, then handed the state: the look follows the value it is given.
        KubernetesWebUITopologyRow row(webUIForward(TunnelLifecycleState::active()), w.state.get());
        row.setUnified(webUIForward(state));
        QCOMPARE(row.titleText(), QStringLiteral("Grafana"));
        QCOMPARE(row.viaText(), QStringLiteral("via port-forward"));
        QTEST(row.chipText(), "chip");
        // The dot is the healthy green, or the grey at 70 % opacity. The grey is built from
        // fractions because the alpha is part of the comparison.
        QCOMPARE(row.chipDotColour(), row.chipText() == u"Active" ? QColor(0x34, 0xC7, 0x59)
                                                                   : QColor::fromRgbF(0x6E / 255.0, 0x6E / 255.0,
                                                                                      0x6E / 255.0, 0.7));
        // The row is never shown in this test, so isVisible would be false for the button in any
        // state. isHidden reports whether the button itself was hidden, which is what the table
        // states.
        QTEST(!row.stopButton()->isHidden(), "stop");
        QCOMPARE(row.stopButton()->toolTip(), QStringLiteral("Stop this Web UI port-forward (keeps the tab open)"));
        QTEST(row.stripOpacity(), "strip");
        QTEST(row.frameOpacity(), "frame");
        const auto &nodes = row.strip()->nodes();
        QCOMPARE(nodes[0].title, QStringLiteral("Local Computer"));
        QTEST(nodes[0].subtitle, "local");
        // These texts come from the forward's metadata and have to stay the same in each state.
        // The local node's subtitle is the only node text that depends on the state.
        QCOMPARE(nodes[1].title, QStringLiteral("shop"));
        QCOMPARE(nodes[1].subtitle, QStringLiteral("monitoring"));
        QCOMPARE(nodes[2].title, QStringLiteral("service/grafana"));
        QCOMPARE(nodes[2].subtitle, QStringLiteral("Web UI"));
    }

    // A web interface's nodes are drawn in its green, not in the grey of unverified hops, and
    // tint more strongly under the pointer.
    void webUINodesTakeTheAccent()
    {
        TopologyWindow w;
        KubernetesWebUITopologyRow row(webUIForward(TunnelLifecycleState::active()), w.state.get());
        row.resize(900, row.sizeHint().height());
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        TunnelTopologyRow *strip = row.strip();
        QVERIFY(strip->isHighlighted());
        // As in plainNodesAreGrey, the point lies in the disc beside its symbol, so it shows the
        // tint. The strip is grabbed anew at each reading because the tint changes over time.
        const QPoint inDisc = strip->discRect(0).center() - QPoint(20, 0);
        const auto greenness = [strip, inDisc] {
            const QColor c = strip->grab().toImage().pixelColor(inDisc);
            return c.green() - c.red();
        };
        const int resting = greenness();
        // The resting tint has to be clearly green already, with a gap of more than 15 between
        // green and red. The hover has to add more than 10 to that, so a tint that appears only
        // under the pointer would not pass.
        QVERIFY2(resting > 15, qPrintable(QString::number(resting)));
        QTest::mouseMove(strip, strip->discRect(0).center());
        QTRY_VERIFY(greenness() > resting + 10);

        // The counterpart: an SSH row with unverified hops shows a neutral grey at the same place
        // in its disc. The green belongs to the web interface's row and not to discs in general.
        const std::unique_ptr<TunnelTopologyRow> ssh(
            makeSshTopologyRow(tunnelTo(QStringLiteral("443")), TopologyHealth::unverified, nullptr, {}, nullptr));
        ssh->resize(900, ssh->sizeHint().height());
        const QColor grey = ssh->grab().toImage().pixelColor(ssh->discRect(0).center() - QPoint(20, 0));
        QVERIFY(std::abs(grey.green() - grey.red()) < 10);
    }

    // A forward without web-UI details names itself by its label; its cluster node is still a
    // button under the pointer (pointing hand, growth), but a click on it goes nowhere.
    void webUIRowWithoutDetails()
    {
        TopologyWindow w;
        UnifiedTunnel bare = webUIForward(TunnelLifecycleState::active());
        // Replacing the metadata with that of an SSH tunnel leaves the row only the forward's own
        // fields, so each text that came from the web interface's details needs a fallback.
        bare.metadata = SshTunnelMetadata{};
        KubernetesWebUITopologyRow row(bare, w.state.get());
        row.resize(900, row.sizeHint().height());
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        // The title is the lower-case label here, where the details would have given "Grafana".
        // With no details the kind falls back to "ingress" and the cluster node to a general name.
        QCOMPARE(row.titleText(), QStringLiteral("grafana"));
        QCOMPARE(row.viaText(), QString());
        const auto &nodes = row.strip()->nodes();
        QCOMPARE(nodes[1].title, QStringLiteral("Cluster"));
        QCOMPARE(nodes[1].subtitle, QString());
        QCOMPARE(nodes[2].title, QStringLiteral("ingress/grafana"));
        QTest::mouseMove(row.strip(), row.strip()->discRect(1).center());
        QCOMPARE(row.strip()->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(row.strip()->nodeGrowth(1).target(), QVariant(1.06));
        // The section and the number of tabs are taken down before the click, so the test holds
        // whatever the window starts with. A click without a cluster must change neither.
        const auto section = w.state->navigation().sidebarSection();
        const qsizetype tabs = w.state->tabs().activeTabs().size();
        QTest::mouseClick(row.strip(), Qt::LeftButton, {}, row.strip()->discRect(1).center());
        QCOMPARE(w.state->navigation().sidebarSection(), section);
        QCOMPARE(w.state->tabs().activeTabs().size(), tabs);
    }

    // Each node of a web interface leads to its own place: this computer's terminal, the
    // forward's cluster workspace and the forward itself in the connectivity list.
    void webUINodesLeadToTheirPlaces()
    {
        TopologyWindow w;
        KubernetesClusterRecord cluster;
        cluster.contextName = QStringLiteral("shop");
        w.harness.kubernetes.setClusters({cluster});
        UnifiedTunnel forward = webUIForward(TunnelLifecycleState::active());
        // The fixture's random id is replaced with the id of the cluster placed in the harness.
        // Without this the cluster node would have no record to lead to.
        std::get<KubernetesWebUIMetadata>(forward.metadata).clusterId = cluster.id;
        KubernetesWebUITopologyRow row(forward, w.state.get());
        row.resize(900, row.sizeHint().height());
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        saveShot(row, QStringLiteral("tunnel-webui-row-active"));
        TunnelTopologyRow *strip = row.strip();

        // The nodes are clicked from the last to the first, and each click leads to a different
        // place. Each check therefore depends on its own click and cannot pass on what the one
        // before it selected.
        QTest::mouseClick(strip, Qt::LeftButton, {}, strip->discRect(2).center());
        QTRY_COMPARE(w.state->navigation().selectedConnectivity(),
                     std::optional(ConnectivitySelection::kubernetesWebUI(forward.id)));

        QTest::mouseClick(strip, Qt::LeftButton, {}, strip->discRect(1).center());
        // A cluster's tab carries the cluster's own id, so the selected tab can be compared with
        // the record directly. The kind is checked too, since an id alone does not say what the
        // tab shows.
        QTRY_COMPARE(w.state->tabs().selectedTabId(), cluster.id);
        QCOMPARE(w.state->tabs().activeTabs().last().kind(), TabKind::kubernetes);

        QTest::mouseClick(strip, Qt::LeftButton, {}, strip->discRect(0).center());
        QTRY_COMPARE(w.state->tabs().selectedTabId(), w.state->inventory().sessions().first().id);
    }

    // Stop on the dashboard's web-interface row ends the real forward: kubectl goes, its port
    // is given back, the registry says stopped and the dashboard lets the row go.
    void webUIStopFromTheDashboardEndsTheForward()
    {
        QTemporaryDir folder;
        const QString kubectl = folder.filePath(QStringLiteral("kubectl"));
        // The script listens on its port before it prints the forwarding line, so whoever waits
        // for that line finds the port answering. It is started through env and python3, which the
        // machine running the test has to provide.
        QVERIFY(writeExecutable(kubectl, answeringKubectl));
        TopologyWindow w;
        KubernetesClusterRecord cluster;
        cluster.contextName = QStringLiteral("lab-ctx");
        cluster.clusterName = QStringLiteral("lab");
        const kube::Ingress grafana = *kube::decodeObject<kube::Ingress>(
            R"({"metadata":{"name":"grafana","namespace":"monitoring"},"spec":{"rules":[{"host":"g.lab","http":)"
            R"({"paths":[{"path":"/","backend":{"service":{"name":"grafana","port":{"number":3000}}}}]}}]}})");
        LocalPortAllocator ports;
        KubernetesWebUISessions::Environment environment;
        // The environment replaces what the sessions would ask the application for: the cluster,
        // its ingresses, the kubeconfig snapshot and the program to run. The process and the port
        // stay real. The lambdas refer to local variables, so those are declared before the
        // sessions object and outlive it.
        environment.cluster = [&cluster](const QUuid &) { return std::optional(cluster); };
        environment.ingresses = [&grafana](const QUuid &) { return QList<kube::Ingress>{grafana}; };
        environment.snapshotPath = [](const QUuid &) { return std::optional(QStringLiteral("/snapshots/lab.yaml")); };
        environment.kubectl = [kubectl] { return std::optional(kubectl); };
        // Gives back the id it was handed, so a session and its tab share one id. The test relies
        // on that when it looks the session up by the id that open returned.
        environment.openTab = [](const QUuid &id, const QUrl &, const KubernetesWebUIContext &) { return id; };
        environment.repointTab = [](const QUuid &, const QUrl &, const KubernetesWebUIContext &) {};
        environment.ports = &ports;
        UserDefaults defaults(folder.filePath(QStringLiteral("defaults.conf")));
        AuditLogStore audit(std::nullopt, defaults);
        environment.audit = &audit;
        KubernetesWebUISessions sessions(environment);
        // A second AppState is built from the first one's services, with only the web interface's
        // service replaced. The dashboard below uses this one, so its Stop button reaches the real
        // sessions, while the registry is still the window's.
        AppStateServices services = w.state->services();
        services.webUIService = &sessions;
        AppState state(services);
        // The source tells the registry what to list and the watch tells it when to look again.
        // Without the watch, neither the start nor the stop below would reach the dashboard, as
        // this test does not call rebuild.
        w.registry.addSource([&sessions] { return sessions.unifiedTunnels(); });
        w.registry.watch(&sessions, &KubernetesWebUISessions::changed);

        TunnelLiveDashboardView dashboard(state);
        dashboard.resize(1000, 650);
        dashboard.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dashboard));
        const std::optional<QUuid> tab = sessions.open(grafana, cluster.id, true);
        QVERIFY(tab);
        // The row appears only after a real process has started and answered, hence the limit of
        // 30 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(dashboard.findChild<KubernetesWebUITopologyRow *>(), 30000);
        // The dashboard destroys the row when the forward ends. QPointer turns null at that
        // moment, which lets the test wait for the row to go without touching a deleted object.
        // The process is watched in the same way.
        QPointer<KubernetesWebUITopologyRow> row = dashboard.findChild<KubernetesWebUITopologyRow *>();
        QCOMPARE(row->chipText(), QStringLiteral("Active"));
        const int port = *sessions.session(*tab)->localPort;
        // The reservation is checked while the forward runs, so that the check for its release
        // after the stop means something.
        QVERIFY(ports.isReserved(port));
        QPointer<ProcessRunner> child = sessions.session(*tab)->process;
        QVERIFY(child);

        // The start and the stop are audited alike, newest first.
        const auto actions = [&audit] {
            // Only the tunnel events are kept, so other entries in the log do not disturb the
            // comparison. The lambda reads the log anew on each call, which lets the waiting
            // comparisons below see late entries.
            QStringList seen;
            for (const AuditEvent &event : audit.recentEvents())
                if (event.category == AuditCategory::tunnel)
                    seen << event.action;
            return seen;
        };
        QTRY_COMPARE(actions(), QStringList{QStringLiteral("tunnel.started")});

        QTest::mouseClick(row->stopButton(), Qt::LeftButton);
        QTRY_VERIFY(!row);
        QTRY_COMPARE(actions(), (QStringList{QStringLiteral("tunnel.stopped"), QStringLiteral("tunnel.started")}));
        // The two newest events are the stop and the start. Both have to name the same tab,
        // target, cluster and port, so the two can be matched in the log.
        for (const AuditEvent &event : audit.recentEvents().mid(0, 2)) {
            QCOMPARE(event.targetId, std::optional(*tab));
            QCOMPARE(event.targetType, std::optional(AuditTargetType::tunnel));
            QCOMPARE(event.result, AuditResult::success);
            QCOMPARE(event.details.value(QStringLiteral("target")), QStringLiteral("ingress/grafana"));
            QCOMPARE(event.details.value(QStringLiteral("cluster")), QStringLiteral("lab-ctx"));
            QCOMPARE(event.details.value(QStringLiteral("localPort")), QString::number(port));
        }
        // The text is that of a dashboard with something configured but nothing live. The stopped
        // forward is therefore still in the registry, as the next line confirms.
        QCOMPARE(dashboard.emptyText(), QStringLiteral("Turn on an endpoint to see live traffic"));
        QCOMPARE(w.registry.unified().first().state, TunnelLifecycleState::stopped());
        QVERIFY(!ports.isReserved(port));
        // The process ends on its own time after the stop. Either its object is already gone or it
        // still exists but no longer runs; both count as ended.
        QTRY_VERIFY_WITH_TIMEOUT(!child || !child->isRunning(), 20000);
        QVERIFY(sessions.session(*tab)); // the tab's session stays, stopped
        // Ends the session that the stop left in place while the allocator, the audit log and the
        // other objects it was given still exist.
        sessions.cleanup(*tab, QStringLiteral("test done"));
    }

    // The details pane by state: its state text, its runtime rows and its actions.
    void detailsFollowTheState()
    {
        TopologyWindow w;
        TunnelConfig t = tunnelTo(QStringLiteral("5432"));
        // As a dynamic forward the tunnel has no fixed destination: its stored port 5432 appears
        // nowhere in the rows expected below. The destination reads as a SOCKS proxy and there is
        // no "Remote Port" row.
        t.type = TunnelForwardingType::dynamic;
        t.bindAddress.clear();
        w.harness.tunnels.setTunnels({t});
        TunnelDetailsView details(t, *w.state, {});
        QCOMPARE(details.stateText(), QStringLiteral("Stopped"));
        // The state capsule leads with a 7-point dot of the state's colour.
        QLabel *state = details.findChild<QLabel *>(QStringLiteral("stateCapsule"));
        QVERIFY(state);
        QCOMPARE(state->text(), QStringLiteral("Stopped"));
        // Style sheets and fonts take effect when a widget is polished. Since the view is not
        // shown, that has to be done by hand before the size hint is read, or the capsule would be
        // measured with the wrong font.
        state->ensurePolished();
        state->resize(state->sizeHint());
        {
            const QImage image = state->grab().toImage();
            // Two points 4 pixels apart that both have to lie in the 7-point dot, at half the
            // capsule's height. This fixes its place and its width, not only its colour.
            for (int x : {9, 13})
                QCOMPARE(image.pixelColor(x, image.height() / 2), QColor(0x6E, 0x6E, 0x6E));
        }
        // The kind capsule: the stored type name in 10-point bold.
        const QLabel *kind = details.findChild<QLabel *>(QStringLiteral("kindCapsule"));
        QVERIFY(kind);
        QCOMPARE(kind->text(), QStringLiteral("Dynamic"));
        QCOMPARE(kind->font().pixelSize(), 10);
        QCOMPARE(kind->font().weight(), QFont::Bold);
        // The header's "Edit" is outlined in the hairline grey, not in its text's colour.
        QPushButton *edit = details.findChild<QPushButton *>(QStringLiteral("editButton"));
        QVERIFY(edit);
        QCOMPARE(edit->toolTip(), QStringLiteral("Edit tunnel configuration"));
        edit->ensurePolished();
        edit->resize(edit->sizeHint());
        // The middle of the button's top edge, where only the outline is drawn and no text
        // reaches.
        QCOMPARE(edit->grab().toImage().pixelColor(edit->width() / 2, 0), QColor(0x34, 0x37, 0x3F));
        QCOMPARE(details.topology()->health(), hops(H::inactive, H::inactive, H::inactive));
        QCOMPARE(details.runtimeRows(),
                 (QList<QPair<QString, QString>>{{QStringLiteral("Source"), QStringLiteral("bastion")},
                                                 {QStringLiteral("Destination"), QStringLiteral("Dynamic SOCKS proxy")},
                                                 {QStringLiteral("Local Port"), QStringLiteral(":8443")},
                                                 {QStringLiteral("Bind Address"), QStringLiteral("127.0.0.1")},
                                                 {QStringLiteral("Auto-start"), QStringLiteral("Off")}}));
        QCOMPARE(details.actionTitles(),
                 (QStringList{QStringLiteral("Start"), QStringLiteral("Restart"), QStringLiteral("Health"),
                              QStringLiteral("Delete")}));

        w.setState(t.id, TunnelLifecycleState{TunnelLifecycleState::Case::reconnecting, 3, {}});
        QCOMPARE(details.stateText(), QStringLiteral("Reconnecting (3)"));
        // The number in the state text is the count of attempts. While reconnecting, Stop and
        // Restart stay in the list but are marked as disabled, so the buttons keep their places.
        QCOMPARE(details.actionTitles(),
                 (QStringList{QStringLiteral("Stop (disabled)"), QStringLiteral("Restart (disabled)"),
                              QStringLiteral("Health"), QStringLiteral("Delete")}));
        // Every label keeps its symbol 6 from its title; a greyed button draws its symbol in the
        // same full grey as its title, not faded further.
        for (QPushButton *button : details.findChildren<QPushButton *>()) {
            const auto *label = dynamic_cast<const SymbolTextButton *>(button);
            QVERIFY2(label && label->spacing() == 6, qPrintable(button->text()));
            // The distance between symbol and title is checked for every button, the symbol's
            // colour only for greyed ones.
            if (button->isEnabled())
                continue;
            const auto drawn = [button](QIcon::Mode mode) {
                return button->icon().pixmap(button->iconSize(), 1.0, mode).toImage().convertToFormat(QImage::Format_ARGB32);
            };
            const QImage glyph = drawn(QIcon::Disabled);
            // Qt usually fades an icon's picture for a disabled button. Equal pictures in both
            // modes show that the icon brings its own colour and is not faded a second time.
            QCOMPARE(glyph, drawn(QIcon::Normal));
            // A glyph's smoothed edges are partly transparent, so the most opaque pixel is the one
            // that shows the pen's colour. Its alpha is left out of the comparison.
            QColor strongest(Qt::transparent);
            for (int y = 0; y < glyph.height(); ++y)
                for (int x = 0; x < glyph.width(); ++x)
                    if (glyph.pixelColor(x, y).alpha() > strongest.alpha())
                        strongest = glyph.pixelColor(x, y);
            QCOMPARE(strongest.rgb(), QColor(0x6E, 0x6E, 0x6E).rgb());
        }

        w.setState(t.id, TunnelLifecycleState::failed(QStringLiteral("No SSH session found for this tunnel.")));
        QCOMPARE(details.stateText(), QStringLiteral("Failed"));
        // The error is added after the regular rows, so it is the last one. The same text matches
        // no failure rule, which is why all three hops are failed below.
        QCOMPARE(details.runtimeRows().last(),
                 (QPair{QStringLiteral("Last Error"), QStringLiteral("No SSH session found for this tunnel.")}));
        QCOMPARE(details.topology()->health(), hops(H::failed, H::failed, H::failed));

        // Delete clears the selection that names it and removes the record.
        w.state->navigation().setSelectedConnectivity(ConnectivitySelection{ConnectivitySelection::Kind::ssh, t.id});
        // Answers the confirmation in place of a dialog, which would otherwise wait for a click.
        // The answer is the title of the chosen button, so it has to match the one that
        // confirmAndDelete offers.
        details.ask = [](const QString &, const QString &, const QStringList &) { return QStringLiteral("Delete"); };
        details.confirmAndDelete();
        QVERIFY(!w.state->navigation().selectedConnectivity());
        QVERIFY(w.harness.tunnels.tunnels().isEmpty());
    }

    // In a detail area wider than the page's 980 points the page keeps to the leading edge,
    // 28 points in, and stops at 980. Each runtime row ends in a half-point rule of the line
    // colour at 50 %: one pixel at a quarter strength here, where half a point is half a pixel.
    void detailsPageLayout()
    {
        TopologyWindow w;
        const TunnelConfig t = tunnelTo(QStringLiteral("80"));
        w.harness.tunnels.setTunnels({t});
        TunnelDetailsView details(t, *w.state, {});
        details.resize(1600, 650);
        details.show();
        QVERIFY(QTest::qWaitForWindowExposed(&details));
        // The page has no name to be found by, so it is reached as the parent of the state
        // capsule. Moving the capsule into another container would break this lookup.
        const QWidget *page = details.findChild<QLabel *>(QStringLiteral("stateCapsule"))->parentWidget();
        // The position is awaited because the layout settles after the view is shown. The width
        // needs no wait after that: 1600 points are more than enough, so the page has its full
        // 980.
        QTRY_COMPARE(page->mapTo(&details, QPoint(0, 0)), QPoint(28, 28));
        QCOMPARE(page->width(), 980);

        const QList<QWidget *> rows = details.findChildren<QWidget *>(QStringLiteral("RuntimeRow"));
        QCOMPARE(rows.size(), details.runtimeRows().size());
        const QImage shown = details.grab().toImage();
        for (const QWidget *row : rows) {
            // The last pixel line of each row, at half its width. The line above it has to be the
            // plain background, so the rule is exactly one pixel high.
            const QPoint bottom = row->mapTo(&details, QPoint(row->width() / 2, row->height() - 1));
            const QColor rule = shown.pixelColor(bottom);
            const QColor above = shown.pixelColor(bottom - QPoint(0, 1));
            QCOMPARE(above, QColor(0x19, 0x1A, 0x1B));
            // #34373F at a quarter over #191A1B.
            QVERIFY2(std::abs(rule.red() - 32) <= 1 && std::abs(rule.green() - 33) <= 1 && std::abs(rule.blue() - 36) <= 1,
                     qPrintable(rule.name()));
        }
        details.resize(1000, 650);
        saveShot(details, QStringLiteral("tunnel-details-runtime"));
    }

    // What the runtime card makes of a tunnel's stored texts: a direct source drops the port
    // 22, a destination of blanks is a dash, an empty bind address is the loopback address.
    void detailsRowsFromTheStoredTexts_data()
    {
        // The first column says which stored fields the second one fills, with "|" between the
        // parts of a value. The third names the row that is read, so the same stored text can be
        // looked at through different rows.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("shown");
        QTest::newRow("direct with user, port 22") << "direct" << "ops|db.example|22" << "Source" << "ops@db.example";
        QTest::newRow("direct without user, port 2222") << "direct" << "|db.example|2222" << "Source"
                                                        << "db.example:2222";
        // The port is compared as stored, without trimming: "22 " is not "22", so it is not
        // dropped and shows up with its blank.
        QTest::newRow("direct port 22 with a blank") << "direct" << "|db|22 " << "Source" << "db:22 ";
        QTest::newRow("saved session") << "session" << "bastion" << "Source" << "bastion";
        QTest::newRow("blank destination") << "destination" << " |\n" << "Destination" << "\u2014";
        // A destination, by contrast, is trimmed part by part. Only when both parts are blank does
        // the dash replace it; with one part present the colon stays, as in ":443" and "db:".
        QTest::newRow("port only") << "destination" << "| 443 " << "Destination" << ":443";
        QTest::newRow("address only") << "destination" << "db|" << "Destination" << "db:";
        QTest::newRow("empty local port") << "localPort" << "" << "Local Port" << ":\u2014";
        QTest::newRow("empty remote port") << "destination" << "db|" << "Remote Port" << "\u2014";
        QTest::newRow("empty bind address") << "bind" << " " << "Bind Address" << "127.0.0.1";
        QTest::newRow("any address") << "bind" << "0.0.0.0" << "Bind Address" << "0.0.0.0";
    }
    void detailsRowsFromTheStoredTexts()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, row);
        QFETCH(QString, shown);
        TopologyWindow w;
        TunnelConfig t = tunnelTo(QStringLiteral("80"));
        // A value for a direct host needs two separators and one for a destination needs one,
        // since the parts are read by position. The other fields take the value whole.
        const QStringList parts = value.split(QLatin1Char('|'));
        if (field == u"direct") {
            t.useDirectHost = true;
            t.directUsername = parts[0];
            t.directHost = parts[1];
            t.directSSHPort = parts[2];
        } else if (field == u"session") {
            t.targetSessionName = value;
        } else if (field == u"destination") {
            t.destinationAddress = parts[0];
            t.destinationPort = parts[1];
        } else if (field == u"localPort") {
            t.localPort = value;
        } else if (field == u"bind") {
            t.bindAddress = value;
        }
        w.harness.tunnels.setTunnels({t});
        TunnelDetailsView details(t, *w.state, {});
        QString found;
        bool present = false;
        // Remembers whether the row was there at all, so a row that is absent is reported by name
        // and not mistaken for one with an empty text.
        for (const auto &[key, text] : details.runtimeRows())
            if (key == row) {
                found = text;
                present = true;
            }
        QVERIFY2(present, qPrintable(row));
        QCOMPARE(found, shown);
    }

    // A port forward: no edit button and no auto-start row; its source is the cluster and
    // namespace, its destination kind and name, always on the loopback address.
    void portForwardDetails()
    {
        TopologyWindow w;
        const auto forward = kube::KubernetesPortForward::make(QUuid::createUuid(), QStringLiteral("shop"),
                                                               QStringLiteral("web"), QStringLiteral("svc"),
                                                               QStringLiteral("api"), 8080, 80, QStringLiteral("api"));
        TunnelDetailsView details(forward, *w.state, {});
        QCOMPARE(details.stateText(), QStringLiteral("Stopped"));
        QVERIFY(!details.findChild<QPushButton *>(QStringLiteral("editButton")));
        // The rows are compared as a full list, which also fixes their order and shows that
        // nothing else is listed. Source joins the cluster's name and the namespace with a middle
        // dot, and destination joins kind and name with a slash.
        QCOMPARE(details.runtimeRows(),
                 (QList<QPair<QString, QString>>{{QStringLiteral("Source"), QStringLiteral("shop \u00B7 web")},
                                                 {QStringLiteral("Destination"), QStringLiteral("svc/api")},
                                                 {QStringLiteral("Local Port"), QStringLiteral(":8080")},
                                                 {QStringLiteral("Remote Port"), QStringLiteral("80")},
                                                 {QStringLiteral("Bind Address"), QStringLiteral("127.0.0.1")}}));
        // The forward's local port is 8080 and the far one 80. The address has to use the local
        // one, since that is where this computer can reach the service.
        QCOMPARE(details.browserURL(), std::optional(QUrl(QStringLiteral("http://127.0.0.1:8080"))));
        QCOMPARE(details.topology()->health(), hops(H::inactive, H::inactive, H::inactive));
    }

    // The topology row gets the colour of the group of the session the tunnel names by id; by
    // name alone, or naming no saved session, the light blue.
    void topologyRowTakesTheHostGroupColour()
    {
        TopologyWindow w;
        Session db = makeSession(QStringLiteral("db"), SessionType::ssh);
        db.group = QStringLiteral("ops");
        db.colorHex = QStringLiteral("#112233");
        Session other = makeSession(QStringLiteral("bastion"), SessionType::ssh);
        other.group = QStringLiteral("edge");
        w.state->inventory().setSessions({other, db});
        w.state->inventory().setGroupColors({{QStringLiteral("ops"), QStringLiteral("#A855F7")},
                                             {QStringLiteral("edge"), QStringLiteral("#22C55E")}});
        TunnelConfig byId = tunnelTo(QStringLiteral("80"));
        byId.targetSessionId = db.id;
        // A session of this name exists and its group is green, yet the row is expected in the
        // light blue. A name can belong to several sessions, so only the id links a tunnel to a
        // group's colour.
        TunnelConfig byName = tunnelTo(QStringLiteral("80"));
        byName.targetSessionName = other.name;
        TunnelConfig unknown = tunnelTo(QStringLiteral("80"));
        unknown.targetSessionId = QUuid::createUuid();
        w.harness.tunnels.setTunnels({byId, byName, unknown});
        // Opens a new pane for each question, so it shows the colour chosen when a pane is built.
        // The pane further down stays open and tests the updates.
        const auto colourOf = [&](const TunnelConfig &tunnel) {
            TunnelDetailsView details(tunnel, *w.state, {});
            return details.topology()->hostColor();
        };
        QCOMPARE(colourOf(byId), QColor(0xA8, 0x55, 0xF7));
        QCOMPARE(colourOf(byName), QColor(0x64, 0xB5, 0xF6));
        QCOMPARE(colourOf(unknown), QColor(0x64, 0xB5, 0xF6));
        // Without a group colour, the session's own.
        w.state->inventory().setGroupColors({});
        // The order of choice is the group's colour, then the session's own, then the light blue.
        // Each step is reached here by taking away the one before it.
        QCOMPARE(colourOf(byId), QColor(0x11, 0x22, 0x33));
        // An open pane follows a change of the colour, and of the sessions, while it is shown.
        TunnelDetailsView open(byId, *w.state, {});
        w.state->inventory().setGroupColors({{QStringLiteral("ops"), QStringLiteral("#22C55E")}});
        QCOMPARE(open.topology()->hostColor(), QColor(0x22, 0xC5, 0x5E));
        // The linked session is removed while the pane is open. The tunnel still stores its id,
        // but nothing carries that id any more, so the colour falls back as it does for an unknown
        // one.
        w.state->inventory().setSessions({other});
        QCOMPARE(open.topology()->hostColor(), QColor(0x64, 0xB5, 0xF6));
    }

    // Only live forwards get rows, all unverified; the empty state says whether anything is
    // configured at all.
    void dashboardShowsTheLiveForwards()
    {
        TopologyWindow w;
        TunnelLiveDashboardView dashboard(*w.state);
        QCOMPARE(dashboard.emptyText(),
                 QStringLiteral("Configure an SSH tunnel or a Kubernetes port-forward to get started"));
        const TunnelConfig a = tunnelTo(QStringLiteral("443"));
        TunnelConfig b = tunnelTo(QStringLiteral("80"));
        // The two tunnels need different ids, because lifecycle states are stored by id and each
        // one is switched separately below.
        b.id = QUuid::createUuid();
        w.harness.tunnels.setTunnels({a, b});
        w.registry.rebuild();
        QCOMPARE(dashboard.emptyText(), QStringLiteral("Turn on an endpoint to see live traffic"));
        w.setState(a.id, TunnelLifecycleState::active());
        // A starting forward is not live yet, so the dashboard lists only the active one. This
        // differs from the topology row itself, whose dashes already move while a forward starts.
        w.setState(b.id, TunnelLifecycleState::starting());
        QCOMPARE(dashboard.rows().size(), 1);
        // The row's health stays unverified although the forward is active, so it has neither the
        // healthy colours nor moving dashes. The dashboard shows that a forward is up without
        // claiming that each hop was checked.
        QCOMPARE(dashboard.rows().first()->health(), TopologyHealth::unverified);
        QVERIFY(!dashboard.rows().first()->isAnimating());
        QVERIFY(dashboard.emptyText().isEmpty());
        // A reconnecting forward stays listed, after the first in the registry's order; a
        // failed one goes.
        w.setState(b.id, TunnelLifecycleState{TunnelLifecycleState::Case::reconnecting, 1, {}});
        QCOMPARE(dashboard.rows().size(), 2);
        QCOMPARE(dashboard.rows().last()->nodes()[2].subtitle, b.destinationAddress + QStringLiteral(":80"));
        w.setState(b.id, TunnelLifecycleState::failed(QStringLiteral("exit 255")));
        QCOMPARE(dashboard.rows().size(), 1);
        // A saved change to a running forward redraws its row.
        TunnelConfig moved = a;
        // The id is unchanged and only the address differs, so the row count must stay at 1 while
        // the text changes. Updating by id alone, without comparing the content, would leave the
        // old address on screen.
        moved.destinationAddress = QStringLiteral("db.internal");
        w.harness.tunnels.setTunnels({moved, b});
        w.registry.rebuild();
        QCOMPARE(dashboard.rows().size(), 1);
        const TopologyNode target = dashboard.rows().first()->nodes()[2];
        // The address may stand in the title or in the subtitle, depending on how the target is
        // captioned. Joining both keeps the check independent of that.
        QVERIFY2((target.title + target.subtitle).contains("db.internal"), qPrintable(target.title + target.subtitle));
        w.setState(a.id, TunnelLifecycleState::stopped());
        // Either the row is removed or it is kept but hidden. The dashboard is not shown in this
        // test, so the check asks whether the row would be visible within it.
        QVERIFY(dashboard.rows().isEmpty() || !dashboard.rows().first()->isVisibleTo(&dashboard));
    }

    // A live SSH row takes its host's group colour, follows a change of it, and falls back to
    // the light blue once the session is gone.
    void dashboardRowsFollowTheHostColour()
    {
        TopologyWindow w;
        Session db = makeSession(QStringLiteral("db"), SessionType::ssh);
        db.group = QStringLiteral("ops");
        w.state->inventory().setSessions({db});
        w.state->inventory().setGroupColors({{QStringLiteral("ops"), QStringLiteral("#A855F7")}});
        TunnelConfig tunnel = tunnelTo(QStringLiteral("80"));
        tunnel.targetSessionId = db.id;
        w.harness.tunnels.setTunnels({tunnel});
        // The dashboard is created before the tunnel is up, so its row comes from an update. The
        // colour has to be right for such a row from the start.
        TunnelLiveDashboardView dashboard(*w.state);
        w.setState(tunnel.id, TunnelLifecycleState::active());
        QCOMPARE(dashboard.rows().size(), 1);
        QCOMPARE(dashboard.rows().first()->hostColor(), QColor(0xA8, 0x55, 0xF7));
        w.state->inventory().setGroupColors({{QStringLiteral("ops"), QStringLiteral("#22C55E")}});
        QCOMPARE(dashboard.rows().first()->hostColor(), QColor(0x22, 0xC5, 0x5E));
        // Removing the session does not end the forward: its row stays listed and only loses its
        // colour.
        w.state->inventory().setSessions({});
        QCOMPARE(dashboard.rows().first()->hostColor(), QColor(0x64, 0xB5, 0xF6));
    }

    // Saves pictures of the details pane, the live dashboard and the web interface's row, each in
    // states set up through the same calls as in the tests above. Most of it is preparation; what
    // it checks is that the widgets appear and that the dashboard holds the expected rows.
    void screenshots()
    {
        TopologyWindow w;
        TunnelConfig web = tunnelTo(QStringLiteral("443"));
        web.label = QStringLiteral("Admin console");
        Session bastion;
        bastion.name = web.targetSessionName;
        bastion.host = QStringLiteral("10.0.0.9");
        w.state->addSession(bastion);
        web.targetSessionId = bastion.id;
        HostInventory ubuntu;
        ubuntu.distro = QStringLiteral("Ubuntu 24.04 LTS");
        w.harness.hostInventory.setInventory(bastion.id, ubuntu);
        TunnelConfig db = tunnelTo(QStringLiteral("5432"));
        db.id = QUuid::createUuid();
        db.label = QStringLiteral("Postgres");
        db.localPort = QStringLiteral("15432");
        db.destinationAddress = QStringLiteral("db.internal");
        w.harness.tunnels.setTunnels({web, db});
        {
            // The pane is opened before the state is set, so the picture shows one that followed
            // the change to active.
            TunnelDetailsView healthy(web, *w.state, [] {});
            w.setState(web.id, TunnelLifecycleState::active());
            healthy.resize(900, 700);
            healthy.show();
            QVERIFY(QTest::qWaitForWindowExposed(&healthy));
            saveShot(healthy, QStringLiteral("tunnel-details-running"));
            healthy.resize(900, 500);
            // The new size takes effect in the page's layout through events, so these are handled
            // before the second picture is taken.
            QCoreApplication::processEvents();
            saveShot(healthy, QStringLiteral("tunnel-details-900x500"));
        }
        {
            // The text matches the publickey rule, so the picture shows a healthy local hop, a
            // failed bridge and an unverified target.
            w.setState(db.id, TunnelLifecycleState::failed(QStringLiteral("Permission denied (publickey).")));
            TunnelDetailsView failing(db, *w.state, [] {});
            failing.resize(900, 700);
            failing.show();
            QVERIFY(QTest::qWaitForWindowExposed(&failing));
            saveShot(failing, QStringLiteral("tunnel-details-failing-bridge"));
        }
        // Brings the second tunnel back up after its failure. Together with the web interface
        // added below this gives the three live forwards that the row count expects.
        w.setState(db.id, TunnelLifecycleState::active());
        UnifiedTunnel grafana;
        grafana.id = QUuid::createUuid();
        grafana.label = QStringLiteral("grafana");
        grafana.localPort = 43127;
        grafana.state = TunnelLifecycleState::active();
        grafana.metadata = KubernetesWebUIMetadata{{}, {}, QStringLiteral("shop"), QStringLiteral("service"),
                                                   QStringLiteral("monitoring"), QStringLiteral("grafana"),
                                                   QStringLiteral("Grafana"), QStringLiteral("port-forward")};
        // The web interface comes from no saved tunnel, so it goes through the extra source and
        // needs the rebuild after it to be listed.
        w.extra = {grafana};
        w.registry.rebuild();
        TunnelLiveDashboardView dashboard(*w.state);
        dashboard.resize(900, 700);
        dashboard.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dashboard));
        QCOMPARE(dashboard.rows().size(), 3);
        saveShot(dashboard, QStringLiteral("tunnel-live-dashboard"));

        // The web interface's row at 1000 by 650: while a node grows under the pointer, at
        // rest, and stopped.
        dashboard.hide();
        QWidget page;
        page.setStyleSheet(QStringLiteral("background: #191A1B;"));
        page.resize(1000, 650);
        // The page owns the row through Qt's parent link, so the row must not be deleted
        // separately. The page is a local variable and takes it along at the end.
        auto *webRow = new KubernetesWebUITopologyRow(webUIForward(TunnelLifecycleState::active()), w.state.get(), &page);
        webRow->setGeometry(40, 40, 920, webRow->sizeHint().height());
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        TunnelTopologyRow *strip = webRow->strip();
        QTest::mouseMove(strip, strip->discRect(2).center());
        // The picture is taken only if the node is caught while growing, between its normal and
        // its full size. On a machine too slow to catch that moment it is skipped, and the test
        // does not fail for it.
        if (QTest::qWaitFor([strip] { return strip->nodeGrowth(2).number() > 1.0; }, 2000)
            && strip->nodeGrowth(2).isMoving())
            saveShot(page, QStringLiteral("tunnel-webui-row-mid-motion"));
        // The pointer is moved to an empty part of the page, and the node has to be back at its
        // normal size before the picture at rest is taken.
        QTest::mouseMove(&page, QPoint(5, 600));
        QTRY_COMPARE_WITH_TIMEOUT(strip->nodeGrowth(2).number(), 1.0, 20000);
        saveShot(page, QStringLiteral("tunnel-webui-row-at-rest"));
        webRow->setUnified(webUIForward(TunnelLifecycleState::stopped()));
        QCoreApplication::processEvents();
        saveShot(page, QStringLiteral("tunnel-webui-row-stopped"));
    }
};

// Both classes with Q_OBJECT are defined in this source file and not in a header, so the generated
// moc code has to be included after them. Without that include their meta-objects would not be
// defined and the program would not link.
OBRE_TEST(TunnelTopologyTest)
#include "TunnelTopologyTest.moc"
