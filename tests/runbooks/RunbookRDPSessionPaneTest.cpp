// The workbench's RDP pane over a session manager whose engines record what they are asked.
#include "AppStateHarness.h"
#include "FakeRDPDriver.h"
#include "SaveShot.h"
#include "TestRegistry.h"

#include "logging/AuditLogStore.h"
#include "platform/UserDefaults.h"
#include "rdp/RDPSessionManager.h"
#include "rdp/ui/RDPSessionView.h"
#include "runbooks/ui/RunbookRDPSessionPane.h"

#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QLayout>
#include <QTemporaryDir>
#include <QTest>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace {

// Members are built in this order and destroyed in reverse, and both directions matter: the
// defaults need the folder's path, the audit store needs the defaults, and the manager holds a
// pointer to the audit store and a callback that writes to the driver list. Moving the manager up
// would leave it using members that are not built yet.
struct RdpPaneRig {
    QTemporaryDir dir;
    AppStateHarness harness;
    std::unique_ptr<AppState> app = harness.make();
    UserDefaults defaults{dir.filePath(u"defaults.conf"_s)};
    AuditLogStore audit{std::nullopt, defaults};
    // Borrowed pointers in order of creation, so `last()` is the newest engine and the size is the
    // number of engines ever made. Ownership goes out with the returned unique_ptr, so an entry is
    // good only while that driver lives.
    QList<FakeRDPDriver *> drivers;
    RDPSessionManager manager{RDPSessionManager::Options{[this](RDPTrustStore &) {
                                                             auto driver = std::make_unique<FakeRDPDriver>();
                                                             drivers.append(driver.get());
                                                             return driver;
                                                         },
                                                         &audit, std::nullopt}};
    RunbookWorkspaceState workspace;

    Session rdp(const QString &name, EnvironmentID environment = EnvironmentID::dev)
    {
        Session s = makeSession(name, SessionType::rdp, name.toLower() + u".corp"_s);
        s.username = u"admin"_s;
        s.environment = environment;
        return s;
    }
    RDPTabServices services()
    {
        RDPTabServices s;
        s.manager = &manager;
        // A fixed size keeps the session's geometry independent of the display on the machine that
        // runs the tests.
        s.screenSize = [] { return std::optional(QSizeF(1280, 800)); };
        return s;
    }
    // The selection is a set and carries no order, so the order of the list passed here cannot
    // decide which session the pane shows.
    void choose(const QList<Session> &sessions)
    {
        QSet<TargetIdent> targets;
        for (const Session &s : sessions)
            targets.insert(TargetIdent::session(s.id));
        workspace.setSelectedTargets(targets);
    }
};

// A missing label and a hidden one both give an empty string. Visibility is asked relative to the
// pane, so the answer does not depend on the pane's own window being on screen.
QString rdpTextOf(QWidget &pane, const QString &name)
{
    auto *label = pane.findChild<QLabel *>(name);
    return label && label->isVisibleTo(&pane) ? label->text() : QString();
}

} // namespace

// Each test builds its own rig, so no selection, engine or saved session carries over from one
// test to the next.
class RunbookRDPSessionPaneTest : public QObject {
    Q_OBJECT

private slots:
    void choosesTheFirstSavedRDPSession()
    {
        RdpPaneRig rig;
        const Session ssh = makeSession(u"Bastion"_s, SessionType::ssh);
        const Session web = rig.rdp(u"WEB01"_s, EnvironmentID::staging);
        const Session db = rig.rdp(u"DB01"_s, EnvironmentID::prod);
        const Session app = rig.rdp(u"APP01"_s);
        // This order decides the outcome below: the pane picks the first RDP session in it that is
        // also selected.
        rig.app->inventory().setSessions({ssh, web, db, app});
        RunbookRDPSessionPane pane(rig.workspace, rig.app->inventory(), rig.services());
        pane.resize(800, 420);
        pane.show();
        QVERIFY(!pane.target());
        QVERIFY(std::ranges::any_of(pane.findChildren<QLabel *>(),
                                    [](QLabel *l) { return l->text() == u"No RDP target selected"; }));
        const auto hints = pane.findChildren<QLabel *>();
        const auto hint = std::ranges::find_if(hints, [](QLabel *l) { return l->text().startsWith(u"Select a Windows"); });
        QVERIFY(hint != hints.end());
        QCOMPARE((*hint)->maximumWidth(), 280);
        QCOMPARE(pane.findChild<QWidget *>(u"emptyState"_s)->layout()->spacing(), 8);
        saveShot(pane, u"runbook-rdp-empty"_s);

        // Four selections with no saved RDP session behind them: a cluster, the local operator, an
        // id the inventory does not know, and a session of another type.
        QSet<TargetIdent> odd{TargetIdent::cluster(QUuid::createUuid()), TargetIdent::operatorLocal(),
                              TargetIdent::session(QUuid::createUuid()), TargetIdent::session(ssh.id)};
        rig.workspace.setSelectedTargets(odd);
        QVERIFY(!pane.target());

        // The SSH session is selected too but is not counted, so one target remains and the label
        // about further targets stays hidden.
        rig.choose({ssh, db});
        QCOMPARE(pane.target()->id, db.id);
        QCOMPARE(pane.targetCount(), 1);
        QCOMPARE(rdpTextOf(pane, u"rdpTarget"_s), u"admin@db01.corp"_s);
        QCOMPARE(rdpTextOf(pane, u"environmentBadge"_s), u"PROD"_s);
        QCOMPARE(pane.findChild<QLabel *>(u"environmentBadge"_s)->palette().color(QPalette::WindowText),
                 QColor(u"#E74C3C"_s));
        QVERIFY(rdpTextOf(pane, u"moreTargets"_s).isEmpty());

        // Three targets match and one is shown, which leaves the "+2" in the label.
        rig.choose({app, db, web});
        QCOMPARE(pane.target()->id, web.id); // the saved list's order
        QCOMPARE(rdpTextOf(pane, u"moreTargets"_s), u"+2 more RDP targets — showing first"_s);
        QVERIFY(pane.sessionView());
        saveShot(pane, u"runbook-rdp-three"_s);

        // Only the saved type changes while the selection stays as it was. WEB01 must drop out by
        // itself, leaving DB01 first and two targets in all.
        Session changed = web;
        changed.type = SessionType::ssh;
        rig.app->inventory().setSessions({ssh, changed, db, app});
        QCOMPARE(pane.target()->id, db.id);
        QCOMPARE(pane.targetCount(), 2);
    }

