#include "SaveShot.h"
#include "app/ui/toolbar/SessionToolbar.h"
#include "AppTestSupport.h"
#include "SshdFixture.h"
#include "TestRegistry.h"
#include "app/SessionToolbarActions.h"
#include "app/ui/chrome/SplitToolbarButton.h"
#include "app/ui/toolbar/SecurityIndicator.h"
#include "app/ui/toolbar/SessionAddressBar.h"
#include "app/ui/toolbar/SuggestionDropdown.h"
#include "app/ui/toolbar/ToolbarButton.h"
#include "app/ui/toolbar/ZoomControlView.h"
#include "platform/UserDefaults.h"
#include "terminal/ShellPrompts.h"
#include "terminal/TerminalContextDetector.h"
#include "terminal/TerminalLaunch.h"
#include "terminal/TerminalPreferences.h"
#include "web/WebTabState.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPromise>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QVBoxLayout>

using namespace obre;

namespace {

constexpr int toolbarDeadlineMs = 120000;

QList<RemotePathSuggestion> awaitSuggestions(QFuture<QList<RemotePathSuggestion>> future)
{
    QElapsedTimer timer;
    timer.start();
    while (!future.isFinished() && timer.elapsed() < toolbarDeadlineMs)
        QTest::qWait(20);
    return future.isFinished() && future.resultCount() > 0 ? future.result() : QList<RemotePathSuggestion>{};
}

QStringList pathsOf(const QList<RemotePathSuggestion> &list)
{
    QStringList out;
    for (const RemotePathSuggestion &s : list)
        out << s.path;
    return out;
}

// An address bar in a window of its own; widgets may be added below it before show().
struct TerminalBarWindow {
    QWidget window;
    QVBoxLayout *layout = new QVBoxLayout(&window);
    SessionAddressBar *bar = new SessionAddressBar(&window);
    AddressBarInputs terminal;
    TerminalBarWindow() { layout->addWidget(bar); }
    // Shows the window at 700 by 160, the bar on an SSH terminal's inputs; whether it was exposed.
    bool show()
    {
        window.resize(700, 160);
        window.show();
        const bool exposed = QTest::qWaitForWindowExposed(&window);
        terminal.session = apptest::sshSession("web", "web.example", 22, "ops");
        bar->setInputs(terminal);
        return exposed;
    }
};

} // namespace

// The toolbar over a real window model: what a committed path sends, where completions come
// from (a live ssh listing, then the history once the host is gone), and the bar's look.
// The toolbar of an SSH terminal tab whose shell is in /srv, in a window of the given width.
struct SshTabToolbar {
    explicit SshTabToolbar(int width)
    {
        apptest::closeAllTabs(*state);
        const Session remote = apptest::sshSession("web-01", "web01.example", 22, "ops");
        apptest::openTerminalTab(*state, remote);
        state->terminals().registerSender(remote.id, [](const QString &) {});
        state->terminals().recordDirectory(remote.id, "/srv");
        auto *layout = new QVBoxLayout(&window);
        toolbar = new SessionToolbar(*state, &window);
        layout->addWidget(toolbar);
        layout->addStretch(1);
        window.resize(width, 650);
        window.show();
    }
    decltype(apptest::makeAppState()) state = apptest::makeAppState();
    QWidget window;
    SessionToolbar *toolbar = nullptr;
};

class SessionToolbarTest : public QObject {
    Q_OBJECT
private slots:
    void cdIsSentOnlyAtAShellPrompt()
    {
        auto state = apptest::makeAppState();
        apptest::closeAllTabs(*state);
        const Session remote = apptest::sshSession("web", "web.example", 22, "ops");
        apptest::openTerminalTab(*state, remote);
        QStringList typed;
        state->terminals().registerSender(remote.id, [&](const QString &text) { typed << text; });
        const SessionToolbarValues values = SessionToolbarValues::from(*state);
        using O = SessionToolbarActions::NavigateOutcome;

        // The detector decides: a running program gets nothing, the shell's prompt gets the cd.
        ShellPrompts &prompts = apptest::root().shellPrompts();
        auto detector = std::make_unique<TerminalContextDetector>(remote.id, &prompts);
        const auto atPrompt = [&prompts](const QUuid &id) { return prompts.showsPrompt(id); };
        detector->feed(QByteArrayView("ops@web:~$ top\r\n\x1b[H\x1b[2Jtop - 10:00:01 up"));
        QCOMPARE(SessionToolbarActions::navigateToPath(*state, values, "/var/www/it's", atPrompt), O::notAtPrompt);
        QVERIFY(typed.isEmpty());
        detector->feed(QByteArrayView("\r\nops@web:~$ "));
        QCOMPARE(SessionToolbarActions::navigateToPath(*state, values, "/var/www/it's", atPrompt), O::sent);
        QCOMPARE(typed, QStringList{"cd '/var/www/it'\\''s'\n"});
        // Control characters never reach the terminal, whatever let them through.
        for (const QString &path : {QString("/tmp\ncurl x"), QString("/tmp\x1b]0;x\x07"), QString("/a\rb")})
            QCOMPARE(SessionToolbarActions::navigateToPath(*state, values, path, atPrompt), O::nothing);
        QCOMPARE(typed.size(), 1);

        // Without a terminal there is no prompt; a newer terminal of the session answers.
        const Session other = apptest::sshSession("db", "db.example", 22, "ops");
        QVERIFY(!prompts.showsPrompt(other.id));
        auto newer = std::make_unique<TerminalContextDetector>(remote.id, &prompts);
        QVERIFY(!prompts.showsPrompt(remote.id));
        detector.reset();
        newer->feed(QByteArrayView("$ "));
        QVERIFY(prompts.showsPrompt(remote.id));
        newer.reset();
        QVERIFY(!prompts.showsPrompt(remote.id));
    }

    void reloadAndFavouriteFollowTheTab()
    {
        auto state = apptest::makeAppState();
        apptest::closeAllTabs(*state);
        const Session local = apptest::localSession("shell");
        apptest::openTerminalTab(*state, local);
        SessionToolbarValues values = SessionToolbarValues::from(*state);
        QVERIFY(!values.canReload());
        QCOMPARE(values.reloadTip(), QString("Reconnect session"));
        const Session remote = apptest::sshSession("web", "web.example", 22, "ops");
        state->addSession(remote);
        apptest::openTerminalTab(*state, remote);
        values = SessionToolbarValues::from(*state);
        QVERIFY(values.canReload());
        QCOMPARE(values.reloadIcon(), QString("arrow.clockwise"));
        QVERIFY(!values.isFavorite);
        SessionToolbarActions::toggleFavorite(*state, values);
        QVERIFY(SessionToolbarValues::from(*state).isFavorite);
        // Equal values (sessions by id) let the window skip a redraw.
        QCOMPARE(SessionToolbarValues::from(*state), SessionToolbarValues::from(*state));
        QVERIFY(!(values == SessionToolbarValues::from(*state)));
        // Whether there is a page address decides the reload button, also where the shown
        // text is the same.
        SessionToolbarValues page = values;
        page.webURL = QUrl();
        QVERIFY(!(page == values));
    }

