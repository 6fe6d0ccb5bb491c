/*
 * Feeds canned probe output to the drill-down pages and checks what their widgets then show. Most
 * tests pair a data slot with a test slot: a row gives raw section texts plus the labels that must
 * and must not appear, the page is built from them, and the widget tree is searched by object name
 * and read back through the helpers at the top. Colours are read from dynamic properties the
 * widgets carry, while fill shapes and outlines are checked on rendered pixels. When
 * OBRE_SHOTS_DIR is set, the same pages are also saved as pictures, after their texts have been
 * checked, because taking a picture opens the raw output.
 */
#include "SaveShot.h"
#include "TestRegistry.h"
#include "monitoring/DashboardDrilldownService.h"
#include "monitoring/ui/drilldown/CpuDrilldownView.h"
#include "monitoring/ui/drilldown/DiskUsageScanSection.h"
#include "monitoring/ui/drilldown/DiskDrilldownView.h"
#include "monitoring/ui/drilldown/GpuDrilldownView.h"
#include "monitoring/ui/drilldown/RamDrilldownView.h"
#include "monitoring/ui/drilldown/ThermalsDrilldownView.h"
#include "platform/ui/FittedLabel.h"

#include <QTextLayout>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace obre;

namespace {

using Sections = QHash<QString, QString>;

// Wraps hand-written section texts, keyed by section name, with the current time as their date. No
// check here depends on that time.
DrilldownSections sectionsOf(const Sections &texts)
{
    return {texts, QDateTime::currentDateTimeUtc()};
}

DrilldownSections fixtureSections(const QString &name)
{
    QFile file(QStringLiteral(OBRE_MONITORING_FIXTURES "/") + name);
    // A fixture that can't be opened gives empty sections and no error, so the page built from it
    // shows its empty state instead of failing a test.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return DrilldownSections::parse(QString::fromUtf8(file.readAll()));
}

// Every text a user sees in the page (collapsed disclosures hide theirs), top to bottom.
QStringList shownTexts(QWidget *root)
{
    // The labels come in the order findChildren walks the tree, parents before children and
    // siblings as they were added. The ordered checks rely on that matching the order on the page.
    QStringList out;
    for (QLabel *label : root->findChildren<QLabel *>()) {
        // Visibility is judged relative to the root, so this works on a page that was never shown:
        // only a label hidden itself, or inside a hidden widget below the root, is skipped.
        if (!label->isVisibleTo(root))
            continue;
        // A label that shortens itself to fit holds the cut text in text(), which varies with
        // width and font. Taking the full text instead keeps the expectations independent of the
        // layout.
        QString text = label->text();
        if (const auto *elided = dynamic_cast<DDElidedLabel *>(label))
            text = elided->fullText();
        else if (const auto *fitted = dynamic_cast<FittedLabel *>(label))
            text = fitted->fullText();
        if (!text.isEmpty())
            out.append(text);
    }
    return out;
}

// The first expected text not found after the previous one; empty when all are there in order.
QString missingInOrder(const QStringList &shown, const QStringList &expected)
{
    // Matches the expected texts as a subsequence of whole labels. With A, B, A shown, expecting
    // A, A succeeds: the first is found at 0, the search resumes at 1 and finds the second at 2.
    // Other labels may lie between, and a repeated expectation needs a second label of its own.
    qsizetype at = 0;
    for (const QString &text : expected) {
        const qsizetype found = shown.indexOf(text, at);
        // The missing text itself is the failure signal, so an expected list must not hold an
        // empty text: returning that would read as success.
        if (found < 0)
            return text;
        at = found + 1;
    }
    return {};
}

// Checks that the expected texts appear in order and that none of the absent ones is a label. A
// failing QVERIFY2 leaves only this helper, so the calling test carries on with its next statement
// and is still reported as failed.
void checkTexts(QWidget *page, const QStringList &expected, const QStringList &absent)
{
    const QStringList shown = shownTexts(page);
    const QString missing = missingInOrder(shown, expected);
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("missing or out of order: \"%1\" in\n%2")
                                               .arg(missing, shown.join(QLatin1Char('\n')))));
    // Absence is also judged on whole labels: "sda1" counts as absent even though a label
    // "/dev/sda1" is shown.
    for (const QString &text : absent)
        QVERIFY2(!shown.contains(text), qPrintable(QStringLiteral("shown but should not be: ") + text));
}

// What a summary card shows, in a form whole cards can be compared in. The defaulted comparison
// covers all four fields, so a mismatch in any of them fails a QCOMPARE.
struct CardFace {
    QString title;
    QString value;
    QString tint;
    // The card's own mark for a placeholder value, read from its property and not deduced from the
    // text: "? used" is not a placeholder, while "No data" is.
    bool na;
    bool operator==(const CardFace &) const = default;
};

// Reads the cards in tree order, so first() is the leftmost tile of a page. The value is the
// label's drawn text, not its full text, which is why the tests compare short values here.
QList<CardFace> cards(QWidget *page)
{
    QList<CardFace> out;
    // Both labels are dereferenced unchecked: a widget named ddSummaryCard must contain a
    // ddCardTitle and a ddCardValue, or the test crashes.
    for (QWidget *card : page->findChildren<QWidget *>(QStringLiteral("ddSummaryCard")))
        out.append({card->findChild<QLabel *>(QStringLiteral("ddCardTitle"))->text(),
                    card->findChild<QLabel *>(QStringLiteral("ddCardValue"))->text(), card->property("tint").toString(),
                    card->property("na").toBool()});
    return out;
}

// Gives each bar row as "label=tint", so one list comparison covers which bars exist, their order
// and their colours.
QStringList barTints(QWidget *page)
{
    QStringList out;
    for (QWidget *bar : page->findChildren<QWidget *>(QStringLiteral("ddBarRow")))
        out.append(bar->findChild<QLabel *>(QStringLiteral("ddBarLabel"))->text() + QLatin1Char('=')
                   + bar->property("tint").toString());
    return out;
}

void expandRaw(QWidget *page)
{
    // Checks the first tool button inside each raw block, which opens it just as a user's click
    // would. A page without a raw block is left as it is.
    for (QWidget *raw : page->findChildren<QWidget *>(QStringLiteral("ddRaw")))
        raw->findChild<QToolButton *>()->setChecked(true);
}

// An SSH session on the loopback address, for the disk page and its scan section, which need a
// session to be built. The SSH type matters: a scan is refused for other session types.
Session sshSession()
{
    Session s;
    s.name = QStringLiteral("db1");
    s.host = QStringLiteral("127.0.0.1");
    s.port = 1;
    s.type = SessionType::ssh;
    return s;
}

} // namespace

// The drill-down pages fed fixture sections: what each page shows for what its probe
// printed, and the kit's few rules of its own.
class DrilldownPagesTest : public QObject {
    Q_OBJECT

