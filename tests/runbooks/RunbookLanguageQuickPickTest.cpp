// The workbench's language picker: filtering, wrapping highlight, pick and cancel.
#include "SaveShot.h"
#include "TestRegistry.h"

#include "runbooks/ui/RunbookLanguageQuickPick.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace obre;
using namespace obre::test;
using namespace Qt::StringLiterals;

namespace {

QStringList rawNames(const QList<RunbookRuntime> &runtimes)
{
    QStringList out;
    for (RunbookRuntime runtime : runtimes)
        out << runbookRuntimes.toRaw(runtime);
    return out;
}

} // namespace

class RunbookLanguageQuickPickTest : public QObject {
    Q_OBJECT

private slots:
    void filters_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("empty keeps the row order")
            << QString() << QStringList{u"bash"_s, u"python"_s, u"powershell"_s, u"terraform"_s, u"ansible"_s, u"go"_s,
                                        u"kubectl"_s, u"helm"_s, u"local"_s};
        QTest::newRow("blanks") << u" \t"_s << filtered(QString());
        QTest::newRow("display name, capitals") << u"  SHELL "_s << QStringList{u"bash"_s, u"powershell"_s};
        QTest::newRow("extension") << u"yaml"_s << QStringList{u"kubectl"_s, u"helm"_s};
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
        QCOMPARE(pick.selectedIndex(), 7); // helm's row
        QTest::keyClick(pick.field(), Qt::Key_Down);
        QTest::keyClick(pick.field(), Qt::Key_Down); // wraps to the first row
        QCOMPARE(pick.selectedIndex(), 0);
        QTest::keyClick(pick.field(), Qt::Key_Up);
        QCOMPARE(pick.selectedIndex(), 8);
        QTest::keyClicks(pick.field(), u"py"_s);
        QCOMPARE(pick.selectedIndex(), 0);
        QCOMPARE(pick.rows().size(), 1);
        QCoreApplication::processEvents();
        saveShot(pick, u"runbook-language-pick"_s);
        QTest::keyClick(pick.field(), Qt::Key_Return);
        QCOMPARE(picked, std::optional(RunbookRuntime::python));
        QCOMPARE(closed, 1);

        picked.reset();
        pick.field()->setText(u"cobol"_s);
        QVERIFY(pick.findChild<QLabel *>(u"noLanguage"_s));
        QTest::keyClick(pick.field(), Qt::Key_Return); // nothing to pick: stays open
        QTest::keyClick(pick.field(), Qt::Key_Down);
        QCOMPARE(closed, 1);
        QTest::keyClick(pick.field(), Qt::Key_Escape);
        QCOMPARE(closed, 2);
        QVERIFY(!picked);
    }

    void clickOnARowPicksIt()
    {
        std::optional<RunbookRuntime> picked;
        RunbookLanguageQuickPick pick(std::nullopt, [&](RunbookRuntime r) { picked = r; }, [] {});
        pick.resize(900, 700);
        pick.show();
        QCOMPARE(pick.selectedIndex(), 0);
        // The pointer lights up another row; the highlighted row stays blue under it.
        const auto fill = [&](int row) {
            QWidget *widget = pick.rows()[row];
            return widget->autoFillBackground() ? widget->palette().color(QPalette::Window).name(QColor::HexArgb) : QString();
        };
        const QString blue = fill(0);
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
        QTest::mouseClick(pick.rows()[5], Qt::LeftButton);
        QTRY_COMPARE(picked, std::optional(RunbookRuntime::go));
    }

private:
    static QStringList filtered(const QString &query) { return rawNames(RunbookLanguageQuickPick::filtered(query)); }
};

OBRE_TEST(RunbookLanguageQuickPickTest)

#include "RunbookLanguageQuickPickTest.moc"
