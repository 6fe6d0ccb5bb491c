#include "TestRegistry.h"
#include "app/AppInfo.h"
#include "app/ui/AboutWindow.h"

#include <QApplication>
#include <QLabel>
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
    }
};

OBRE_TEST(AppWindowsTest)
#include "AppWindowsTest.moc"