    void shoot(DrilldownPage &page, const QString &name)
    {
        // Without the variable nothing is touched, so an ordinary run leaves the page as the
        // checks saw it. With it, the page is recoloured, resized and opened up, so text checks
        // have to come before this call.
        if (qEnvironmentVariableIsEmpty("OBRE_SHOTS_DIR"))
            return;
        // On the window's dark background, as in the application.
        QPalette palette = page.palette();
        palette.setColor(QPalette::Window, QColor(0x19, 0x1A, 0x1B));
        page.setPalette(palette);
        page.setAutoFillBackground(true);
        // The width is set first, because wrapped texts take a height that depends on it.
        page.resize(460, 1400);
        // The raw output has to be open before the height is measured, or the picture would cut it
        // off.
        expandRaw(&page);
        // Opening the raw blocks only marks the layout as out of date. Activating it now makes the
        // size hint below include them.
        page.widget()->layout()->activate();
        // The picture is as tall as the content, up to 3000 pixels; a page whose hint is 4200 is
        // cut at 3000.
        page.resize(460, std::min(3000, page.widget()->sizeHint().height()));
        test::saveShot(page, name);
    }

private slots:
    // Checks shared widgets on their own, without a page: the process colour, a summary card, a
    // process row and the raw output block.
    void kitRules()
    {
        // The process colour's thresholds are strict.
        QCOMPARE(ddProcessColor(0.71, DDColors::blue), DDColors::red);
        // Above 0.7 is red, above 0.4 is amber, and anything else keeps the colour passed in. So
        // 0.71 is red, exactly 0.7 is amber and exactly 0.4 stays blue.
        QCOMPARE(ddProcessColor(0.7, DDColors::blue), DDColors::amber);
        QCOMPARE(ddProcessColor(0.4, DDColors::blue), DDColors::blue);

        // A placeholder value is greyed; a card without a share or a sub-line shows neither.
        for (const bool na : {true, false}) {
            // The two nullopt values are the missing sub-line and the missing share, and the last
            // field marks the value as a placeholder. Both passes use the text "N/A", so the grey
            // must follow the flag and not the wording.
            std::unique_ptr<QWidget> card(makeSummaryCard({QStringLiteral("cpu"), QStringLiteral("Model"),
                                                           QStringLiteral("N/A"), std::nullopt, std::nullopt,
                                                           DDColors::blue, na}));
            const auto *value = card->findChild<QLabel *>(QStringLiteral("ddCardValue"));
            // QColor::name gives lower-case hex digits while the kit's colours are written in
            // capitals, and the comparison is case-sensitive, hence toUpper.
            QCOMPARE(value->palette().color(QPalette::WindowText).name(QColor::HexRgb).toUpper(),
                     na ? DDColors::tertiary : DDColors::primary);
            // Both parts must not exist at all; one that was created and then hidden would still
            // be found here.
            QVERIFY(!card->findChild<QWidget *>(QStringLiteral("ddBar")));
            QVERIFY(!card->findChild<QWidget *>(QStringLiteral("ddCardSub")));
        }

        // A row without RSS ends after the user; an empty metric shows none.
        ProcessUsageInfo proc;
        // The RSS is left unset on purpose: the row must then end after the user, with no dangling
        // separator.
        proc.pid = QStringLiteral("42");
        proc.user = QStringLiteral("root");
        proc.command = QStringLiteral("/usr/lib/a-very-long-command-name-that-cannot-fit --with --many --arguments");
        std::unique_ptr<QWidget> row(makeProcessRow({proc, QString(), 0.9, DDColors::blue}));
        // At 200 pixels the command can't fit, and the row has to be shown so that its label gets
        // a width and cuts its text. The ellipsis check further down depends on both.
        row->resize(200, 60);
        row->show();
        // The first text is the command, already covered by its own checks, so mid(1) skips it.
        // The full list also proves that nothing follows the user and that the empty metric adds
        // no label.
        QCOMPARE(shownTexts(row.get()).mid(1), (QStringList{QStringLiteral("PID 42"), QStringLiteral("·"),
                                                           QStringLiteral("root")}));
        // The share of 0.9 is above 0.7, so red replaces the blue passed in.
        QCOMPARE(row->property("color").toString(), DDColors::red);
        const auto *command = row->findChild<DDElidedLabel *>();
        // The command is cut at its end: the start of the path survives and an ellipsis has been
        // put in.
        QVERIFY(command->text().contains(QStringLiteral("…")));
        QVERIFY(command->text().startsWith(QStringLiteral("/usr")));

        // Raw output drops empty texts and starts collapsed.
        std::unique_ptr<QWidget> raw(makeRaw(DDRaw{{{QStringLiteral("lscpu"), QStringLiteral("x")},
                                                   {QStringLiteral("load avg"), QString()}}},
                                             false, {}));
        // While collapsed, only the heading counts as shown, as the sections' labels are hidden
        // below the root.
        QCOMPARE(shownTexts(raw.get()), QStringList{QStringLiteral("Raw Output")});
        raw->findChild<QToolButton *>()->setChecked(true);
        // Once open, the section name appears in capitals above its text. "load avg" had an empty
        // text, so neither its name nor a blank block shows up.
        QCOMPARE(shownTexts(raw.get()),
                 (QStringList{QStringLiteral("Raw Output"), QStringLiteral("LSCPU"), QStringLiteral("x")}));
        // The raw text is in the pages' own 9-point face, like every other text of the kit.
        QCOMPARE(raw->findChild<QLabel *>(QStringLiteral("ddRawText"))->font(), monitoringFont(9));
    }

    // A label and value row keeps its label column exactly as wide as asked and wraps a long
    // value onto more lines, one without spaces included, never cutting it at the row's edge.
    void kvRowWrapsItsValue_data()
    {
        // One value has spaces to break at and the other has none, so the second passes only if
        // the label can break inside a word.
        QTest::addColumn<QString>("value");
        QTest::newRow("words") << QStringLiteral("fpu vme de pse tsc msr pae mce cx8 apic sep mtrr pge mca cmov pat");
        QTest::newRow("one long token") << QStringLiteral("/dev/disk/by-id/nvme-Samsung_SSD_980_PRO_2TB_S69ENF0R123456X");
    }

