/*
 * Checks how a font family, a size and the stored preferences turn into the look of a terminal
 * view. The name lookup is tested alone against a made-up list of installed fonts, then applyFont
 * is tested on real views with this machine's fonts. A last group builds views through
 * makeTerminalView and changes the preferences between them, which shows that the settings are
 * read when a view is made.
 */
#include "terminal/ui/TerminalAppearance.h"
#include "RunProgram.h"
#include "TestRegistry.h"
#include "platform/UserDefaults.h"
#include "terminal/ui/PasswordAwareTerminalView.h"
#include "terminal/ui/TerminalLauncher.h"

#include <memory>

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
        // Both names are installed here and the PostScript one wins; the next row has the family
        // name alone and falls back to it.
        QTest::newRow("Meslo by its PostScript name")
            << "MesloLGS NF" << QStringList{"MesloLGS-NF-Regular", "MesloLGS NF"} << "MesloLGS-NF-Regular";
        QTest::newRow("Meslo by its family") << "MesloLGS NF" << QStringList{"MesloLGS NF"} << "MesloLGS NF";
        QTest::newRow("SF Mono") << "SF Mono" << QStringList{"SFMono-Regular"} << "SFMono-Regular";
        QTest::newRow("Menlo") << "Menlo" << QStringList{"Menlo-Regular", "DejaVu Sans Mono"} << "Menlo-Regular";
        QTest::newRow("Monaco") << "Monaco" << QStringList{"Monaco"} << "Monaco";
        QTest::newRow("Courier New") << "Courier New" << QStringList{"CourierNewPSMT"} << "CourierNewPSMT";
        QTest::newRow("a user's font by its family") << "Iosevka Term" << QStringList{"Iosevka Term"} << "Iosevka Term";
        // From here on the wanted Menlo is absent, so the fallbacks decide. Together the rows fix
        // SFMono-Regular ahead of DejaVu Sans Mono, and that ahead of Liberation Mono.
        QTest::newRow("missing: SFMono-Regular")
            << "Menlo" << QStringList{"SFMono-Regular", "DejaVu Sans Mono"} << "SFMono-Regular";
        // Liberation Mono is listed first yet DejaVu Sans Mono is chosen: the order comes from the
        // chain, not from the list of installed fonts.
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
        // The lookup asks about installed fonts only through this callback, so the rows give the
        // same result on any machine.
        QCOMPARE(terminalFontName(family, [&](const QString &name) { return installed.contains(name); }), font);
    }

    // On this machine: an unknown family ends at the distribution's monospaced font, at the size.
    void applyFontUsesAnInstalledFont()
    {
        PasswordAwareTerminalView view;
        applyFont(view, 15, "No Such Font");
        QCOMPARE(view.terminalFont().family(), QString("DejaVu Sans Mono"));
        // QFont merely repeats the family it was asked for; QFontInfo tells which font was really
        // matched, so this line fails if DejaVu Sans Mono is not installed.
        QCOMPARE(QFontInfo(view.terminalFont()).family(), QString("DejaVu Sans Mono"));
        QCOMPARE(view.fontPointSize(), 15.0);
    }

    // A terminal takes the settings when it is made; an open one keeps its colours, cursor and
    // keys when they change afterwards, and a family change alone leaves its font.
    void openViewsKeepTheirAppearance()
    {
        // A settings file of its own keeps these changes out of the defaults shared by the test
        // program.
        UserDefaults defaults(test::makeTestFolder("keep") + "/OBRE.conf");
        TerminalPreferences preferences(defaults);
        preferences.setCursorShape(TerminalPreferences::CursorShape::underline);
        preferences.setCursorBlink(false);
        TerminalSession terminal;
        TerminalServices services;
        // Only a pointer is stored, so the preferences have to outlive the services and the views
        // made from them.
        services.preferences = &preferences;
        std::unique_ptr<PasswordAwareTerminalView> view(makeTerminalView(terminal, 13, services, nullptr));
        QCOMPARE(view->cursorStyle(), TerminalView::CursorStyle::SteadyUnderline);
        const QColor background = view->backgroundColor();
        const QColor blue = view->paletteColor(4);
        const QString family = view->terminalFont().family();

        preferences.setThemeId("solarized.dark");
        preferences.setCursorShape(TerminalPreferences::CursorShape::bar);
        preferences.setOptionAsMeta(!preferences.optionAsMeta());
        // Negating the toggled value gives back the one the open view was made with. If the option
        // was off, it is now on and altAsMeta is false: the open view must still report false, and
        // the new one true.
        const bool altAsMeta = !preferences.optionAsMeta();
        preferences.setFontFamily("Courier New");
        QCOMPARE(view->backgroundColor(), background);
        QCOMPARE(view->paletteColor(4), blue);
        QCOMPARE(view->cursorStyle(), TerminalView::CursorStyle::SteadyUnderline);
        QCOMPARE(view->altAsMeta(), altAsMeta);
        QCOMPARE(view->terminalFont().family(), family);

        // A new terminal gets them.
        std::unique_ptr<PasswordAwareTerminalView> next(makeTerminalView(terminal, 13, services, nullptr));
        QCOMPARE(next->backgroundColor(), QColor("#002B36"));
        QCOMPARE(next->paletteColor(4), QColor("#268BD2"));
        // Blinking was turned off at the start and not touched since, so the new bar shape comes
        // out steady.
        QCOMPARE(next->cursorStyle(), TerminalView::CursorStyle::SteadyBar);
        QCOMPARE(next->altAsMeta(), !altAsMeta);
        next.reset();
        view.reset();
    }

    // The size is the window's pixels: 13 draws 13 pixels high, 13.5 keeps its fraction.
    void fontSizeIsInPixels()
    {
        PasswordAwareTerminalView view;
        applyFont(view, 13, "Menlo");
        QCOMPARE(view.terminalFont().pixelSize(), 13);
        // QFont holds pixel sizes as whole numbers, so the fraction has to be read from the view,
        // whose fontPointSize returns the 13.5 it was given. The matched font reports a whole
        // number too, here rounded up to 14.
        applyFont(view, 13.5, "Menlo");
        QCOMPARE(view.fontPointSize(), 13.5);
        QCOMPARE(QFontInfo(view.terminalFont()).pixelSize(), 14);
    }
};

OBRE_TEST(TerminalAppearanceTest)
#include "TerminalAppearanceTest.moc"