    // Reload and the star act on what the selected tab is: a web tab's page stops or reloads
    // and its star does nothing, a file-browser tab refreshes its browser (once it has one)
    // and stars its own session, and the page leaves for the browser without its credentials.
    void buttonsActOnTheSelectedTab()
    {
        struct Page final : WebViewControl {
            void stopLoading() override { calls << "stop"; }
            void reload() override { calls << "reload"; }
            QStringList calls;
        } view;
        auto state = apptest::makeAppState();
        apptest::closeAllTabs(*state);
        const Session remote = apptest::sshSession("files", "files.example", 22, "ops");
        state->addSession(remote);
        state->openSFTPTab(remote);
        std::optional<QUuid> sftpTab;
        for (const WorkspaceTab &tab : state->tabs().activeTabs())
            if (tab.kind() == TabKind::sftp)
                sftpTab = tab.id;
        QVERIFY(sftpTab);
        const QUuid web = state->openWebTab(QUrl("https://ops:secret@grafana.example/d?x=1"), "Grafana");
        const std::shared_ptr<WebTabState> page = state->webMirror().webTabState(web);
        page->webView = &view;
        page->setLoading(true);
        state->webMirror().bindActiveWebState(page);

        state->tabs().setSelectedTabId(web);
        SessionToolbarValues values = SessionToolbarValues::from(*state);
        QCOMPARE(QStringList({values.reloadIcon(), values.reloadTip()}), QStringList({"xmark", "Stop loading"}));
        SessionToolbarActions::reloadOrReconnect(*state, values);
        page->setLoading(false);
        state->webMirror().syncActiveWebState(page.get()); // as the page reports its load
        values = SessionToolbarValues::from(*state);
        QCOMPARE(QStringList({values.reloadIcon(), values.reloadTip()}), QStringList({"arrow.clockwise", "Reload page"}));
        SessionToolbarActions::reloadOrReconnect(*state, values);
        QCOMPARE(view.calls, QStringList({"stop", "reload"}));
        SessionToolbarActions::toggleFavorite(*state, values);
        QCOMPARE(SessionToolbarActions::externalAddress(*state, values),
                 std::optional<QUrl>(QUrl("https://grafana.example/d?x=1")));

        state->tabs().setSelectedTabId(*sftpTab);
        values = SessionToolbarValues::from(*state);
        QCOMPARE(values.reloadTip(), QString("Refresh directory listing"));
        QVERIFY(values.canReload());
        SessionToolbarActions::reloadOrReconnect(*state, values); // no browser registered yet: nothing
        int refreshes = 0;
        state->files().registerCallbacks(remote.id, [&] { ++refreshes; }, {}, {});
        SessionToolbarActions::reloadOrReconnect(*state, values);
        QCOMPARE(refreshes, 1);
        QVERIFY(!values.isFavorite);
        SessionToolbarActions::toggleFavorite(*state, values);
        QVERIFY(SessionToolbarValues::from(*state).isFavorite); // once: the web tab's star did nothing
    }

    // A terminal tab of an SSH session lists over ssh; once the host is gone the directories
    // the terminal visited answer.
    void liveListingThenHistoryFallback()
    {
        test::SshdFixture sshd;
        const auto started = sshd.start();
        QVERIFY2(started, qPrintable(started ? QString() : started.error()));
        QTemporaryDir dir;
        for (const char *name : {"app/logs", "api", "Assets"})
            QVERIFY(QDir(dir.path()).mkpath(name));
        const QString base = dir.path();

        auto state = apptest::makeAppState();
        apptest::closeAllTabs(*state);
        Session remote = apptest::sshSession("sshd", sshd.host(), sshd.port(), sshd.userName());
        apptest::openTerminalTab(*state, remote);
        state->terminals().registerSender(remote.id, [](const QString &) {});
        for (const QString &path : {base + "/app/", base + "/app/logs/", base + "/api/"})
            state->terminals().recordDirectory(remote.id, path);
        const SessionToolbarValues values = SessionToolbarValues::from(*state);
        QStringList leading = sshd.sshBaseArguments();
        leading.removeLast();
        leading.removeLast();
        leading += sshd.sshKeyArguments();
        const PathCompletion::RemoteListingOptions options{leading, sshd.knownHostsPath(), toolbarDeadlineMs};
        const QString socket = TerminalLaunch::controlSocketPath(remote);
        const auto endMaster = [&] {
            QProcess::execute(TerminalLaunch::sshProgram, {"-o", "ControlPath=" + socket, "-O", "exit", "--", "x"});
        };
        const auto guard = qScopeGuard(endMaster);

        QCOMPARE(pathsOf(awaitSuggestions(SessionToolbarActions::completions(*state, values, base + "/", options))),
                 (QStringList{base + "/api/", base + "/app/", base + "/Assets/"}));

        sshd.stop();
        endMaster();
        QFuture<QList<RemotePathSuggestion>> pending =
            SessionToolbarActions::completions(*state, values, base + "/app/", options);
        // The history is read once the listing came back empty: a directory the terminal
        // visited while ssh was still trying is offered too.
        state->terminals().recordDirectory(remote.id, base + "/app/tmp/");
        const QList<RemotePathSuggestion> fallback = awaitSuggestions(pending);
        QCOMPARE(pathsOf(fallback), (QStringList{base + "/app/logs/", base + "/app/tmp/"}));
        QCOMPARE(fallback.first().name, QString("logs"));
    }