    void kvRowWrapsItsValue()
    {
        QFETCH(QString, value);
        // The row sits in a column above a stretch, which takes up the spare height. Without it
        // the row itself could be stretched towards 400 pixels, and the height checks would say
        // nothing about wrapping.
        QWidget holder;
        auto *column = new QVBoxLayout(&holder);
        column->setContentsMargins(0, 0, 0, 0);
        QWidget *row = makeKVRow({QStringLiteral("Device"), value, 90});
        column->addWidget(row);
        column->addStretch();
        holder.resize(260, 400);
        holder.show();
        // Sizes are final only once the window is exposed, so the geometry is read after this.
        QVERIFY(QTest::qWaitForWindowExposed(&holder));
        auto *label = row->findChild<QLabel *>(QStringLiteral("ddKVLabel"));
        auto *shown = row->findChild<QLabel *>(QStringLiteral("ddKVValue"));
        QCOMPARE(label->width(), 90);
        QCOMPARE(shown->text(), value);
        // Keeps the value clear of the row's right margin of 12, with a pixel to spare. In a row
        // 260 wide the right edge must be below 249, so 248 at most.
        QVERIFY2(shown->geometry().right() < row->width() - 12 + 1, qPrintable(QString::number(shown->geometry().right())));
        // Proves that the value wrapped: with a font 15 pixels high the label must be taller than
        // 28, which a single line can't reach.
        QVERIFY(shown->height() > 2 * QFontMetrics(shown->font()).height() - 2);
        // Every character is on screen: the text's lines, as wide as the label, hold all of it.
        QTextLayout layout(value, shown->font());
        QTextOption option;
        // Breaks between words where it can and inside a word where it must. The reference layout
        // has to wrap like this, or the long token would stay on one line and the height needed
        // would come out too small.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        qreal height = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // Lays the text out again at the width the label really has, adding up the line
            // heights to get the height the whole value needs.
            line.setLineWidth(shown->contentsRect().width());
            height += line.height();
        }
        layout.endLayout();
        // The needed height is truncated to whole pixels, so a fraction of a pixel from the font
        // metrics doesn't fail the check.
        QVERIFY2(shown->height() >= int(height), qPrintable(QStringLiteral("%1 < %2").arg(shown->height()).arg(height)));
    }

    // A bar row's and a process row's fill ends at its share of the track, and a share above
    // one fills the track exactly: the fill's rounded end stays inside the track's, never
    // cut square by the row's edge. A summary card's bar takes its share as given.
    void barsFillTheirShare_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("fraction");
        // 0.5 checks where a fill ends and 1.2 checks the limit at a full track. The card appears
        // only with 0.5, since it isn't expected to limit its share.
        QTest::newRow("bar row, half") << QStringLiteral("bar") << 0.5;
        QTest::newRow("bar row, over full") << QStringLiteral("bar") << 1.2;
        QTest::newRow("process row, half") << QStringLiteral("process") << 0.5;
        QTest::newRow("process row, over full") << QStringLiteral("process") << 1.2;
        QTest::newRow("summary card, half") << QStringLiteral("card") << 0.5;
    }

    void barsFillTheirShare()
    {
        QFETCH(QString, kind);
        QFETCH(double, fraction);
        const QString tint = QStringLiteral("#00FF00"); // below the process thresholds only at 0.5
        std::unique_ptr<QWidget> row;
        if (kind == u"bar")
            row.reset(makeBarRow({QStringLiteral("Use"), QStringLiteral("50%"), fraction, tint}));
        else if (kind == u"process")
            row.reset(makeProcessRow({ProcessUsageInfo{}, QString(), fraction, tint}));
        else
            row.reset(makeSummaryCard({QStringLiteral("cpu"), QStringLiteral("Use"), QStringLiteral("50%"),
                                       std::nullopt, fraction, tint, false}));
        // The row gets the height it asks for and a width of 224, which leaves the bar the 200
        // pixels or more required below.
        row->resize(224, row->sizeHint().height());
        row->show();
        QVERIFY(QTest::qWaitForWindowExposed(row.get()));
        auto *bar = dynamic_cast<DDBar *>(row->findChild<QWidget *>(QStringLiteral("ddBar")));
        // Checks both that the widget exists and that it is a DDBar: dynamic_cast gives null in
        // either case.
        QVERIFY(bar);
        // Keeps the sample points well away from the end of the fill. On 200 pixels a half fill
        // ends at 100, with samples at 50 and 150.
        QVERIFY(bar->width() >= 200);
        QImage image(bar->size(), QImage::Format_ARGB32);
        image.fill(Qt::black);
        // Empty render flags leave out the window background that render() draws by default, so
        // whatever the bar doesn't paint stays black and its rounded corners can be told from its
        // body.
        bar->render(&image, {}, {}, QWidget::RenderFlags());
        const int mid = image.height() / 2;
        // The fill (green, or red for a busy process) is vivid; the grey track is not.
        const auto filled = [&](int x, int y) { return image.pixelColor(x, y).hsvSaturation() > 150; };
        const auto name = [&](int x, int y) { return qPrintable(image.pixelColor(x, y).name(QColor::HexArgb)); };
        // A quarter of the way along lies inside the fill for both shares, so this also catches a
        // bar that draws no fill at all.
        QVERIFY2(filled(image.width() / 4, mid), name(image.width() / 4, mid));
        // For a half share, three quarters of the way along must show the bare track. The checks
        // after this concern a full track only.
        if (fraction < 1) {
            QVERIFY2(!filled(image.width() * 3 / 4, mid), name(image.width() * 3 / 4, mid));
            return;
        }
        // Three pixels from the end, at mid height, the rounded end is still at full width, so the
        // fill must reach this far. Together with the corner check below, this pins it to exactly
        // the track's length.
        QVERIFY2(filled(image.width() - 3, mid), name(image.width() - 3, mid));
        // The top pixel of the last column lies outside the rounded end of a fill that fits the
        // track: it is darker on the black ground than the top of the bar's middle.
        QVERIFY2(image.pixelColor(image.width() - 1, 0).value() + 20 < image.pixelColor(image.width() / 2, 0).value(),
                 name(image.width() - 1, 0));
    }

    // A card's value keeps to two lines, its sub-line to one: each shrinks to its floor
    // (72 % of 14 points, 80 % of 9) before its end gives way to an ellipsis.
    void summaryCardFitsItsTexts_data()
    {
        // The last three columns say what must happen to the texts: whether the value drops below
        // its 14 points, and whether the value and the sub-line end in an ellipsis.
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("sub");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("valueShrinks");
        QTest::addColumn<bool>("valueElided");
        QTest::addColumn<bool>("subElided");
        // The plain literals land in QString columns because Qt Test stores a const char pointer
        // as a QString.
        QTest::newRow("fits") << "8C / 16T" << "2 threads/core" << 220 << false << false << false;
        // Shrinking alone must be enough here: the smaller value fits on two lines, so no ellipsis
        // is allowed.
        QTest::newRow("two lines shrink")
            << "Intel Xeon Platinum 8375C Ice Lake" << "1m · 5m · 15m" << 150 << true << false << false;
        QTest::newRow("too long for two lines")
            << "AMD EPYC 7R13 Processor with a very long marketing name that never ends here"
            << "a sub-line far too long for one line of a narrow tile" << 130 << true << true << true;
        // A word wider than the tile breaks inside itself rather than running past the edge uncut.
        QTest::newRow("word wider than the tile")
            << "Supercalifragilisticexpialidocious 8C" << "1m" << 130 << true << false << false;
    }

    void summaryCardFitsItsTexts()
    {
        QFETCH(QString, value);
        QFETCH(QString, sub);
        QFETCH(int, width);
        std::unique_ptr<QWidget> card(makeSummaryCard({QStringLiteral("cpu"), QStringLiteral("Processor"), value, sub,
                                                       std::nullopt, DDColors::blue, false}));
        // heightForWidth gives -1 when the layout doesn't tie height to width, and a fixed 120 is
        // used then.
        card->resize(width, card->heightForWidth(width) > 0 ? card->heightForWidth(width) : 120);
        card->show();
        // Forces the layout to run at once, so both labels have their final width and have fitted
        // their texts before they are read.
        card->layout()->activate();
        auto *shown = card->findChild<FittedLabel *>(QStringLiteral("ddCardValue"));
        auto *line = card->findChild<FittedLabel *>(QStringLiteral("ddCardSub"));
        QVERIFY(shown && line);
        // Fitting changes only what is drawn; the full value must still be available from the
        // label.
        QCOMPARE(shown->fullText(), value);
        QFETCH(bool, valueShrinks);
        QFETCH(bool, valueElided);
        QFETCH(bool, subElided);
        QCOMPARE(shown->fittedSize() < 14, valueShrinks);
        // The floors in whole points: 14 × 0.72 = 10.08 gives 10 for the value, and 9 × 0.8 = 7.2
        // gives 7 for the sub-line.
        QVERIFY(shown->fittedSize() >= qRound(14 * 0.72));
        QVERIFY(line->fittedSize() >= qRound(9 * 0.8));
        // Measured with the label's current font, the one it shrank to; metrics for 14 points
        // would allow too much height.
        const QFontMetricsF metrics(shown->font());
        QVERIFY2(shown->height() <= std::ceil(metrics.lineSpacing() * 2) + 1, qPrintable(shown->text()));
        // The label puts its own line breaks into text(), so each drawn line is measured
        // separately against the label's width.
        for (const QString &shownLine : shown->text().split(u'\n'))
            QVERIFY2(metrics.horizontalAdvance(shownLine) <= shown->width(), qPrintable(shownLine));
        QCOMPARE(shown->text().endsWith(QStringLiteral("…")), valueElided);
        QCOMPARE(line->text().endsWith(QStringLiteral("…")), subElided);
        // The sub-line may shrink or be cut but must not wrap onto a second line.
        QCOMPARE(line->text().contains(u'\n'), false);
    }

    // Each row gives section texts, the labels expected in page order, and labels that must not
    // show. The raw output is collapsed in these checks, so a text that occurs only there counts
    // as absent.
    void cpuPage_data()
    {
        QTest::addColumn<Sections>("sections");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("absent");
        QTest::newRow("empty") << Sections{}
                               << QStringList{"PROCESSOR", "Unknown", "CORES", "N/A", "FREQUENCY", "N/A", "LOAD", "N/A",
                                              "PROCESSOR DETAILS", "lscpu", "CPU info unavailable", "Source: lscpu",
                                              "Raw Output"}
                               << QStringList{"INSTRUCTION SET EXTENSIONS", "LOAD & PRESSURE", "TOP PROCESSES BY CPU",
                                              "PER-CORE USAGE"};
        // Values are derived, not copied: mpstat's last column is idle time, so 98.50 reads as
        // 1.5% and 12.00 as 88.0%. Of the processes, 0.06 rounds to 0.1% and is listed while 0.05
        // is dropped. One socket of 8 cores with 16 CPUs gives "8C / 16T". The joined flag list
        // stays hidden until "All flags (4)" is opened, and only the "some" line of the pressure
        // text is shown.
        QTest::newRow("full")
            << Sections{{"CPU_INFO", "Vendor ID: GenuineIntel\nModel name: Intel(R) Xeon(R) Gold 6230 CPU @ 2.10GHz\n"
                                     "Socket(s): 1\nCore(s) per socket: 8\nThread(s) per core: 2\nCPU(s): 16\n"
                                     "Flags: fpu sse4_2 avx2 aes"},
                        {"CPU_LOAD", "0.52 0.58 0.59 1/389 12345"},
                        {"CPU_PRESSURE", "some avg10=0.00 avg60=0.01\nfull avg10=0.00"},
                        {"CPU_PROCS", "USER PID %CPU %MEM VSZ RSS TTY STAT START TIME COMMAND\n"
                                      "root 1 40.0 0.1 1000 2048 ? S 10:00 0:01 busy\n"
                                      "root 2 0.05 0.1 1000 2048 ? S 10:00 0:01 idle-one\n"
                                      "root 3 0.06 0.1 1000 2048 ? S 10:00 0:01 barely"},
                        {"CPU_MPSTAT", "10:00:01 all 1 0 0 0 0 0 0 0 0 98.50\n10:00:01 3 1 0 0 0 0 0 0 0 0 12.00"}}
            << QStringList{"Intel Xeon Gold 6230", "8C / 16T", "2 threads/core", "0.52  0.58  0.59", "1m · 5m · 15m",
                           "Vendor", "GenuineIntel", "Sockets", "1", "Logical CPUs", "16",
                           "INSTRUCTION SET EXTENSIONS", "AES", "AVX2", "SSE4_2", "All flags (4)",
                           "LOAD & PRESSURE", "1 min avg", "0.52", "15 min avg", "0.59", "PSI",
                           "some avg10=0.00 avg60=0.01", "TOP PROCESSES BY CPU", "busy", "40.0%", "barely", "0.1%",
                           "PER-CORE USAGE", "All", "1.5%", "CPU 3", "88.0%", "Raw Output"}
            << QStringList{"CPU info unavailable", "idle-one", "full avg10=0.00", "aes · avx2 · fpu · sse4_2"};
        // One load figure is enough for the card but not for the three averages, so their caption
        // and rows are missing. Flags alone don't count as CPU details, and since both are already
        // drawn as priority flags, no "All flags" entry is offered.
        QTest::newRow("pressure without load, priority flags only")
            << Sections{{"CPU_INFO", "Flags: avx2 aes"}, {"CPU_PRESSURE", "some avg10=1.00"}, {"CPU_LOAD", "0.52"}}
            << QStringList{"0.52", "CPU info unavailable", "AES", "AVX2", "LOAD & PRESSURE", "PSI", "some avg10=1.00"}
            << QStringList{"1m · 5m · 15m", "1 min avg", "All flags (2)"};
        // The socket count is the largest signed 64-bit number, and four times that would wrap
        // around to -4. The card must notice this and fall back to the plain CPU count.
        QTest::newRow("sockets times cores past the counter")
            << Sections{{"CPU_INFO", "Socket(s): 9223372036854775807\nCore(s) per socket: 4\nCPU(s): 16"}}
            << QStringList{"16 CPUs"} << QStringList{"-4C / 16T"};
    }

    void cpuPage()
    {
        QFETCH(Sections, sections);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, absent);
        CpuDrilldownView page(sectionsOf(sections));
        checkTexts(&page, expected, absent);
        // Names the picture after the data row with spaces turned into hyphens, so every row gets
        // a file of its own.
        shoot(page, QStringLiteral("drilldown-cpu-") + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')));
    }

    void cpuTintsAndRedrawKeepsDisclosures()
    {
        // Idle values of 98.50, 12.00 and 35.00 mean 1.5, 88 and 65 percent in use, one for each
        // tint: blue, red above 85 and amber above 60.
        CpuDrilldownView page(sectionsOf({{"CPU_MPSTAT", "t all 0 0 0 0 0 0 0 0 0 98.50\nt 3 0 0 0 0 0 0 0 0 0 12.00\n"
                                                         "t 4 0 0 0 0 0 0 0 0 0 35.00"},
                                          {"CPU_INFO", "Model name: X\nFlags: fpu avx2"}}));
        QCOMPARE(barTints(&page), (QStringList{"All=" + DDColors::blue, "CPU 3=" + DDColors::red, "CPU 4=" + DDColors::amber}));
        QCOMPARE(cards(&page).first(), (CardFace{"PROCESSOR", "X", DDColors::blue, false}));
        // The user's open flags and raw output stay open when new sections arrive.
        page.findChild<QLabel *>(QStringLiteral("cpuAllFlagsLabel"))->parentWidget()->findChild<QToolButton *>()->setChecked(true);
        expandRaw(&page);
        // New sections rebuild the page's content. This set has another model and no mpstat text,
        // but the same flags, so the opened flag list has something to show again.
        page.setSections(sectionsOf({{"CPU_INFO", "Model name: Y\nFlags: fpu avx2"}}));
        checkTexts(&page, {"avx2 · fpu", "LSCPU"}, {});
        // filter() counts each label containing the text, so exactly one means the redraw replaced
        // the old flag list and didn't add a second one.
        QCOMPARE(shownTexts(&page).filter(QStringLiteral("avx2 · fpu")).size(), 1);
    }

    // Twelve CPUs at most, in the order listed; a use of exactly 85 or 60 stays in the tint below.
    void cpuPerCoreRowsStopAtTwelve()
    {
        QStringList lines;
        // CPU 0 is idle for 15, so exactly 85 in use and amber, not red. CPU 1 is idle for 40, so
        // exactly 60 and blue, not amber. The rest are at 50.
        for (int cpu = 0; cpu < 20; ++cpu)
            lines << QStringLiteral("t %1 0 0 0 0 0 0 0 0 0 %2").arg(cpu).arg(cpu == 0 ? "15.00" : cpu == 1 ? "40.00" : "50.00");
        CpuDrilldownView page(sectionsOf({{"CPU_MPSTAT", lines.join(QLatin1Char('\n'))}}));
        QStringList expected{"CPU 0=" + DDColors::amber, "CPU 1=" + DDColors::blue};
        // CPUs 12 to 19 are in the input but not in this list, and since whole lists are compared,
        // a thirteenth bar would fail the test.
        for (int cpu = 2; cpu < 12; ++cpu)
            expected << QStringLiteral("CPU %1=").arg(cpu) + DDColors::blue;
        QCOMPARE(barTints(&page), expected);
    }

    // Bars of the busiest processes are scaled to the busiest one (to 1 % at least); ten at most,
    // in the order listed.
    void cpuProcessBars_data()
    {
        QTest::addColumn<QList<double>>("percents");
        QTest::addColumn<QStringList>("colours"); // of the rows shown, in order
        // Divided by the largest, the shares are 1, 0.75 and 0.25, so the first two pass 0.7 and
        // turn red while the last keeps its blue.
        QTest::newRow("scaled to the busiest") << QList<double>{40, 30, 10}
                                               << QStringList{DDColors::red, DDColors::red, DDColors::blue};
        // Measured against 1 percent the share is 0.3 and stays blue. Measured against itself it
        // would be 1, and a nearly idle process would turn red.
        QTest::newRow("scaled to one percent at least") << QList<double>{0.3} << QStringList{DDColors::blue};
        // The eleventh process, at 90, must neither appear nor set the scale. If it did set it,
        // the others would have a share of 1/90 and be blue, not red.
        QTest::newRow("the first ten") << QList<double>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 90}
                                       << QStringList(10, DDColors::red);
    }
    void cpuProcessBars()
    {
        QFETCH(QList<double>, percents);
        QFETCH(QStringList, colours);
        QString procs = "USER PID %CPU %MEM VSZ RSS TTY STAT START TIME COMMAND";
        // arg() replaces both places of the lowest marker, so the number serves as the PID and as
        // the end of the command name.
        for (qsizetype i = 0; i < percents.size(); ++i)
            procs += QString("\nroot %1 %2 0.1 1000 2048 ? S 10:00 0:01 p%1").arg(i + 1).arg(percents[i]);
        CpuDrilldownView page(sectionsOf({{"CPU_PROCS", procs}}));
        QStringList shown;
        for (QWidget *row : page.findChildren<QWidget *>(QStringLiteral("ddProcessRow")))
            shown << row->property("color").toString();
        QCOMPARE(shown, colours);
    }

    void ramPage_data()
    {
        QTest::addColumn<Sections>("sections");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("absent");
        QTest::newRow("empty") << Sections{}
                               << QStringList{"USED", "N/A", "of N/A", "AVAILABLE", "CACHE", "SWAP", "None",
                                              "MEMORY BREAKDOWN", "Memory stats unavailable", "/PROC/MEMINFO DETAILS",
                                              "PHYSICAL RAM MODULES", "RAM module details require dmidecode / root",
                                              "Run as root or install dmidecode to see DIMM info", "Raw Output"}
                               << QStringList{"TOP PROCESSES BY MEMORY", "NUMA TOPOLOGY"};
        // Used is total minus available, 16309820 - 8154910 kB, which is 7.8 GB like the available
        // figure. Zero sizes read "None" while the huge page count stays "0". The empty slot
        // DIMM_A1 isn't drawn but still takes number 1, so the modules are slots 2 and 3. The NUMA
        // text skips its blank line and stops after eight lines, the last being "8".
        QTest::newRow("meminfo, modules, numa")
            << Sections{{"RAM_MEMINFO", "MemTotal: 16309820 kB\nMemFree: 1000 kB\nMemAvailable: 8154910 kB\n"
                                        "Buffers: 2048 kB\nCached: 512 kB\nSwapTotal: 0 kB\nSwapFree: 0 kB\n"
                                        "HugePages_Total: 0\nHugepagesize: 2048 kB\nDirty: 0 kB\nWriteback: 12 kB\n"
                                        "Committed_AS: abc"},
                        {"RAM_DIMM", "Locator: DIMM_A1\nSize: No Module Installed\nLocator: DIMM_A2\nSize: 16 GB\n"
                                     "Type: DDR4\nSpeed: 3200 MT/s\nPart Number: M393A2K43DB3-CWE\n"
                                     "Locator: DIMM_B1\nSize: 8 GB\nManufacturer: Samsung\nSpeed: 2666 MT/s"},
                        {"RAM_NUMA", "available: 1 nodes (0)\n\nnode 0 cpus: 0 1\n3\n4\n5\n6\n7\n8\n9\n10"},
                        {"RAM_PROCS", "USER PID %CPU %MEM VSZ RSS TTY STAT START TIME COMMAND\n"
                                      "pg 7 1.0 40.0 1 4096 ? S 1 1 postgres\npg 8 1.0 0.05 1 1 ? S 1 1 tiny"}}
            << QStringList{"7.8 GB", "of 15.6 GB", "7.8 GB", "None", "MEMORY BREAKDOWN", "Used", "Cache", "Buffers",
                           "MemTotal", "15.6 GB", "Cached", "512 KB", "SwapTotal", "None", "SwapFree", "None",
                           "HugePages", "0", "HugePage Size", "2.0 MB", "Dirty", "None", "Writeback", "12 KB",
                           "TOP PROCESSES BY MEMORY", "postgres", "40.0%", "PHYSICAL RAM MODULES", "Slot 2",
                           "DDR4", "16 GB", "M393A2K43DB3-CWE", "Slot 3", "8 GB", "Samsung · 2666 MT/s",
                           "NUMA TOPOLOGY", "available: 1 nodes (0)", "8", "Raw Output"}
            << QStringList{"Memory stats unavailable", "Slot 1", "tiny", "9", "Committed_AS"};
        // Each module's size equals its number, so "9 GB" among the absent texts shows that the
        // ninth module is missing itself, not just its slot title. Eight are drawn at most.
        QString tenDevices;
        for (int i = 1; i <= 10; ++i)
            tenDevices += QStringLiteral("Locator: DIMM_%1\nSize: %1 GB\n").arg(i);
        QTest::newRow("ten modules") << Sections{{"RAM_DIMM", tenDevices}}
                                     << QStringList{"Slot 1", "Slot 8", "8 GB"}
                                     << QStringList{"Slot 9", "9 GB", "Slot 10"};
    }

    void ramPage()
    {
        QFETCH(Sections, sections);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, absent);
        RamDrilldownView page(sectionsOf(sections));
        checkTexts(&page, expected, absent);
        shoot(page, QStringLiteral("drilldown-ram-") + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')));
    }

    // Each /proc/meminfo row explains itself in its tooltip; rows come in the table's order,
    // whatever order the file gives, and a key the file lacks has no row.
    void ramDetailRowsCarryTheirHelp()
    {
        // The keys are given roughly in reverse, so a page that followed the file's order would
        // fail. Committed_AS is present but isn't in the page's table and gets no row.
        RamDrilldownView page(sectionsOf(
            {{"RAM_MEMINFO", "Writeback: 0 kB\nDirty: 0 kB\nHugepagesize: 2048 kB\nHugePages_Total: 0\n"
                             "SwapFree: 0 kB\nSwapTotal: 0 kB\nBuffers: 1 kB\nCached: 1 kB\nMemAvailable: 1 kB\n"
                             "MemTotal: 2 kB\nCommitted_AS: 5 kB"}}));
        QStringList rows;
        for (QWidget *row : page.findChildren<QWidget *>(QStringLiteral("ddKVRow")))
            rows << row->findChild<QLabel *>(QStringLiteral("ddKVLabel"))->text() + " | " + row->toolTip();
        // The whole list is compared, so an extra label and value row anywhere on the page would
        // fail as well.
        QCOMPARE(rows, (QStringList{
                           "MemTotal | Total installed physical RAM",
                           "MemAvailable | Estimate of memory available without swapping",
                           "Cached | Disk cache — reclaimable under memory pressure",
                           "Buffers | Kernel I/O buffer memory",
                           "SwapTotal | Total swap space configured",
                           "SwapFree | Unused swap space",
                           "HugePages | Number of huge pages allocated",
                           "HugePage Size | Size of each huge page",
                           "Dirty | Memory waiting to be written to disk",
                           "Writeback | Memory actively being written to disk",
                       }));
    }

    void ramUsedTint_data()
    {
        QTest::addColumn<QString>("available");
        QTest::addColumn<QString>("tint");
        // Used share is (100 - available) / 100. Above 0.9 is red and above 0.75 amber, both
        // strictly: 10 available is exactly 0.9 and still amber, 25 is exactly 0.75 and stays
        // teal.
        QTest::newRow("0.8") << "20" << DDColors::amber;
        QTest::newRow("0.9 exactly") << "10" << DDColors::amber;
        QTest::newRow("0.95") << "5" << DDColors::red;
        QTest::newRow("0.75 exactly") << "25" << DDColors::teal;
    }

    void ramUsedTint()
    {
        QFETCH(QString, available);
        QFETCH(QString, tint);
        RamDrilldownView page(sectionsOf({{"RAM_MEMINFO", "MemTotal: 100 kB\nMemAvailable: " + available + " kB"}}));
        // The card and the breakdown's bar show the same figure, so they must agree on its colour.
        QCOMPARE(cards(&page).first().tint, tint);
        QCOMPARE(barTints(&page).first(), "Used=" + tint);
    }

    // In the full row, nvme0n1 is reported as rotating and is still expected as NVMe, so the
    // device name outranks that flag; sda becomes HDD by it. The optical drive sr0 is of type rom
    // and isn't counted, leaving 3 disks. The proc mount is only counted in its group's title,
    // because that group starts collapsed.
    void diskPage_data()
    {
        QTest::addColumn<Sections>("sections");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("absent");
        QTest::newRow("empty") << Sections{}
                               << QStringList{"/ ROOT", "N/A", "PHYSICAL", "N/A", "CONTAINERS", "None", "RAID", "No data",
                                              "PHYSICAL DISKS", "lsblk not available or no disks detected",
                                              "LOCAL MOUNTS", "No local mounts found", "CONTAINER RUNTIME DISK",
                                              "Docker not available on this host", "DISK USAGE SCAN", "du -xhd1 /",
                                              "Analyze top-level disk usage.\nRuns du on /. May take up to 30 s.",
                                              "Raw Output"}
                               << QStringList{"ROOT FILESYSTEM (/)", "RAID / MD DEVICES", "NETWORK"};
        QString overlays;
        // Seven overlays are two more than the group draws: numbers 0 to 4 appear, while 5 and 6
        // are counted in "+ 2 more overlay mounts".
        for (int i = 0; i < 7; ++i)
            overlays += QStringLiteral("overlay overlay 100 10 90 10% /var/lib/docker/overlay2/%1/merged\n").arg(i);
        // The probe's df names each mount's type.
        QTest::newRow("full")
            << Sections{{"DISK_ROOT", "Filesystem 1024-blocks Used Available Capacity Mounted on\n"
                                      "/dev/nvme0n1p2 1000000 901000 99000 91% /"},
                        {"DISK_MOUNTS", "Filesystem Type 1024-blocks Used Available Capacity Mounted on\n"
                                        "/dev/nvme0n1p2 ext4 1000000 901000 99000 91% /\n"
                                        "server:/export nfs4 2000000 1000000 1000000 50% /mnt/share\n"
                                        + overlays + "proc proc 0 0 0 - /proc"},
                        {"DISK_LSBLK", "NAME SIZE MODEL TYPE ROTA\nnvme0n1 1.8T Samsung disk 1\nnvme1n1 1.8T Samsung disk 0\n"
                                       "sda 4T WDC disk 1\nsr0 1024M DVD rom 1"},
                        {"DISK_RAID", "Personalities : [raid1]\nmd0 : active raid1 sda1[0] sdb1[1]"},
                        {"DISK_CTNR", "TYPE TOTAL\n\nImages 5"}}
            << QStringList{"91% used", "3 disks", "NVMe, NVMe, HDD", "7 overlays", "Array detected",
                           "ROOT FILESYSTEM (/)", "Device", "/dev/nvme0n1p2", "Usage", "91.0%", "PHYSICAL DISKS",
                           "NVMe", "nvme0n1", "HDD", "sda", "LOCAL MOUNTS", "/", "NETWORK", "/mnt/share",
                           "CONTAINER/OVERLAY", "/var/lib/docker/overlay2/4/merged", "+ 2 more overlay mounts",
                           "System/pseudo mounts (1)", "TYPE TOTAL", "Images 5", "RAID / MD DEVICES",
                           "md0 : active raid1 sda1[0] sdb1[1]", "DISK USAGE SCAN"}
            << QStringList{"sr0", "/var/lib/docker/overlay2/5/merged", "/proc", "Docker not available on this host"};
        // Non-empty sections can still mean nothing is there: Docker's refusal must not be shown
        // as disk figures, and an mdstat text without an array line must not open the RAID
        // section.
        QTest::newRow("docker missing, mdstat without arrays")
            << Sections{{"DISK_CTNR", "docker not available"}, {"DISK_RAID", "Personalities : [raid1]\nunused devices: <none>"}}
            << QStringList{"None", "Docker not available on this host"} << QStringList{"RAID / MD DEVICES", "Array detected"};
    }

    void diskPage()
    {
        QFETCH(Sections, sections);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, absent);
        // The page is given a pointer to the service, so the service is declared first: locals are
        // destroyed in reverse order, and it outlives the page.
        DashboardDrilldownService service(HostProbeEnvironment{});
        DiskDrilldownView page(sshSession(), sectionsOf(sections), &service);
        checkTexts(&page, expected, absent);
        shoot(page, QStringLiteral("drilldown-disk-") + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')));
        // Only the full row has a root filesystem. At 91% used, its tile, the first one, must be
        // red.
        if (sections.contains("DISK_ROOT"))
            QCOMPARE(cards(&page).first().tint, DDColors::red);
    }

    // One disk and one overlay are counted without a plural; a root whose use is unknown reads
    // "? used" in the plain indigo, with no usage bar. The tiles stand in their fixed order.
    void diskTilesSingularAndUnknownUse()
    {
        DashboardDrilldownService service(HostProbeEnvironment{});
        DiskDrilldownView page(
            sshSession(),
            sectionsOf({{"DISK_ROOT", "Filesystem 1024-blocks Used Available Capacity Mounted on\n/dev/sda1 1000 - - - /"},
                        {"DISK_LSBLK", "NAME SIZE MODEL TYPE ROTA\nsda 1T Crucial disk 0\nsda1 1T Crucial part 0"},
                        {"DISK_MOUNTS", "Filesystem Type 1024-blocks Used Available Capacity Mounted on\n"
                                        "overlay overlay 100 10 90 10% /var/lib/docker/overlay2/a/merged"}}),
            &service);
        // The partition sda1 has type part, so it isn't counted as a second disk. The dashes in
        // the root line leave its usage unknown, yet the tile isn't marked as a placeholder
        // because the filesystem itself was found.
        const QList<CardFace> faces = cards(&page);
        QCOMPARE(faces.size(), 4);
        QCOMPARE(faces[0].value, QStringLiteral("? used"));
        QCOMPARE(faces[0].tint, QStringLiteral("#6366F1"));
        QVERIFY(!faces[0].na);
        QCOMPARE(faces[1].value, QStringLiteral("1 disk"));
        QCOMPARE(faces[1].tint, QStringLiteral("#60A5FA"));
        QCOMPARE(faces[2].value, QStringLiteral("1 overlay"));
        QCOMPARE(faces[2].tint, QStringLiteral("#FB923C"));
        QCOMPARE(faces[3].value, QStringLiteral("No data"));
        QVERIFY(faces[3].na);
        // "SSD" is expected twice: first as the disks tile's sub-line, then in the disk's own row.
        checkTexts(&page, {"? used", "SSD", "ROOT FILESYSTEM (/)", "/dev/sda1", "PHYSICAL DISKS", "SSD", "sda", "Crucial"},
                   {"sda1", "Usage"});
        // An unknown use draws no bar at all, where an empty one could be taken for 0%.
        QCOMPARE(barTints(&page), QStringList());
    }

    // The container group draws five mounts and counts the rest; the system group names all
    // of its mounts and lists the first twenty once opened.
    // The scan prompt's button lies on "#191A1B" inside an outline 0.8 points wide: its edge pixel
    // is "#34373F" at 80 % over the fill, not a whole pixel of it.
    void diskScanButtonOutline()
    {
        DashboardDrilldownService service(HostProbeEnvironment{});
        DiskUsageScanSection section(sshSession(), &service);
        section.resize(460, 200);
        section.show();
        auto *button = section.findChild<QPushButton *>(QStringLiteral("diskUsageScan"));
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("Scan Disk Usage"));
        // Renders the button into an image, so the outline is checked as drawn and not as declared
        // in a style.
        const QImage face = button->grab().toImage();
        // The expected edge holds only at one image pixel per point; on a scaled display the
        // 0.8-point line would cover its pixels differently, so such a run stops here.
        QCOMPARE(face.devicePixelRatio(), 1.0);
        const QColor edge = face.pixelColor(0, face.height() / 2);
        // How far from the fill towards the line, in the rasteriser's coverage steps.
        const auto share = [](int seen, int line, int fill) { return double(seen - fill) / (line - fill); };
        // Red runs from 0x19 (25) in the fill to 0x34 (52) in the line, so 80 % cover gives about
        // 47 and a share of 22 / 27, or 0.81. A line covering the whole pixel would give 1 and
        // fail. Each channel is checked on its own.
        for (const double part : {share(edge.red(), 0x34, 0x19), share(edge.green(), 0x37, 0x1A), share(edge.blue(), 0x3F, 0x1B)})
            QVERIFY2(part > 0.6 && part < 0.9, qPrintable(edge.name()));
        // Two pixels in, the plain fill must be back, so the outline doesn't spread inwards.
        QCOMPARE(face.pixelColor(2, face.height() / 2).name(), QStringLiteral("#191a1b"));
    }

    // Only an SSH host can be scanned: on any other session the button leaves the prompt.
    void diskScanOnlyStartsOnSshHosts()
    {
        DashboardDrilldownService service(HostProbeEnvironment{});
        Session local = sshSession();
        // Only the type differs from the SSH session, so nothing else can explain the refusal.
        local.type = SessionType::local;
        DiskUsageScanSection section(local, &service);
        section.show();
        auto *button = section.findChild<QPushButton *>(QStringLiteral("diskUsageScan"));
        QVERIFY(button);
        button->click();
        // click() runs its handlers directly, but a redraw may be queued. The events are processed
        // so that a wrongly started scan would show in the checks below.
        QCoreApplication::processEvents();
        // The service keeps scan states by session id; no entry means that the click didn't even
        // register a scan.
        QVERIFY(!service.duStates().contains(local.id));
        QVERIFY(section.findChild<QPushButton *>(QStringLiteral("diskUsageScan")));
        QVERIFY(!section.findChild<QPushButton *>(QStringLiteral("diskUsageCancel")));
    }

    // Too narrow a row cuts a mount's path in the middle and a disk's model at its end.
    void diskRowsCutLongTexts()
    {
        const QString model = QStringLiteral("WDC_WD40EFRX-68N32N0_with_a_model_name_far_too_long_for_the_row");
        const QString path = QStringLiteral("/srv/exports/projects/archive/2026/quarterly/reports/and/more/mount");
        DashboardDrilldownService service(HostProbeEnvironment{});
        DiskDrilldownView page(sshSession(),
                               sectionsOf({{"DISK_LSBLK", "NAME SIZE MODEL TYPE ROTA\nsda 4T " + model + " disk 1"},
                                           {"DISK_MOUNTS", "Filesystem Type 1024-blocks Used Available Capacity Mounted on\n"
                                                           "/dev/sdb1 ext4 1000 10 990 1% " + path}}),
                               &service);
        // At 300 pixels neither text fits its row. The layout is then run and pending events
        // handled, so the labels have cut their texts before they are read.
        page.resize(300, 900);
        page.show();
        page.widget()->layout()->activate();
        QCoreApplication::processEvents();
        // Finds a label by its full text and returns what it draws. If there is no such label the
        // result is empty, and the startsWith checks fail.
        const auto shown = [&page](const QString &full) {
            for (QLabel *label : page.findChildren<QLabel *>())
                if (auto *elided = dynamic_cast<DDElidedLabel *>(label); elided && elided->fullText() == full)
                    return elided->text();
            return QString();
        };
        const QString cutModel = shown(model);
        QVERIFY2(cutModel.startsWith(QStringLiteral("WDC_")) && cutModel.endsWith(u'\u2026'), qPrintable(cutModel));
        const QString cutPath = shown(path);
        // Both ends of the path must survive with the ellipsis between them, as mounts often share
        // their beginning and differ at the end.
        QVERIFY2(cutPath.startsWith(QStringLiteral("/srv")) && cutPath.endsWith(QStringLiteral("/mount"))
                     && cutPath.contains(u'\u2026'),
                 qPrintable(cutPath));
    }

    void diskGroupsCapWhatTheyDraw_data()
    {
        QTest::addColumn<int>("overlays");
        QTest::addColumn<int>("pseudo");
        QTest::addColumn<int>("overlayRows");
        QTest::addColumn<QString>("more");
        QTest::addColumn<int>("systemRows");
        // Five overlays are exactly the limit, so there must be no "more" line. Thirty pseudo
        // mounts pass the limit of twenty rows, but the title still has to say 30.
        QTest::newRow("five overlays, thirty pseudo") << 5 << 30 << 5 << QString() << 20;
        QTest::newRow("six overlays, one pseudo") << 6 << 1 << 5 << "+ 1 more overlay mounts" << 1;
    }

    void diskGroupsCapWhatTheyDraw()
    {
        QFETCH(int, overlays);
        QFETCH(int, pseudo);
        QFETCH(int, overlayRows);
        QFETCH(QString, more);
        QFETCH(int, systemRows);
        QString mounts = "Filesystem Type 1024-blocks Used Available Capacity Mounted on\n";
        for (int i = 0; i < overlays; ++i)
            mounts += QStringLiteral("overlay overlay 100 10 90 10% /var/lib/docker/overlay2/%1/merged\n").arg(i);
        for (int i = 0; i < pseudo; ++i)
            mounts += QStringLiteral("proc proc 0 0 0 - /proc/p%1\n").arg(i);
        DashboardDrilldownService service(HostProbeEnvironment{});
        DiskDrilldownView page(sshSession(), sectionsOf({{"DISK_MOUNTS", mounts}}), &service);
        // Counts the mount rows shown whose first text, the path, starts with the prefix. The
        // row's own visibility must be tested too: shownTexts judges labels relative to the row
        // and would still list them inside a collapsed group.
        const auto visibleRows = [&page](const QString &prefix) {
            int n = 0;
            for (QWidget *row : page.findChildren<QWidget *>(QStringLiteral("diskMountRow")))
                if (row->isVisibleTo(&page) && shownTexts(row).value(0).startsWith(prefix))
                    ++n;
            return n;
        };
        QCOMPARE(visibleRows("/var/lib/docker/"), overlayRows);
        const QStringList shown = shownTexts(&page);
        QCOMPARE(shown.filter(QStringLiteral(" more overlay mounts")), more.isEmpty() ? QStringList() : QStringList{more});
        QVERIFY(shown.contains(QStringLiteral("System/pseudo mounts (%1)").arg(pseudo)));
        // The system group starts collapsed, so its rows must not count yet. This has to be
        // checked before everything is opened below.
        QCOMPARE(visibleRows("/proc/"), 0);
        // Opens each disclosure on the page, since the groups can't be told apart here. That does
        // no harm to the count, which looks only at mount rows.
        for (QWidget *widget : page.findChildren<QWidget *>())
            if (auto *group = dynamic_cast<DDDisclosure *>(widget))
                group->setExpanded(true);
        QCOMPARE(visibleRows("/proc/"), systemRows);
    }

    // In the code point row, U+1F600 is stored in UTF-16 as a pair starting with 0xD83D, so
    // comparing storage units would put it before U+FFFD; the page must put it after. The two
    // spellings of "Café" count as equal and keep their input order, though by plain code points
    // the one with the separate accent would come first.
    void gpuPage_data()
    {
        QTest::addColumn<Sections>("sections");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("absent");
        QTest::newRow("empty") << Sections{}
                               << QStringList{"HARDWARE", "None", "DRIVER", "N/A", "VRAM", "N/A", "K8S GPU", "N/A",
                                              "GPU HARDWARE", "No display or compute GPU detected",
                                              "lspci found no VGA / 3D / Display controller", "NVIDIA RUNTIME",
                                              "nvidia-smi not available on this host", "Raw Output"}
                               << QStringList{"Related PCI Devices", "GPU COMPUTE PROCESSES", "KUBERNETES GPU NODES"};
        const QString lspci = "00:02.0 VGA compatible controller: Intel Corporation UHD Graphics 630\n"
                              "01:00.0 VGA compatible controller: NVIDIA Corporation TU104GL [Tesla T4]\n"
                              "01:00.1 Audio device: NVIDIA Corporation TU104 HD Audio Controller\n"
                              "00:00.0 Host bridge: Intel Corporation Xeon E3-1200";
        QTest::newRow("nvidia and intel")
            << Sections{{"GPU_LSPCI", lspci},
                        {"GPU_SMI_CSV", "Tesla T4, 85.4, 10, 9000, 10000, 70.4, 31.2, 535.104.05"},
                        {"GPU_SMI_PROCS", "1234, notebook, 2048 MiB\nbroken line"},
                        {"GPU_K8S", "node-a   4\nnode-b   <none>\nnode-c   1\nnode-d\nnode-e\u20032"}}
            << QStringList{"Tesla T4", "535.104.05", "8.8 GB / 9.8 GB", "7 GPUs", "NVIDIA",
                           "NVIDIA Corporation TU104GL [Tesla T4]", "Intel", "Intel Corporation UHD Graphics 630",
                           "Related PCI Devices", "(2)", "NVIDIA RUNTIME", "Tesla T4", "GPU Util", "85%", "VRAM",
                           "70 °C", "31 W", "Driver 535.104.05", "GPU COMPUTE PROCESSES", "PID 1234", "notebook",
                           "2048 MiB", "KUBERNETES GPU NODES", "node-a   4", "node-b   <none>", "node-d"}
            << QStringList{"nvidia-smi not available on this host", "NVIDIA Corporation TU104 HD Audio Controller"};
        // The answer that no processes are running is a sentence, not a process, so it must not
        // open the process section. A lone Intel GPU doesn't bring up the hint about missing
        // nvidia-smi either.
        QTest::newRow("no compute processes, integrated GPU only")
            << Sections{{"GPU_LSPCI", "00:02.0 VGA compatible controller: Intel Corporation UHD Graphics 630"},
                        {"GPU_SMI_PROCS", "No running processes found"},
                        {"GPU_K8S", "node-b <none>"}}
            << QStringList{"Detected", "0 GPUs", "nvidia-smi not available on this host"}
            << QStringList{"GPU COMPUTE PROCESSES", "NVIDIA hardware detected, but nvidia-smi unavailable"};
        // Devices sort by code point, beyond the basic plane too, and spellings of one text
        // keep the order of the section.
        QTest::newRow("devices in code point order")
            << Sections{{"GPU_LSPCI", "01:00.0 VGA compatible controller: NVIDIA Corporation GPU \U0001F600\n"
                                      "02:00.0 VGA compatible controller: NVIDIA Corporation GPU \uFFFD\n"
                                      "03:00.0 VGA compatible controller: NVIDIA Corporation Caf\u00E9\n"
                                      "04:00.0 VGA compatible controller: NVIDIA Corporation Cafe\u0301"}}
            << QStringList{"NVIDIA Corporation Caf\u00E9", "NVIDIA Corporation Cafe\u0301",
                           "NVIDIA Corporation GPU \uFFFD", "NVIDIA Corporation GPU \U0001F600"}
            << QStringList{};
        QTest::newRow("nvidia hardware without nvidia-smi")
            << Sections{{"GPU_LSPCI", "01:00.0 3D controller: NVIDIA Corporation GA100 [A100 PCIe 40GB]"}}
            << QStringList{"Detected", "NVIDIA hardware detected, but nvidia-smi unavailable",
                           "Install nvidia-utils or CUDA toolkit for runtime stats"}
            << QStringList{"nvidia-smi not available on this host"};
    }

    void gpuPage()
    {
        QFETCH(Sections, sections);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, absent);
        GpuDrilldownView page(sectionsOf(sections));
        checkTexts(&page, expected, absent);
        shoot(page, QStringLiteral("drilldown-gpu-") + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')));
    }

    void gpuTints()
    {
        // Utilisation turns red above 85 and amber above 60, so 85.4, 85 and 60 give red, amber
        // and purple. Memory at 9000 of 10000 is red and at 7000 purple. Card C reports a total of
        // 0, for which no share exists, so it has no VRAM bar.
        GpuDrilldownView page(sectionsOf({{"GPU_SMI_CSV", "A, 85.4, 0, 9000, 10000, 0, 0, 1\nB, 85, 0, 7000, 10000, 0, 0, 1\n"
                                                          "C, 60, 0, 1, 0, 0, 0, 1"}}));
        QCOMPARE(barTints(&page), (QStringList{"GPU Util=" + DDColors::red, "VRAM=" + DDColors::red,
                                               "GPU Util=" + DDColors::amber, "VRAM=" + DDColors::purple,
                                               "GPU Util=" + DDColors::purple}));
        QVERIFY(isNoComputeProcessesAnswer(QStringLiteral("No running compute processes found")));
        // The second text contains the letters "no" inside a process name, so a loose search for
        // the word would wrongly take a real process row for the empty answer.
        QVERIFY(!isNoComputeProcessesAnswer(QStringLiteral("1, not-a-trainer, 10 MiB")));
    }

    void thermalsPage_data()
    {
        QTest::addColumn<Sections>("sections");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("absent");
        QTest::newRow("empty") << Sections{}
                               << QStringList{"No thermal sensors found on this host",
                                              "Install lm-sensors, check IPMI permissions, or connect nvidia-smi",
                                              "Source: sensors / sysfs / ipmitool", "Raw Output"}
                               << QStringList{"LM-SENSORS", "THERMAL ZONES", "HWMON SENSORS"};
        // The cards mix zones and GPUs, hottest first: 92, 75, 45, with names in capitals. A
        // sensor line is split at its colon and loses the limits in parentheses, and "Voltages:"
        // keeps its name without a value.
        QTest::newRow("zones, gpu, sensors")
            << Sections{{"THERM_ZONES", "thermal_zone0: 45°C\nthermal_zone1: 92°C"},
                        {"THERM_NVIDIA", "0, NVIDIA A100, 75, 30 %"},
                        {"THERM_SENSORS", "coretemp-isa-0000\nAdapter: ISA adapter\n"
                                          "Package id 0:  +52.0°C  (high = +80.0°C, crit = +100.0°C)\nfan1: 1200 RPM\n"
                                          "Voltages:"}}
            << QStringList{"THERMAL_ZONE1", "92 °C", "NVIDIA A100", "75 °C", "THERMAL_ZONE0", "45 °C", "LM-SENSORS",
                           "Package id 0", "+52.0°C", "Voltages", "THERMAL ZONES", "thermal_zone1", "thermal_zone0",
                           "NVIDIA GPU TEMPERATURES", "NVIDIA A100"}
            << QStringList{"No thermal sensors found on this host", "coretemp-isa-0000", "Adapter: ISA adapter",
                           "fan1: 1200 RPM"};
        // Hwmon and IPMI lines get sections of their own but no cards, and the message that no
        // sensors were found stays above them.
        QTest::newRow("hwmon and ipmi only")
            << Sections{{"THERM_HWMON", "coretemp temp1_input: 52°C"}, {"THERM_IPMI", "CPU Temp | 42 degrees C"}}
            << QStringList{"No thermal sensors found on this host", "HWMON SENSORS", "coretemp temp1_input: 52°C",
                           "IPMI TEMPERATURE SENSORS", "CPU Temp | 42 degrees C"}
            << QStringList{};
    }

    void thermalsPage()
    {
        QFETCH(Sections, sections);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, absent);
        ThermalsDrilldownView page(sectionsOf(sections));
        checkTexts(&page, expected, absent);
        shoot(page, QStringLiteral("drilldown-thermals-") + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')));
    }

    void thermalTints()
    {
        // Red starts at 90 and amber at 70, both inclusive, unlike the strict limits elsewhere: 89
        // and 70 are amber, 69 is green. The fifth zone shows that only the four hottest get a
        // card.
        ThermalsDrilldownView page(sectionsOf({{"THERM_ZONES", "z1: 90°C\nz2: 89°C\nz3: 70°C\nz4: 69°C\nz5: 20°C"}}));
        const QList<CardFace> faces = cards(&page);
        QCOMPARE(faces.size(), 4);
        QCOMPARE(faces[0], (CardFace{"Z1", "90 °C", DDColors::red, false}));
        QCOMPARE(faces[1].tint, DDColors::amber);
        QCOMPARE(faces[2].tint, DDColors::amber);
        QCOMPARE(faces[3].tint, DDColors::green);
    }

    // Zone bars hottest first out of 110 °C, GPU bars in nvidia-smi's order out of 100 °C; the
    // cards order both together, a zone before a GPU at the same temperature; lm-sensors
    // looks at its first 30 lines only, shown or not.
    void thermalBarsCardsAndSensorLines()
    {
        QString sensors;
        // Twenty-nine chip lines put Core 0 on the thirtieth line and Core 1 on the thirty-first.
        // The chip lines aren't drawn as readings but still use up the limit.
        for (int i = 0; i < 29; ++i)
            sensors += QStringLiteral("chip-%1\n").arg(i);
        sensors += QStringLiteral("Core 0:  +40.0°C  (high = +80.0°C)\nCore 1:  +41.0°C\n");
        ThermalsDrilldownView page(sectionsOf({{"THERM_ZONES", "cool: 55°C\nhot: 121°C"},
                                               {"THERM_NVIDIA", "0, GPU A, 55, 10 %\n1, GPU B, 80, 20 %"},
                                               {"THERM_SENSORS", sensors}}));
        QStringList bars;
        for (QWidget *bar : page.findChildren<QWidget *>(QStringLiteral("ddBarRow")))
            bars << bar->findChild<QLabel *>(QStringLiteral("ddBarLabel"))->text() + QLatin1Char('=')
                        + QString::number(bar->property("fraction").toDouble());
        // 121 of 110 would be 1.1 and is limited to 1, and 55 of 110 is 0.5. The same 55 on a GPU
        // gives 0.55, since its scale ends at 100.
        QCOMPARE(bars, (QStringList{"hot=1", "cool=0.5", "GPU A=0.55", "GPU B=0.8"}));
        QStringList titles;
        for (const CardFace &face : cards(&page))
            titles << face.title;
        // 121 and 80 lead. At 55 both remaining ones tie, and the zone "COOL" comes before "GPU
        // A".
        QCOMPARE(titles, (QStringList{"HOT", "GPU B", "COOL", "GPU A"}));
        checkTexts(&page, {"Core 0", "+40.0°C"}, {"Core 1", "+41.0°C"});
    }

    // With OBRE_SHOTS_DIR set: the CPU and thermal pages from real probe output (the
    // tables above save the other pages, one picture per row).
    void screenshots()
    {
        // Skipping reports the test as not run. Without the variable shoot() would return at once,
        // and the test would pass having done nothing.
        if (qEnvironmentVariableIsEmpty("OBRE_SHOTS_DIR"))
            QSKIP("no OBRE_SHOTS_DIR");
        CpuDrilldownView cpu(fixtureSections(QStringLiteral("drilldown-cpu.txt")));
        shoot(cpu, QStringLiteral("drilldown-cpu"));
        ThermalsDrilldownView thermals(fixtureSections(QStringLiteral("drilldown-thermals.txt")));
        shoot(thermals, QStringLiteral("drilldown-thermals"));
    }
};

// The class uses Q_OBJECT inside a source file, so moc's output has to be included here, after the
// full class definition it refers to.
OBRE_TEST(DrilldownPagesTest)
#include "DrilldownPagesTest.moc"
