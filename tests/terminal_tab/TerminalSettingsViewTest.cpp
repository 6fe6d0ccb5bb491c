/*
 * Drives a real TerminalSettingsView and the iTerm2 profile picker through their child widgets,
 * then compares the results in the preferences, in the raw UserDefaults keys and on the labels. A
 * store object and the preferences built on it are renewed by init() before a test function runs,
 * and a page under test writes through the preferences into that store. Controls are looked up by
 * object name, so those names are part of what the tests rely on. The picker tests read property
 * lists from the source tree, and the installer tests work in folders handed out for the test.
 */
#include "terminal/ui/TerminalSettingsView.h"
#include "RunProgram.h"
#include "TestRegistry.h"
#include "platform/UserDefaults.h"
#include "terminal/TerminalPreferences.h"
#include "terminal/ui/ITermProfilePickerSheet.h"
#include "terminal/ui/TerminalThemePreview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

using namespace obre;
using namespace obre::test;

namespace {

// The folder comes from OBRE_SOURCE_DIR in the environment. With the variable unset, value() gives
// an empty string and the path starts at /tests, so the picker tests depend on the variable being
// set by whoever starts them.
QString iTermFixture(const QString &name)
{
    return QProcessEnvironment::systemEnvironment().value("OBRE_SOURCE_DIR") + "/tests/fixtures/iterm2/" + name;
}

// Builds what the picker would hand over. The guid decides the identity: profile("A", "Work") gets
// the theme id "iterm.import.A" and the title "iTerm2 · Work", so two calls with the same guid
// stand for the same profile under different names. The colours are borrowed from the sixth
// built-in theme, which therefore has to exist.
ITermProfileSummary profile(const QString &guid, const QString &name)
{
    ITermProfileSummary summary{guid, name, TerminalTheme::builtIn().at(5)};
    summary.theme.id = "iterm.import." + guid;
    summary.theme.displayName = "iTerm2 · " + name;
    return summary;
}

// Section headings are items of the box too, so they appear in this list and count in the indexes
// the tests use.
QStringList comboTexts(const QComboBox *box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

// Screenshots for review, only when asked for: OBRE_SCREENSHOT_DIR names the folder.
void saveShot(QWidget &widget, const QString &name)
{
    // An unset variable reads as an empty string and the shot is skipped. The result of save() is
    // ignored, so a folder that cannot be written does not fail a test.
    const QString folder = qEnvironmentVariable("OBRE_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        widget.grab().save(QDir(folder).filePath(name));
}

} // namespace

class TerminalSettingsViewTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UserDefaults> m_defaults;
    // Declared after the store it is built on, so it is destroyed before the store when the test
    // object goes.
    std::unique_ptr<TerminalPreferences> m_preferences;

    // Searches the whole widget tree below the page and needs both the type and the object name to
    // match; otherwise the result is null. Renaming a control in the view means changing the name
    // here as well.
    template<typename T>
    T *child(QWidget &page, const QString &name)
    {
        return page.findChild<T *>(name);
    }

private slots:
    // Qt Test calls this before each test function and before each row of a data-driven one, so a
    // row starts with its own store and preferences objects.
    void init()
    {
        m_defaults = std::make_unique<UserDefaults>(makeTestFolder("terminal-settings") + "/OBRE.conf");
        m_preferences = std::make_unique<TerminalPreferences>(*m_defaults);
    }

    void importedThemesJoinThePickerAndClearing()
    {
        TerminalSettingsView page(*m_preferences);
        page.resize(580, 640);
        // isVisible() is false for a child of a window that is not shown, so without this the
        // check that the clear button is hidden would pass for the wrong reason and the later one
        // that it is visible would fail.
        page.show();
        auto *theme = child<QComboBox>(page, "Theme");
        auto *clear = child<QPushButton>(page, "ClearImported");
        QCOMPARE(comboTexts(theme).first(), QString("Built-in"));
        // The heading counts as a row: eight items are "Built-in" and seven rows below it. That is
        // also why the imported section is read from index 8 on.
        QCOMPARE(theme->count(), 8);
        QVERIFY(!clear->isVisible());
        QCOMPARE(theme->currentText(), QString("iTerm2 Default"));
        saveShot(page, "terminal-settings.png");
        saveShot(*page.widget(), "terminal-settings-whole-page.png");

        page.applyImportedProfile(profile("A", "Work"));
        page.applyImportedProfile(profile("B", "Night"));
        page.applyImportedProfile(profile("A", "Work again")); // replaces A, at the end
        QCOMPARE(comboTexts(theme).mid(8),
                 (QStringList{"Imported from iTerm2", "iTerm2 · Night", "iTerm2 · Work again"}));
        // Importing also selects: the id belongs to the profile applied last, not to the last new
        // guid.
        QCOMPARE(m_preferences->themeId(), QString("iterm.import.A"));
        QCOMPARE(theme->currentText(), QString("iTerm2 · Work again"));
        QVERIFY(clear->isVisible());
        // The stored JSON is checked apart from the picker's rows. Three imports with two
        // different guids must leave two themes, so a replaced profile may not linger in the
        // store.
        QCOMPARE(decodeImportedThemes(m_defaults->stringOr("terminalImportedThemesJSON", {})).size(), 2);
        saveShot(page, "terminal-settings-imported.png");

        // Clearing while an imported theme is selected falls back to iTerm2 Default.
        page.clearImportedThemes();
        QCOMPARE(m_preferences->themeId(), QString("iterm2.default"));
        QCOMPARE(theme->count(), 8);
        QVERIFY(!clear->isVisible());

        // A built-in selection survives clearing.
        page.applyImportedProfile(profile("C", "Solar"));
        // The signal is emitted by hand because setting the index from code does not emit
        // activated(), which Qt reserves for a choice by the user. findData() finds the row by its
        // theme id, so the ids have to be the items' user data.
        emit theme->activated(theme->findData("one.dark"));
        page.clearImportedThemes();
        QCOMPARE(m_preferences->themeId(), QString("one.dark"));
        QCOMPARE(m_defaults->stringOr("terminalThemeId", {}), QString("one.dark"));
    }

    // Values no control offers leave their picker without a selection and are not rewritten.
    void unlistedValuesShowNoSelection()
    {
        m_defaults->setValue("terminalThemeId", "gone.theme");
        m_defaults->setValue("terminalFontFamily", "Iosevka");
        m_defaults->setValue("terminalFontSize", 13.9);
        // Built after the three values are written, unlike the preferences from init(), so it has
        // them in front of it from its construction on.
        TerminalPreferences preferences(*m_defaults);
        TerminalSettingsView page(preferences);
        QCOMPARE(child<QComboBox>(page, "Theme")->currentIndex(), -1);
        QCOMPARE(child<QComboBox>(page, "FontFamily")->currentIndex(), -1);
        // The preview falls back to a theme it can draw, while the stored id stays "gone.theme" as
        // checked below.
        QCOMPARE(page.findChild<TerminalThemePreview *>()->theme().id, QString("iterm2.default"));
        // The label drops the fraction instead of rounding: 13.9 reads as 13 pt, not 14.
        QCOMPARE(child<QLabel>(page, "FontSizeText")->text(), QString("13 pt"));
        QCOMPARE(m_defaults->stringOr("terminalThemeId", {}), QString("gone.theme"));
        QCOMPARE(m_defaults->stringOr("terminalFontFamily", {}), QString("Iosevka"));
    }

    void controlsWriteTheirSettings()
    {
        TerminalSettingsView page(*m_preferences);
        auto *shape = child<QComboBox>(page, "CursorShape");
        QCOMPARE(comboTexts(shape), (QStringList{"Block", "Bar", "Underline"}));
        // Index 1 is "Bar" in the list just compared, stored as the lower-case "bar". Index 4 of
        // the font box is "Courier New" in the same way, so a reordered list breaks these checks.
        emit shape->activated(1);
        emit child<QComboBox>(page, "FontFamily")->activated(4);
        child<QCheckBox>(page, "OptionAsMeta")->click();
        QCOMPARE(m_defaults->stringOr("terminalCursorShape", {}), QString("bar"));
        QCOMPARE(m_defaults->stringOr("terminalFontFamily", {}), QString("Courier New"));
        // The optional tells a written false from a missing key. One click storing false also
        // shows that the box starts out checked with an empty store.
        QCOMPARE(m_defaults->boolValue("terminalOptionAsMeta"), std::optional(false));
        QCOMPARE(comboTexts(child<QComboBox>(page, "FontFamily")),
                 (QStringList{"MesloLGS NF", "SF Mono", "Menlo", "Monaco", "Courier New"}));

        // The size slider runs from 9 to 24 points, one point a step, writing every step.
        auto *size = child<QSlider>(page, "FontSize");
        // End jumps to the maximum, Left goes one step down and Home to the minimum, so the stored
        // values 24, 23 and 9 prove both ends and the step.
        QTest::keyClick(size, Qt::Key_End);
        QCOMPARE(m_defaults->doubleValue("terminalFontSize"), std::optional(24.0));
        QTest::keyClick(size, Qt::Key_Left);
        QCOMPARE(m_defaults->doubleValue("terminalFontSize"), std::optional(23.0));
        QTest::keyClick(size, Qt::Key_Home);
        QCOMPARE(m_defaults->doubleValue("terminalFontSize"), std::optional(9.0));
    }

    // The keys and the double click: Return imports the preselected first profile, a double
    // click imports its own row whatever is selected, Escape closes without importing.
    void pickerKeysAndDoubleClick_data()
    {
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<int>("imported"); // the profile's index, -1 none
        QTest::newRow("Return") << "return" << 0;
        QTest::newRow("double click on the second row") << "double click" << 1;
        QTest::newRow("Escape") << "escape" << -1;
    }
    void pickerKeysAndDoubleClick()
    {
        QFETCH(QString, gesture);
        QFETCH(int, imported);
        TerminalSettingsView page(*m_preferences);
        // Declared after its parent page and so destroyed first, which takes it off the page's
        // child list before the page deletes its children.
        ITermProfilePickerSheet sheet(&page, iTermFixture("com.googlecode.iterm2.binary.plist"));
        QStringList imports;
        QObject::connect(&sheet, &ITermProfilePickerSheet::profileImported, &sheet,
                         [&](const ITermProfileSummary &profile) { imports << profile.id; });
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QCOMPARE(sheet.profiles().size(), 3);
        auto *list = sheet.findChild<QListWidget *>("ITermProfileList");
        list->setFocus();
        if (gesture == "return") {
            QTest::keyClick(list, Qt::Key_Return);
        } else if (gesture == "escape") {
            QTest::keyClick(list, Qt::Key_Escape);
        } else {
            // On the row's own drawing, as a person double-clicks it.
            QWidget *row = list->itemWidget(list->item(1));
            // A real double click begins with a single one, which selects the second row. The
            // selection is then moved back to the first row, so an import of index 1 can come from
            // nothing but the row under the pointer.
            QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
            list->setCurrentRow(0); // the selection plays no part
            QTest::mouseDClick(row, Qt::LeftButton, {}, row->rect().center());
        }
        QTRY_VERIFY(!sheet.isVisible());
        if (imported < 0) {
            QCOMPARE(imports.size(), 0);
            return;
        }
        QCOMPARE(imports, QStringList{sheet.profiles().at(imported).id});
    }

    // The picker preselects the first profile and hands it over; a file without profiles
    // reports the message, which stays after the picker is cancelled.
    void pickerImportsOrReportsTheUnreadableFile()
    {
        TerminalSettingsView page(*m_preferences);
        ITermProfilePickerSheet sheet(&page, iTermFixture("com.googlecode.iterm2.binary.plist"));
        // Wired straight to the page, so the click on Import below runs the whole path: the sheet
        // hands over profile "ABC" and the page stores and selects "iterm.import.ABC".
        QObject::connect(&sheet, &ITermProfilePickerSheet::profileImported, &page,
                         &TerminalSettingsView::applyImportedProfile);
        sheet.show();
        QCOMPARE(sheet.profiles().size(), 3);
        QCOMPARE(sheet.selectedId(), QString("ABC"));
        saveShot(sheet, "iterm2-profile-picker.png");
        sheet.findChild<QPushButton *>("Import")->click();
        QCOMPARE(m_preferences->themeId(), QString("iterm.import.ABC"));
        QVERIFY(!sheet.isVisible());

        ITermProfilePickerSheet empty(&page, iTermFixture("damaged.plist"));
        QObject::connect(&empty, &ITermProfilePickerSheet::errorReported, &page, [&](const QString &message) {
            // A failing QCOMPARE inside a lambda leaves just the lambda: the failure is recorded,
            // and the test goes on to the count below.
            QCOMPARE(message, "iTerm2 plist not found or unreadable at " + iTermFixture("damaged.plist"));
        });
        // Attached before show(), since the report is counted right after it with no event loop in
        // between.
        QSignalSpy errors(&empty, &ITermProfilePickerSheet::errorReported);
        empty.show();
        QCOMPARE(errors.size(), 1);
        QVERIFY(!empty.findChild<QPushButton *>("Import")->isEnabled());
        // The notice stands in for the list and is only as tall as its text.
        const QWidget *notice = empty.findChild<QWidget *>("ITermProfilesEmpty");
        QVERIFY(notice->isVisible());
        QVERIFY(!empty.findChild<QWidget *>("ITermProfileList")->isVisible());
        // A notice stretched by the layout to fill the list's place would be taller than its size
        // hint.
        QCOMPARE(notice->height(), notice->sizeHint().height());
        saveShot(empty, "iterm2-profile-picker-empty.png");
        empty.findChild<QPushButton *>("Cancel")->click();
        QVERIFY(!empty.isVisible());
    }

    void errorsOfThePickerStayUnderTheThemeSection()
    {
        TerminalSettingsView page(*m_preferences);
        page.show();
        // The test home has no iTerm2 preferences.
        page.showITermImport(QDir::homePath() + "/Library/Preferences/com.googlecode.iterm2.plist");
        // The page makes the sheet itself, so the test has to find it among the page's children.
        auto *sheet = page.findChild<ITermProfilePickerSheet *>();
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->isVisible());
        auto *error = child<QLabel>(page, "ITermImportError");
        // The path went in absolute and comes out with the home folder shortened to "~".
        QCOMPARE(page.itermImportError(),
                 std::optional<QString>("iTerm2 plist not found or unreadable at "
                                        "~/Library/Preferences/com.googlecode.iterm2.plist"));
        // Closing the sheet leaves the message standing; the next successful import is what
        // removes it, from the label and from itermImportError() alike.
        sheet->reject();
        QVERIFY(error->isVisible());
        page.applyImportedProfile(profile("D", "Day"));
        QVERIFY(!error->isVisible());
        QCOMPARE(page.itermImportError(), std::nullopt);
    }

