#include "terminal/ITermProfileImport.h"
#include "TestRegistry.h"

#include <QDir>
#include <QProcessEnvironment>
#include <QTest>

using namespace obre;

namespace {

QString iTermFixture(const QString &name)
{
    return QProcessEnvironment::systemEnvironment().value("OBRE_SOURCE_DIR") + "/tests/fixtures/iterm2/" + name;
}

QString hex(const QColor &color)
{
    return terminalHexString(color);
}

} // namespace

class ITermProfileImportTest : public QObject {
    Q_OBJECT
private slots:
    void readsTheProfilesOfBothFormats_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("XML") << "com.googlecode.iterm2.xml.plist";
        QTest::newRow("binary") << "com.googlecode.iterm2.binary.plist";
    }
    void readsTheProfilesOfBothFormats()
    {
        QFETCH(QString, file);
        const QList<ITermProfileSummary> profiles = loadITermProfiles(iTermFixture(file));
        // The profile without a name and the one with an unusable foreground are left out; the
        // two profiles sharing a Guid both stay, in file order.
        QStringList names;
        for (const ITermProfileSummary &profile : profiles)
            names << profile.id + ":" + profile.name;
        QCOMPARE(names, (QStringList{"ABC:Work", "P3:Display", "ABC:Work copy"}));

        const TerminalTheme &work = profiles.at(0).theme;
        QCOMPARE(work.id, QString("iterm.import.ABC"));
        QCOMPARE(work.displayName, QString("iTerm2 \u00B7 Work"));
        // An empty colour dictionary is opaque black; no cursor colour takes the foreground.
        QCOMPARE(work.background, QColor::fromRgbF(0, 0, 0, 1));
        QCOMPARE(hex(work.foreground), QString("#CCCCCC"));
        QCOMPARE(work.cursor, work.foreground);
        // Entry 3 is missing: 4…15 move up a place and 15 is iTerm2 Default's bright white.
        QCOMPARE(work.ansi.size(), 16);
        QCOMPARE(hex(work.ansi.at(2)), QString("#202020"));
        QCOMPARE(hex(work.ansi.at(3)), QString("#404040"));
        QCOMPARE(hex(work.ansi.at(14)), QString("#EFEFEF"));
        QCOMPARE(hex(work.ansi.at(15)), QString("#FFFFFF"));

        const TerminalTheme &display = profiles.at(1).theme;
        // Display P3 is converted: the same numbers read as sRGB would be a duller red.
        QVERIFY(display.background.redF() > 0.8f + 0.01f);
        // Any other colour-space name is sRGB; alpha is kept while in memory.
        QCOMPARE(hex(display.foreground), QString("#0000FF"));
        QCOMPARE(qRound(display.foreground.alphaF() * 100), 50);
        // Whole numbers count as components.
        QCOMPARE(hex(display.cursor), QString("#00FF00"));
        // No palette keys at all: the whole iTerm2 Default palette.
        QCOMPARE(display.ansi, TerminalTheme::theme("iterm2.default", {}).ansi);
    }

    void unreadableFilesGiveNoProfiles_data()
    {
        QTest::addColumn<QByteArray>("data");
        QFile damaged(iTermFixture("damaged.plist"));
        QVERIFY(damaged.open(QIODevice::ReadOnly));
        QTest::newRow("damaged binary") << damaged.readAll();
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not a property list") << QByteArray("hello, world\n");
        QTest::newRow("root is a list") << QByteArray(
            R"(<?xml version="1.0"?><plist version="1.0"><array><string>x</string></array></plist>)");
        QTest::newRow("bookmarks not a list") << QByteArray(
            R"(<?xml version="1.0"?><plist version="1.0"><dict><key>New Bookmarks</key><string>x</string></dict></plist>)");
        QTest::newRow("a bookmark not a dictionary") << QByteArray(
            R"(<?xml version="1.0"?><plist version="1.0"><dict><key>New Bookmarks</key><array><string>x</string>)"
            R"(</array></dict></plist>)");
    }
    void unreadableFilesGiveNoProfiles()
    {
        QFETCH(QByteArray, data);
        QVERIFY(parseITermPreferences(data).isEmpty());
    }

    void theDefaultPathIsUnderTheHomeFolder()
    {
        QCOMPARE(defaultITermPreferencesPath(), QDir::homePath() + "/Library/Preferences/com.googlecode.iterm2.plist");
        QVERIFY(loadITermProfiles().isEmpty()); // the test home has no iTerm2
        QCOMPARE(iTermProfilesUnreadableMessage(),
                 QString("iTerm2 plist not found or unreadable at ~/Library/Preferences/com.googlecode.iterm2.plist"));
    }
};

OBRE_TEST(ITermProfileImportTest)
#include "ITermProfileImportTest.moc"
