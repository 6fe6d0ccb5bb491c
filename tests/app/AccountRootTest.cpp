#include "AppTestSupport.h"
#include "../identity/IdentityBackendFixture.h"
#include "IdentityTestServer.h"
#include "TestHome.h"
#include "EventCount.h"
#include "TestRegistry.h"
#include "SaveShot.h"
#include "app/ui/AuthWelcomeView.h"
#include "app/ui/ContentView.h"
#include "app/ui/MainWindow.h"
#include "app/ui/chrome/WindowResizeRecovery.h"
#include "identity/IdentityState.h"
#include "identity/SharedInventoryState.h"
#include "identity/ui/AuthenticatedRoot.h"
#include "identity/ui/CheckingSplash.h"
#include "identity/ui/SystemBrowser.h"
#include "platform/Keychain.h"
#include "platform/ui/Motion.h"
#include "terminal/ui/TerminalTabView.h"

#include <QPointer>

#include <csignal>

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QGraphicsOpacityEffect>
#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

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

// What a label shows, as assistive technology reads it (markup is resolved there).
QString shownText(QLabel *label)
{
    return QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name);
}

// A "browser" for the welcome screen: xdg-open found first on PATH is a script of the test's.
class FakeXdgOpen {
public:
    explicit FakeXdgOpen(const QString &script)
        : m_dir(obre::test::TestHome::current().root() + "/fake-xdg-open")
        , m_path(qgetenv("PATH"))
    {
        QDir().mkpath(m_dir);
        QFile file(m_dir + "/xdg-open");
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write("#!/bin/sh\n" + script.toUtf8() + "\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", QFile::encodeName(m_dir) + ":" + m_path);
        obre::installSystemBrowser();
    }
    ~FakeXdgOpen() { qputenv("PATH", m_path); }

private:
    QString m_dir;
    QByteArray m_path;
};

} // namespace

// The window's root: which screen each identity phase shows, and what the welcome screen
// offers in each phase.
class AccountRootTest : public QObject {
    Q_OBJECT

    MemoryKeychain m_store;
    QNetworkAccessManager m_network;

    // A signed-out state whose backend is a test server on 127.0.0.1.
    std::unique_ptr<OBREIdentityState> identityWithBackend(obre::test::IdentityTestServer &server,
                                                           WebAuthBroker *broker)
    {
        return std::make_unique<OBREIdentityState>(
            std::make_unique<SupabaseAuthClient>(
                OBREBackendConfiguration{server.baseUrl(), server.anonKey, QUrl("obre://auth/callback")}, &m_network),
            OBREAuthSessionKeychain("com.obre.auth", &m_store), broker, [] { return QDateTime::currentDateTimeUtc(); },
            Phase::signedOut(OBREIdentityState::SignedOutReason::coldStart));
    }