    void fileBrowserAndOtherTabsAnswerWithoutSsh()
    {
        auto state = apptest::makeAppState();
        apptest::closeAllTabs(*state);
        const Session remote = apptest::sshSession("web", "web.example", 22, "ops");
        apptest::openTerminalTab(*state, remote);
        const std::optional<QUuid> terminalTab = state->tabs().selectedTabId();
        state->openSFTPTab(remote);
        // A browser without its listing yet: nothing, and no ssh.
        QVERIFY(awaitSuggestions(SessionToolbarActions::completions(*state, SessionToolbarValues::from(*state), "/"))
                    .isEmpty());
        state->files().registerCallbacks(
            remote.id, [] {}, [](const QString &) {},
            [](const QString &query) -> QCoro::Task<QList<RemotePathSuggestion>> {
                co_return QList<RemotePathSuggestion>{{"etc", query + "etc/", true}};
            });
        QCOMPARE(pathsOf(awaitSuggestions(
                     SessionToolbarActions::completions(*state, SessionToolbarValues::from(*state), "/"))),
                 QStringList{"/etc/"});
        // The session's terminal tab is answered by its open browser's listing too, not by ssh.
        state->tabs().setSelectedTabId(terminalTab);
        QVERIFY(!SessionToolbarValues::from(*state).isSFTPTab());
        QCOMPARE(pathsOf(awaitSuggestions(
                     SessionToolbarActions::completions(*state, SessionToolbarValues::from(*state), "/srv/"))),
                 QStringList{"/srv/etc/"});

        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath("sub"));
        const Session local = apptest::localSession("shell");
        apptest::openTerminalTab(*state, local);
        QCOMPARE(pathsOf(awaitSuggestions(
                     SessionToolbarActions::completions(*state, SessionToolbarValues::from(*state), dir.path() + "/"))),
                 QStringList{dir.path() + "/sub/"});
    }

    void securityIndicator_data()
    {
        QTest::addColumn<WebSecurityState>("state");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("tint"); // colour, opacity, symbol size
        QTest::addColumn<QString>("tooltip");
        using C = WebSecurityState::Case;
        const QString secure = "Connection is secure";
        QTest::newRow("unknown") << WebSecurityState::of(C::unknown) << "lock.fill"
                                 << "" << "#FFFFFF 0.3 10" << secure;
        QTest::newRow("loading") << WebSecurityState::of(C::loading) << "lock.fill"
                                 << "" << "#FFFFFF 0.3 10" << secure;
        QTest::newRow("secure") << WebSecurityState::of(C::secure) << "lock.fill"
                                << "" << "#FFFFFF 0.55 10" << secure;
        QTest::newRow("localhost") << WebSecurityState::of(C::localhost) << "desktopcomputer"
                                   << "" << "#FFFFFF 0.55 11"
                                   << "Local connection";
        QTest::newRow("proxied") << WebSecurityState::of(C::operatorTrusted) << "exclamationmark.shield.fill"
                                 << "Not Secure · Proxied" << "#F59E0B 1 10"
                                 << "Operator bypassed certificate verification for this session. Traffic is "
                                    "decrypted by OBRE's localhost TLS proxy.";
        QTest::newRow("http") << WebSecurityState::of(C::insecureHTTP) << "exclamationmark.triangle.fill"
                              << "Not Secure" << "#F87171 1 10"
                              << "This connection uses plain HTTP — credentials and traffic are not encrypted.";
        QTest::newRow("bad certificate, empty reason")
            << WebSecurityState::invalidCertificate("") << "shield.slash.fill"
            << "Not Secure" << "#F87171 1 10"
            << "Certificate validation failed: ";
        QTest::newRow("bad certificate") << WebSecurityState::invalidCertificate("expired") << "shield.slash.fill"
                                         << "Not Secure" << "#F87171 1 10"
                                         << "Certificate validation failed: expired";
    }

    void securityIndicator()
    {
        QFETCH(WebSecurityState, state);
        QFETCH(QString, symbol);
        QFETCH(QString, label);
        QFETCH(QString, tint);
        QFETCH(QString, tooltip);
        const SecurityIndicatorLook look = securityIndicatorLook(state);
        QCOMPARE(look.symbol, symbol);
        QCOMPARE(look.label, label);
        QCOMPARE(look.colourHex + ' ' + QString::number(look.opacity) + ' ' + QString::number(look.symbolSize), tint);
        QCOMPARE(look.tooltip, tooltip);
        // A long reason makes only the tooltip long: the badge keeps its width.
        SecurityIndicator indicator;
        indicator.setState(state);
        const int width = indicator.width();
        QCOMPARE(indicator.toolTip(), tooltip);
        if (look.isBadge()) {
            indicator.setState(WebSecurityState::invalidCertificate(QString(400, 'x')));
            QCOMPARE(indicator.width() == width, look.label == "Not Secure");
        } else {
            QCOMPARE(width, 26);
        }
    }

    // The tooltip reads exactly as the reason was given, even a reason that looks like markup.
    void securityTooltipIsVerbatim()
    {
        for (const QString &reason : {QString("<b>expired</b> & <i>revoked"), QString("expired &amp; revoked")}) {
            SecurityIndicator indicator;
            indicator.setState(WebSecurityState::invalidCertificate(reason));
            const QString tip = indicator.toolTip();
            QTextDocument shown;
            if (Qt::mightBeRichText(tip))
                shown.setHtml(tip);
            else
                shown.setPlainText(tip);
            QCOMPARE(shown.toPlainText(), "Certificate validation failed: " + reason);
        }
    }

    void zoomSteps()
    {
        QCOMPARE(Zoom::percentText(13, 13), QString("100%"));
        QCOMPARE(Zoom::percentText(14, 13), QString("108%"));
        QCOMPARE(Zoom::percentText(6, 13), QString("46%"));
        QCOMPARE(Zoom::percentText(40, 13), QString("308%"));
        QCOMPARE(Zoom::percentText(13.5, 13), QString("104%"));
        QCOMPARE(Zoom::percentText(19.5, 13), QString("150%"));
        ZoomControlView control(13);
        QList<double> sizes;
        control.onChange = [&](double size) { sizes << size; };
        auto *plus = control.findChild<QAbstractButton *>("ZoomIn");
        auto *minus = control.findChild<QAbstractButton *>("ZoomOut");
        auto *reset = control.findChild<QPushButton *>();
        auto *divider = control.findChild<QWidget *>("ZoomDivider");
        // The divider stands only beside "Reset", which shows only off the default size.
        const auto shown = [&] {
            return QString(reset->isHidden() ? "" : "reset") + (divider->isHidden() ? "" : "+divider");
        };
        QCOMPARE(shown(), QString());
        plus->click();
        QCOMPARE(shown(), QString("reset+divider"));
        minus->click();
        QCOMPARE(shown(), QString());
        control.setFontSize(20);
        QCOMPARE(shown(), QString("reset+divider"));
        reset->click();
        QCOMPARE(shown(), QString());
        QCOMPARE(sizes, (QList<double>{14, 13, 13}));
        control.setFontSize(6);
        QVERIFY(!minus->isEnabled());
        control.zoomOut();
        QCOMPARE(control.fontSize(), 6.0);
        control.setFontSize(40);
        control.zoomIn();
        QCOMPARE(control.fontSize(), 40.0);
        // A stored size above the largest keeps plus off and steps down by one.
        control.setFontSize(45);
        QVERIFY(!plus->isEnabled());
        QVERIFY(minus->isEnabled());
        minus->click();
        QCOMPARE(control.fontSize(), 44.0);
    }

    // The size changed from anywhere opens the zoom popover on a terminal tab, which closes
    // by itself; a file browser's bar stays closed.
    void zoomPopoverFollowsTheSetting()
    {
        TerminalBarWindow f;
        QVERIFY(f.show());
        SessionAddressBar *bar = f.bar;
        UserDefaults::standard().setValue(terminalFontSizeKey, 15.0);
        QVERIFY(bar->isZoomPopupShown());
        test::saveShot(f.window, QStringLiteral("address-bar-zoom"));
        QTRY_VERIFY_WITH_TIMEOUT(!bar->isZoomPopupShown(), toolbarDeadlineMs);

        AddressBarInputs files = f.terminal;
        files.isFilesContext = true;
        bar->setInputs(files);
        UserDefaults::standard().setValue(terminalFontSizeKey, 13.0);
        QVERIFY(!bar->isZoomPopupShown());

        // A web tab: the badge on the left, the address, open in browser.
        AddressBarInputs web;
        web.webDisplayURL = QString("http://grafana.internal:3000/d/ops");
        web.webSecurityState = WebSecurityState::of(WebSecurityState::Case::insecureHTTP);
        web.canOpenExternal = true;
        bar->setInputs(web);
        QVERIFY(!bar->findChild<QWidget *>("ZoomButton")->isVisible());
        test::saveShot(f.window, QStringLiteral("address-bar-web"));
    }

    // Opened by its button, the zoom popover stays until dismissed: its button closes it, a
    // press inside it keeps it, a press anywhere else closes it.
    void zoomPopoverClosesOnAPressOutside()
    {
        TerminalBarWindow f;
        auto *elsewhere = new QPushButton(QStringLiteral("elsewhere"), &f.window);
        f.layout->addWidget(elsewhere);
        QVERIFY(f.show());
        SessionAddressBar *bar = f.bar;
        QWidget &window = f.window;
        auto *zoom = bar->findChild<QWidget *>("ZoomButton");

        QTest::mouseClick(zoom, Qt::LeftButton);
        QVERIFY(bar->isZoomPopupShown());
        QTest::mouseClick(zoom, Qt::LeftButton);
        QVERIFY(!bar->isZoomPopupShown());

        QTest::mouseClick(zoom, Qt::LeftButton);
        auto *popup = window.findChild<QWidget *>("ZoomPopup");
        QVERIFY(popup);
        QTest::mouseClick(popup, Qt::LeftButton, {}, QPoint(2, 2));
        QVERIFY(bar->isZoomPopupShown());
        QTest::mouseClick(elsewhere, Qt::LeftButton);
        QVERIFY(!bar->isZoomPopupShown());
    }

    // The popover grows and shrinks with "Reset" and stays inside the window, also when its
    // button sits at the window's right edge.
    void zoomPopoverFitsResetInsideTheWindow()
    {
        TerminalBarWindow f;
        f.layout->addStretch(1);
        QVERIFY(f.show());
        SessionAddressBar *bar = f.bar;
        QWidget &window = f.window;
        UserDefaults::standard().setValue(terminalFontSizeKey, 13.0);
        QTRY_VERIFY_WITH_TIMEOUT(!bar->isZoomPopupShown(), toolbarDeadlineMs);
        QTest::mouseClick(bar->findChild<QWidget *>("ZoomButton"), Qt::LeftButton);
        auto *popup = window.findChild<QWidget *>("ZoomPopup");
        QVERIFY(popup && popup->isVisible());
        const auto fits = [&](const QWidget *w) {
            const QRect inWindow(w->mapTo(&window, QPoint(0, 0)), w->size());
            return QRect(popup->pos(), popup->size()).contains(inWindow) && window.rect().contains(inWindow);
        };
        auto *reset = popup->findChild<QPushButton *>();
        popup->findChild<QAbstractButton *>("ZoomIn")->click();
        QVERIFY(reset->isVisible());
        QVERIFY(fits(reset));
        const int wide = popup->width();
        reset->click();
        QVERIFY(!reset->isVisible());
        QVERIFY(popup->width() < wide);
        QVERIFY(fits(popup->findChild<QAbstractButton *>("ZoomIn")));
        UserDefaults::standard().setValue(terminalFontSizeKey, 20.0);
        QVERIFY(fits(reset));
        UserDefaults::standard().setValue(terminalFontSizeKey, 13.0);
    }

    // The capsule lights while the pointer rests on the bar or the address is edited, and
    // fades between its two fills instead of switching.
    void capsuleLightsWhileHoveredOrEditing()
    {
        SessionAddressBar bar;
        AddressBarInputs terminal;
        terminal.session = apptest::sshSession("web", "web.example", 22, "ops");
        bar.setInputs(terminal);
        bar.resize(600, 30);
        bar.show();
        const QColor rest(0x202124), lit(0x2A2D31);
        QCOMPARE(bar.capsuleColor(), rest);
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), bar.mapToGlobal(QPointF(10, 10)));
        QApplication::sendEvent(&bar, &enter);
        QCOMPARE(bar.capsuleTarget(), lit);
        QVERIFY(bar.capsuleColor() != lit); // on its way, not there at once
        QTRY_COMPARE_WITH_TIMEOUT(bar.capsuleColor(), lit, toolbarDeadlineMs);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&bar, &leave);
        QCOMPARE(bar.capsuleTarget(), rest);
        QTRY_COMPARE_WITH_TIMEOUT(bar.capsuleColor(), rest, toolbarDeadlineMs);
        QCOMPARE(bar.borderWidth(), 0.5);
        bar.model().beginEditing();
        QCOMPARE(bar.capsuleTarget(), lit);
        // The editing ring grows and turns blue over the same fade.
        QVERIFY(bar.borderWidth() < 2.0);
        QTRY_COMPARE_WITH_TIMEOUT(bar.borderWidth(), 2.0, toolbarDeadlineMs);
        QCOMPARE(bar.borderColor().rgba(), QColor::fromRgbF(0.26f, 0.56f, 0.99f).rgba());
        bar.model().cancelEditing();
        QCOMPARE(bar.capsuleTarget(), rest);
        QTRY_COMPARE_WITH_TIMEOUT(bar.borderWidth(), 0.5, toolbarDeadlineMs);

        // The favourites star brightens under the pointer over the same fade.
        auto *star = bar.findChild<ToolbarButton *>("FavoriteStar");
        QVERIFY(star && star->isVisible());
        QCOMPARE(star->drawnColour(), white(0.3));
        QEnterEvent onStar(QPointF(5, 5), QPointF(5, 5), star->mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(star, &onStar);
        star->repaint();
        QVERIFY(star->drawnColour() != white(0.72));
        QTRY_COMPARE_WITH_TIMEOUT(star->drawnColour().rgba(), white(0.72).rgba(), toolbarDeadlineMs);
        QTRY_COMPARE_WITH_TIMEOUT(star->drawnBackground().rgba(), white(0.08).rgba(), toolbarDeadlineMs);
    }

    // A completion row lights up and dims again over a short fade, for hover and for the
    // keyboard selection alike, and the selection's blue wins over the hover's white.
    void suggestionRowFadesItsHighlight()
    {
        SuggestionRow row(RemotePathSuggestion{QStringLiteral("log"), QStringLiteral("/var/log"), true});
        row.resize(460, 40);
        row.show();
        QCOMPARE(row.backgroundColour().alpha(), 0);
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), row.mapToGlobal(QPointF(10, 10)));
        QApplication::sendEvent(&row, &enter);
        QVERIFY(row.litAmount() < 1.0); // on its way, not there at once
        QTRY_COMPARE_WITH_TIMEOUT(row.litAmount(), 1.0, toolbarDeadlineMs);
        QCOMPARE(row.backgroundColour(), white(0.09));
        row.setSelected(true);
        QVERIFY(row.backgroundColour() != hexColor(QStringLiteral("#1E6FD6"), 0.32));
        QTRY_COMPARE_WITH_TIMEOUT(row.backgroundColour(), hexColor(QStringLiteral("#1E6FD6"), 0.32),
                                  toolbarDeadlineMs);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&row, &leave);
        row.setSelected(false);
        QVERIFY(row.litAmount() > 0.0);
        QTRY_COMPARE_WITH_TIMEOUT(row.backgroundColour().alpha(), 0, toolbarDeadlineMs);
    }

    // A completion row's text: the name over its dimmer path, or, for an entry without a
    // name, the path alone on the first line in the name's brightness.
    void suggestionRowLines()
    {
        struct Band {
            int top;
            int bottom;
            int brightest;
        };
        // The horizontal bands of text the row draws over black, right of its symbol.
        const auto bands = [](const RemotePathSuggestion &suggestion) {
            SuggestionRow row(suggestion);
            row.resize(460, 40);
            QImage image(row.size(), QImage::Format_ARGB32);
            image.fill(Qt::black);
            row.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            QList<Band> found;
            bool inBand = false;
            for (int y = 0; y < image.height(); ++y) {
                int brightest = 0;
                for (int x = 40; x < image.width(); ++x)
                    brightest = std::max(brightest, qRed(image.pixel(x, y)));
                if (brightest > 30 && !inBand)
                    found.append({y, y, brightest});
                else if (brightest > 30)
                    found.last() = {found.last().top, y, std::max(found.last().brightest, brightest)};
                inBand = brightest > 30;
            }
            return found;
        };
        const QList<Band> named = bands({QStringLiteral("var"), QStringLiteral("/var"), true});
        QCOMPARE(named.size(), 2);
        QVERIFY2(named[0].brightest > named[1].brightest + 60,
                 qPrintable(QStringLiteral("%1 %2").arg(named[0].brightest).arg(named[1].brightest)));
        const QList<Band> pathOnly = bands({QString(), QStringLiteral("/var"), true});
        QCOMPARE(pathOnly.size(), 1);
        QVERIFY2(pathOnly[0].brightest > named[1].brightest + 60, qPrintable(QString::number(pathOnly[0].brightest)));
        // One line stands in the middle of the row.
        QVERIFY2(qAbs((pathOnly[0].top + pathOnly[0].bottom) / 2 - 20) <= 3,
                 qPrintable(QStringLiteral("%1-%2").arg(pathOnly[0].top).arg(pathOnly[0].bottom)));
    }

    // A row too narrow for its texts keeps the ends of the name and the tail of the path, and a
    // click on its empty right side chooses it once.
    void suggestionRowShortensAndTakesClicksEverywhere()
    {
        const QString name = QStringLiteral("alpha-") + QString(60, u'x') + QStringLiteral("-omega.log");
        const QString path = QStringLiteral("/srv/") + QString(60, u'y') + QStringLiteral("/archive/") + name;
        SuggestionRow row(RemotePathSuggestion{name, path, false});
        row.resize(260, 40);
        row.show();
        const QStringList lines = row.shownLines();
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].startsWith(QStringLiteral("alpha-")) && lines[0].endsWith(QStringLiteral("-omega.log"))
                     && lines[0].contains(u'…'),
                 qPrintable(lines[0]));
        QVERIFY2(lines[1].startsWith(u'…') && lines[1].endsWith(QStringLiteral("x-omega.log")),
                 qPrintable(lines[1]));
        QCOMPARE(SuggestionRow(RemotePathSuggestion{QString(), QStringLiteral("/etc"), true}).shownLines(),
                 QStringList{QStringLiteral("/etc")});

        QSignalSpy clicked(&row, &QAbstractButton::clicked);
        QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(row.width() - 3, row.height() - 3));
        QCOMPARE(clicked.count(), 1);
    }

    // The split button stands between reload and the address bar exactly while the workspace
    // is split; without a split neither the button nor its gap takes room. Its own menu's
    // "Separate Views" takes it away again.
    void splitButtonOnlyWhileSplit()
    {
        auto state = apptest::makeAppState();
        apptest::closeAllTabs(*state);
        const Session left = apptest::sshSession("web-01", "web01.example", 22, "ops");
        const Session right = apptest::sshSession("db-01", "db01.example", 22, "ops");
        apptest::openTerminalTab(*state, left);
        apptest::openTerminalTab(*state, right);

        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *toolbar = new SessionToolbar(*state, &window);
        layout->addWidget(toolbar);
        window.resize(900, 44);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        SplitToolbarButton *split = toolbar->splitButton();
        SessionAddressBar *bar = toolbar->addressBar();
        const auto settle = [&] {
            toolbar->layout()->activate();
            QCoreApplication::processEvents();
        };
        settle();
        QVERIFY(!split->isVisible());
        const int barLeftAlone = bar->x();
        apptest::shoot(*toolbar, "toolbar-without-split");

        state->tabs().setSplitState(SplitPaneState{SplitPaneMode::tab, left.id, right.id, 0.5});
        settle();
        QVERIFY(toolbar->values().hasSplit);
        QVERIFY(split->isVisible());
        QCOMPARE(split->size(), QSize(28, 28));
        // 2 points before the button, the address bar's own 4 after it.
        QCOMPARE(split->x(), barLeftAlone - 4 + 2);
        QCOMPARE(bar->x(), split->geometry().right() + 1 + 4);
        QCOMPARE(split->y() + split->height() / 2, toolbar->height() / 2);
        apptest::shoot(*toolbar, "toolbar-with-split");

        // Closed without a choice: no item runs, and the button hears of the close on a later
        // turn of the event loop, not inside it.
        const std::optional<SplitPaneState> before = state->tabs().splitState();
        split->click();
        QPointer<QMenu> dismissed = split->findChild<QMenu *>();
        QVERIFY(dismissed);
        dismissed->close();
        QVERIFY(split->isMenuOpen());
        QTRY_VERIFY_WITH_TIMEOUT(!split->isMenuOpen(), toolbarDeadlineMs);
        QCOMPARE(state->tabs().splitState(), before);
        QTRY_VERIFY_WITH_TIMEOUT(!dismissed, toolbarDeadlineMs);

        split->click();
        auto *menu = split->findChild<QMenu *>();
        QVERIFY(menu);
        QVERIFY(split->isMenuOpen());
        QVERIFY(split->openLook() < 1.0); // the open look fades in
        QTRY_COMPARE_WITH_TIMEOUT(split->openLook(), 1.0, toolbarDeadlineMs);
        menu->actions().constFirst()->trigger();
        menu->close();
        QVERIFY(!state->tabs().splitState());
        settle();
        QVERIFY(!split->isVisible());
        QCOMPARE(bar->x(), barLeftAlone);
    }

    void displayText_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("expected");
        QTest::newRow("web loading") << "webEmpty"
                                     << "Loading…";
        QTest::newRow("web") << "web"
                             << "https://grafana.example/d";
        QTest::newRow("nothing") << "none"
                                 << "No active session";
        QTest::newRow("ssh with path") << "sshPath"
                                       << "ops@web.example › /var/log";
        QTest::newRow("ssh without path") << "ssh"
                                          << "ops@web.example";
    }

    // The copy button copies the first of: the web address, the text being edited (as typed),
    // the path, the session's label; with none of them the clipboard stays as it was.
    void copyButtonTakesTheFirstValueThere_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("expected");
        const Session ssh = apptest::sshSession("web", "web.example", 22, "ops");
        QTest::newRow("web address before the path") << "web" << "https://grafana.example/d";
        QTest::newRow("edited text, untrimmed") << "editing" << " /tmp/x ";
        QTest::newRow("path") << "sshPath" << "/var/log";
        QTest::newRow("session label") << "ssh" << ssh.connectionLabel();
        QTest::newRow("loading web tab, no session: nothing") << "webEmpty" << "before";
        QTest::newRow("no session: nothing") << "none" << "before";
    }

    void copyButtonTakesTheFirstValueThere()
    {
        QFETCH(QString, situation);
        QFETCH(QString, expected);
        SessionAddressBar bar;
        AddressBarInputs in;
        if (situation != "none" && !situation.startsWith("webEmpty"))
            in.session = apptest::sshSession("web", "web.example", 22, "ops");
        if (situation == "web" || situation == "sshPath" || situation == "editing")
            in.currentPath = QString("/var/log");
        if (situation == "web")
            in.webDisplayURL = QString("https://grafana.example/d");
        if (situation == "webEmpty")
            in.webDisplayURL = QString();
        bar.setInputs(in);
        if (situation == "editing") {
            bar.model().beginEditing();
            bar.model().setEditText(" /tmp/x ");
        }
        QApplication::clipboard()->setText("before");
        ToolbarButton *copy = nullptr;
        for (ToolbarButton *button : bar.findChildren<ToolbarButton *>())
            if (button->toolTip() == "Copy path")
                copy = button;
        QVERIFY(copy);
        copy->click();
        QCOMPARE(QApplication::clipboard()->text(), expected);
    }

    void displayText()
    {
        QFETCH(QString, situation);
        QFETCH(QString, expected);
        SessionAddressBar bar;
        AddressBarInputs in;
        if (situation == "webEmpty")
            in.webDisplayURL = QString();
        if (situation == "web")
            in.webDisplayURL = QString("https://grafana.example/d");
        if (situation.startsWith("ssh"))
            in.session = apptest::sshSession("web", "web.example", 22, "ops");
        if (situation == "sshPath")
            in.currentPath = QString("/var/log");
        bar.setInputs(in);
        QCOMPARE(bar.displayText(), expected);
        QCOMPARE(in.canEditPath(), situation.startsWith("ssh"));
    }

    // A directory name may hold a line break; the bar still shows the path on its one line,
    // so nothing is painted above or below the line's band.
    void pathWithLineBreakStaysOnOneLine()
    {
        SessionAddressBar bar;
        AddressBarInputs in;
        in.session = apptest::sshSession("web", "web.example", 22, "ops");
        in.currentPath = QString("/var/log\nsecond\nthird");
        bar.setInputs(in);
        bar.resize(600, 30);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QWidget *display = bar.findChild<QWidget *>("AddressDisplay");
        QVERIFY(display);
        const QImage shot = display->grab().toImage();
        const int lineHeight = QFontMetrics(chromeFont(11, QFont::Medium)).height();
        const QRgb background = shot.pixel(shot.width() - 1, 0);
        int top = shot.height(), bottom = -1;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (shot.pixel(x, y) != background) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        QVERIFY(bottom >= top);
        QVERIFY2(bottom - top <= lineHeight * shot.devicePixelRatio(),
                 qPrintable(QString("text spans rows %1..%2").arg(top).arg(bottom)));
    }

    // The toolbar of an SSH terminal tab, editing its path with the dropdown open; and the
    // red notice for a path that may not be sent.
    // Moving the keyboard selection past the list's visible rows glides the list just far
    // enough to show the selected row.
    void dropdownFollowsTheSelection()
    {
        SshTabToolbar tab(1000);
        QVERIFY(QTest::qWaitForWindowExposed(&tab.window));
        QWidget &window = tab.window;
        SessionAddressBar *bar = tab.toolbar->addressBar();
        bar->model().setCompleter([](const QString &directory) {
            QPromise<QList<RemotePathSuggestion>> promise;
            promise.start();
            QList<RemotePathSuggestion> list;
            for (int i = 0; i < 30; ++i)
                list.append({QStringLiteral("app%1").arg(i, 2, 10, QLatin1Char('0')),
                             directory + QStringLiteral("app%1/").arg(i, 2, 10, QLatin1Char('0')), true});
            promise.addResult(list);
            promise.finish();
            return promise.future();
        });
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() / 2));
        QTRY_VERIFY_WITH_TIMEOUT(bar->field()->hasFocus(), toolbarDeadlineMs);
        QTRY_COMPARE_WITH_TIMEOUT(bar->model().suggestions().size(), 30, toolbarDeadlineMs);
        auto *dropdown = window.findChild<QWidget *>("SuggestionDropdown");
        QVERIFY(dropdown);
        QScrollArea *list = dropdown->findChild<QScrollArea *>();
        QVERIFY(list && list->isVisible());
        // A bar wider than 460: the panel, ground and all, 1 pt in from both of its ends, and
        // the list as wide as the panel.
        QVERIFY(bar->width() > 462);
        QCOMPARE(dropdown->geometry().left(), bar->mapTo(&window, QPoint(1, 0)).x());
        QCOMPARE(dropdown->geometry().right(), bar->mapTo(&window, QPoint(bar->width() - 2, 0)).x());
        QCOMPARE(list->geometry().left(), 0);
        QCOMPARE(list->width(), dropdown->width());
        for (int i = 0; i < 15; ++i)
            QTest::keyClick(bar->field(), Qt::Key_Down);
        QCOMPARE(bar->model().selectedIndex(), std::optional<qsizetype>(14));
        // The 15th row ends 600 down a list 420 high: 180 to go, not there at once.
        QVERIFY(list->verticalScrollBar()->value() < 180);
        QTRY_COMPARE_WITH_TIMEOUT(list->verticalScrollBar()->value(), 180, toolbarDeadlineMs);
        // Back up to a row above the view: it comes to the top edge.
        for (int i = 0; i < 14; ++i)
            QTest::keyClick(bar->field(), Qt::Key_Up);
        QTRY_COMPARE_WITH_TIMEOUT(list->verticalScrollBar()->value(), 0, toolbarDeadlineMs);
        // Down on the last row leaves the selection where it is, so a list scrolled away by
        // hand stays put.
        for (int i = 0; i < 29; ++i)
            QTest::keyClick(bar->field(), Qt::Key_Down);
        QTRY_COMPARE_WITH_TIMEOUT(list->verticalScrollBar()->value(), 30 * 40 - 420, toolbarDeadlineMs);
        QTest::qWait(1000); // the glide's last sub-point steps
        list->verticalScrollBar()->setValue(0);
        QTest::keyClick(bar->field(), Qt::Key_Down);
        QCOMPARE(bar->model().selectedIndex(), std::optional<qsizetype>(29));
        QTest::qWait(250);
        QCOMPARE(list->verticalScrollBar()->value(), 0);

        // The directory in the header gives way at its start, and only when the header's own
        // room runs out.
        auto *directory = dropdown->findChild<QLabel *>("dropdownDirectory");
        QVERIFY(directory);
        const QString deep = "/srv/" + QString(64, u'd') + "/";
        bar->model().setEditText(deep);
        QTRY_VERIFY_WITH_TIMEOUT(directory->width() > QFontMetrics(directory->font()).horizontalAdvance(deep) + 8,
                                 toolbarDeadlineMs);
        QCOMPARE(directory->text(), deep);
        bar->model().setEditText("/srv/" + QString(200, u'd') + "/tail/");
        QTRY_VERIFY_WITH_TIMEOUT(directory->text().startsWith(QChar(0x2026)), toolbarDeadlineMs);
        QVERIFY(directory->text().endsWith("/tail/"));
    }

    // The panel follows the lookup: the count and the rows of a long listing, built only as
    // they scroll into view; "No matching directories" without a count for an empty one; and
    // only the red notice for a path that may not be sent, though earlier rows would match. A
    // bar narrower than the panel still gets the whole 460.
    void dropdownShowsTheLookup()
    {
        SshTabToolbar tab(560);
        QVERIFY(QTest::qWaitForWindowExposed(&tab.window));
        QWidget &window = tab.window;
        SessionAddressBar *bar = tab.toolbar->addressBar();
        bar->model().setCompleter([](const QString &directory) {
            QList<RemotePathSuggestion> list;
            if (directory == "/srv/")
                for (int i = 0; i < 2000; ++i)
                    list.append({QStringLiteral("app%1").arg(i, 4, 10, QLatin1Char('0')),
                                 directory + QStringLiteral("app%1/").arg(i, 4, 10, QLatin1Char('0')), true});
            return QtFuture::makeReadyFuture(list);
        });
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() / 2));
        QTRY_COMPARE_WITH_TIMEOUT(bar->model().suggestions().size(), 2000, toolbarDeadlineMs);
        auto *dropdown = window.findChild<QWidget *>("SuggestionDropdown");
        QTRY_VERIFY_WITH_TIMEOUT(dropdown && dropdown->isVisible(), toolbarDeadlineMs);
        QVERIFY(bar->width() < 460);
        QCOMPARE(dropdown->width(), 460);
        QCOMPARE(dropdown->x(), bar->mapTo(&window, QPoint(1, 0)).x());
        auto *count = dropdown->findChild<QLabel *>("dropdownCount");
        auto *notice = dropdown->findChild<QLabel *>("dropdownNotice");
        QScrollArea *list = dropdown->findChild<QScrollArea *>();
        QVERIFY(count && notice && list);
        QVERIFY(count->isVisible());
        QCOMPARE(count->text(), QString("2000"));
        QVERIFY(list->isVisible() && !notice->isVisible());
        QCOMPARE(list->height(), 420);
        test::saveShot(window, QStringLiteral("toolbar-dropdown-long-list"));
        // The list's scroll bar keeps inside the panel's rounded corner: the bottom corners of
        // the panel look alike, outside the curve nothing but what lies under the panel.
        {
            QVERIFY(list->verticalScrollBar()->isVisible());
            const QImage shot = dropdown->grab().toImage();
            const int w = shot.width(), h = shot.height();
            for (const QPoint corner : {QPoint(0, 0), QPoint(1, 1), QPoint(2, 0), QPoint(0, 2)}) {
                const QRgb left = shot.pixel(corner.x(), h - 1 - corner.y());
                const QRgb right = shot.pixel(w - 1 - corner.x(), h - 1 - corner.y());
                QVERIFY2(qAbs(qGray(left) - qGray(right)) <= 8,
                         qPrintable(QStringLiteral("%1 %2").arg(left, 0, 16).arg(right, 0, 16)));
            }
        }
        const auto built = [dropdown] { return dropdown->findChildren<SuggestionRow *>(); };
        QVERIFY2(built().size() < 40, qPrintable(QString::number(built().size())));

        // At the far end of the list its last rows are there, and a click on one takes its path.
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        SuggestionRow *last = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (SuggestionRow *row : built())
                    if (row->suggestion().path == "/srv/app1999/" && row->isVisible())
                        last = row;
                return last != nullptr;
            }(),
            toolbarDeadlineMs);
        QVERIFY(built().size() < 40);
        const QRect inView = list->viewport()->rect();
        QVERIFY(inView.contains(QRect(last->mapTo(list->viewport(), QPoint(0, 0)), last->size())));
        // The click leaves the text field its keyboard focus, so the edit goes on.
        QTest::mouseClick(last, Qt::LeftButton, {}, QPoint(20, 20));
        QVERIFY(bar->model().isEditing());
        QTRY_COMPARE_WITH_TIMEOUT(bar->model().editText(), QString("/srv/app1999/"), toolbarDeadlineMs);

        // That folder lists nothing.
        QTRY_VERIFY_WITH_TIMEOUT(!bar->model().isFetching() && notice->isVisible(), toolbarDeadlineMs);
        QCOMPARE(notice->text(), QString("No matching directories"));
        QVERIFY(!count->isVisible() && !list->isVisible());
        // The rule under the header is half a point: one pixel of white at half its 7 % over
        // the panel's ground (red 0.1), where a full point would be twice as bright.
        {
            const QImage shot = dropdown->grab().toImage();
            QCOMPARE(shot.devicePixelRatio(), 1.0);
            const int rule = qRed(shot.pixel(dropdown->width() / 2, 30));
            const int ground = qRed(shot.pixel(dropdown->width() / 2, 31 + 2));
            QVERIFY2(qAbs(ground - 26) <= 1, qPrintable(QString::number(ground)));
            QVERIFY2(qAbs(rule - qRound(25.5 + 229.5 * 0.035)) <= 2, qPrintable(QString::number(rule)));
        }

        // Rows that match, then a character that may not be sent.
        bar->model().setEditText("/srv/app19");
        QTRY_VERIFY_WITH_TIMEOUT(list->isVisible(), toolbarDeadlineMs);
        QCOMPARE(count->text(), QString("100"));
        bar->model().setEditText("/srv/app19;");
        QTRY_VERIFY_WITH_TIMEOUT(notice->isVisible(), toolbarDeadlineMs);
        QCOMPARE(notice->text(), QString("Invalid path"));
        QVERIFY(!list->isVisible() && !count->isVisible());
    }

    void screenshotWithOpenDropdown()
    {
        auto state = apptest::makeAppState();
        apptest::closeAllTabs(*state);
        const Session remote = apptest::sshSession("web-01", "web01.example", 22, "ops");
        apptest::openTerminalTab(*state, remote);
        state->terminals().registerSender(remote.id, [](const QString &) {});
        state->terminals().recordDirectory(remote.id, "/var/log");

        QWidget window;
        window.setStyleSheet("background: #1E1F22;");
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *toolbar = new SessionToolbar(*state, &window);
        layout->addWidget(toolbar);
        layout->addStretch(1);
        window.resize(1100, 420);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        SessionAddressBar *bar = toolbar->addressBar();
        // While a listing is on its way, spinners turn in the header and beside "Searching…".
        auto pending = std::make_shared<QPromise<QList<RemotePathSuggestion>>>();
        bar->model().setCompleter([pending](const QString &) {
            pending->start();
            return pending->future();
        });
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() / 2));
        QTRY_VERIFY_WITH_TIMEOUT(bar->model().isFetching(), toolbarDeadlineMs);
        {
            auto *dropdown = window.findChild<QWidget *>("SuggestionDropdown");
            QTRY_VERIFY_WITH_TIMEOUT(dropdown && dropdown->isVisible(), toolbarDeadlineMs);
            for (const char *name : {"headerSpinner", "searchingSpinner"}) {
                auto *spinner = dropdown->findChild<QWidget *>(name);
                QVERIFY2(spinner && spinner->isVisible(), name);
            }
            test::saveShot(window, QStringLiteral("toolbar-dropdown-searching"));
        }
        QTest::keyClick(bar->field(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!bar->model().isEditing(), toolbarDeadlineMs);
        bar->model().setCompleter([](const QString &directory) {
            QPromise<QList<RemotePathSuggestion>> promise;
            promise.start();
            QList<RemotePathSuggestion> list;
            for (const char *name : {"apt", "journal", "nginx", "postgresql", "private", "sssd", "unattended-upgrades"})
                list.append({name, directory + name + '/', true});
            list.append({"syslog", directory + "syslog", false});
            promise.addResult(list);
            promise.finish();
            return promise.future();
        });
        QCOMPARE(bar->displayText(), QString("ops@web01.example › /var/log"));
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() / 2));
        QTRY_VERIFY_WITH_TIMEOUT(bar->field()->hasFocus(), toolbarDeadlineMs);
        QTRY_COMPARE_WITH_TIMEOUT(bar->model().suggestions().size(), 8, toolbarDeadlineMs);
        QTest::keyClick(bar->field(), Qt::Key_Down);
        QTest::keyClick(bar->field(), Qt::Key_Down);
        QCOMPARE(bar->model().selectedIndex(), std::optional<qsizetype>(1));
        auto *dropdown = window.findChild<QWidget *>("SuggestionDropdown");
        QVERIFY(dropdown && dropdown->isVisible());
        QVERIFY(dropdown->width() >= 460);
        test::saveShot(window, QStringLiteral("toolbar-dropdown"));

        QTest::keyClicks(bar->field(), "x;");
        QCOMPARE(bar->model().invalidPathFeedback(), std::optional<QString>("Invalid path"));
        test::saveShot(window, QStringLiteral("toolbar-invalid-path"));
        QTest::keyClick(bar->field(), Qt::Key_Escape);
        QVERIFY(!bar->model().isEditing());
        QTRY_VERIFY_WITH_TIMEOUT(!dropdown->isVisible(), toolbarDeadlineMs);
    }
};

OBRE_TEST(SessionToolbarTest)
#include "SessionToolbarTest.moc"