    // Without a window to run it in, the installer says so and names the command.
    void installerFailuresAreShown()
    {
        TerminalSettingsView page(*m_preferences);
        page.show();
        const QString folder = makeTestFolder("p10k-page");
        page.installP10kOnLoginShell(folder);
        // value_or("") turns a missing error into a failed check instead of an access to an empty
        // optional. The folder is expected inside single quotes, as part of a command that can be
        // pasted into a shell.
        QVERIFY(page.installerError().value_or("").contains("bash '" + folder + "/obre_p10k_install.command'"));
        // Nothing creates this nested folder, so writing the script fails and the new message
        // takes the place of the first one.
        page.installP10kOnLoginShell(folder + "/missing/folder");
        QVERIFY(page.installerError().value_or("").startsWith("Could not write "));
        QVERIFY(child<QLabel>(page, "InstallP10kError")->isVisible());
    }

    // The button stages the script in the user's private runtime folder, never in the shared
    // temporary folder, executable and written anew on each press.
    void installerStagesInPrivateFolder()
    {
        const QString runtime = makeTestFolder("p10k-runtime");
        const QByteArray before = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
        // QVERIFY and QCOMPARE return from the function when they fail, so the variable is put
        // back by a guard rather than by a last line that might not be reached.
        const auto restore = qScopeGuard([&] { qputenv("XDG_RUNTIME_DIR", before); });
        TerminalSettingsView page(*m_preferences);
        page.show();
        const QString script = runtime + "/obre/obre_p10k_install.command";
        QFile stale(script);
        // The folder and an old script are there before the press. The folder gets the ordinary
        // mode the umask allows, and the script has other content, so the checks below show that
        // the installer rewrites the file and closes an existing folder to others.
        QDir().mkpath(runtime + "/obre");
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("echo stale\n");
        stale.close();
        child<QPushButton>(page, "InstallP10k")->click();
        QVERIFY2(page.installerError().value_or("").contains("bash '" + script + "'"),
                 qPrintable(page.installerError().value_or("")));
        QFile written(script);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(written.readAll().startsWith("#!/usr/bin/env bash\n# OBRE: install Powerlevel10k for local zsh\n"));
        // The mask keeps the three execute bits, and all of them must be set; the other bits are
        // left open. The folder's check works the other way round: neither read bit for group or
        // others may remain.
        QCOMPARE(QFileInfo(script).permissions() & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther),
                 QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
        QCOMPARE(QFileInfo(runtime + "/obre").permissions() & (QFile::ReadGroup | QFile::ReadOther),
                 QFileDevice::Permissions());
    }
};

// The class has Q_OBJECT and is defined in a source file, so its generated moc code is included
// after the definition.
OBRE_TEST(TerminalSettingsViewTest)
#include "TerminalSettingsViewTest.moc"
