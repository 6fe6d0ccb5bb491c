/*
 * Checks how terminal colours and themes are parsed, looked up and stored, and how the terminal
 * preferences read and write their keys. The theme tests call functions with no state of their own
 * and compare colours as #RRGGBB text, so a failure shows the value that differs. The preference
 * tests work on a defaults file in a temporary folder: a value is stored or set, then read back
 * through a preferences object. Several tests pick built-in themes by position, so they depend on
 * the order that the picker test pins down.
 */
#include "terminal/TerminalTheme.h"
#include "TestRegistry.h"
#include "platform/UserDefaults.h"
#include "terminal/TerminalPreferences.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace obre;

namespace {

// Copies Snazzy, the fifth built-in theme, and replaces just its id and name. The colours stay
// Snazzy's, and the JSON round trip spells them out (background #1E1F29), so taking another theme
// here breaks that expected text.
TerminalTheme themeWithId(const QString &id, const QString &name)
{
    TerminalTheme theme = TerminalTheme::builtIn().at(4);
    theme.id = id;
    theme.displayName = name;
    return theme;
}

} // namespace

class TerminalThemeTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs colourText once for each row added here. The accepted form is six hex digits in
    // either case, with at most one leading # and blanks around it; other text gives black.
    void colourText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("colour"); // #RRGGBB of the parsed colour
        QTest::newRow("upper case") << "#C0CAF5"
                                    << "#C0CAF5";
        QTest::newRow("lower case") << "#c0caf5"
                                    << "#C0CAF5";
        QTest::newRow("blanks and a line break") << "  #C0CAF5 \n"
                                                 << "#C0CAF5";
        QTest::newRow("without #") << "C0CAF5"
                                   << "#C0CAF5";
        // QColor's own parser reads #FFF as white, so black here shows that the short form is
        // refused and not expanded.
        QTest::newRow("three digits: black") << "#FFF"
                                             << "#000000";
        QTest::newRow("a letter beyond F: black") << "#C0CAG5"
                                                  << "#000000";
        QTest::newRow("empty: black") << ""
                                      << "#000000";
        // Has exactly six characters, so a length check alone lets it through, and a base 16
        // number conversion would accept the 0x prefix. The sign in the next row is the same kind
        // of case.
        QTest::newRow("0x prefix: black") << "0xFFFF"
                                          << "#000000";
        QTest::newRow("sign: black") << "+FFFFF"
                                     << "#000000";
        // Just one # is dropped; the second one stays in the text and makes it invalid.
        QTest::newRow("two #: black") << "##C0CAF5"
                                      << "#000000";
    }
    void colourText()
    {
        QFETCH(QString, text);
        QFETCH(QString, colour);
        QCOMPARE(terminalHexString(terminalColor(text)), colour);
        // The black that stands for bad text is opaque too, so every row expects full alpha.
        QCOMPARE(terminalColor(text).alpha(), 255);
    }

    // Each channel is scaled to 255 and rounded to the nearest whole number: 0.05 gives 12.75, so
    // 13 or 0D, where cutting off would give 0C. A half goes up: 0.5 gives 127.5, so 128 or 80.
    void hexStringRoundsHalvesUpAndClamps()
    {
        QCOMPARE(terminalHexString(QColor::fromRgbF(0.04f, 0.05f, 0.07f)), QString("#0A0D12"));
        QCOMPARE(terminalHexString(QColor::fromRgbF(0.82f, 0.83f, 0.85f)), QString("#D1D4D9"));
        // Out of 0…1 (an extended colour from a wide-gamut profile): clamped per channel.
        QCOMPARE(terminalHexString(QColor::fromRgbF(1.2f, -0.1f, 0.5f)), QString("#FF0080"));
    }

    void builtInThemesInPickerOrder()
    {
        QStringList ids;
        for (const TerminalTheme &theme : TerminalTheme::builtIn()) {
            ids << theme.id;
            // Programs address ANSI colours 0 to 15, so each built-in theme has to bring the full
            // set; imported ones may be shorter.
            QCOMPARE(theme.ansi.size(), 16);
        }
        // Comparing whole lists fixes the order as well as the ids. A theme inserted in the middle
        // also shifts the positions that other tests use, such as 3 for Solarized Dark and 4 for
        // Snazzy.
        QCOMPARE(ids,
                 (QStringList{"iterm2.default", "obre.dark", "vscode.darkplus", "solarized.dark", "snazzy", "one.dark",
                              "tokyo.night"}));
        const TerminalTheme &dark = TerminalTheme::builtIn().at(1);
        QCOMPARE(dark.displayName, QString("Obre Dark (default)"));
        QCOMPARE(terminalHexString(dark.background), QString("#0A0D12"));
        QCOMPARE(terminalHexString(TerminalTheme::builtIn().at(6).ansi.at(15)), QString("#C0CAF5"));
    }

    // Every colour of every built-in theme, as the settings' reference lists them.
    void builtInThemeColours_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("colours"); // background, foreground, cursor, then ANSI 0 to 15
        // The id becomes the row's tag, and the test reads it back from there to find the theme,
        // so it must match the theme's id exactly. Each colour list holds 19 entries: three named
        // colours and 16 ANSI ones.
        const auto row = [](const char *id, const char *name, QStringList colours) {
            QTest::newRow(id) << QString(name) << colours;
        };
        row("iterm2.default", "iTerm2 Default",
            {"#000000", "#C7C7C7", "#C7C7C7", "#000000", "#C91B00", "#00C200", "#C7C400", "#0225C7", "#CA30C7",
             "#00C5C7", "#C7C7C7", "#686868", "#FF6E67", "#5FFA68", "#FFFC67", "#6871FF", "#FF77FF", "#60FDFF",
             "#FFFFFF"});
        // Background and foreground are given as fractions (0.04, 0.05, 0.07 and 0.82, 0.83,
        // 0.85); the cursor is the desktop's orange.
        row("obre.dark", "Obre Dark (default)",
            {"#0A0D12", "#D1D4D9", "#FF8000", "#3F3F3F", "#F87171", "#34C759", "#FBBF24", "#60A5FA", "#A78BFA",
             "#22D3EE", "#D4D4D4", "#6B7280", "#FCA5A5", "#86EFAC", "#FDE68A", "#93C5FD", "#C4B5FD", "#67E8F9",
             "#F5F5F5"});
        row("vscode.darkplus", "VSCode Dark+",
            {"#1E1E1E", "#CCCCCC", "#AEAFAD", "#000000", "#CD3131", "#0DBC79", "#E5E510", "#2472C8", "#BC3FBC",
             "#11A8CD", "#E5E5E5", "#666666", "#F14C4C", "#23D18B", "#F5F543", "#3B8EEA", "#D670D6", "#29B8DB",
             "#E5E5E5"});
        // ANSI 8 equals the background, #002B36, as is usual for the Solarized palette.
        row("solarized.dark", "Solarized Dark",
            {"#002B36", "#839496", "#93A1A1", "#073642", "#DC322F", "#859900", "#B58900", "#268BD2", "#D33682",
             "#2AA198", "#EEE8D5", "#002B36", "#CB4B16", "#586E75", "#657B83", "#839496", "#6C71C4", "#93A1A1",
             "#FDF6E3"});
        row("snazzy", "Snazzy",
            {"#1E1F29", "#EFF0EB", "#97979B", "#282A36", "#FF5C57", "#5AF78E", "#F3F99D", "#57C7FF", "#FF6AC1",
             "#9AEDFE", "#F1F1F0", "#686868", "#FF5C57", "#5AF78E", "#F3F99D", "#57C7FF", "#FF6AC1", "#9AEDFE",
             "#EFF0EB"});
        row("one.dark", "One Dark",
            {"#282C34", "#ABB2BF", "#528BFF", "#3F4451", "#E05561", "#8CC265", "#D18F52", "#4AA5F0", "#C162DE",
             "#42B3C2", "#E6E6E6", "#4F5666", "#FF616E", "#A5E075", "#F0A45D", "#4DC4FF", "#DE73FF", "#4CD1E0",
             "#F9F9F9"});
        row("tokyo.night", "Tokyo Night",
            {"#1A1B26", "#C0CAF5", "#C0CAF5", "#15161E", "#F7768E", "#9ECE6A", "#E0AF68", "#7AA2F7", "#BB9AF7",
             "#7DCFFF", "#A9B1D6", "#414868", "#F7768E", "#9ECE6A", "#E0AF68", "#7AA2F7", "#BB9AF7", "#7DCFFF",
             "#C0CAF5"});
    }
    void builtInThemeColours()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, colours);
        const QString id = QString::fromLatin1(QTest::currentDataTag());
        const auto &themes = TerminalTheme::builtIn();
        const auto theme = std::ranges::find_if(themes, [&](const TerminalTheme &t) { return t.id == id; });
        // QVERIFY leaves the test function when it fails, so the end iterator is not dereferenced
        // below.
        QVERIFY(theme != themes.end());
        QCOMPARE(theme->displayName, name);
        // Built in the same order as the rows: background, foreground, cursor, then the palette. A
        // missing or extra ANSI colour shows up as a different list length.
        QStringList actual{terminalHexString(theme->background), terminalHexString(theme->foreground),
                           terminalHexString(theme->cursor)};
        for (const QColor &colour : theme->ansi)
            actual << terminalHexString(colour);
        QCOMPARE(actual, colours);
    }

    void lookupSearchesBuiltInThenImportedAndFallsBack()
    {
        // One entry reuses a built-in id, and two share an id among themselves, so both kinds of
        // clash are covered.
        const QList<TerminalTheme> imported = {themeWithId("snazzy", "Impostor"), themeWithId("iterm.import.A", "Mine"),
                                               themeWithId("iterm.import.A", "Second")};
        // The built-in theme wins over an imported one with the same id; among imported themes the
        // first match wins.
        QCOMPARE(TerminalTheme::theme("snazzy", imported).displayName, QString("Snazzy"));
        QCOMPARE(TerminalTheme::theme("iterm.import.A", imported).displayName, QString("Mine"));
        // Ids are matched by case, and a display name is no id: "Snazzy" finds nothing and falls
        // back to the first built-in theme. An empty id ends there as well.
        QCOMPARE(TerminalTheme::theme("Snazzy", imported).id, QString("iterm2.default"));
        QCOMPARE(TerminalTheme::theme("", {}).id, QString("iterm2.default"));
    }

    void importedThemesRoundTripThroughTheirJson()
    {
        TerminalTheme theme = themeWithId("iterm.import.ABC", "iTerm2 · Work");
        // With three colours left, indexes 0 to 2 exist and index 9 does not, which the last check
        // of this test uses.
        theme.ansi = theme.ansi.mid(0, 3); // stored lists keep their length
        const QString json = encodeImportedThemes({theme, TerminalTheme::builtIn().at(0)});
        const QList<TerminalTheme> decoded = decodeImportedThemes(json);
        QCOMPARE(decoded.size(), 2);
        QCOMPARE(decoded.at(0), theme);
        QCOMPARE(decoded.at(1), TerminalTheme::builtIn().at(0));
        QCOMPARE(encodeImportedThemes({}), QString("[]"));
        // Compact, the keys in the order of the record, not sorted.
        QCOMPARE(encodeImportedThemes({theme}),
                 QString(R"([{"id":"iterm.import.ABC","displayName":"iTerm2 · Work","background":"#1E1F29",)"
                         R"("foreground":"#EFF0EB","cursor":"#97979B","ansi":["#282A36","#FF5C57","#5AF78E"]}])"));
        // A short palette draws its missing colours in the foreground.
        QCOMPARE(decoded.at(0).ansiColor(9), theme.foreground);
    }

    // The list is decoded as a whole: one bad entry discards the good ones beside it.
    void undecodableStoredThemesGiveNone_data()
    {
        QTest::addColumn<QString>("json");
        const QString good = R"({"id":"a","displayName":"A","background":"#000000","foreground":"#FFFFFF",)"
                             R"("cursor":"#FFFFFF","ansi":["#000000"]})";
        QTest::newRow("valid") << "[" + good + "]";
        // The first entry is the valid one from above, yet the expected result is no themes, not
        // one.
        QTest::newRow("one entry lacks cursor")
            << "[" + good + R"(,{"id":"b","displayName":"B","background":"#000000","foreground":"#FFFFFF","ansi":[]}])";
        QTest::newRow("not an array") << good;
        QTest::newRow("bad JSON") << "[{";
        QTest::newRow("a number for a colour")
            << R"([{"id":"a","displayName":"A","background":0,"foreground":"#FFFFFF","cursor":"#FFFFFF","ansi":[]}])";
        QTest::newRow("ansi not a list")
            << R"([{"id":"a","displayName":"A","background":"#000000","foreground":"#FFFFFF","cursor":"#FFFFFF","ansi":"x"}])";
    }
    void undecodableStoredThemesGiveNone()
    {
        QFETCH(QString, json);
        // The expected count comes from the row's tag, so renaming the "valid" row changes what
        // the test demands.
        const bool valid = QByteArray(QTest::currentDataTag()) == "valid";
        QCOMPARE(decodeImportedThemes(json).size(), valid ? 1 : 0);
    }
};

// Tests the preferences against a real defaults file, a new one for every test so that no stored
// key leaks into the next.
class TerminalPreferencesTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Declared after the folder, so it is destroyed first, while the folder still exists. The
    // preferences objects refer to it and are locals of the tests, so they are gone before it is
    // replaced.
    std::unique_ptr<UserDefaults> m_defaults;

private slots:
    // Qt Test calls this before each test function and again before each data row; the random file
    // name gives every one of them empty defaults.
    void init()
    {
        m_defaults = std::make_unique<UserDefaults>(m_dir.filePath(QUuid::createUuid().toString() + ".conf"));
    }

    void emptyDefaultsGiveTheDefaults()
    {
        TerminalPreferences preferences(*m_defaults);
        QCOMPARE(preferences.fontFamily(), QString("MesloLGS NF"));
        QCOMPARE(preferences.fontSize(), 13.0);
        QCOMPARE(preferences.themeId(), QString("iterm2.default"));
        QCOMPARE(preferences.cursorShape(), TerminalPreferences::CursorShape::block);
        QVERIFY(preferences.cursorBlink());
        QVERIFY(preferences.optionAsMeta());
        QVERIFY(!preferences.useAlacEngine());
        QVERIFY(preferences.useBundledP10k());
        QVERIFY(preferences.importedThemes().isEmpty());
        // Nothing is written at creation.
        QVERIFY(m_defaults->dictionary().isEmpty());
    }

    // A stored value counts only if it has the right type and lies in the allowed range; otherwise
    // the property shows its default. Valid rows such as 7.5 and "bar" prove that stored values
    // are really read.
    void badStoredValuesReadAsTheirDefaults_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("read"); // the property as text
        // Sizes must be above zero, so 0 and -4 both read as 13.
        QTest::newRow("size 0") << "terminalFontSize" << QVariant(0) << "13";
        QTest::newRow("size -4") << "terminalFontSize" << QVariant(-4) << "13";
        QTest::newRow("size text") << "terminalFontSize" << QVariant("large") << "13";
        QTest::newRow("size 7.5") << "terminalFontSize" << QVariant(7.5) << "7.5";
        // Shape names are matched by case: "Bar" falls back to block, while "bar" is taken.
        QTest::newRow("shape Bar") << "terminalCursorShape" << QVariant("Bar") << "block";
        QTest::newRow("shape bar") << "terminalCursorShape" << QVariant("bar") << "bar";
        QTest::newRow("shape underline") << "terminalCursorShape" << QVariant("underline") << "underline";
        // Converting 0 to a boolean would give false. The expected true is the default, so numbers
        // are not converted.
        QTest::newRow("blink a number") << "terminalCursorBlink" << QVariant(0) << "true";
        QTest::newRow("blink false") << "terminalCursorBlink" << QVariant(false) << "false";
        // QVariant would turn the text "on" into true, so false shows that the default was used
        // here too.
        QTest::newRow("alac text") << "terminalUseAlacEngine" << QVariant("on") << "false";
        QTest::newRow("alac true") << "terminalUseAlacEngine" << QVariant(true) << "true";
    }
    void badStoredValuesReadAsTheirDefaults()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(QString, read);
        // Must come before the preferences object is made, because the font size is read at
        // creation and not again.
        m_defaults->setValue(key, stored);
        TerminalPreferences preferences(*m_defaults);
        // Turns the property under test into text so that one column serves every type. The last
        // branch takes any key not named above it, so rows for a further key need a branch of
        // their own.
        const QString value = key == "terminalFontSize" ? QString::number(preferences.fontSize())
            : key == "terminalCursorShape"              ? toRaw(preferences.cursorShape())
            : key == "terminalCursorBlink"              ? QVariant(preferences.cursorBlink()).toString()
                                                        : QVariant(preferences.useAlacEngine()).toString();
        QCOMPARE(value, read);
    }

    // A damaged theme list reads as none and stays stored until the list is next assigned.
    void undecodableImportedThemesAreKeptUntilReplaced()
    {
        m_defaults->setValue("terminalImportedThemesJSON", "[{\"id\":");
        TerminalPreferences preferences(*m_defaults);
        QVERIFY(preferences.importedThemes().isEmpty());
        QCOMPARE(preferences.currentTheme().id, QString("iterm2.default"));
        // Neither creating the object nor reading the themes rewrote the damaged text.
        QCOMPARE(m_defaults->stringOr("terminalImportedThemesJSON", {}), QString("[{\"id\":"));
        // The list already reads as empty, yet assigning an empty one still writes: the setter
        // must not skip a value equal to the current one.
        preferences.setImportedThemes({});
        QCOMPARE(m_defaults->stringOr("terminalImportedThemesJSON", {}), QString("[]"));
    }

    void everySetterStoresAndANewInstanceReadsItBack()
    {
        TerminalTheme imported = TerminalTheme::builtIn().at(3);
        imported.id = "iterm.import.G";
        imported.displayName = "iTerm2 · Solar";
        {
            TerminalPreferences preferences(*m_defaults);
            QSignalSpy changed(&preferences, &TerminalPreferences::changed);
            QSignalSpy font(&preferences, &TerminalPreferences::fontChanged);
            preferences.setFontFamily("Menlo");
            preferences.setFontSize(15.5);
            // The id is accepted although no such theme is imported yet. It is resolved when the
            // current theme is asked for, after the import below.
            preferences.setThemeId("iterm.import.G");
            preferences.setCursorShape(TerminalPreferences::CursorShape::underline);
            preferences.setCursorBlink(false);
            preferences.setOptionAsMeta(false);
            preferences.setUseAlacEngine(true);
            preferences.setUseBundledP10k(false);
            preferences.setImportedThemes({imported});
            // One signal for each of the nine setters called; only the family and the size also
            // announce a font change.
            QCOMPARE(changed.size(), 9);
            QCOMPARE(font.size(), 2);
            QCOMPARE(preferences.currentTheme(), imported);
        }
        // Writes pending values to the file, so that the second defaults object opened on the same
        // path finds them.
        m_defaults->sync();
        UserDefaults reopened(m_defaults->filePath());
        TerminalPreferences preferences(reopened);
        QCOMPARE(preferences.fontFamily(), QString("Menlo"));
        QCOMPARE(preferences.fontSize(), 15.5);
        QCOMPARE(preferences.themeId(), QString("iterm.import.G"));
        QCOMPARE(preferences.cursorShape(), TerminalPreferences::CursorShape::underline);
        QVERIFY(!preferences.cursorBlink());
        QVERIFY(!preferences.optionAsMeta());
        QVERIFY(preferences.useAlacEngine());
        QVERIFY(!preferences.useBundledP10k());
        QCOMPARE(preferences.importedThemes(), QList<TerminalTheme>{imported});
        QCOMPARE(reopened.stringOr("terminalCursorShape", {}), QString("underline"));
    }

    // The font zoom writes the size key straight: the property keeps its value until the next start.
    void aSizeWrittenStraightToTheKeyWaitsForTheNextStart()
    {
        // Created before the key is written, so it holds the default 13; the new instance at the
        // end reads 20.
        TerminalPreferences preferences(*m_defaults);
        m_defaults->setValue("terminalFontSize", 20.0);
        QCOMPARE(preferences.fontSize(), 13.0);
        QCOMPARE(TerminalPreferences(*m_defaults).fontSize(), 20.0);
    }
};

// Both classes are registered separately and share the one moc include below, which their Q_OBJECT
// macros need because they are declared in a source file.
OBRE_TEST(TerminalThemeTest)
OBRE_TEST(TerminalPreferencesTest)
#include "TerminalThemeTest.moc"
