/*
 * Puts the account widgets into chosen phases and checks what they show, where they place it and
 * what a click does. Where a test needs an identity, it gives an OBREIdentityState its starting
 * phase through the constructor, so no real sign-in takes place. From there a click or signOut()
 * moves the state, and the test checks that the root or the chip has followed. Such steps may
 * finish in the event loop, hence the polling QTRY checks. The state is declared before the
 * widgets that use it, so that the widgets are destroyed first.
 */
#include "SaveShot.h"
#include "TestRegistry.h"
#include "identity/IdentityState.h"
#include "identity/ui/AccountIdentityChip.h"
#include "identity/ui/AuthenticatedRoot.h"
#include "identity/ui/CheckingSplash.h"
#include "identity/ui/SignInPanel.h"

#include <QAccessible>
#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QScopeGuard>
#include <QFontInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QProgressBar>
#include <QTest>

#include <cmath>

using namespace obre;

namespace {
// Stands in for the main window: counts what it "started" and stops it when it goes.
struct WorkCounter {
    // Windows alive now: it rises in FakeMainWindow's constructor and falls in its destructor.
    // started only rises, so a window that was replaced by another still shows up there.
    int running = 0;
    int started = 0;
};

class FakeMainWindow : public QWidget {
public:
    FakeMainWindow(WorkCounter &counter, QWidget *parent)
        : QWidget(parent)
        , m_counter(counter)
    {
        ++m_counter.running;
        ++m_counter.started;
    }
    ~FakeMainWindow() override { --m_counter.running; }

private:
    // Held by reference and written in the destructor, so the counter must outlive every window
    // made with it.
    WorkCounter &m_counter;
};

OBREIdentitySession sampleSession(bool organization, bool membership)
{
    OBREIdentitySession session;
    session.user.id = UserID("u-1");
    session.user.email = "ada@example.org";
    session.user.displayName = "Ada Lovelace";
    if (organization) {
        // The optional has to hold a value before the next line may write through it. Without the
        // flag it stays empty, which is how the menu tests get an account with no organization.
        session.organization = OBREOrganization{};
        session.organization->displayName = "Analytical Engines";
    }
    if (membership) {
        session.membership = OBREMembership{};
        session.membership->role = OBRERole::admin;
    }
    session.sessionToken = "token";
    // One hour ahead, so the session has not expired while a test runs.
    session.tokenExpiresAt = QDateTime::currentDateTimeUtc().addSecs(3600);
    return session;
}

// Gives the source text of each label, tags included. It can't tell whether a label would draw
// "<i>Ada</i>" as written or as an italic "Ada"; use shownTexts for that.
QStringList labelTexts(QWidget *widget)
{
    QStringList texts;
    for (auto *label : widget->findChildren<QLabel *>())
        texts << label->text();
    return texts;
}

// The texts as the labels show them (markup resolved).
QStringList shownTexts(QWidget *widget)
{
    // A label that treats its text as markup reports an accessible name without the tags, so a
    // name that still has them proves the text is shown as plain.
    QStringList texts;
    for (auto *label : widget->findChildren<QLabel *>())
        texts << QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name);
    return texts;
}
} // namespace

