#include "TestRegistry.h"
#include "app/ui/SettingsWindow.h"
#include "terminal/ui/TerminalSettingsView.h"

#include <QDir>
#include <QTest>

using namespace obre;

class TerminalSettingsWindowTest : public QObject {
    Q_OBJECT
private slots:
    // The Settings window's second tab is the Terminal page, after Security.
    void theTerminalPageFollowsSecurity()
    {
        SettingsWindow window;
        QCOMPARE(window.count(), 2);
        QCOMPARE(window.tabText(0), QString("Security"));
        QCOMPARE(window.tabText(1), QString("Terminal"));
        QVERIFY(qobject_cast<TerminalSettingsView *>(window.widget(1)));
        window.setCurrentIndex(1);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(50); // the scroll area settles its bars
        const QString folder = qEnvironmentVariable("OBRE_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            window.grab().save(QDir(folder).filePath("settings-window-terminal.png"));
    }
};

OBRE_TEST(TerminalSettingsWindowTest)
#include "TerminalSettingsWindowTest.moc"
