// The workbench's language picker: filtering, wrapping highlight, pick and cancel.
#include "SaveShot.h"
#include "TestRegistry.h"

#include "platform/ui/HairlineOutline.h"
#include "platform/ui/HairlineRule.h"
#include "runbooks/ui/RunbookLanguageQuickPick.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace {

// Turns the typed runtimes into their stored names, so a failed comparison prints readable strings
// and the expected lists can be written as plain text. Order and duplicates are kept as given.
QStringList rawNames(const QList<RunbookRuntime> &runtimes)
{
    QStringList out;
    for (RunbookRuntime runtime : runtimes)
        out << runbookRuntimes.toRaw(runtime);
    return out;
}

} // namespace

// The slots build the picker directly and drive it through field(), rows() and selectedIndex().
// The pick and close callbacks are lambdas that write into locals, so those locals are declared
// before the picker and outlive it.
class RunbookLanguageQuickPickTest : public QObject {
    Q_OBJECT

private slots:
    void filters_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        // This list pins the row order that other slots count on: helm is index 7, local is index
        // 8 and go is index 5. Adding or moving a language means updating those numbers too.
        QTest::newRow("empty keeps the row order")
            << QString() << QStringList{u"bash"_s, u"python"_s, u"powershell"_s, u"terraform"_s, u"ansible"_s, u"go"_s,
                                        u"kubectl"_s, u"helm"_s, u"local"_s};
        // The expected value is computed from the empty query, not spelled out again. The row
        // above fixes what that result must be, so this one proves just that blanks are trimmed
        // away.
        QTest::newRow("blanks") << u" \t"_s << filtered(QString());
        // The raw name "bash" holds no "shell", so its hit has to come through other text of the
        // row. The blanks around the query and its capitals must not matter.
        QTest::newRow("display name, capitals") << u"  SHELL "_s << QStringList{u"bash"_s, u"powershell"_s};
        QTest::newRow("extension") << u"yaml"_s << QStringList{u"kubectl"_s, u"helm"_s};
        // "sh" is part of "bash" and "powershell", while "local" does not contain it and is found
        // by its extension.
        QTest::newRow("sh in names and extensions") << u"sh"_s << QStringList{u"bash"_s, u"powershell"_s, u"local"_s};
        QTest::newRow("nothing") << u"cobol"_s << QStringList{};
    }
    void filters()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        QCOMPARE(rawNames(RunbookLanguageQuickPick::filtered(query)), expected);
    }

    void picksWithTheKeyboardAndCancels()
    {
        std::optional<RunbookRuntime> picked;
        int closed = 0;
        RunbookLanguageQuickPick pick(RunbookRuntime::helm, [&](RunbookRuntime r) { picked = r; }, [&] { ++closed; });
        pick.resize(900, 700);
        pick.show();
        // The highlight starts on the runtime handed to the constructor, not on the first row.
        QCOMPARE(pick.selectedIndex(), 7); // helm's row
        QTest::keyClick(pick.field(), Qt::Key_Down);
        QTest::keyClick(pick.field(), Qt::Key_Down); // wraps to the first row
        QCOMPARE(pick.selectedIndex(), 0);
        // Wrapping works in both directions: 7 goes to 8 and then to 0 on the way down, and 0 goes
        // back to 8 on the way up.
        QTest::keyClick(pick.field(), Qt::Key_Up);
        QCOMPARE(pick.selectedIndex(), 8);
        // The highlight stood on row 8 of nine. Typing leaves one row, so the index has to fall
        // back to 0 or it would point past the end of the list.
        QTest::keyClicks(pick.field(), u"py"_s);
        QCOMPARE(pick.selectedIndex(), 0);
        QCOMPARE(pick.rows().size(), 1);
        QCoreApplication::processEvents();
        saveShot(pick, u"runbook-language-pick"_s);
        // Index 0 now means the first filtered row. Were it looked up in the unfiltered list,
        // Return would give bash instead of python.
        QTest::keyClick(pick.field(), Qt::Key_Return);
        QCOMPARE(picked, std::optional(RunbookRuntime::python));
        // A pick also runs the close callback, once. The picker object itself lives on, which is
        // why the test can go on using it below.
        QCOMPARE(closed, 1);

        picked.reset();
        // Cleared first so that the last check can tell a new pick from the earlier python one.
        pick.field()->setText(u"cobol"_s);
        QVERIFY(pick.findChild<QLabel *>(u"noLanguage"_s));
        QTest::keyClick(pick.field(), Qt::Key_Return); // nothing to pick: stays open
        // With no rows there is nothing to move to, so the arrow key must neither fail nor close
        // the picker.
        QTest::keyClick(pick.field(), Qt::Key_Down);
        QCOMPARE(closed, 1);
        QTest::keyClick(pick.field(), Qt::Key_Escape);
        QCOMPARE(closed, 2);
        QVERIFY(!picked);
    }

    // Tall enough, the list shows all nine rows; in a short window the panel still ends inside
    // it, the list scrolls instead, and the highlighted last row is in view above the footer.
    void shortWindowScrollsTheListInsteadOfCuttingIt()
    {
        RunbookLanguageQuickPick pick(RunbookRuntime::local, [](RunbookRuntime) {}, [] {});
        pick.resize(1000, 700);
        pick.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pick));
        auto *scroll = pick.findChild<QScrollArea *>();
        QVERIFY(scroll);
        QCOMPARE(scroll->height(), 360);

        pick.resize(1000, 520);
        QCoreApplication::processEvents();
        QWidget *panel = pick.findChild<QWidget *>(u"overlayPanel"_s);
        // The new layout may need more than one pass of the event loop, so this check retries. The
        // plain checks after it rely on the layout having settled here.
        QTRY_VERIFY(panel->geometry().bottom() < pick.height());
        QVERIFY(scroll->height() < 360);
        // Viewport, footer label and row have different parents, so their positions are mapped
        // into the picker's coordinates before they are compared.
        const QRect viewport(scroll->viewport()->mapTo(&pick, QPoint()), scroll->viewport()->size());
        QWidget *cancel = nullptr;
        for (QLabel *label : panel->findChildren<QLabel *>())
            if (label->text() == u"Cancel"_s)
                cancel = label;
        QVERIFY(cancel);
        QVERIFY(viewport.bottom() < cancel->mapTo(&pick, QPoint()).y());
        QWidget *local = pick.rows().last();
        const QRect row(local->mapTo(&pick, QPoint()), local->size());
        // QRect::contains with a rectangle needs the whole row inside, so a last row that is cut
        // off by one pixel fails. The message prints both spans.
        QVERIFY2(viewport.contains(row), qPrintable(u"row %1,%2 viewport %3..%4"_s.arg(row.top()).arg(row.bottom())
                                                        .arg(viewport.top()).arg(viewport.bottom())));
    }

    void clickOnARowPicksIt()
    {
        std::optional<RunbookRuntime> picked;
        RunbookLanguageQuickPick pick(std::nullopt, [&](RunbookRuntime r) { picked = r; }, [] {});
        pick.resize(900, 700);
        pick.show();
        // Without a current runtime the highlight starts on the first row.
        QCOMPARE(pick.selectedIndex(), 0);
        // The pointer lights up another row; the highlighted row stays blue under it.
        const auto fill = [&](int row) {
            // An empty string stands for a row that fills no background of its own, which is how
            // an idle row is told from a hovered or highlighted one.
            QWidget *widget = pick.rows()[row];
            return widget->autoFillBackground() ? widget->palette().color(QPalette::Window).name(QColor::HexArgb) : QString();
        };
        const QString blue = fill(0);
        // Hover events are sent by hand, so the real pointer's place does not matter. Row 2 gets
        // no leave event before row 0 is entered, so both fills can be checked together.
        for (int row : {2, 0}) {
            QHoverEvent enter(QEvent::HoverEnter, QPointF(5, 5), QPointF(5, 5), QPointF(-1, -1));
            QCoreApplication::sendEvent(pick.rows()[row], &enter);
        }
        QCOMPARE(fill(2), u"#ff33373e"_s);
        QCOMPARE(fill(0), blue);
        QCoreApplication::processEvents();
        saveShot(pick, u"runbook-language-pick-hovered"_s);
        QHoverEvent leave(QEvent::HoverLeave, QPointF(-1, -1), QPointF(-1, -1), QPointF(5, 5));
        QCoreApplication::sendEvent(pick.rows()[2], &leave);
        QCOMPARE(fill(2), QString());
        // Row 5 of the unfiltered list is go.
        QTest::mouseClick(pick.rows()[5], Qt::LeftButton);
        QTRY_COMPARE(picked, std::optional(RunbookRuntime::go));
    }

    // A click in the list that picks nothing (here on "No matching language") leaves the keys
    // with the filter field: Esc still closes, typing still filters.
    void aClickInTheListKeepsTheKeysInTheField()
    {
        int closed = 0;
        RunbookLanguageQuickPick pick(std::nullopt, [](RunbookRuntime) {}, [&] { ++closed; });
        pick.resize(1000, 650);
        pick.show();
        // QApplication::focusWidget() is null while no window of the application is active, so the
        // focus check below needs an active window first.
        pick.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&pick));
        pick.field()->setFocus();
        QTest::keyClicks(pick.field(), u"zsh"_s);
        auto *none = pick.findChild<QLabel *>(u"noLanguage"_s);
        QVERIFY(none);
        QTest::mouseClick(none, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), pick.field());
        // The key goes to whichever widget holds the focus, not to the field by name, so this
        // would fail if the click had moved the focus.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(closed, 1);
    }

    // The panel's edge, its three rules and the key caps' edges are half a point: a 1-point
    // stroke clipped to the shape shows only its inner half.
    void linesAreHalfAPoint()
    {
        RunbookLanguageQuickPick pick(std::nullopt, [](RunbookRuntime) {}, [] {});
        pick.resize(1000, 650);
        pick.show();
        QCoreApplication::processEvents();
        auto *panel = pick.findChild<QWidget *>(u"overlayPanel"_s);
        QVERIFY(panel);
        const HairlineOutline *edge = HairlineOutline::of(panel);
        QVERIFY(edge);
        QCOMPARE(edge->cornerRadius(), 8.0);
        QCOMPARE(edge->color(), QColor(u"#34373F"_s));
        // A "solid" border in the style sheet would draw a second, thicker line besides the
        // outline, so the style sheet must not have one.
        QVERIFY(!panel->styleSheet().contains(u"solid"_s));
        QCOMPARE(panel->findChildren<HairlineRule *>().size(), 3);
        for (const QString &key : {u"\u2191\u2193"_s, u"\u21B5"_s, u"Esc"_s}) {
            const auto labels = panel->findChildren<QLabel *>();
            const auto cap = std::find_if(labels.cbegin(), labels.cend(), [&](QLabel *l) { return l->text() == key; });
            QVERIFY2(cap != labels.cend(), qPrintable(key));
            QVERIFY(HairlineOutline::of(*cap));
            QCOMPARE(HairlineOutline::of(*cap)->cornerRadius(), 3.0);
            QVERIFY(!(*cap)->styleSheet().contains(u"solid"_s));
        }
        // At one pixel a point, the panel's left edge beside the title is the line at half strength.
        const QImage image = pick.grab().toImage();
        // Twenty points down is past the corner of radius 8, so the sampled pixel lies on the
        // straight part of the edge.
        const QColor shown = image.pixelColor(panel->mapTo(&pick, QPoint(0, 20)));
        // The bounds are 25 + 4 and 52 - 4, so red has to be 30 to 47. Half strength is about 38.
        // A full line gives 52 and a missing one 25, and both fail.
        QVERIFY2(shown.red() > 0x19 + 4 && shown.red() < 0x34 - 4, qPrintable(shown.name()));
        saveShot(pick, u"runbook-language-pick-lines"_s);
    }

private:
    static QStringList filtered(const QString &query) { return rawNames(RunbookLanguageQuickPick::filtered(query)); }
};

OBRE_TEST(RunbookLanguageQuickPickTest)

#include "RunbookLanguageQuickPickTest.moc"
