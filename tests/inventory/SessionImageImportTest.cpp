/*
 * Takes the screenshot import from recognised text to stored sessions, one stage at a time. Small
 * text functions are checked on tables of strings: lines joined into rows, misreadings mended,
 * words sorted into hosts, repeats and noise. Painted pictures and one captured file then go
 * through imageForRecognition() and recognizeHosts(), so the real recogniser is covered too. The
 * remaining tests drive SSHImageImportState, where a reading fills the detected entries, the
 * shared details shape the preview rows, and performImport() writes those into an inventory. A run
 * begun by loadImage() ends later, so tests that need its result keep the event loop turning until
 * isProcessing() is false.
 */
#include "InventoryFixture.h"
#include "HostTableImage.h"
#include "TestRegistry.h"
#include "core/BackgroundPool.h"

#include "sessionimport/HostTextExtraction.h"
#include "sessionimport/SSHImageImportState.h"
#include "sessionimport/TextRecognizer.h"
#include "sessionimport/ui/ImageForRecognition.h"

#include <QDir>
#include <QPainter>
#include <QSignalSpy>
#include <QThreadPool>
#include <QtTest>

#include <algorithm>

using namespace obre;
using namespace obre::test;

namespace {

// The hosts found.
QStringList recognised(const QImage &image)
{
    // A failure comes back as the list's single entry. The callers search the list for host names
    // and print it when one is absent, so the reason for the failure shows up in the test's
    // message.
    const HostRecognition result = recognizeHosts(imageForRecognition(image));
    return result.failure ? QStringList{*result.failure} : result.hosts;
}


// What the user typed into the terminal, the sheet and the console: names with hyphens and
// digits, and bare addresses, which hold no letter and are no host names.
const QStringList screenHosts{QStringLiteral("cache-node-02"), QStringLiteral("db01"),
                              QStringLiteral("web-frontend-3"), QStringLiteral("10.20.30.40"),
                              QStringLiteral("192.168.1.15"), QStringLiteral("172.16.0.9")};

QFont screenFont(const QString &family, int pixelSize, bool bold = false)
{
    QFont font(family);
    // A size in pixels keeps the letters the same height whatever the screen's resolution; a size
    // in points would scale with it and change what the recogniser is given.
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// An xterm-like terminal: light monospace text on black, prompts and command output.
QImage terminalShot(const QStringList &hosts)
{
    QImage image(1280, 720, QImage::Format_RGB32);
    image.fill(QColor(0x10, 0x10, 0x10));
    QPainter p(&image);
    p.setFont(screenFont(QStringLiteral("DejaVu Sans Mono"), 13));
    int y = 24;
    // Draws one line and moves y down for the next. y is captured by reference and is the text's
    // baseline, so the lines stand at 24, 41, 58 and so on.
    const auto line = [&](const QString &text, QColor colour = QColor(0xD0, 0xD0, 0xD0)) {
        p.setPen(colour);
        p.drawText(8, y, text);
        y += 17;
    };
    line(QStringLiteral("ops@bastion:~$ cat inventory.txt"), QColor(0x8A, 0xE2, 0x34));
    for (const QString &host : hosts)
        line(host);
    // Needs at least one host. The first one now stands in the picture twice, once in the listing
    // and once behind the ssh command.
    line(QStringLiteral("ops@bastion:~$ ssh ") + hosts.first(), QColor(0x8A, 0xE2, 0x34));
    line(QStringLiteral("Connection closed."));
    return image;
}

// A spreadsheet: a grid with column letters and row numbers, one host per row.
QImage spreadsheetShot(const QStringList &hosts)
{
    QImage image(1280, 720, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    const int left = 48, top = 60, rowHeight = 24;
    const int widths[] = {220, 140, 160};
    p.fillRect(0, 0, 1280, 36, QColor(0x21, 0x73, 0x46));
    p.setPen(Qt::white);
    p.setFont(screenFont(QStringLiteral("DejaVu Sans"), 14, true));
    p.drawText(12, 24, QStringLiteral("servers.xlsx"));
    // The grey band runs from the title bar down to the end of the header row: it starts at 36 and
    // is 60 - 36 + 24 = 48 high, so it ends at 84, where the first host's row begins.
    p.fillRect(0, 36, 1280, top - 36 + rowHeight, QColor(0xF3, 0xF3, 0xF3));
    p.setFont(screenFont(QStringLiteral("DejaVu Sans"), 15));
    const QStringList headers{QStringLiteral("Hostname"), QStringLiteral("Owner"), QStringLiteral("Rack")};
    // Row 0 holds the headers, which is why the loop runs up to and including hosts.size() and a
    // host is looked up as row - 1. Six hosts give seven rows, the last one from 204 to 228.
    for (int row = 0; row <= hosts.size(); ++row) {
        const int y = top + row * rowHeight;
        p.setPen(QColor(0x80, 0x80, 0x80));
        // Numbers start at 1 on the header row, so the first host stands beside a 2. These digits
        // are extra text close to the names, which the reading has to cope with.
        p.drawText(QRect(0, y, left, rowHeight), Qt::AlignCenter, QString::number(row + 1));
        int x = left;
        for (int column = 0; column < 3; ++column) {
            // The pen is set again for each cell, because drawing the cell's text leaves it black
            // and the next frame would otherwise be black too.
            p.setPen(QColor(0xD4, 0xD4, 0xD4));
            p.drawRect(x, y, widths[column], rowHeight);
            p.setPen(Qt::black);
            // The header or host comes from the lists and the other cells from the row number: row
            // 2 reads hosts[1], "team 2" and "R6".
            const QString text = row == 0       ? headers[column]
                : column == 0                   ? hosts[row - 1]
                : column == 1                   ? QStringLiteral("team %1").arg(row)
                                                : QStringLiteral("R%1").arg(row * 3);
            // Six pixels stay free on either side of the text, so the letters don't touch the grid
            // lines.
            p.drawText(QRect(x + 6, y, widths[column] - 12, rowHeight), Qt::AlignVCenter | Qt::AlignLeft, text);
            x += widths[column];
        }
    }
    return image;
}

// A web console: a dark sidebar, a page title and a table with coloured status pills.
QImage webConsoleShot(const QStringList &hosts)
{
    QImage image(1280, 720, QImage::Format_RGB32);
    image.fill(QColor(0xF7, 0xF8, 0xFA));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(0, 0, 200, 720, QColor(0x23, 0x2F, 0x3E));
    p.setPen(QColor(0xC8, 0xD0, 0xDA));
    p.setFont(screenFont(QStringLiteral("DejaVu Sans"), 14));
    int y = 60;
    for (const char *item : {"Dashboard", "Instances", "Volumes", "Billing"}) {
        p.drawText(24, y, QString::fromLatin1(item));
        y += 36;
    }
    p.setPen(QColor(0x16, 0x19, 0x1D));
    p.setFont(screenFont(QStringLiteral("DejaVu Sans"), 22, true));
    p.drawText(232, 56, QStringLiteral("Instances"));
    p.fillRect(232, 80, 1000, 40, QColor(0xEA, 0xED, 0xF1));
    p.setFont(screenFont(QStringLiteral("DejaVu Sans"), 13, true));
    p.drawText(248, 105, QStringLiteral("Instance"));
    p.drawText(620, 105, QStringLiteral("State"));
    p.drawText(820, 105, QStringLiteral("Zone"));
    p.setFont(screenFont(QStringLiteral("DejaVu Sans"), 14));
    for (int i = 0; i < hosts.size(); ++i) {
        // Rows start at 120, where the header band (80 plus 40) ends, and are 44 high. With six
        // hosts the last row spans 340 to 384, well inside the picture.
        const int top = 120 + i * 44;
        p.fillRect(232, top, 1000, 44, Qt::white);
        p.setPen(QColor(0xE1, 0xE4, 0xE8));
        // The divider lies on the row's last pixel line. Drawn at top + 44 it would be painted
        // over by the next row's white fill.
        p.drawLine(232, top + 43, 1232, top + 43);
        p.setPen(QColor(0x00, 0x73, 0xBB));
        p.drawText(248, top + 27, hosts[i]);
        const bool running = i % 2 == 0;
        // The pill is drawn without an outline. The pen has to be set again before the label,
        // since text drawn with NoPen would not appear.
        p.setPen(Qt::NoPen);
        p.setBrush(running ? QColor(0xD7, 0xF5, 0xE2) : QColor(0xFD, 0xE2, 0xE1));
        p.drawRoundedRect(QRectF(616, top + 11, 84, 22), 11, 11);
        p.setPen(running ? QColor(0x1D, 0x81, 0x02) : QColor(0xD1, 0x32, 0x12));
        p.drawText(QRect(616, top + 11, 84, 22), Qt::AlignCenter, running ? QStringLiteral("Running") : QStringLiteral("Stopped"));
        p.setPen(QColor(0x54, 0x5B, 0x64));
        // The zone letter goes round a, b, c with the row, so the fourth row reads "eu-west-1a"
        // again.
        p.drawText(820, top + 27, QStringLiteral("eu-west-1%1").arg(QChar(u'a' + i % 3)));
    }
    return image;
}

} // namespace

// Qt Test calls the private slots one by one as tests, and a slot ending in _data fills the table
// of rows on which the slot of the same name is then run. The class has no fields: a test that
// needs an import state or an inventory builds its own, so nothing carries over from one test to
// the next and their order doesn't matter.
class SessionImageImportTest : public QObject {
    Q_OBJECT
private slots:
    // The recogniser's lines, column by column as it reads them, put back into the rows of
    // the screen.
    void linesJoinedByRow()
    {
        using L = PlacedTextLine;
        // A table read as two columns; the second column's rows sit a little lower.
        QCOMPARE(joinLinesByRow({L{"app-01", 10, 100, 120}, L{"db-02", 10, 130, 150}, L{"10.0.0.1", 200, 103, 123},
                                 L{"10.0.0.2", 200, 133, 153}}),
                 (QStringList{"app-01 10.0.0.1", "db-02 10.0.0.2"}));
        // One column stays as it is, top to bottom whatever the reading order.
        QCOMPARE(joinLinesByRow({L{"second", 10, 40, 60}, L{"first", 10, 10, 30}}), (QStringList{"first", "second"}));
        // A column that starts lower joins the rows it stands beside, not the ones above.
        QCOMPARE(joinLinesByRow({L{"a1", 10, 0, 20}, L{"b2", 10, 30, 50}, L{"10.0.0.2", 200, 32, 52}}),
                 (QStringList{"a1", "b2 10.0.0.2"}));
        // No lines give an empty list, not a list with one empty row.
        QCOMPARE(joinLinesByRow({}), QStringList{});
    }

    void extraction_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("hosts");
        QTest::addColumn<int>("repeats");
        QTest::addColumn<int>("noise");
        QTest::addColumn<QStringList>("names"); // none: every host without a name
        // Of the four words one is a host and three are noise. The db01 inside user=db01 is not
        // pulled out: a word with such a sign in it is dropped whole.
        QTest::newRow("key=value, host:port and an address are noise")
            << "web-01 10.0.0.5 user=db01 host:22" << QStringList{"web-01"} << 0 << 3 << QStringList{};
        // Each of the four number groups counts as noise: a part above 255, three parts, a plain
        // number and five parts. Being no valid address does not turn them into host names.
        QTest::newRow("numbers that are no address") << "10.0.0.256 1.2.3 2024 10.0.0.5.6 cache-node-02"
                                                     << QStringList{"cache-node-02"} << 0 << 4 << QStringList{};
        // The name may stand before or after its address. The noise of 4 is the three addresses
        // plus the word Running.
        QTest::newRow("a name beside an address is the host")
            << "app-server-01 10.30.0.21\ndb-server-02 10.30.0.22 Running\n10.30.0.23 cache-node-02"
            << QStringList{"app-server-01", "db-server-02", "cache-node-02"} << 0 << 4 << QStringList{};
        // DB01 is the one repeat. The address is counted as noise each of the three times it
        // appears, not as a repeat.
        QTest::newRow("a named host repeated") << "db01 10.0.0.3\n10.0.0.3 DB01\n10.0.0.3" << QStringList{"db01"} << 1
                                               << 3 << QStringList{};
        // The full stop is cut from the end and leaves web01, but the brackets are not: "(web01)"
        // is noise, as is "--". Were the brackets cut as well, web01 would be found twice and
        // repeats would be 1.
        QTest::newRow("punctuation") << "(web01) web01. --" << QStringList{"web01"} << 0 << 2 << QStringList{};
        // The shortest and longest words allowed, from both sides: one character is too short, 63
        // still pass, 64 are too many.
        QTest::newRow("lengths") << "a " + QString(63, u'b') + " " + QString(64, u'c') << QStringList{QString(63, u'b')}
                                 << 0 << 2 << QStringList{};
        // The length is measured before the separators are cut. "S." counts as two characters and
        // passes though only S is left, and 63 letters plus a full stop count as 64 and are
        // dropped.
        QTest::newRow("lengths count the separators cut from the ends")
            << "S. -x- " + QString(62, u'b') + ". " + QString(63, u'c') + "."
            << QStringList{"S", "x", QString(62, u'b')} << 0 << 1 << QStringList{};
        // Both names together make one word with a tab in it, which is no host name, so nothing is
        // found and the noise is 1, not 2.
        QTest::newRow("a tab does not split") << "web01\tweb02" << QStringList{} << 0 << 1 << QStringList{};
        // Certain spellings are noise, not the word in any case: SSH and PROD are dropped, while
        // ssh and prod are kept as hosts. The five are File, FILE, file, SSH and PROD.
        QTest::newRow("noise words by case") << "File FILE file SSH ssh PROD prod" << QStringList{"ssh", "prod"} << 0
                                             << 5 << QStringList{};
        // The spelling met first is the one kept.
        QTest::newRow("repeats ignore case") << "Web01\nweb01" << QStringList{"Web01"} << 1 << 0 << QStringList{};
        QTest::newRow("empty") << "" << QStringList{} << 0 << 0 << QStringList{};
        // The accent is a combining character of its own. After a letter it belongs to the name
        // and must not be cut from the end; at the start of a word it has no letter to sit on, and
        // the word is noise.
        QTest::newRow("a last letter with its accent apart")
            << QStringLiteral("cafe\u0301 \u0301x") << QStringList{QStringLiteral("cafe\u0301")} << 0 << 1 << QStringList{};
    }

    void extraction()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, hosts);
        QFETCH(int, repeats);
        QFETCH(int, noise);
        QFETCH(QStringList, names);
        const HostCandidates found = extractHostCandidates(text);
        QCOMPARE(found.hosts, hosts);
        QCOMPARE(found.repeats, repeats);
        QCOMPARE(found.noise, noise);
        // An empty names column stands for one empty name per host, so the rows needn't spell that
        // out. With no hosts the list stays empty.
        if (names.isEmpty())
            names = QList<QString>(hosts.size());
        QCOMPARE(found.names, names);
    }

    void subgroupSuggestions()
    {
        // The suggestion is the start the names share, less digits and hyphens at its end: "web01"
        // and "web02" share "web0", which becomes "web", and "db-prod-" becomes "db-prod". Case is
        // ignored in comparing, but the result is spelt as in the first name. A single host gives
        // no suggestion, nor does a start of one letter such as "a".
        const QList<std::pair<QStringList, std::optional<QString>>> cases{
            {{"web01", "web02", "web03"}, QStringLiteral("web")},
            {{"db-prod-1", "db-prod-2"}, QStringLiteral("db-prod")},
            {{"Web01", "web02"}, QStringLiteral("Web")},
            {{"web1", "web"}, QStringLiteral("web")},
            {{"a1", "a2"}, std::nullopt},
            {{"app", "db"}, std::nullopt},
            {{"web01"}, std::nullopt},
            // "İ" lower-cases to two characters: the start is cut where the first name spells it.
            {{"İstanbul-1", "İstanbul-2"}, QStringLiteral("İstanbul")},
            {{"İ1", "İ2"}, std::nullopt},
            {{"web-İa", "web-ib"}, QStringLiteral("web")},
        };
        // A failed check leaves the whole slot, so the first wrong case is reported, by its list
        // of hosts, and the ones after it are not tried.
        for (const auto &[hosts, expected] : cases)
            QVERIFY2(suggestSubgroup(hosts) == expected, qPrintable(hosts.join(u',')));
    }

    // Rendered host tables in several fonts and looks; every host is read back.
    // The recogniser's misreadings of screen text, mended line by line; what only looks like
    // them stays as read.
    void recognisedLinesAreTidied_data()
    {
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("tidied");
        // Blanks next to a hyphen are taken out on whichever side they stand, which makes one word
        // of three. Left in, the words would be taken as separate hosts later on.
        QTest::newRow("loose hyphens") << "web- frontend -3" << "web-frontend-3";
        QTest::newRow("address with commas") << "10,20,30,40" << "10.20.30.40";
        QTest::newRow("commas and dots mixed") << "ssh 192,168.1,15 now" << "ssh 192.168.1.15 now";
        QTest::newRow("address with dots") << "10.20.30.40" << "10.20.30.40";
        // All four parts are at most 255, so the range alone would make this an address. The
        // groups of three digits after the first comma mark it as one large number, and the commas
        // stay.
        QTest::newRow("thousands grouping") << "1,200,150,250" << "1,200,150,250";
        QTest::newRow("a part above 255") << "300,1,2,3" << "300,1,2,3";
        QTest::newRow("five parts") << "10,20,30,40,50" << "10,20,30,40,50";
        QTest::newRow("three parts") << "1,2,3" << "1,2,3";
        // The O has a small letter before it and a digit after it, so it is taken for a zero.
        QTest::newRow("zero read as O") << "dbO1 and cacheO2" << "db01 and cache02";
        // Among capitals the O may well be a letter of the name, so it is left even though a digit
        // follows.
        QTest::newRow("capitals stay") << "SRV-DBO1" << "SRV-DBO1";
        QTest::newRow("O not beside a digit") << "Oracle1 OK" << "Oracle1 OK";
    }

    void recognisedLinesAreTidied()
    {
        QFETCH(QString, read);
        QFETCH(QString, tidied);
        QCOMPARE(tidyRecognisedLine(read), tidied);
    }

    void recognitionReadsRenderedTables_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("noisy");
        QTest::newRow("sans 13") << "DejaVu Sans" << 13 << false << false;
        QTest::newRow("sans 18") << "DejaVu Sans" << 18 << false << false;
        QTest::newRow("serif 15") << "DejaVu Serif" << 15 << false << false;
        QTest::newRow("dark theme") << "DejaVu Sans" << 13 << true << false;
        QTest::newRow("noisy") << "DejaVu Sans" << 14 << false << true;
    }

    void recognitionReadsRenderedTables()
    {
        QFETCH(QString, family);
        QFETCH(int, size);
        QFETCH(bool, dark);
        QFETCH(bool, noisy);
        const QStringList hosts = hostNames(12);
        // The same twelve names are drawn in each font and look, so a row that fails points to the
        // look and not to the names.
        const QStringList found = recognised(hostTableImage(hosts, family, size, dark, noisy));
        for (const QString &host : hosts)
            QVERIFY2(found.contains(host), qPrintable(host + QStringLiteral(" not in ") + found.join(u' ')));
    }

    // Screens the hosts are copied from, read by the real recogniser: every name, hyphens
    // and digits included, and every address is found.
    void recognitionReadsScreens_data()
    {
        // The pictures themselves are the test data: the three painted ones are drawn while this
        // table is filled, before the first row is run.
        QTest::addColumn<QImage>("shot");
        QTest::newRow("terminal") << terminalShot(screenHosts);
        QTest::newRow("spreadsheet") << spreadsheetShot(screenHosts);
        QTest::newRow("web console") << webConsoleShot(screenHosts);
        // xterm's default bitmap font, 6×13, black on white, captured with import(1).
        QTest::newRow("xterm capture") << QImage(QStringLiteral(OBRE_SCREENS "/xterm-fixed-font.png"));
    }

    void recognitionReadsScreens()
    {
        // The picture is saved before anything is checked, so it can be looked at when the test
        // fails. Blanks in the row's name become hyphens: "web console" is saved as
        // screenshot-import-web-console.png. Whether saving worked is not checked, so a folder
        // that can't be written to doesn't fail the test.
        QFETCH(QImage, shot);
        shot.save(qEnvironmentVariable("OBRE_SHOTS_DIR", QDir::tempPath()) + QStringLiteral("/screenshot-import-")
                  + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-') + QStringLiteral(".png"));
        // QImage gives a null image when a file is absent or can't be read, which would otherwise
        // look like a recogniser that found nothing.
        QVERIFY(!shot.isNull());
        const QStringList found = recognised(shot);
        for (const QString &host : screenHosts) {
            // An entry without a letter is an address and must not be among the hosts. The check
            // is turned round for it, and the one for names is skipped.
            if (!std::any_of(host.cbegin(), host.cend(), [](QChar c) { return c.isLetter(); })) {
                QVERIFY2(!found.contains(host), qPrintable(host + QStringLiteral(" in ") + found.join(u' ')));
                continue;
            }
            // The mark covers just the next check, and with Continue the hosts after db01 are
            // still tested. Should db01 be read correctly one day, Qt Test reports an unexpected
            // pass as a failure, and the mark has to go.
            if (host == QStringLiteral("db01") && (QTest::currentDataTag() == QLatin1StringView("spreadsheet")
                                                   || QTest::currentDataTag() == QLatin1StringView("web console")))
                QEXPECT_FAIL("", "tesseract's English model reads 0 and 1 next to letters in a proportional font as o and l", Continue);
            QVERIFY2(found.contains(host), qPrintable(host + QStringLiteral(" not in ") + found.join(u' ')));
        }
    }

    // A host table's rows, each a name and an address: the names are the hosts, the addresses
    // beside them are dropped as noise.
    void rowsOfNameAndAddressGiveTheNames()
    {
        const QStringList names{QStringLiteral("app-server-01"), QStringLiteral("db-server-02"),
                                QStringLiteral("cache-node-02")};
        SSHImageImportState state;
        state.loadImage(imageForRecognition(hostTableImage(names, QStringLiteral("DejaVu Sans"), 15)),
                        QStringLiteral("hosts.png"));
        // The macro keeps the event loop running while it waits, which the result needs in order
        // to arrive. It goes on as soon as the run ends; 60 seconds is the limit, not the usual
        // wait.
        QTRY_VERIFY_WITH_TIMEOUT(!state.isProcessing(), 60000);
        QVERIFY(!state.ocrError());
        QStringList found;
        for (const EditableHostEntry &entry : state.detectedEntries())
            found << entry.host;
        for (const QString &name : names)
            QVERIFY2(found.contains(name), qPrintable(found.join(u' ')));
        for (int i = 0; i < names.size(); ++i)
            QVERIFY2(!found.contains(QStringLiteral("10.0.0.%1").arg(i + 5)), qPrintable(found.join(u' ')));
        // A lower bound, because other words in the picture can count as noise besides the three
        // addresses.
        QVERIFY(state.noiseRemovedCount() >= names.size());
    }

    // A newer run replaces an older one; its result never mixes in.
    void newerRecognitionWins()
    {
        SSHImageImportState state;
        state.loadImage(imageForRecognition(hostTableImage({QStringLiteral("alpha-01.example.net")}, QStringLiteral("DejaVu Sans"),
                                                      14, false, false)),
                        QStringLiteral("first.png"));
        // The second picture is loaded before the event loop runs again, so the first run's result
        // has not been taken in by then. If it still arrives, it must be thrown away.
        state.loadImage(imageForRecognition(hostTableImage({QStringLiteral("bravo-02.example.net")}, QStringLiteral("DejaVu Sans"),
                                                      14, false, false)),
                        QStringLiteral("second.png"));
        QTRY_VERIFY_WITH_TIMEOUT(!state.isProcessing(), 60000);
        QStringList hosts;
        for (const EditableHostEntry &entry : state.detectedEntries())
            hosts << entry.host << entry.name;
        // The list holds both the host and the name of each entry, so a leftover of the first
        // picture is noticed in either field.
        QVERIFY2(hosts.contains(QStringLiteral("bravo-02.example.net")), qPrintable(hosts.join(u' ')));
        QVERIFY2(!hosts.contains(QStringLiteral("alpha-01.example.net")), qPrintable(hosts.join(u' ')));
        QCOMPARE(state.imageName(), QStringLiteral("second.png"));
    }

    // The recogniser tells each stretch of its work as one rising percentage, and a run
    // told to stop stops between words without reporting further.
    void recognitionReportsItsPhasesAndStopsWhenCancelled()
    {
        const GrayImage image = imageForRecognition(hostTableImage(hostNames(40), QStringLiteral("DejaVu Sans"), 14));
        QList<int> seen;
        RecognitionMonitor watching;
        watching.progress = [&](int percent) { seen << percent; };
        const HostRecognition whole = recognizeHosts(image, watching);
        QVERIFY(!whole.cancelled);
        QVERIFY(!whole.failure);
        QVERIFY(whole.hosts.size() >= 40);
        // Equal neighbours pass, so a percentage may be reported twice but must not fall.
        QVERIFY2(std::is_sorted(seen.cbegin(), seen.cend()), qPrintable(QString::number(seen.size())));
        QCOMPARE(seen.first(), 0);
        // The last report is the start of the picking phase, not 100: whoever shows the progress
        // must take the end of the run from its result, not from the percentage.
        QCOMPARE(seen.last(), recognitionPhaseStart(RecognitionPhase::picking));
        for (RecognitionPhase phase : {RecognitionPhase::layout, RecognitionPhase::reading})
            QVERIFY(seen.contains(recognitionPhaseStart(phase)));
        const auto reading = std::count_if(seen.cbegin(), seen.cend(),
                                           [](int p) { return recognitionPhaseAt(p) == RecognitionPhase::reading; });
        QVERIFY2(reading > 5, qPrintable(QString::number(reading))); // word by word, not in one jump

        QList<int> beforeStop;
        bool stop = false;
        RecognitionMonitor stopping;
        // This callback is what stops the run: once the percentage is more than 10 past the start
        // of reading, it sets the flag that the cancelled callback hands back. If reading began at
        // 20, a report of 31 would be the first to do so. The QVERIFY inside leaves only the
        // lambda, but the failure is still recorded for the test.
        stopping.progress = [&](int percent) {
            QVERIFY(!stop); // nothing is reported once the run was told to stop
            beforeStop << percent;
            stop = percent > recognitionPhaseStart(RecognitionPhase::reading) + 10;
        };
        stopping.cancelled = [&] { return stop; };
        const HostRecognition stopped = recognizeHosts(image, stopping);
        QVERIFY(stopped.cancelled);
        // The words read before the stop are not handed out as a partial result, and being stopped
        // is told apart from having failed.
        QVERIFY(stopped.hosts.isEmpty());
        QVERIFY(!stopped.failure);
        // The last percentage recorded is the one that set the flag. It has to lie before picking,
        // or the run would have been as good as finished and the test would prove nothing.
        QVERIFY(beforeStop.last() < recognitionPhaseStart(RecognitionPhase::picking));
    }

    // Cancelling in the state: back to the upload step with the picture, the hosts of the
    // earlier run kept, and nothing of the stopped run arriving later.
    void cancelledRecognitionLeavesNothingBehind()
    {
        SSHImageImportState state;
        // Stands for an earlier run with one host, two repeats and a suggested subgroup. Those
        // values are looked for again at the end.
        state.applyRecognitionResult({std::nullopt, {QStringLiteral("kept-01")}, 2, 1, QStringLiteral("kept")});
        QList<int> percents;
        connect(&state, &SSHImageImportState::changed, this, [&] { percents << state.recognitionPercent(); });
        state.loadImage(imageForRecognition(hostTableImage(hostNames(60), QStringLiteral("DejaVu Sans"), 14)),
                        QStringLiteral("big.png"));
        QVERIFY(state.isProcessing());
        // The second condition ends the wait at once if the run finishes early, instead of using
        // up the 60 seconds. The next check then tells that case apart. The sixty hosts make the
        // reading long enough to be caught midway.
        QTRY_VERIFY_WITH_TIMEOUT(state.recognitionPhase() == RecognitionPhase::reading || !state.isProcessing(), 60000);
        QVERIFY2(state.isProcessing(), "the run ended before it could be cancelled");
        QVERIFY(std::is_sorted(percents.cbegin(), percents.cend()));
        state.cancelRecognition();
        QVERIFY(!state.isProcessing());
        QCOMPARE(state.step(), ImageImportStep::upload);
        QVERIFY(state.hasImage());
        QVERIFY(!state.ocrError());
        // Waits until the stopped run's job has left the pool, then lets the event loop deliver
        // whatever it may have posted. Without this the checks below would run before a late
        // result could do any harm, and would pass for the wrong reason.
        backgroundPool()->waitForDone();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(state.detectedEntries().size(), 1);
        QCOMPARE(state.detectedEntries().first().host, QStringLiteral("kept-01"));
        QCOMPARE(state.duplicatesRemovedCount(), 2);
        QCOMPARE(state.suggestedSubgroup(), std::optional<QString>(QStringLiteral("kept")));
        QVERIFY(!state.isProcessing());
        QCOMPARE(state.step(), ImageImportStep::upload);
    }

    // The port follows the session type while it is empty or the former type's default; a
    // port the user typed stays.
    void portFollowsTheSessionType_data()
    {
        QTest::addColumn<bool>("fromRdp");
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("toRdp");
        QTest::addColumn<QString>("expected");
        QTest::newRow("SSH default to RDP") << false << "22" << true << "3389";
        QTest::newRow("RDP default to SSH") << true << "3389" << false << "22";
        QTest::newRow("empty") << false << "" << true << "3389";
        QTest::newRow("blanks") << true << "  " << false << "22";
        QTest::newRow("default with blanks") << false << " 22 " << true << "3389";
        QTest::newRow("typed port stays") << false << "2222" << true << "2222";
        // 3389 is not the default of SSH, the type being left, so it counts as typed and is kept.
        // The same holds for 22 when RDP is left, in the next row.
        QTest::newRow("the new type's default stays") << false << "3389" << true << "3389";
        QTest::newRow("typed RDP port stays") << true << "22" << false << "22";
        // Choosing the type already set changes nothing: the empty port is not filled in.
        QTest::newRow("same type") << true << "" << true << "";
    }
    void portFollowsTheSessionType()
    {
        QFETCH(bool, fromRdp);
        QFETCH(QString, port);
        QFETCH(bool, toRdp);
        QFETCH(QString, expected);
        SSHImageImportState state;
        // The starting type is chosen before the port is set. The other way round, this first
        // choice could already replace the port under test.
        state.selectSessionType(fromRdp ? SessionType::rdp : SessionType::ssh);
        SSHImageImportState::Details details = state.details();
        details.port = port;
        state.setDetails(details);
        state.selectSessionType(toRdp ? SessionType::rdp : SessionType::ssh);
        QCOMPARE(state.details().port, expected);
        QCOMPARE(state.defaultPortForSessionType(), toRdp ? QStringLiteral("3389") : QStringLiteral("22"));
    }

    void unreadableImageAndFailureKeepHosts()
    {
        SSHImageImportState state;
        state.applyRecognitionResult({std::nullopt, {QStringLiteral("web01")}, 0, 0, std::nullopt});
        // The failed reading brings an empty list of hosts, but it must not replace the one found
        // before: only the error is taken over.
        state.applyRecognitionResult({QStringLiteral("OCR failed: boom"), {}, 0, 0, std::nullopt});
        QCOMPARE(state.detectedEntries().size(), 1);
        QCOMPARE(*state.ocrError(), QStringLiteral("OCR failed: boom"));
        state.reportUnreadableImage(QStringLiteral("shot.heic"));
        // The new message takes the place of the earlier failure's.
        QCOMPARE(*state.ocrError(), QStringLiteral("Could not process image \u2014 unsupported format."));

        // A picture that gives no bitmap moves on to the detect step and says so there at once,
        // reading nothing: the hosts of the earlier reading stay.
        SSHImageImportState fresh;
        fresh.applyRecognitionResult({std::nullopt, {QStringLiteral("web01")}, 0, 0, std::nullopt});
        fresh.loadImage(GrayImage{}, QStringLiteral("huge.png"));
        QCOMPARE(fresh.step(), ImageImportStep::detect);
        QVERIFY(!fresh.isProcessing());
        QCOMPARE(fresh.imageName(), QStringLiteral("huge.png"));
        QCOMPARE(fresh.ocrError(), std::optional(QStringLiteral("Could not process image \u2014 unsupported format.")));
        QCOMPARE(fresh.detectedEntries().size(), 1);
    }

    // Rows follow the CSV rules; an update keeps the saved name, and the saved environment unless
    // one is picked.
    void rowsAndImport()
    {
        InventoryWindow w;
        Session prod = sessionIn(QStringLiteral("Primary DB"), QStringLiteral("PROD"));
        prod.host = QStringLiteral("db01");
        prod.username = QStringLiteral("admin");
        w.seed({prod});
        SSHImageImportState state;
        // Four hosts go in and three rows come out: " web01 " is trimmed, the blank one is
        // dropped, and "-bad" stays as a row so that the user sees why it isn't imported.
        state.applyRecognitionResult({std::nullopt,
                                      {QStringLiteral("db01"), QStringLiteral(" web01 "), QStringLiteral("  "),
                                       QStringLiteral("-bad")},
                                      0, 0, QStringLiteral("web")});
        SSHImageImportState::Details details = state.details();
        details.username = QStringLiteral("admin");
        // One above the range would do as well: the allowed ports end at 65535. The port is
        // shared, so the error shows on rows whose host is fine.
        details.port = QStringLiteral("70000");
        state.setDetails(details);
        state.buildPreviewRows(w.state->inventory().sessions());
        QCOMPARE(state.previewRows().size(), 3);
        QCOMPARE(state.previewRows()[0].status.errors, QStringList{QString::fromUtf8("Port out of range (1\u201365535)")});
        details.port = QStringLiteral("22");
        state.setDetails(details);
        state.buildPreviewRows(w.state->inventory().sessions());
        QCOMPARE(state.previewRows()[1].host, QStringLiteral("web01"));
        // The row has the host and user of the session put into the inventory above, so it counts
        // as a duplicate.
        QVERIFY(state.previewRows()[0].status.isDuplicate);
        QVERIFY(!state.previewRows()[2].isValid()); // "-bad" would reach ssh as an option
        // The environment meets no rule: one the import cannot read goes in as DEV.
        ImportPreviewRow oddEnvironment = state.previewRows()[1];
        oddEnvironment.rawEnvironment = QStringLiteral("qa-east");
        state.editRow(oddEnvironment, w.state->inventory().sessions());
        QCOMPARE(state.previewRows()[1].status.errors, QStringList());

        state.setDuplicateMode(DuplicateHandling::update);
        // No environment has been picked, so the update leaves the PROD session where it is and
        // there is nothing to confirm.
        QVERIFY(state.protectedEnvironmentChanges(w.state->inventory().sessions()).isEmpty());
        w.drain();
        state.performImport(*w.state);
        w.drain();
        // In the order created, updated, skipped, failed: web01 is new, db01 updates the saved
        // session, and "-bad" fails without holding up the other two.
        QCOMPARE(*state.importSummary(), (ImportCounts{1, 1, 0, 1}));
        QCOMPARE(w.state->inventory().session(prod.id)->environment, EnvironmentID::prod);
        // The update keeps what the user named the session; the row was named after its host.
        QCOMPARE(w.state->inventory().session(prod.id)->name, QStringLiteral("Primary DB"));
        QCOMPARE(w.audit.recentEvents().first().message,
                 QStringLiteral("Screenshot SSH import: 1 created, 1 updated, 0 skipped, 1 failed"));

        // Picking DEV for all rows moves the PROD session only through the typed confirmation.
        details.environment = EnvironmentID::staging;
        // Going through STAGING first makes DEV a change from the value held just before.
        state.setDetails(details);
        details.environment = EnvironmentID::dev;
        state.setDetails(details);
        state.buildPreviewRows(w.state->inventory().sessions());
        const auto confirmation = state.importConfirmation(w.state->inventory().sessions());
        // Checked before it is read, because the result can be empty: with no protected session to
        // move there is no phrase to type.
        QVERIFY(confirmation);
        QCOMPARE(confirmation->phrase, QStringLiteral("PROD"));
    }

    // New sessions take the row's values and the shared details; the domain only for RDP, and
    // a row whose port was cleared gets 22 whatever the type.
    void newSessionsByType_data()
    {
        QTest::addColumn<SessionType>("type");
        QTest::addColumn<QString>("domain");
        QTest::addColumn<qint64>("port");
        // Both rows type the same domain, " CORP ". An empty expected domain therefore means that
        // it was left out, not that none was given.
        QTest::newRow("ssh ignores a typed domain") << SessionType::ssh << QString() << qint64(22);
        QTest::newRow("rdp keeps the trimmed domain") << SessionType::rdp << QStringLiteral("CORP") << qint64(3389);
    }
    void newSessionsByType()
    {
        QFETCH(SessionType, type);
        QFETCH(QString, domain);
        QFETCH(qint64, port);
        InventoryWindow w;
        SSHImageImportState state;
        state.selectSessionType(type);
        state.applyRecognitionResult({std::nullopt, {QStringLiteral("app01"), QStringLiteral("app02")}, 0, 0, std::nullopt});
        // Taken after the type is chosen, so the copy already carries that type's default port. A
        // copy made earlier would put the old port back when it is set.
        SSHImageImportState::Details details = state.details();
        details.username = QStringLiteral(" ops ");
        details.domain = QStringLiteral(" CORP ");
        details.subgroup = QStringLiteral(" web ");
        details.environment = EnvironmentID::staging;
        state.setDetails(details);
        state.buildPreviewRows(w.state->inventory().sessions());
        ImportPreviewRow cleared = state.previewRows()[1];
        cleared.portStr.clear();
        // A blank name counts as none, and the session is then named after its host, which the
        // loop below checks for both rows.
        cleared.displayName = QStringLiteral("  ");
        state.editRow(cleared, w.state->inventory().sessions());
        state.performImport(*w.state);
        QCOMPARE(*state.importSummary(), (ImportCounts{2, 0, 0, 0}));
        QCOMPARE(state.step(), ImageImportStep::result);

        QList<Session> created;
        for (const Session &session : w.state->inventory().sessions())
            if (session.host.startsWith(QStringLiteral("app")))
                created << session;
        QCOMPARE(created.size(), 2);
        // as_const keeps the loop from detaching the list, which Qt containers may do when
        // iterated while not const.
        for (const Session &session : std::as_const(created)) {
            QCOMPARE(session.name, session.host);
            QCOMPARE(session.username, QStringLiteral("ops"));
            QCOMPARE(session.type, type);
            QCOMPARE(session.colorHex, QStringLiteral("#4A90D9"));
            QCOMPARE(session.environment, EnvironmentID::staging);
            // The group is the name of the environment in capitals; it is not typed anywhere in
            // this test.
            QCOMPARE(session.group, QStringLiteral("STAGING"));
            QCOMPARE(session.subgroup, QStringLiteral("web"));
            QCOMPARE(session.domain, domain);
            QVERIFY(!session.isFavorite);
        }
        // Relies on the inventory giving app01 before app02: the first kept the shared port, the
        // second had its port cleared.
        QCOMPARE(created[0].port, port);
        QCOMPARE(created[1].port, 22);
    }
};

// The class has Q_OBJECT in a .cpp file, so the code moc generates for it is included at the end,
// once the class has been declared. Without it the class would not link.
OBRE_TEST(SessionImageImportTest)
#include "SessionImageImportTest.moc"