    std::unique_ptr<OBREIdentityState> identityIn(const Phase &phase)
    {
        return std::make_unique<OBREIdentityState>(
            nullptr, OBREAuthSessionKeychain("com.obre.auth", &m_store), nullptr,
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
        QTest::newRow("authenticated") << "authenticated"
                                       << "ContentView" << false << false << false;
        QTest::newRow("checking") << "checking"
                                  << "CheckingSplash" << false << false << false;
        QTest::newRow("not configured") << "notConfigured"
                                        << "AuthWelcomeView" << false << true << false;
        QTest::newRow("signed out (revoked)") << "signedOut"
                                              << "AuthWelcomeView" << true << false << false;
        QTest::newRow("failed") << "failed"
                                << "AuthWelcomeView" << true << false << true;
        QTest::newRow("authenticating") << "authenticating"
                                        << "AuthWelcomeView" << true << false << false;
    }

    void phaseToScreen()
    {
        QFETCH(QString, phase);
        QFETCH(QString, screen);
        QFETCH(bool, signInButtons);
        QFETCH(bool, notConfiguredCard);
        QFETCH(bool, failureCard);
        auto identity = identityIn(phaseNamed(phase));
        MainWindow window(*identity, {{}, &apptest::makeAppState, apptest::services(), apptest::settingsPages()});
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

    // A window smaller than 900 by 500 when it comes on screen grows to that size in the
    // dimension it lacks; a larger one keeps its size.
    void windowGrowsToItsMinimumWhenShown_data()
    {
        QTest::addColumn<QSize>("before");
        QTest::addColumn<QSize>("after");
        QTest::newRow("both too small") << QSize(800, 450) << QSize(900, 500);
        QTest::newRow("too low") << QSize(1200, 450) << QSize(1200, 500);
        QTest::newRow("large enough") << QSize(1200, 800) << QSize(1200, 800);
    }
    void windowGrowsToItsMinimumWhenShown()
    {
        QFETCH(QSize, before);
        QFETCH(QSize, after);
        auto identity = identityIn(phaseNamed("signedOut"));
        MainWindow window(*identity, {{}, &apptest::makeAppState, apptest::services(), apptest::settingsPages()});
        window.resize(before);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.size(), after);
        QCOMPARE(window.minimumSize(), QSize(900, 500));
    }

    // Resizing the window or taking it to full screen lays every view in it out again: each
    // scroll area is asked to place its viewport and scroll bars anew.
    void resizeLaysEveryViewOutAgain()
    {
        auto identity = identityIn(phaseNamed("authenticated"));
        MainWindow window(*identity, {{}, &apptest::makeAppState, apptest::services(), apptest::settingsPages()});
        window.resize(1000, 650);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *recovery = window.findChild<WindowResizeRecovery *>();
        QVERIFY(recovery);
        auto *scroll = window.findChild<QAbstractScrollArea *>();
        QVERIFY(scroll);
        test::EventCount requests(QEvent::LayoutRequest);
        requests.watch(scroll);
        QCoreApplication::processEvents();
        const int before = recovery->passes();
        requests.count = 0;
        window.resize(1200, 760);
        QTRY_VERIFY(recovery->passes() > before);
        QTRY_VERIFY(requests.count > 0);
        const int resized = recovery->passes();
        window.setWindowState(window.windowState() ^ Qt::WindowFullScreen);
        QTRY_VERIFY(recovery->passes() > resized);
        // Covered or uncovered, as the native window reports it.
        QVERIFY(window.windowHandle());
        const int shown = recovery->passes();
        emit window.windowHandle()->visibilityChanged(QWindow::Minimized);
        QCOMPARE(recovery->passes(), shown + 1);
        // Hidden, then shown again: one pass for each change the window reports (the platform
        // may size the window anew or report its state twice as it comes back), none more for
        // the hiding or the showing itself.
        QSignalSpy visibility(window.windowHandle(), &QWindow::visibilityChanged);
        test::EventCount resizes(QEvent::Resize);
        test::EventCount states(QEvent::WindowStateChange);
        resizes.watch(&window);
        states.watch(&window);
        window.hide();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
        QVERIFY(visibility.count() >= 2);
        QCOMPARE(recovery->passes(), shown + 1 + int(visibility.count()) + resizes.count + states.count);
        window.removeEventFilter(&resizes);
        window.removeEventFilter(&states);
        scroll->removeEventFilter(&requests);
    }

    // Each window reads what the organisation shares when it first comes on screen, once: not
    // when it is made, and not again when it is shown after being hidden.
    void windowReadsTheSharedInventoryOnceWhenShown()
    {
        auto backend = obre::test::IdentityBackendFixture::create();
        auto identity = backend->state();
        obre::test::IdentityBackendFixture::run(identity->signIn(OBREOAuthProvider::google));
        QCOMPARE(identity->phase().kind, Phase::Kind::authenticated);
        SharedInventoryState shared(*identity);
        QTRY_COMPARE_WITH_TIMEOUT(backend->server.count("/rest/v1/tunnels"), 1, 60000);
        QTRY_COMPARE(shared.refreshState().kind, SharedInventoryState::RefreshState::Kind::idle);
        // A colleague shares a host after the first read.
        const QString host = "44444444-0000-4000-8000-000000000001";
        backend->server.addSharedRow("ssh_hosts", {{"id", host},
                                                   {"owner_user_id", "7d0c8a51-0000-4000-8000-000000000002"},
                                                   {"organization_id", backend->organizationId},
                                                   {"sharing", "org_admin_visible"},
                                                   {"name", "db"},
                                                   {"host", "db.internal"},
                                                   {"port", 22},
                                                   {"username", "deploy"},
                                                   {"notes", ""},
                                                   {"tags", QJsonArray{}}});

        AppStateServices services = apptest::services();
        services.sharedInventory = [&shared] { return &shared; };
        MainWindow window(*identity, {{}, &apptest::makeAppState, services, apptest::settingsPages()});
        QCoreApplication::processEvents();
        QCOMPARE(backend->server.count("/rest/v1/ssh_hosts"), 1);
        window.show();
        QTRY_VERIFY2_WITH_TIMEOUT(shared.sharedSSHHostIDs().contains(QUuid(host)),
                                  qPrintable(shared.refreshState().message), 60000);
        QCOMPARE(backend->server.count("/rest/v1/ssh_hosts"), 2);
        window.hide();
        window.show();
        QTest::qWait(200);
        QCOMPARE(backend->server.count("/rest/v1/ssh_hosts"), 2);
        window.close();
    }

    // Signing out ends the user's terminals before the welcome screen shows.
    void signOutStopsTheTerminalsFirst()
    {
        auto identity = identityIn(phaseNamed("authenticated"));
        MainWindow window(*identity, {{}, &apptest::makeAppState, apptest::services(), apptest::settingsPages()});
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
        // A shell that does not end on the hangup is killed after a grace of some seconds.
        QTRY_VERIFY_WITH_TIMEOUT(::kill(pid, 0) != 0, 60000);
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

    // The browser helper fails, or the page never answers: the card names the trouble, shows
    // the sign-in address to copy, and Cancel brings the buttons back.
    void signInTrouble_data()
    {
        QTest::addColumn<QString>("helper");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<QString>("text");
        QTest::newRow("xdg-open exits 3") << "exit 3" << 600000 << "Could not present the sign-in browser.";
        QTest::newRow("no callback comes back") << "exit 0" << 300 << "The sign-in did not come back from the browser.";
    }

    void signInTrouble()
    {
        QFETCH(QString, helper);
        QFETCH(int, timeoutMs);
        QFETCH(QString, text);
        obre::test::IdentityTestServer server;
        QVERIFY(server.listen());
        FakeXdgOpen xdgOpen(helper);
        auto identity = identityWithBackend(server, nullptr);
        identity->broker().setCallbackTimeout(std::chrono::milliseconds(timeoutMs));
        AuthWelcomeView view(*identity);
        view.resize(900, 500);
        view.show();

        view.googleButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(view.failureCard()->isVisibleTo(&view), 60000);
        QCOMPARE(identity->phase().kind, Phase::Kind::authenticating);
        QCOMPARE(view.failureText()->text(), text);
        const QString address = view.signInAddress()->text();
        QVERIFY2(address.startsWith(server.baseUrl().toString() + "/auth/v1/authorize?"), qPrintable(address));
        QVERIFY(view.cancelButton()->isVisibleTo(&view));
        QVERIFY(!view.googleButton()->isVisibleTo(&view));
        view.copyAddressButton()->click();
        QCOMPARE(QApplication::clipboard()->text(), address);
        QVERIFY(identity->diagnostics().contains(text));

        view.cancelButton()->click();
        QTRY_COMPARE(identity->phase().kind, Phase::Kind::signedOut);
        QVERIFY(!view.failureCard()->isVisibleTo(&view));
        QVERIFY(view.googleButton()->isVisibleTo(&view) && view.googleButton()->isEnabled());
        QVERIFY(view.microsoftButton()->isVisibleTo(&view));
    }

    // Moving among the phases the welcome screen stands for (signed out, signing in, back)
    // keeps the same screen with its view state; only its reading of the phase changes.
    void welcomeScreenStaysThroughItsPhases()
    {
        obre::test::IdentityTestServer server;
        QVERIFY(server.listen());
        FakeXdgOpen xdgOpen("exit 0");
        auto identity = identityWithBackend(server, nullptr);
        identity->broker().setCallbackTimeout(std::chrono::milliseconds(600000));
        MainWindow window(*identity, {{}, &apptest::makeAppState, apptest::services(), apptest::settingsPages()});
        window.show();
        const QPointer<AuthWelcomeView> welcome = qobject_cast<AuthWelcomeView *>(window.root().currentContent());
        QVERIFY(welcome);

        welcome->googleButton()->click();
        QTRY_COMPARE(identity->phase().kind, Phase::Kind::authenticating);
        QCOMPARE(window.root().currentContent(), welcome.data());
        QVERIFY(!welcome->googleButton()->isEnabled());

        identity->cancelSignIn();
        QTRY_VERIFY(identity->phase().kind != Phase::Kind::authenticating);
        QCOMPARE(window.root().currentContent(), welcome.data());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(welcome);
    }

    // An error text from the sign-in page is shown as it came, never read as markup.
    void callbackErrorIsPlainText()
    {
        obre::test::IdentityTestServer server;
        QVERIFY(server.listen());
        server.authorizeError = "access_denied";
        server.authorizeErrorDescription = "<b>x</b><img src=y>";
        QNetworkAccessManager browser;
        QPointer<WebAuthBroker> broker;
        broker = new WebAuthBroker([&](const QUrl &url, std::function<void(bool)> done) {
            test::followAuthorizeRedirect(browser, url, [&broker](const QUrl &callback) {
                if (broker)
                    broker->handleCallbackURL(callback);
            });
            done(true);
        });
        auto identity = identityWithBackend(server, broker);
        broker->setParent(identity.get());
        AuthWelcomeView view(*identity);
        view.resize(1000, 650);
        view.show();
        view.googleButton()->click();
        QTRY_COMPARE(identity->phase().kind, Phase::Kind::failed);
        const QString expected("Authentication failed: Google sign-in failed: <b>x</b><img src=y> [access_denied]");
        QCOMPARE(view.failureText()->text(), expected);
        QCOMPARE(shownText(view.failureText()), expected);

        // The attempt left its step lines: a collapsed disclosure whose label stays as it is
        // when opened, and whose copy puts exactly those lines on the clipboard.
        const QString diagnostics = identity->diagnostics();
        QVERIFY(diagnostics.contains('\n'));
        QVERIFY(view.diagnosticsToggle()->isVisibleTo(&view));
        QCOMPARE(view.diagnosticsToggle()->text(), QString("Show diagnostics"));
        auto *copy = view.findChild<QPushButton *>("CopyDiagnostics");
        QVERIFY(copy && !copy->isVisibleTo(&view));
        view.diagnosticsToggle()->click();
        QVERIFY(copy->isVisibleTo(&view));
        QCOMPARE(view.diagnosticsToggle()->text(), QString("Show diagnostics"));
        view.animation().showFinalState();
        for (int pass = 0; pass < 3; ++pass) // the opened panel's layout requests, down to the page
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        obre::test::saveShot(view, "welcome-diagnostics-open");
        // The copy button sits 4 below the region, at its right edge.
        auto *region = view.findChild<QPlainTextEdit *>();
        QVERIFY(region);
        const QRect regionRect(region->mapTo(&view, QPoint(0, 0)), region->size());
        const QRect copyRect(copy->mapTo(&view, QPoint(0, 0)), copy->size());
        QCOMPARE(copyRect.top() - regionRect.bottom() - 1, 4);
        QCOMPARE(copyRect.right(), regionRect.right());
        QApplication::clipboard()->setText("held before");
        copy->click();
        QCOMPARE(QApplication::clipboard()->text(), diagnostics);
    }

    // The diagnostics region is as tall as its text, up to 180; a longer text scrolls inside
    // it and the card stops growing.
    void diagnosticsRegionFitsItsText_data()
    {
        QTest::addColumn<int>("repeats");
        QTest::newRow("two lines: no random bytes for the proof key") << 0;
        QTest::newRow("more than 180 points of lines") << 60;
    }

    void diagnosticsRegionFitsItsText()
    {
        QFETCH(int, repeats);
        obre::test::IdentityTestServer server;
        QVERIFY(server.listen());
        server.authorizeError = "access_denied";
        server.authorizeErrorDescription = QString("The organisation refused this sign-in. ").repeated(repeats);
        QNetworkAccessManager browser;
        QPointer<WebAuthBroker> broker;
        broker = new WebAuthBroker([&](const QUrl &url, std::function<void(bool)> done) {
            test::followAuthorizeRedirect(browser, url, [&broker](const QUrl &callback) {
                if (broker)
                    broker->handleCallbackURL(callback);
            });
            done(true);
        });
        auto identity = identityWithBackend(server, broker);
        broker->setParent(identity.get());
        if (repeats == 0)
            identity->setRandomSource([](std::span<char>) { return false; });
        AuthWelcomeView view(*identity);
        view.resize(1000, 650);
        view.show();
        view.googleButton()->click();
        QTRY_COMPARE(identity->phase().kind, Phase::Kind::failed);
        QCOMPARE(identity->diagnostics().count('\n'), repeats == 0 ? 1 : 5);
        view.diagnosticsToggle()->click();
        view.animation().showFinalState();
        auto *region = view.findChild<QPlainTextEdit *>();
        QVERIFY(region);
        QTRY_VERIFY(region->isVisible());
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        obre::test::saveShot(view, repeats == 0 ? "welcome-diagnostics-short" : "welcome-diagnostics-long");
        QScrollBar *scroller = region->verticalScrollBar();
        if (repeats == 0) {
            QVERIFY2(region->height() < 120, qPrintable(QString::number(region->height())));
            QCOMPARE(scroller->maximum(), 0); // every line shows without scrolling
        } else {
            QCOMPARE(region->height(), 180);
            QVERIFY(scroller->maximum() > 0);
        }
    }

    // In the smallest window the cards still show their whole message.
    void cardsFitTheSmallestWindow_data()
    {
        QTest::addColumn<QString>("phase");
        QTest::newRow("not configured") << "notConfigured";
        QTest::newRow("failed") << "failed";
    }

    void cardsFitTheSmallestWindow()
    {
        QFETCH(QString, phase);
        const QString longText = QString("A message long enough to wrap over several lines of the card: ").repeated(3);
        auto identity = identityIn(
            phase == "failed" ? Phase::failed({OBREIdentityState::AuthenticationFailure::Kind::backendError, longText})
                              : Phase::notConfigured(longText));
        MainWindow window(*identity, {{}, &apptest::makeAppState, apptest::services(), apptest::settingsPages()});
        window.resize(MainWindow::minimumWindowWidth, MainWindow::minimumWindowHeight);
        window.show();
        auto *welcome = qobject_cast<AuthWelcomeView *>(window.root().currentContent());
        QVERIFY(welcome);
        QLabel *message = phase == "failed" ? welcome->failureText() : welcome->notConfiguredMessage();
        QTRY_VERIFY(message->isVisible());
        // Once the layout has settled, the label is as tall as its wrapped text.
        QTRY_VERIFY_WITH_TIMEOUT(message->height() >= message->heightForWidth(message->width()), 30000);
    }

    // Tab walks the sign-in buttons, and the one with the keyboard focus shows its ring
    // through the intro's fade, the other none.
    void signInButtonsShowTheKeyboardFocus()
    {
        auto identity = identityIn(phaseNamed("signedOut"));
        AuthWelcomeView view(*identity);
        view.resize(1000, 650);
        view.show();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        auto *fade = qobject_cast<QGraphicsOpacityEffect *>(view.googleButton()->parentWidget()->graphicsEffect());
        QVERIFY(fade);
        QTRY_COMPARE_WITH_TIMEOUT(fade->opacity(), 1.0, 10000);
        // The middle of a button's left edge, as the window draws it.
        const auto edge = [&](QPushButton *button) {
            const QPoint at = button->mapTo(&view, QPoint(0, button->height() / 2));
            return QColor(view.grab().toImage().pixel(at)).name();
        };
        const QString ring = AuthWelcomeView::focusRingColour.name();
        QVERIFY(edge(view.googleButton()) != ring);
        QVERIFY(edge(view.microsoftButton()) != ring);
        for (int i = 0; i < 12 && QApplication::focusWidget() != view.googleButton(); ++i)
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &view, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), view.googleButton());
        QCOMPARE(edge(view.googleButton()), ring);
        QVERIFY(edge(view.microsoftButton()) != ring);
        obre::test::saveShot(view, "welcome-focus-google");
        QTest::keyClick(view.googleButton(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), view.microsoftButton());
        QCOMPARE(edge(view.microsoftButton()), ring);
        QVERIFY(edge(view.googleButton()) != ring);
        obre::test::saveShot(view, "welcome-focus-microsoft");
    }

