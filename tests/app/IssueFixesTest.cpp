/*
 * Builds a real window over stores that the test owns, presses the fix buttons in its issues list
 * and checks what changed in PROD access, tunnels, saved links and the audit log. Issues reach the
 * list by two paths: the detectors reading the window's state, and a replaceable function through
 * which a test supplies its own. Each test first arranges sessions and tunnels, then has the store
 * merge its feeds, expands the row and clicks. Results are read straight from the same stores,
 * often by waiting, since a press may take effect later.
 */
#include "AppTestSupport.h"
#include "TestRegistry.h"
#include "app/ui/ContentView.h"
#include "app/ui/chrome/ActivityRail.h"
#include "window/Navigation.h"
#include "issues/IssueFeeds.h"
#include "monitoring/IssuesStore.h"
#include "logging/AuditLogStore.h"
#include "model/ProdAccessState.h"
#include "model/TunnelsStore.h"
#include "monitoring/health/DiagnosticsDetector.h"
#include "monitoring/health/DiagnosticsSources.h"
#include "platform/LocalAuthenticator.h"
#include "platform/UserDefaults.h"
#include "tunnels/TunnelManager.h"

#include <QAbstractButton>
#include <QTemporaryDir>
#include <QTest>

using namespace obre;
using namespace Qt::StringLiterals;

namespace {

// A window over its own issues store, tunnels, PROD access and audit log. The store is fed
// by the real detectors over the window's state; `extra` adds issues a test makes itself.
struct IssuesWindow {
    // Declaration order matters from here to the view: the settings need the folder, both stores
    // need the settings, and the manager takes the tunnels and the audit log's address while it is
    // constructed. The view comes last so that it is destroyed first, while everything its
    // services point to still exists.
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(u"issues.ini"_s)};
    IssuesStore store{defaults};
    AuditLogStore audit{std::nullopt, defaults};
    TunnelsStore tunnels;
    TunnelManager manager{tunnels, environment()};
    ProdAccessState prodAccess{false};
    // Called through the window at each read of the feed, so a test can assign a new function at
    // any time without adding another feed.
    std::function<QList<AppIssue>()> extra = [] { return QList<AppIssue>{}; };
    std::unique_ptr<ContentView> view;

    TunnelManager::Environment environment()
    {
        TunnelManager::Environment made;
        made.audit = &audit;
        made.sshProgram = u"/bin/false"_s; // a start is all these tests look at
        return made;
    }

    IssuesWindow()
    {
        // Starts from the common test services and swaps in this window's own members, so a
        // pressed fix changes the very objects that the test reads afterwards. The manager serves
        // both as the one that starts tunnels and as the source of their states.
        AppStateServices services = apptest::services();
        services.issues = &store;
        services.audit = &audit;
        services.tunnelsStore = &tunnels;
        services.tunnelManager = &manager;
        services.tunnelStates = &manager;
        services.prodAccess = &prodAccess;
        view = std::make_unique<ContentView>(std::make_unique<AppState>(services), nullptr, ContentView::Options{});
        apptest::closeAllTabs(state());
        // The detectors must look at the same tunnels and PROD state as the window. Otherwise an
        // issue could stay listed after its fix had worked.
        DiagnosticsSources sources = apptest::root().diagnostics();
        sources.tunnels = &tunnels;
        sources.tunnelStates = &manager;
        sources.isProdUnlocked = [this] { return prodAccess.isProdUnlocked(); };
        feedWindowIssues(store, state(), std::make_shared<DiagnosticsDetector>(sources));
        store.addFeed(IssueFeedStep::tunnels, [this] { return extra(); });
        // Ties the store to the PROD lock, so that unlocking can clear the issue without the test
        // merging again.
        store.watch(&prodAccess, &ProdAccessState::isProdUnlockedChanged);
        view->resize(1000, 650);
        view->show();
        // The issue rows are looked up as visible widgets, so the issues section has to be opened
        // before any of them can be found.
        for (RailItemButton *button : view->findChild<ActivityRail *>()->buttons())
            if (button->item().tooltip == u"Issues"_s)
                QTest::mouseClick(button, Qt::LeftButton);
    }