class AccountViewsTest : public QObject {
    Q_OBJECT

private slots:
    void avatarInitial_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("initial"); // empty: the person symbol
        QTest::newRow("first word") << "alpha team"
                                    << "x@y"
                                    << "a";
        // The padding must be skipped before the first word is taken, and the accented letter is
        // kept as it is, not reduced to "e".
        QTest::newRow("accented, padded") << "  écran principal "
                                          << "x@y"
                                          << "é";
        // A letter written with a combining accent is one character: the accent stays on it.
        QTest::newRow("combining accent") << QString::fromUtf8("e\u0301cran")
                                          << "x@y"
                                          << QString::fromUtf8("e\u0301");
        // The first word is a combining mark followed by dashes. The mark has no letter to stand
        // on and doesn't count as one, so the initial comes from the address.
        QTest::newRow("leading combining mark alone") << QString::fromUtf8("\u0301-- alpha")
                                                      << "zed@y"
                                                      << "z";
        QTest::newRow("digit") << "42 ops"
                               << "x@y"
                               << "4";
        // Only the first word of the name is tried: "--" has no letter or digit, and "alpha" is
        // not looked at, so "zed@y" supplies the "z".
        QTest::newRow("first word without letters") << "-- alpha"
                                                    << "zed@y"
                                                    << "z";
        // U+2003 is an em space. Splitting at it makes "--" the first word, as in the row above;
        // splitting at ASCII spaces only would leave one word that contains letters.
        QTest::newRow("words split at a non-ASCII space") << QString::fromUtf8("--\u2003alpha")
                                                          << "zed@y"
                                                          << "z";
        QTest::newRow("blank name") << "   "
                                    << "zed@y"
                                    << "z";
        // An empty name leads to the address, where leading signs are passed over: "@@mia@y" gives
        // "m".
        QTest::newRow("address starting with @") << ""
                                                 << "@@mia@y"
                                                 << "m";
        QTest::newRow("nothing usable") << "--"
                                        << "@@"
                                        << "";
    }

    void avatarInitial()
    {
        QFETCH(QString, name);
        QFETCH(QString, email);
        QFETCH(QString, initial);
        // No value and an empty string compare alike here, which lets the last row expect "" for
        // an absent initial.
        QCOMPARE(AccountIdentityChip::avatarInitial(name, email).value_or(QString()), initial);
    }

    // The root shows one of three contents; leaving the signed-in phase deletes the main
    // window (stopping what it started) before the welcome screen shows, and the next
    // sign-in starts one new main window.
    void rootFollowsThePhase()
    {
        MemoryKeychain store;
        OBREIdentityState identity(
            nullptr, OBREAuthSessionKeychain("com.obre.auth", &store), nullptr,
            [] { return QDateTime::currentDateTimeUtc(); }, OBREIdentityState::Phase::checking());
        WorkCounter counter;
        // This root and windowRoot below share one counter. This one stays on the splash, so its
        // factory must not run, and the final check that started is 1 covers both roots.
        AuthenticatedRoot root(
            identity, [&](OBREIdentityState &, QWidget *parent) { return new FakeMainWindow(counter, parent); });
        QCOMPARE(root.shown(), AuthenticatedRoot::Shown::splash);
        // The cast gives null if the content is of another type, so the QVERIFY after it checks
        // the type as well as the presence.
        auto *splash = qobject_cast<CheckingSplash *>(root.currentContent());
        QVERIFY(splash);
        // The icon over a small round spinner, not a bar; no text.
        QWidget *spinner = splash->findChild<QWidget *>("CheckingSpinner");
        QVERIFY(spinner);
        QCOMPARE(spinner->size(), QSize(16, 16));
        QVERIFY(splash->findChildren<QProgressBar *>().isEmpty());
        QVERIFY(splash->minimumSize() == QSize(560, 520));
        // Larger than the minimum of 560 by 520 in both directions, so the size is taken as asked
        // and the picture matches its name.
        splash->resize(1000, 650);
        test::saveShot(*splash, "checking-splash-1000x650");

        // Starts at a value the counter can't reach, so a sessionEnding that is never emitted
        // fails the check for 1 instead of passing by chance.
        int runningWhenEnding = -1;

        // Only the state changes the phase; drive it through a sign-out from authenticated.
        OBREIdentityState signedIn(
            nullptr, OBREAuthSessionKeychain("com.obre.auth", &store), nullptr,
            [] { return QDateTime::currentDateTimeUtc(); },
            OBREIdentityState::Phase::authenticated(sampleSession(true, true)));
        AuthenticatedRoot windowRoot(
            signedIn, [&](OBREIdentityState &, QWidget *parent) { return new FakeMainWindow(counter, parent); });
        QCOMPARE(windowRoot.shown(), AuthenticatedRoot::Shown::mainWindow);
        QCOMPARE(counter.running, 1);
        connect(&signedIn, &OBREIdentityState::sessionEnding, this, [&] { runningWhenEnding = counter.running; });

        signedIn.signOut();
        QTRY_COMPARE(signedIn.phase().kind, OBREIdentityState::Phase::Kind::signedOut);
        QCOMPARE(runningWhenEnding, 1); // the hook fires while the window still exists
        QCOMPARE(windowRoot.shown(), AuthenticatedRoot::Shown::welcome);
        // Polled because the window may be deleted through the event loop, a little after the root
        // has already switched to the welcome screen.
        QTRY_COMPARE(counter.running, 0);
        auto *panel = qobject_cast<SignInPanel *>(windowRoot.currentContent());
        QVERIFY(panel);
        QCOMPARE(panel->statusText(), QString("You are signed out."));
        QCOMPARE(counter.started, 1);
    }

    // The splash draws the application's icon (64 by 64) over the spinner; without an icon
    // the spinner stands alone in the middle and the minimum size stays.
    void splashWithAndWithoutTheIcon_data()
    {
        QTest::addColumn<bool>("hasIcon");
        QTest::newRow("icon") << true;
        QTest::newRow("no icon") << false;
    }

    void splashWithAndWithoutTheIcon()
    {
        QFETCH(bool, hasIcon);
        const QIcon before = QApplication::windowIcon();
        // The icon belongs to the whole application, and a failing check returns from the function
        // early. The guard puts the old icon back on each way out, so later tests are not
        // affected.
        const auto restore = qScopeGuard([&] { QApplication::setWindowIcon(before); });
        // Twice the size the splash should draw, so the 64 by 64 check below shows that the
        // picture was scaled down.
        QPixmap picture(128, 128);
        picture.fill(Qt::red);
        QApplication::setWindowIcon(hasIcon ? QIcon(picture) : QIcon());
        CheckingSplash splash;
        splash.resize(800, 600);
        splash.show();
        QVERIFY(QTest::qWaitForWindowExposed(&splash));
        QCOMPARE(splash.showsIcon(), hasIcon);
        QCOMPARE(splash.minimumSize(), QSize(560, 520));
        QWidget *spinner = splash.findChild<QWidget *>("CheckingSpinner");
        QVERIFY(spinner);
        const QList<QLabel *> images = splash.findChildren<QLabel *>();
        // The icon is the splash's only label, so without one there must be no label at all, not
        // even an empty one.
        QCOMPARE(images.size(), hasIcon ? 1 : 0);
        const QRect spun = spinner->geometry();
        QCOMPARE(spun.center().x(), splash.rect().center().x());
        if (hasIcon) {
            const QRect icon = images.first()->geometry();
            QCOMPARE(icon.size(), QSize(64, 64));
            // QRect::bottom() is top + height - 1, hence the extra - 1. With an icon spanning 254
            // to 317 and the spinner starting at 330, the gap is 330 - 317 - 1 = 12.
            QCOMPARE(spun.top() - icon.bottom() - 1, 12);
            // Icon, gap and spinner are centred as one block. With a 16-pixel spinner that is 64 +
            // 12 + 16 = 92 pixels, which leaves 254 above and 254 below in a height of 600. One
            // pixel of difference is allowed for rounding.
            QVERIFY(std::abs(icon.top() - (splash.height() - spun.bottom() - 1)) <= 1);
        } else {
            QVERIFY(std::abs(spun.top() - (splash.height() - spun.bottom() - 1)) <= 1);
        }
    }

    // The chip lives inside the window that its sign-out discards.
    void signOutFromTheChipInsideTheWindow()
    {
        MemoryKeychain store;
        OBREIdentityState identity(
            nullptr, OBREAuthSessionKeychain("com.obre.auth", &store), nullptr,
            [] { return QDateTime::currentDateTimeUtc(); },
            OBREIdentityState::Phase::authenticated(sampleSession(true, true)));
        // Becomes null by itself when the chip is destroyed. As the chip is a child of the window,
        // that is also the sign that signing out deleted the window. It is declared before the
        // root, whose factory writes to it.
        QPointer<AccountIdentityChip> chip;
        AuthenticatedRoot root(identity, [&](OBREIdentityState &state, QWidget *parent) {
            auto *window = new QWidget(parent);
            chip = new AccountIdentityChip(state, {}, window);
            return window;
        });
        root.show();
        chip->showMenu();
        // The click comes from a row of the chip's own menu, so the sign-out discards the window
        // while the chip's handling of that click may still be running. The test passes only if
        // this ends without a crash.
        chip->menu()->findChild<QPushButton *>("SignOutRow")->click();
        QTRY_COMPARE(root.shown(), AuthenticatedRoot::Shown::welcome);
        QTRY_VERIFY(!chip);
    }

    void chipMenu_data()
    {
        QTest::addColumn<bool>("organization");
        QTest::addColumn<bool>("membership");
        // Organization and membership are independent, so the four rows cover each line of the
        // menu being there with and without the other.
        QTest::newRow("both") << true << true;
        QTest::newRow("organisation only") << true << false;
        QTest::newRow("membership only") << false << true;
        QTest::newRow("individual") << false << false;
    }

    void chipMenu()
    {
        QFETCH(bool, organization);
        QFETCH(bool, membership);
        MemoryKeychain store;
        OBREIdentityState identity(
            nullptr, OBREAuthSessionKeychain("com.obre.auth", &store), nullptr,
            [] { return QDateTime::currentDateTimeUtc(); },
            OBREIdentityState::Phase::authenticated(sampleSession(organization, membership)));
        QWidget window;
        int settingsOpened = 0;
        auto *chip = new AccountIdentityChip(
            identity, [&] { ++settingsOpened; }, &window);
        window.show();
        QVERIFY(chip->isVisible());
        QCOMPARE(chip->toolTip(), QString("ada@example.org"));
        chip->showMenu();
        QVERIFY(chip->menu());
        const QStringList texts = labelTexts(chip->menu());
        QVERIFY(texts.contains("Ada Lovelace"));
        // Compared with the flag and not just verified, so a line that appears without its data
        // fails as well.
        QCOMPARE(texts.contains("Organization: Analytical Engines"), organization);
        QCOMPARE(texts.contains("Role: Admin"), membership);

        // Settings sits under the account's lines and above Sign Out, each row of its own.
        auto *settings = chip->menu()->findChild<QPushButton *>("SettingsRow");
        auto *signOut = chip->menu()->findChild<QPushButton *>("SignOutRow");
        QLabel *name = nullptr;
        for (auto *label : chip->menu()->findChildren<QLabel *>())
            if (label->text() == "Ada Lovelace")
                name = label;
        QVERIFY(name);
        // The positions read below mean something only once the menu has been shown and laid out.
        QTRY_VERIFY(settings->isVisible() && signOut->isVisible());
        // The window's point sizes are pixels: the name at 13, the rows at 12.5 (drawn at 13).
        QCOMPARE(name->font().pixelSize(), 13);
        QCOMPARE(QFontInfo(settings->font()).pixelSize(), 13);
        QCOMPARE(QFontInfo(signOut->font()).pixelSize(), 13);
        // The name and the rows may have different parents, so their own y values can't be
        // compared. Mapping each into the menu gives them one origin.
        const auto top = [&](QWidget *w) { return w->mapTo(chip->menu(), QPoint(0, 0)).y(); };
        // The header repeats the avatar, left of the name and the address, on their row.
        auto *avatar = chip->menu()->findChild<QWidget *>("AccountMenuAvatar");
        QVERIFY(avatar && avatar->isVisible());
        QCOMPARE(avatar->size(), QSize(30, 30));
        const QPoint avatarAt = avatar->mapTo(chip->menu(), QPoint(0, 0));
        QCOMPARE(avatar->pos().x(), 12); // the header's padding
        // 30 for the avatar's width and at least 10 of space before the name.
        QVERIFY(name->mapTo(chip->menu(), QPoint(0, 0)).x() >= avatarAt.x() + 30 + 10);
        // The name may begin up to 8 pixels above the avatar's top but must begin before its
        // bottom edge, which puts the two side by side and not stacked.
        QVERIFY(top(name) >= avatarAt.y() - 8 && top(name) < avatarAt.y() + 30);
        QVERIFY(top(settings) > avatarAt.y() + 30);
        // Saved for the fullest menu only; the other rows would write under the same name.
        if (organization && membership)
            test::saveShot(*chip->menu(), "account-menu");
        QVERIFY(top(settings) > top(name));
        // Stricter than comparing the tops: Settings must end where Sign Out begins or higher, so
        // the rows can't overlap.
        QVERIFY(top(settings) + settings->height() <= top(signOut));
        settings->click();
        QCOMPARE(settingsOpened, 1);
        QTRY_VERIFY(!chip->menu());

        // Choosing Settings closed the menu and menu() is null again, so it has to be reopened
        // before its Sign Out row can be found.
        chip->showMenu();
        chip->menu()->findChild<QPushButton *>("SignOutRow")->click();
        QTRY_COMPARE(identity.phase().kind, OBREIdentityState::Phase::Kind::signedOut);
        QVERIFY(!chip->isVisible());
    }

    // A click on the disc opens the menu and the next one closes it; a click beside the disc,
    // in the chip's corner, does nothing.
    void chipClickToggles()
    {
        MemoryKeychain store;
        OBREIdentityState identity(
            nullptr, OBREAuthSessionKeychain("com.obre.auth", &store), nullptr,
            [] { return QDateTime::currentDateTimeUtc(); },
            OBREIdentityState::Phase::authenticated(sampleSession(true, true)));
        QWidget window;
        window.resize(400, 400);
        auto *chip = new AccountIdentityChip(identity, {}, &window);
        chip->move(20, 20);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Inside the chip's rectangle but outside its disc: for a disc of radius 15 around (15,
        // 15), the point (1, 1) is 14 × √2, about 19.8, from the centre.
        QTest::mouseClick(chip, Qt::LeftButton, {}, QPoint(1, 1));
        QVERIFY(!chip->menu());
        QTest::mouseClick(chip, Qt::LeftButton, {}, QPoint(15, 15));
        QTRY_VERIFY(chip->menu() && chip->menu()->isVisible());
        QTest::mouseClick(chip, Qt::LeftButton, {}, QPoint(15, 15));
        QTRY_VERIFY(!chip->menu());
        // The check above passes at the first moment without a menu. Waiting and looking again
        // catches a click that closes the menu and then opens it anew.
        QTest::qWait(50);
        QVERIFY(!chip->menu());
    }

    // The menu opens whole on screen: below the chip when it fits, above it at the bottom
    // of the screen (the chip sits in the window's bottom-left corner), never past an edge.
    void menuStaysOnScreen_data()
    {
        QTest::addColumn<QRect>("chip");
        QTest::addColumn<QPoint>("position");
        // The menu is 240 by 300. Its left edge is the chip's centre less half the width, 514 -
        // 120 = 394, and its top is 4 below the chip, 100 + 30 + 4 = 134.
        QTest::newRow("room below") << QRect(500, 100, 30, 30) << QPoint(394, 134);
        // Below the chip the menu would run from 1034 to 1334, past the 1040 of the screen, so it
        // goes above: 1000 - 4 - 300 = 696. Centring gives 24 - 120 = -96, which is held at 0.
        QTest::newRow("bottom-left, maximised") << QRect(10, 1000, 30, 30) << QPoint(0, 696);
        // Centring gives 1914 - 120 = 1794, and 1794 + 240 passes 1920, so the left edge is pulled
        // back to 1920 - 240 = 1680.
        QTest::newRow("right edge") << QRect(1900, 100, 30, 30) << QPoint(1680, 134);
    }

    void menuStaysOnScreen()
    {
        QFETCH(QRect, chip);
        QFETCH(QPoint, position);
        QCOMPARE(AccountIdentityChip::menuPosition(chip, QSize(240, 300), QRect(0, 0, 1920, 1040)), position);

        // The real menu in a window filling the screen, its chip at the bottom-left.
        MemoryKeychain store;
        OBREIdentityState identity(
            nullptr, OBREAuthSessionKeychain("com.obre.auth", &store), nullptr,
            [] { return QDateTime::currentDateTimeUtc(); },
            OBREIdentityState::Phase::authenticated(sampleSession(true, true)));
        QWidget window;
        const QRect area = window.screen()->availableGeometry();
        window.setGeometry(area);
        auto *placed = new AccountIdentityChip(identity, {}, &window);
        // The same corner as in the bottom-left row, where 1000 is 1040 - 40, but measured on the
        // screen the test really runs on.
        placed->move(10, area.height() - 40);
        window.show();
        placed->showMenu();
        QVERIFY(area.contains(placed->menu()->frameGeometry()));
    }

    // Names and failure texts from the backend are shown as they came, never read as markup.
    void backendTextsArePlain()
    {
        MemoryKeychain store;
        // The organization must be present, since its name is overwritten through the optional two
        // lines below.
        OBREIdentitySession session = sampleSession(true, false);
        session.user.displayName = "<i>Ada</i>";
        session.organization->displayName = "<b>Engines</b>";
        OBREIdentityState identity(
            nullptr, OBREAuthSessionKeychain("com.obre.auth", &store), nullptr,
            [] { return QDateTime::currentDateTimeUtc(); }, OBREIdentityState::Phase::authenticated(session));
        QWidget window;
        auto *chip = new AccountIdentityChip(identity, {}, &window);
        window.show();
        chip->showMenu();
        const QStringList shown = shownTexts(chip->menu());
        QVERIFY2(shown.contains("<i>Ada</i>"), qPrintable(shown.join('|')));
        QVERIFY2(shown.contains("Organization: <b>Engines</b>"), qPrintable(shown.join('|')));

        OBREIdentityState failed(
            nullptr, OBREAuthSessionKeychain("com.obre.auth", &store), nullptr,
            [] { return QDateTime::currentDateTimeUtc(); },
            OBREIdentityState::Phase::failed(
                {OBREIdentityState::AuthenticationFailure::Kind::backendError, "<b>x</b>"}));
        SignInPanel panel(failed);
        QVERIFY(shownTexts(&panel).contains("Authentication failed: <b>x</b>"));
        // The title is 34 in the window's pixels, not 34 typographic points.
        const auto labels = panel.findChildren<QLabel *>();
        const auto title = std::ranges::find_if(labels, [](QLabel *l) { return l->text() == u"OBRE"; });
        // Must come before the size check, which dereferences the iterator.
        QVERIFY(title != labels.end());
        QCOMPARE(QFontInfo((*title)->font()).pixelSize(), 34);
    }
};

OBRE_TEST(AccountViewsTest)
#include "AccountViewsTest.moc"
