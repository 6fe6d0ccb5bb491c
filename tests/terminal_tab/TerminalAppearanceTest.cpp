#include "terminal/ui/TerminalAppearance.h"
#include "RunProgram.h"
#include "TestRegistry.h"
#include "platform/UserDefaults.h"
#include "terminal/ui/PasswordAwareTerminalView.h"

#include <QFontInfo>
#include <QTest>

using namespace obre;

class TerminalAppearanceTest : public QObject {
    Q_OBJECT
private slots:
    void fontFallsBackAlongTheChain_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("font"); // empty: the desktop's fixed-width font
        QTest::newRow("Meslo by its PostScript name")
            << "MesloLGS NF" << QStringList{"MesloLGS-NF-Regular", "MesloLGS NF"} << "MesloLGS-NF-Regular";
        QTest::newRow("Meslo by its family") << "MesloLGS NF" << QStringList{"MesloLGS NF"} << "MesloLGS NF";
        QTest::newRow("SF Mono") << "SF Mono" << QStringList{"SFMono-Regular"} << "SFMono-Regular";
        QTest::newRow("Menlo") << "Menlo" << QStringList{"Menlo-Regular", "DejaVu Sans Mono"} << "Menlo-Regular";
        QTest::newRow("Monaco") << "Monaco" << QStringList{"Monaco"} << "Monaco";
        QTest::newRow("Courier New") << "Courier New" << QStringList{"CourierNewPSMT"} << "CourierNewPSMT";
        QTest::newRow("a user's font by its family") << "Iosevka Term" << QStringList{"Iosevka Term"} << "Iosevka Term";
        QTest::newRow("missing: SFMono-Regular")
            << "Menlo" << QStringList{"SFMono-Regular", "DejaVu Sans Mono"} << "SFMono-Regular";
        QTest::newRow("missing: DejaVu Sans Mono")
            << "Menlo" << QStringList{"Liberation Mono", "DejaVu Sans Mono"} << "DejaVu Sans Mono";
        QTest::newRow("missing: Liberation Mono") << "Menlo" << QStringList{"Liberation Mono"} << "Liberation Mono";
        QTest::newRow("missing: Noto Sans Mono") << "Menlo" << QStringList{"Noto Sans Mono"} << "Noto Sans Mono";
        QTest::newRow("nothing installed") << "Menlo" << QStringList{} << "";
    }
    void fontFallsBackAlongTheChain()
    {
        QFETCH(QString, family);
        QFETCH(QStringList, installed);
        QFETCH(QString, font);
        QCOMPARE(terminalFontName(family, [&](const QString &name) { return installed.contains(name); }), font);
    }

    // On this machine: an unknown family ends at the distribution's monospaced font, at the size.
    void applyFontUsesAnInstalledFont()
    {
        PasswordAwareTerminalView view;
        applyFont(view, 15, "No Such Font");
        QCOMPARE(view.terminalFont().family(), QString("DejaVu Sans Mono"));
        QCOMPARE(QFontInfo(view.terminalFont()).family(), QString("DejaVu Sans Mono"));
        QCOMPARE(view.fontPointSize(), 15.0);
    }

    // A terminal follows the settings while it lives: theme and cursor at once, a family change
    // at its own (zoomed) size, a size change to the new size.
    void viewsFollowThePreferences()
    {
        UserDefaults defaults(test::makeTestFolder("follow") + "/OBRE.conf");
        TerminalPreferences preferences(defaults);
        PasswordAwareTerminalView view;
        view.setPreferences(preferences);
        applyFont(view, 13, view.fontFamily());
        applyTerminalAppearance(view, preferences);
        followTerminalPreferences(view, preferences);
        view.applyFontPointSize(18); // the user's zoom

        preferences.setThemeId("solarized.dark");
        preferences.setCursorShape(TerminalPreferences::CursorShape::bar);
        preferences.setOptionAsMeta(false);
        QCOMPARE(view.backgroundColor(), QColor("#002B36"));
        QCOMPARE(view.paletteColor(4), QColor("#268BD2"));
        QCOMPARE(view.cursorStyle(), TerminalView::CursorStyle::BlinkingBar);
        preferences.setCursorShape(TerminalPreferences::CursorShape::underline);
        preferences.setCursorBlink(false);
        QCOMPARE(view.cursorStyle(), TerminalView::CursorStyle::SteadyUnderline);
        QVERIFY(!view.altAsMeta());

        preferences.setFontFamily("Courier New");
        QCOMPARE(view.fontPointSize(), 18.0);
        preferences.setFontSize(15);
        QCOMPARE(view.fontPointSize(), 15.0);
    }
};

OBRE_TEST(TerminalAppearanceTest)
#include "TerminalAppearanceTest.moc"