    AppState &state() { return view->appState(); }

    // The issue's row on screen (a rebuilt list leaves the old rows until they are deleted).
    QWidget *row(const QString &id)
    {
        for (QWidget *found : view->findChildren<QWidget *>(u"IssueRow."_s + id))
            if (found->isVisible())
                return found;
        return nullptr;
    }

    // Null means either that the row is not on screen or that its button is hidden, which lets
    // pressFix use it to tell whether the row still needs expanding.
    QAbstractButton *fixButton(const QString &id)
    {
        QWidget *shown = row(id);
        auto *fix = shown ? shown->findChild<QAbstractButton *>(u"fix"_s) : nullptr;
        return fix && fix->isVisible() ? fix : nullptr;
    }

    // Expands the issue's row and presses its fix button, whose title it checks.
    void pressFix(const QString &id, const QString &title)
    {
        // Brings in what the test changed since the last merge, such as a newly assigned extra
        // function.
        store.merge();
        QTRY_VERIFY(row(id));
        // A row still expanded from an earlier press, as when the PROD test repeats its refusals,
        // is not clicked again.
        if (!fixButton(id))
            QTest::mouseClick(row(id), Qt::LeftButton, {}, QPoint(300, 20));
        QTRY_VERIFY(fixButton(id));
        QCOMPARE(fixButton(id)->text(), title);
        // Names the picture after the part of the id behind the last colon:
        // "global:prod-auth-stale" gives "issue-fix-prod-auth-stale", while "by-rdp" has no colon
        // and is used whole.
        apptest::shoot(*view, u"issue-fix-"_s + id.section(QLatin1Char(':'), -1));
        fixButton(id)->click();
    }

    // Runs before any member is destroyed, so the tabs close while the stores and the manager are
    // still there.
    ~IssuesWindow() { apptest::closeAllTabs(state()); }

    // The log hands out its newest event first. Prepending each one turns that round, so the last
    // name in the result is the latest action.
    QStringList actions() const
    {
        QStringList names;
        for (const AuditEvent &event : audit.recentEvents())
            names.prepend(event.action);
        return names;
    }
};

// Restores the refusing authenticator the program starts with.
struct Authenticator {
    // Not owned: setShared takes the object over, and this pointer is kept only to read the
    // reasons it recorded. It is valid until another authenticator is set.
    FakeLocalAuthenticator *fake;
    explicit Authenticator(LocalAuthResult result)
    {
        auto made = std::make_unique<FakeLocalAuthenticator>(result);
        fake = made.get();
        LocalAuthenticator::setShared(std::move(made));
    }
    ~Authenticator() { LocalAuthenticator::setShared(nullptr); }
};

Session prodHost()
{
    Session session = apptest::sshSession(u"Primary DB"_s, u"127.0.0.1"_s, 1, u"ops"_s);
    session.environment = EnvironmentID::prod;
    return session;
}

AppIssue issueWith(IssueFix fix, const QString &id)
{
    AppIssue issue;
    issue.id = id;
    issue.title = id;
    issue.severity = IssueSeverity::warning;
    issue.category = IssueCategory::tunnel;
    issue.fix = fix;
    return issue;
}

} // namespace