    // The user's own tab of the same session keeps its connection: the pane neither takes its
    // engine over nor restarts it, and opens no second connection beside it.
    void neverTakesOverTheUsersTab()
    {
        RdpPaneRig rig;
        const Session web = rig.rdp(u"WEB01"_s);
        rig.app->inventory().setSessions({web});
        const QUuid tabId = QUuid::createUuid();
        // The tab exists before the pane does, so its connection is already under way when the
        // pane has to decide.
        RDPSessionView tab(tabId, web, rig.services());
        tab.resize(640, 400);
        tab.show();
        tab.retry(u"secret"_s); // the tab is at its second attempt
        // Attempts count from zero, so the second one reads as 1. The same value after the pane
        // appears shows that nothing restarted the tab.
        QCOMPARE(rig.manager.attemptOf(tabId), 1);
        // Taken before the pane is built, so even an engine that was made and dropped at once
        // would show up as a larger count.
        const int engines = int(rig.drivers.size());

        rig.choose({web});
        RunbookRDPSessionPane pane(rig.workspace, rig.app->inventory(), rig.services());
        pane.resize(800, 420);
        pane.show();
        QCOMPARE(pane.target()->id, web.id);
        QVERIFY(!pane.sessionView());
        QCOMPARE(rig.manager.attemptOf(tabId), 1);
        QCOMPARE(rig.manager.tabIds(), QList<QUuid>{tabId});
        QCOMPARE(int(rig.drivers.size()), engines);
        QCOMPARE(rig.drivers.last()->teardowns, 0);
        saveShot(pane, u"runbook-rdp-own-tab"_s);

        // Once the tab is closed the pane shows the desktop on an engine of its own.
        rig.manager.closeSession(tabId);
        // Polls with the event loop running, since the pane may build its view only after
        // `closeSession` has returned.
        QTRY_VERIFY(pane.sessionView());
        QVERIFY(pane.findChild<RDPSessionView *>());
        // The pane's engine is registered under an id derived from the session and not under the
        // tab's id, which keeps the two connections apart in the manager.
        QVERIFY(rig.manager.tabIds().contains(RunbookRDPSessionPane::paneEngineId(web.id)));
    }

    // The bottom panel is shorter than the password card: the card keeps its height and
    // scrolls, so its texts do not run into each other and Connect stays within reach.
    void shortPaneScrollsTheCardWhole()
    {
        RdpPaneRig rig;
        const Session web = rig.rdp(u"WEB01"_s);
        rig.app->inventory().setSessions({web});
        rig.choose({web});
        RunbookRDPSessionPane pane(rig.workspace, rig.app->inventory(), rig.services());
        pane.resize(640, 200);
        pane.show();
        // Sizes and scroll ranges are settled only after the window has been laid out, so the
        // measurements wait for it.
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        QTRY_VERIFY(pane.findChild<QFrame *>(u"RDPStatusCard"_s));
        auto *card = pane.findChild<QFrame *>(u"RDPStatusCard"_s);
        QTRY_VERIFY(card->isVisible());
        // The premise of the test: if the card fitted into 200 pixels, the checks below would
        // prove nothing about scrolling.
        QVERIFY(card->minimumHeight() > pane.height());
        // Equal heights mean that the layout has not squeezed the card. The overflow goes into the
        // scroll range, which is why its maximum is above zero.
        QCOMPARE(card->height(), card->minimumHeight());
        auto *scroll = pane.findChild<QScrollArea *>(u"RDPStatusScroll"_s);
        QVERIFY(scroll);
        QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
        saveShot(pane, u"runbook-rdp-short"_s);
    }
};

OBRE_TEST(RunbookRDPSessionPaneTest)

#include "RunbookRDPSessionPaneTest.moc"
