#include "TestRegistry.h"
#include "app/AppInfo.h"
#include "app/ui/AboutWindow.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QScreen>
#include <QTest>

using namespace obre;

// The application's small windows.
class AppWindowsTest : public QObject {
    Q_OBJECT

    static QWidget *topLevel(const QString &name)
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->objectName() == name && widget->isVisible())
                return widget;
        return nullptr;
    }

private slots:
    // 300 points wide, its padding included, whatever its texts; opening it again raises it.
    void aboutWindow()
    {
        openAboutWindow();
        QWidget *about = topLevel("obre-about");
        QVERIFY(about);
        QCOMPARE(about->width(), OBREAboutView::aboutWidth);
        QCOMPARE(about->findChild<QLabel *>("Version")->text(), appVersionText());
        QVERIFY(!about->findChild<QLabel *>("AppIcon")); // the tests set no application icon
        openAboutWindow();
        QCOMPARE(topLevel("obre-about"), about);
        about->close();
        QTRY_VERIFY(!topLevel("obre-about"));

        // It opens in the middle of the screen, wherever the main window stands.
        QMainWindow main;
        main.setGeometry(10, 20, 360, 260);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        const QRect screen = main.screen()->availableGeometry();
        QVERIFY((main.frameGeometry().center() - screen.center()).manhattanLength() > 100);
        openAboutWindow();
        about = topLevel("obre-about");
        QVERIFY(about);
        QVERIFY2((about->frameGeometry().center() - screen.center()).manhattanLength() <= 8,
                 qPrintable(QString("about %1,%2 %3x%4, screen %5,%6 %7x%8")
                                .arg(about->x()).arg(about->y()).arg(about->width()).arg(about->height())
                                .arg(screen.x()).arg(screen.y()).arg(screen.width()).arg(screen.height())));
        about->close();
    }
};

OBRE_TEST(AppWindowsTest)
#include "AppWindowsTest.moc"