// The issue fixes that change state, pressed on their rows of the window's issues list.
class IssueFixesTest : public QObject {
    Q_OBJECT
private slots:
    // "Authenticate PROD" asks for local authentication; a refusal or a cancel leaves PROD
    // locked and is audited, an approval opens it and the detector's issue goes away.
    void authenticateProdOpensProdAccess()
    {
        IssuesWindow window;
        window.state().addSession(prodHost());
        const QString id = u"global:prod-auth-stale"_s;
        for (const LocalAuthResult refused : {LocalAuthResult::Refused, LocalAuthResult::Cancelled}) {
            // A new fake for each round starts with no recorded reasons, so exactly one request is
            // expected each time. It is gone by the end of the round, before the approving one
            // below is installed.
            Authenticator authenticator(refused);
            window.pressFix(id, u"Authenticate PROD"_s);
            QTRY_COMPARE(authenticator.fake->reasons.size(), 1);
            // With an empty log this asks for index -1, for which value() gives an empty string,
            // so the wait simply goes on.
            QTRY_COMPARE(window.actions().value(window.actions().size() - 1), u"prod_access_denied"_s);
            QVERIFY(!window.prodAccess.isProdUnlocked());
            // The generation counts approvals only: still 0 after both refusals, then 1 once
            // access is granted.
            QCOMPARE(window.prodAccess.authGeneration(), 0);
            QCOMPARE(window.audit.recentEvents().first().result,
                     refused == LocalAuthResult::Cancelled ? AuditResult::cancelled : AuditResult::denied);
        }
        Authenticator authenticator(LocalAuthResult::Allowed);
        window.pressFix(id, u"Authenticate PROD"_s);
        QTRY_VERIFY(window.prodAccess.isProdUnlocked());
        QCOMPARE(window.prodAccess.authGeneration(), 1);
        QCOMPARE(window.audit.recentEvents().first().action, u"prod_auth_approved"_s);
        QTRY_VERIFY(!window.row(id));
    }

    // "Start Tunnel" starts the tunnel the issue names, found by each of the ways an issue
    // can name it; a tunnel that already runs is not started twice.
    void startTunnelStartsTheNamedTunnel()
    {
        IssuesWindow window;
        Session host = apptest::sshSession(u"bastion"_s, u"127.0.0.1"_s, 1, u"ops"_s);
        window.state().addSession(host);
        QList<TunnelConfig> saved;
        // Tunnel i belongs to issue i in the list below, with local ports 15430 to 15433, so the
        // loop can check each press against its own tunnel.
        for (int i = 0; i < 4; ++i) {
            TunnelConfig tunnel;
            tunnel.label = u"db-%1"_s.arg(i);
            tunnel.localPort = QString::number(15430 + i);
            tunnel.destinationAddress = u"127.0.0.1"_s;
            tunnel.destinationPort = u"5432"_s;
            tunnel.targetSessionId = host.id;
            tunnel.targetSessionName = host.name;
            saved << tunnel;
        }
        window.tunnels.setTunnels(saved);
        Session rdp;
        rdp.id = QUuid::createUuid();
        rdp.name = u"desk"_s;
        rdp.type = SessionType::rdp;
        rdp.host = u"127.0.0.1"_s;
        // The by-rdp issue names only this session; the tunnel has to be found through this link.
        rdp.tunnelId = saved[2].id;
        window.state().addSession(rdp);

        QList<AppIssue> issues;
        AppIssue byTarget = issueWith(IssueFix::startTunnel, u"by-target"_s);
        byTarget.targetType = HealthTargetType::tunnel;
        byTarget.targetId = saved[0].id;
        AppIssue byDetail = issueWith(IssueFix::startTunnel, u"by-detail"_s);
        // The id is given as upper-case text without braces, so it matches only if it is read as
        // an id and not compared as a string.
        byDetail.details = {{u"tunnelId"_s, saved[1].id.toString(QUuid::WithoutBraces).toUpper()}};
        AppIssue byRDP = issueWith(IssueFix::startTunnel, u"by-rdp"_s);
        byRDP.targetType = HealthTargetType::rdp;
        byRDP.targetId = rdp.id;
        AppIssue byPlace = issueWith(IssueFix::startTunnel, u"by-place"_s);
        byPlace.navigationTarget = IssueNavigationTarget{IssueNavigationTarget::Tunnel{saved[3].id}};
        issues << byTarget << byDetail << byRDP << byPlace;
        window.extra = [&issues] { return issues; };

        for (int i = 0; i < 4; ++i) {
            window.pressFix(issues[i].id, u"Start Tunnel"_s);
            QTRY_VERIFY(window.manager.lifecycleStates.contains(saved[i].id));
            QVERIFY2(window.manager.state(saved[i].id).state != TunnelLifecycleState::Case::failed
                         || window.manager.state(saved[i].id).reason != u"No SSH session found for this tunnel."_s,
                     qPrintable(issues[i].id));
        }
        int requested = 0;
        for (const QString &action : window.actions())
            requested += action == u"tunnel.start_requested"_s;
        // One request for each of the four presses; a tunnel started twice would make it five.
        QCOMPARE(requested, 4);

        // A running tunnel: the press does nothing.
        window.manager.lifecycleStates.insert(saved[0].id, TunnelLifecycleState::active());
        window.pressFix(u"by-target"_s, u"Start Tunnel"_s);
        // Lets queued work run first, so that an unwanted start would show in the state compared
        // next.
        QCoreApplication::processEvents();
        QCOMPARE(window.manager.state(saved[0].id), TunnelLifecycleState::active());
        window.manager.lifecycleStates.remove(saved[0].id);
    }

