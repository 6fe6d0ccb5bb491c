#include "AppTestSupport.h"
#include "TestRegistry.h"
#include "app/ui/AuthWelcomeView.h"
#include "app/ui/ContentView.h"
#include "app/ui/MainWindow.h"
#include "identity/IdentityState.h"
#include "identity/ui/AuthenticatedRoot.h"
#include "identity/ui/CheckingSplash.h"
#include "platform/Keychain.h"
#include "terminal/ui/TerminalTabView.h"

#include <QPointer>

#include <csignal>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace obre;

namespace {

using Phase = OBREIdentityState::Phase;

OBREIdentitySession signedInSession()
{
    OBREIdentitySession session;
    session.user.id = UserID("u-1");
    session.user.email = "ops@example.org";
    session.user.displayName = "Ops";
    session.sessionToken = "token";
    session.tokenExpiresAt = QDateTime::currentDateTimeUtc().addSecs(3600);
    return session;
}

Phase phaseNamed(const QString &name)
{
    if (name == "notConfigured")
        return Phase::notConfigured("OBRESupabaseURL is not set");
    if (name == "signedOut")
        return Phase::signedOut(OBREIdentityState::SignedOutReason::membershipRevoked);
    if (name == "failed")
        return Phase::failed({OBREIdentityState::AuthenticationFailure::Kind::noMembership, {}});
    if (name == "authenticating")
        return Phase::authenticating();
    if (name == "checking")
        return Phase::checking();
    return Phase::authenticated(signedInSession());
}

} // namespace

// The window's root: which screen each identity phase shows, and what the welcome screen
// offers in each phase.
class AccountRootTest : public QObject {
    Q_OBJECT

    MemoryKeychain m_store;

    std::unique_ptr<OBREIdentityState> identityIn(const Phase &phase)
    {
        return std::make_unique<OBREIdentityState>(nullptr, OBREAuthSessionKeychain("com.obre.auth", &m_store), nullptr,
                                                   [] { return QDateTime::currentDateTimeUtc(); }, phase);
    }

private slots:
    void phaseToScreen_data()
    {
        QTest::addColumn<QString>("phase");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<bool>("signInButtons");
        QTest::addColumn<bool>("notConfiguredCard");
        QTest::addColumn<bool>("failureCard");
        QTest::newRow("authenticated") << "authenticated" << "ContentView" << false << false << false;
        QTest::newRow("checking") << "checking" << "CheckingSplash" << false << false << false;
        QTest::newRow("not configured") << "notConfigured" << "AuthWelcomeView" << false << true << false;
        QTest::newRow("signed out (revoked)") << "signedOut" << "AuthWelcomeView" << true << false << false;
        QTest::newRow("failed") << "failed" << "AuthWelcomeView" << true << false << true;
        QTest::newRow("authenticating") << "authenticating" << "AuthWelcomeView" << true << false << false;
    }

    void phaseToScreen()
    {
        QFETCH(QString, phase);
        QFETCH(QString, screen);
        QFETCH(bool, signInButtons);
        QFETCH(bool, notConfiguredCard);
        QFETCH(bool, failureCard);
        auto identity = identityIn(phaseNamed(phase));
        MainWindow window(*identity, {{}, &apptest::makeAppState});
        window.show();
        QWidget *content = window.root().currentContent();
        QVERIFY(content);
        QCOMPARE(QString::fromLatin1(content->metaObject()->className()).section("::", -1), screen);
        QVERIFY(window.minimumWidth() >= 900 && window.minimumHeight() >= 500);
        if (auto *welcome = qobject_cast<AuthWelcomeView *>(content)) {
            QCOMPARE(welcome->googleButton()->isVisibleTo(welcome), signInButtons);
            QCOMPARE(welcome->microsoftButton()->isVisibleTo(welcome), signInButtons);
            QCOMPARE(welcome->notConfiguredCard()->isVisibleTo(welcome), notConfiguredCard);
            QCOMPARE(welcome->failureCard()->isVisibleTo(welcome), failureCard);
            QCOMPARE(welcome->googleButton()->isEnabled(), phase != "authenticating");
        }
    }

    // Signing out ends the user's terminals before the welcome screen shows.
    void signOutStopsTheTerminalsFirst()
    {
        auto identity = identityIn(phaseNamed("authenticated"));
        MainWindow window(*identity, {{}, &apptest::makeAppState});
        window.show();
        QPointer<ContentView> content = qobject_cast<ContentView *>(window.root().currentContent());
        QVERIFY(content);
        const Session shell = apptest::localSession("shell");
        apptest::openTerminalTab(content->appState(), shell);
        QTRY_VERIFY(content->terminalStack().pane(shell.id)->findChild<TerminalTabView *>());
        auto *tab = content->terminalStack().pane(shell.id)->findChild<TerminalTabView *>();
        QTRY_VERIFY(tab->terminalView()->processId() > 0);
        const pid_t pid = tab->terminalView()->processId();

        bool paneGoneWhenWelcomeShows = false;
        connect(identity.get(), &OBREIdentityState::phaseChanged, this, [&] {
            if (identity->phase().kind == Phase::Kind::signedOut)
                paneGoneWhenWelcomeShows = content && !content->terminalStack().pane(shell.id);
        });
        identity->signOut();
        QTRY_COMPARE(identity->phase().kind, Phase::Kind::signedOut);
        QVERIFY(paneGoneWhenWelcomeShows);
        QVERIFY(qobject_cast<AuthWelcomeView *>(window.root().currentContent()));
        QTRY_VERIFY(::kill(pid, 0) != 0);
        QTRY_VERIFY(!content);
    }

    void failureCardTexts()
    {
        auto identity = identityIn(phaseNamed("failed"));
        AuthWelcomeView view(*identity);
        QCOMPARE(view.failureText()->text(),
                 QString("This build requires organization membership. Contact your OBRE administrator."));
        QVERIFY(!view.diagnosticsToggle()->isVisibleTo(&view)); // no diagnostics, no disclosure
    }

    // The intro ends in its final state; a second play shows it at once.
    void introReachesTheFinalState()
    {
        WelcomeAnimationPhase phase;
        QCOMPARE(phase.iconScale(), 0.86);
        QCOMPARE(phase.controlsOpacity(), 0.0);
        phase.play();
        QTRY_COMPARE_WITH_TIMEOUT(phase.controlsOpacity(), 1.0, 5000);
        QCOMPARE(phase.dotsPhase(), (WelcomeAnimationPhase::DotsState{0, 0}));
        WelcomeAnimationPhase again;
        again.play();
        again.play();
        QCOMPARE(again.titleOpacity(), 1.0);
    }
};

OBRE_TEST(AccountRootTest)
#include "AccountRootTest.moc"