    // Run against the local stand-in backend, the screen says so.
    void standInNote()
    {
        auto identity = identityIn(phaseNamed("signedOut"));
        qputenv("OBREIdentityStandIn", "1");
        AuthWelcomeView with(*identity);
        qunsetenv("OBREIdentityStandIn");
        QVERIFY(with.standInNote()->isVisibleTo(&with));
        AuthWelcomeView without(*identity);
        QVERIFY(!without.standInNote()->isVisibleTo(&without));
    }

    // The failure card keeps 4 points below it (with the column's 10 that makes 14 to the
    // Google button); without the card the buttons start at the top of the controls.
    void signInButtonsFollowTheFailureCard()
    {
        for (const QString &phase : {QStringLiteral("signedOut"), QStringLiteral("failed")}) {
            auto identity = identityIn(phaseNamed(phase));
            AuthWelcomeView view(*identity);
            view.resize(1000, 650);
            view.show();
            QVERIFY(QTest::qWaitForWindowExposed(&view));
            QWidget *controls = view.googleButton()->parentWidget();
            controls->layout()->activate();
            const int top = view.googleButton()->y();
            if (phase == "failed")
                QCOMPARE(top, view.failureCard()->geometry().bottom() + 1 + 14);
            else
                QCOMPARE(top, controls->layout()->contentsRect().top());
        }
    }