    // "Clean Broken Link" removes a web tab's or a saved session's link to a tunnel that is
    // gone, saved and audited; a link to a tunnel that still exists is kept.
    void cleanBrokenLinkRemovesOnlyBrokenLinks()
    {
        IssuesWindow window;
        TunnelConfig kept;
        kept.label = u"kept"_s;
        kept.localPort = u"18080"_s;
        window.tunnels.setTunnels({kept});
        const QUuid gone = QUuid::createUuid();
        const QUuid tab = window.state().openWebTab(QUrl(u"http://127.0.0.1:18081/"_s), u"Grafana"_s, gone);
        window.state().navigation().setSidebarSection(SidebarSection::issues); // opening a tab left the section
        Session broken;
        broken.id = QUuid::createUuid();
        broken.name = u"desk"_s;
        broken.type = SessionType::rdp;
        broken.host = u"127.0.0.1"_s;
        broken.tunnelId = gone;
        // Copies the broken session, so it needs its own id; the link to an existing tunnel is the
        // difference that matters.
        Session intact = broken;
        intact.id = QUuid::createUuid();
        intact.name = u"desk 2"_s;
        intact.tunnelId = kept.id;
        window.state().addSession(broken);
        window.state().addSession(intact);

        // The detectors' findings offered with the fix.
        window.extra = [&window, broken, intact, tab] {
            QList<AppIssue> issues;
            // The intact session is offered the fix as well, so it is the fix itself that must
            // notice that the tunnel still exists.
            for (const auto &[id, target] : {std::pair{u"link-tab"_s, tab}, std::pair{u"link-rdp"_s, broken.id},
                                             std::pair{u"link-intact"_s, intact.id}}) {
                AppIssue issue = issueWith(IssueFix::cleanBrokenTunnelLink, id);
                issue.targetId = target;
                issues << issue;
            }
            return issues;
        };
        window.pressFix(u"link-tab"_s, u"Clean Broken Link"_s);
        QTRY_VERIFY(!window.state().tabs().tab(tab)->web()->linkedTunnelId);
        QVERIFY(!window.state().tabs().tab(tab)->web()->tunnelWasDeleted);
        QCOMPARE(window.audit.recentEvents().first().action, u"issue_fix_applied"_s);

        window.pressFix(u"link-rdp"_s, u"Clean Broken Link"_s);
        // A session that is not found yields a fresh random id instead of no link. A session lost
        // by the fix therefore fails the checks below and does not pass for a cleaned one.
        const auto savedTunnelOf = [&window](const QUuid &id) {
            for (const Session &session : window.state().inventory().sessions())
                if (session.id == id)
                    return session.tunnelId;
            return std::optional<QUuid>(QUuid::createUuid());
        };
        QTRY_VERIFY(!savedTunnelOf(broken.id));
        // The test gives this session no environment, and the event carries DEV.
        QCOMPARE(window.audit.recentEvents().first().environment, std::optional<QString>(u"DEV"_s));

        // The count is taken before the press, and an equal count afterwards shows that a fix
        // which changes nothing is not audited either.
        const qsizetype events = window.audit.recentEvents().size();
        window.pressFix(u"link-intact"_s, u"Clean Broken Link"_s);
        QCoreApplication::processEvents();
        QCOMPARE(savedTunnelOf(intact.id), std::optional<QUuid>(kept.id));
        QCOMPARE(window.audit.recentEvents().size(), events);
    }
};

OBRE_TEST(IssueFixesTest)
#include "IssueFixesTest.moc"
