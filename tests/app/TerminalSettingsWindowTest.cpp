#include "AppTestSupport.h"
#include "ClippedWidgets.h"
#include "SaveShot.h"
#include "TestRegistry.h"
#include "app/ui/SettingsWindow.h"
#include "terminal/ui/TerminalSettingsView.h"

#include <QDir>
#include <QScrollArea>
#include <QScopeGuard>
#include <QTest>

using namespace obre;

class TerminalSettingsWindowTest : public QObject {
    Q_OBJECT
private slots:
    // The Settings window's second tab is the Terminal page, after Security.
    void theTerminalPageFollowsSecurity()
    {
        SettingsWindow window(apptest::settingsPages());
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

        // Ctrl+W closes it, as it closes other windows.
        QTest::keyClick(&window, Qt::Key_W, Qt::ControlModifier);
        QTRY_VERIFY(!window.isVisible());
    }

    // Both pages give every text and field the room it needs, at the window's own size and
    // narrower: the Vault fields were 8 pixels high, the terminal descriptions lost lines.
    void everyPageShowsItsTextsWhole_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QSize>("size");
        for (const QSize size : {QSize(640, 460), QSize(520, 400)}) {
            const QString at = QStringLiteral(" %1x%2").arg(size.width()).arg(size.height());
            QTest::newRow(qPrintable("security" + at)) << 0 << size;
            QTest::newRow(qPrintable("terminal" + at)) << 1 << size;
        }
    }
    void everyPageShowsItsTextsWhole()
    {
        QFETCH(int, page);
        QFETCH(QSize, size);
        SettingsWindow window(apptest::settingsPages());
        window.setCurrentIndex(page);
        window.resize(size);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *scroll = qobject_cast<QScrollArea *>(window.widget(page));
        QVERIFY(scroll && scroll->widget());
        const auto shots = qScopeGuard([&] {
            test::saveShot(window, QStringLiteral("settings-%1-%2x%3")
                                       .arg(window.tabText(page).toLower())
                                       .arg(size.width())
                                       .arg(size.height()));
            // The whole page, as it scrolls.
            test::saveShot(*scroll->widget(), QStringLiteral("settings-%1-%2x%3-page")
                                                  .arg(window.tabText(page).toLower())
                                                  .arg(size.width())
                                                  .arg(size.height()));
        });
        QTRY_VERIFY2(test::clippedWidgets(*scroll->widget()).isEmpty(),
                     qPrintable(test::clippedWidgets(*scroll->widget()).join(QStringLiteral(", "))));
    }
};

OBRE_TEST(TerminalSettingsWindowTest)
#include "TerminalSettingsWindowTest.moc"