    // A sign-in button's symbol stands 8 before its title: the first blank run of columns
    // after the symbol's ink (its own inner gaps and a letter's are narrower) is that gap,
    // less the title's first letter's bearing.
    void signInSymbolStandsApartFromItsTitle()
    {
        auto identity = identityIn(phaseNamed("signedOut"));
        AuthWelcomeView view(*identity);
        view.resize(1000, 650);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        for (QPushButton *button : {view.googleButton(), view.microsoftButton()}) {
            const QImage image = button->grab().toImage();
            const QRgb fill = image.pixel(3, image.height() / 2);
            const auto ink = [&](int x) {
                for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y) {
                    const QRgb c = image.pixel(x, y);
                    if (qAbs(qRed(c) - qRed(fill)) + qAbs(qGreen(c) - qGreen(fill)) + qAbs(qBlue(c) - qBlue(fill)) > 90)
                        return true;
                }
                return false;
            };
            int x = 4;
            while (x < image.width() && !ink(x))
                ++x;
            int gap = 0;
            for (; x < image.width(); ++x) {
                if (!ink(x)) {
                    ++gap;
                } else if (gap >= 3) {
                    break;
                } else {
                    gap = 0;
                }
            }
            QVERIFY2(gap >= 7 && gap <= 9, qPrintable(button->objectName() + QStringLiteral(": %1").arg(gap)));
        }
    }

    // While a sign-in runs both buttons are disabled: the busy Google button keeps its full
    // look (its spinner is not greyed), the Microsoft button shows at 60 %.
    void busyButtonKeepsItsLookTheOtherFades()
    {
        auto identity = identityIn(phaseNamed("authenticating"));
        AuthWelcomeView view(*identity);
        const auto strongestAlpha = [](const QPushButton *button, QIcon::Mode mode) {
            const QImage image = button->icon().pixmap(button->iconSize(), 1.0, mode).toImage();
            int alpha = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    alpha = std::max(alpha, qAlpha(image.pixel(x, y)));
            return alpha;
        };
        QVERIFY(!view.googleButton()->isEnabled());
        QVERIFY(!view.microsoftButton()->isEnabled());
        const QPushButton *google = view.googleButton();
        QCOMPARE(google->icon().pixmap(google->iconSize(), 1.0, QIcon::Disabled).toImage(),
                 google->icon().pixmap(google->iconSize(), 1.0, QIcon::Normal).toImage());
        // The primary button's spinner is white.
        const QImage spinner = google->icon().pixmap(google->iconSize(), 2.0, QIcon::Normal).toImage().convertToFormat(
            QImage::Format_ARGB32);
        QColor strongest(Qt::transparent);
        for (int y = 0; y < spinner.height(); ++y)
            for (int x = 0; x < spinner.width(); ++x)
                if (spinner.pixelColor(x, y).alpha() > strongest.alpha())
                    strongest = spinner.pixelColor(x, y);
        QVERIFY(strongest.alpha() > 200);
        QCOMPARE(strongest.rgb() & 0xFFFFFF, 0xFFFFFFu);
        const int shown = strongestAlpha(view.microsoftButton(), QIcon::Normal);
        QVERIFY(shown > 200);
        QVERIFY(qAbs(strongestAlpha(view.microsoftButton(), QIcon::Disabled) - qRound(shown * 0.6)) <= 3);
        if (!qEnvironmentVariableIsEmpty("OBRE_SHOTS_DIR")) {
            view.resize(1000, 650);
            view.show();
            auto *fade = qobject_cast<QGraphicsOpacityEffect *>(view.googleButton()->parentWidget()->graphicsEffect());
            QTRY_COMPARE_WITH_TIMEOUT(fade->opacity(), 1.0, 10000);
            obre::test::saveShot(view, "welcome-authenticating");
        }
    }

    // The intro's steps start after their own waits, not after the step before ends: the
    // last starts 0.92 s in and ends 1.17 s in. Each one moves; the intro ends in its final
    // state, and a second play shows it at once.
    void introReachesTheFinalState()
    {
        using P = WelcomeAnimationPhase;
        using C = Motion::Curve;
        QStringList steps;
        for (const P::Step &step : P::schedule())
            steps << QStringLiteral("%1 %2 %3 %4")
                         .arg(int(step.element))
                         .arg(step.startMs)
                         .arg(step.motion.curve == C::easeOut         ? "out"
                                  : step.motion.curve == C::easeInOut ? "inout"
                                                                      : "?")
                         .arg(step.motion.durationMs);
        QCOMPARE(steps,
                 (QStringList{"0 0 out 250", "1 200 inout 450", "2 580 out 250", "3 760 out 250", "4 920 out 250"}));
        const P::Step last = P::schedule().last();
        QCOMPARE(last.startMs + last.motion.durationMs, 1170);

        WelcomeAnimationPhase phase;
        QCOMPARE(phase.iconScale(), 0.86);
        QCOMPARE(phase.controlsOpacity(), 0.0);
        QCOMPARE(phase.dotsPhase(), (WelcomeAnimationPhase::DotsState{60, 0}));
        phase.play();
        // The ring fades in over its quarter second: it does not jump there.
        QVERIFY(phase.dotsPhase().opacity < 0.55);
        QCOMPARE(phase.dotsPhase().radius, 60.0);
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
