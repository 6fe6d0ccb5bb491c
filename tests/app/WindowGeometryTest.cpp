/*
 * Checks how a window frame is fitted to the screens, how frames are written as text, and how a
 * real window's geometry survives from one run to the next. The placement tests are pure
 * arithmetic on made-up screens. The round trip builds three windows one after another over one
 * identity state, and what they share is the entry in the standard user defaults under
 * MainWindow::geometryKey. That entry is cleared before every test, so each starts as a first run.
 */
#include "app/WindowGeometry.h"
#include "AppTestSupport.h"
#include "TestRegistry.h"
#include "app/ui/MainWindow.h"
#include "identity/IdentityState.h"
#include "platform/Keychain.h"
#include "platform/UserDefaults.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

using namespace obre;

namespace {

// The services the program's windows are made with: the menus post to their notification
// centre, the title bar logs.
MainWindow::Options geometryWindowOptions()
{
    return {{}, &apptest::makeAppState, apptest::services(), apptest::settingsPages()};
}

} // namespace

// The main window's size, place and maximised state between runs.
class WindowGeometryTest : public QObject {
    Q_OBJECT

    MemoryKeychain m_store;

    std::unique_ptr<OBREIdentityState> identity()
    {
        // The keychain is handed the address of m_store, a member, which therefore outlives a
        // state held in a test's local variable.
        return std::make_unique<OBREIdentityState>(
            nullptr, OBREAuthSessionKeychain("com.obre.auth", &m_store), nullptr,
            [] { return QDateTime::currentDateTimeUtc(); }, OBREIdentityState::Phase::notConfigured("none"));
    }

private slots:
    // Qt Test runs init() before each test function and each data row, so no saved frame leaks
    // from one to the next.
    void init() { UserDefaults::standard().remove(QString::fromLatin1(MainWindow::geometryKey)); }

    void placement_data()
    {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("placed");
        QTest::newRow("on the primary") << QRect(100, 80, 1200, 800) << QRect(100, 80, 1200, 800);
        QTest::newRow("on the second screen") << QRect(2000, 50, 1000, 700) << QRect(2000, 50, 1000, 700);
        // The frame spans x 1500 to 2500: 420 points on the first screen and 580 on the second.
        // The larger share wins, so x moves to 1920.
        QTest::newRow("half off the right edge") << QRect(1500, 100, 1000, 700) << QRect(1920, 100, 1000, 700);
        // No screen overlaps, so the frame keeps its size and is centred on the first: (1920 -
        // 1000) / 2 = 460, (1080 - 700) / 2 = 190.
        QTest::newRow("on a screen that is gone") << QRect(4000, 2000, 1000, 700) << QRect(460, 190, 1000, 700);
        QTest::newRow("above the top") << QRect(200, -400, 1000, 700) << QRect(200, 0, 1000, 700);
        QTest::newRow("larger than its screen") << QRect(1920, 0, 2000, 1200) << QRect(1920, 0, 1280, 1024);
        QTest::newRow("below the minimum") << QRect(10, 10, 300, 200) << QRect(10, 10, 900, 500);
    }

    void placement()
    {
        QFETCH(QRect, frame);
        QFETCH(QRect, placed);
        QCOMPARE(placeOnScreens(frame, {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)}, QSize(900, 500)), placed);
    }

    // About and Settings open over the main window, not at a corner of the screen.
    void smallWindowsOpenOverTheMainWindow()
    {
        // Centring adds half the difference in size: 100 + (1200 - 300) / 2 = 550 across, 100 +
        // (800 - 200) / 2 = 400 down. In the last case x comes to -400 and is pulled back to 0.
        const QList<QRect> screens{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
        QCOMPARE(centredOver(QRect(100, 100, 1200, 800), QSize(300, 200), screens), QRect(550, 400, 300, 200));
        QCOMPARE(centredOver(QRect(1920, 0, 1280, 1024), QSize(600, 400), screens), QRect(2260, 312, 600, 400));
        // Over a main window half off the screen, it stays on the screen.
        QCOMPARE(centredOver(QRect(-500, 100, 800, 600), QSize(600, 400), screens), QRect(0, 200, 600, 400));
    }

    void firstStartIsComfortable()
    {
        // Both frames are centred and four fifths of the screen, rounded down, except that a 1920
        // wide screen gives 1440 and not 1536.
        QCOMPARE(firstStartFrame(QRect(0, 0, 1920, 1080), QSize(900, 500)), QRect(240, 108, 1440, 864));
        QCOMPARE(firstStartFrame(QRect(0, 0, 1366, 768), QSize(900, 500)), QRect(137, 77, 1092, 614));
        QCOMPARE(SavedWindowGeometry::fromText("1,2,1000,700,max"),
                 (SavedWindowGeometry{QRect(1, 2, 1000, 700), true}));
        // An empty height or a missing field rejects the whole text; no partial frame comes back.
        QCOMPARE(SavedWindowGeometry::fromText("1,2,1000,0,normal"), std::nullopt);
        QCOMPARE(SavedWindowGeometry::fromText("1,2,1000"), std::nullopt);
    }

    // What one run leaves, the next run finds: size, place and the maximised state.
    void roundTrip()
    {
        auto state = identity();
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        {
            MainWindow first(*state, geometryWindowOptions());
            first.restoreWindowGeometry();
            QVERIFY(first.width() >= MainWindow::minimumWindowWidth
                    && first.height() >= MainWindow::minimumWindowHeight);
            first.show();
            first.resize(900, 620); // the test screen is narrower than the minimum width
            first.move(screen.topLeft() + QPoint(0, 30));
            // Waits for the saved text while the window is still open, so the move and resize
            // themselves must store it, not the close.
            QTRY_VERIFY(UserDefaults::standard()
                            .stringOr(QString::fromLatin1(MainWindow::geometryKey), {})
                            .startsWith(QStringLiteral("%1,%2,900,620,normal").arg(screen.x()).arg(screen.y() + 30)));
            first.close();
        }
        {
            MainWindow second(*state, geometryWindowOptions());
            second.restoreWindowGeometry();
            QCOMPARE(second.size(), QSize(900, 620));
            QCOMPARE(second.pos(), screen.topLeft() + QPoint(0, 30));
            second.show();
            // Maximised after the normal frame was restored, so the saved entry has to carry both
            // the state and the 900 by 620 size.
            second.setWindowState(Qt::WindowMaximized);
            second.saveWindowGeometry();
        }
        MainWindow third(*state, geometryWindowOptions());
        third.restoreWindowGeometry();
        QVERIFY(third.windowState().testFlag(Qt::WindowMaximized));
        QCOMPARE(third.size(), QSize(900, 620)); // the normal size, for when it is restored
    }
};

// The class has Q_OBJECT inside a .cpp file, so its generated moc code must be included here,
// after the class.
OBRE_TEST(WindowGeometryTest)
#include "WindowGeometryTest.moc"
