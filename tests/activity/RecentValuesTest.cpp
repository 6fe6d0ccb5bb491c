/*
 * Checks the recent values a form offers, first in the store that keeps them and then in the list
 * that shows them under a line edit. Qt Test runs each private slot as a test of its own, and each
 * one builds a store over a fresh settings file, so no history passes between them. The first
 * three tests call the store directly. The later ones attach a completion to a field in a shown
 * window, then drive it with keys, clicks and focus changes. Where a list, a layout or a focus
 * change may arrive late, they wait for it instead of checking at once.
 */
#include "TestHome.h"
#include "TestRegistry.h"
#include "activity/HistoryStore.h"
#include "activity/ui/RecentValuesCompletion.h"
#include "SaveShot.h"
#include "platform/UserDefaults.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace obre;
using Category = HistoryStore::Category;

// The recent values forms offer: their order, de-duplication and limit, and Tab completion.
class RecentValuesTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir{obre::test::TestHome::current().root() + "/recents-XXXXXX"};
    // Number of the last settings file handed out. It is raised before use, so the files are
    // d1.conf, d2.conf and so on, and no two tests read each other's history.
    int m_file = 0;

    // The caller owns the result and passes it to the store by reference. Keep it in a local
    // declared before the store, so that it is destroyed after the store.
    std::unique_ptr<UserDefaults> freshDefaults()
    {
        return std::make_unique<UserDefaults>(m_dir.path() + QStringLiteral("/d%1.conf").arg(++m_file));
    }

private slots:
    void recordsMostRecentFirstOnce()
    {
        auto defaults = freshDefaults();
        HistoryStore store(*defaults);
        // The surrounding blanks and the newline are trimmed before storing. That is why recording
        // web01 again below moves the one entry to the front instead of adding a second.
        store.addRecentValue("  web01 \n", Category::hosts);
        store.addRecentValue("db01", Category::hosts);
        store.addRecentValue("web01", Category::hosts);
        QCOMPARE(store.hosts(), (QStringList{"web01", "db01"}));
        // Case counts when values are compared for duplicates: Web01 goes in beside web01 and does
        // not replace it.
        store.addRecentValue("Web01", Category::hosts);
        QCOMPARE(store.hosts(), (QStringList{"Web01", "web01", "db01"}));
        // Canonically equivalent spellings are one value.
        store.addRecentValue(QString::fromUtf8("cafe\u0301"), Category::hosts);
        // The letter with its accent in one code point equals the e plus combining accent recorded
        // just before, so the count goes from three to four, not five.
        store.addRecentValue(QString::fromUtf8("caf\u00e9"), Category::hosts);
        QCOMPARE(store.hosts().size(), 4);
        // A value that is blank once trimmed is dropped, and the count stays at four.
        store.addRecentValue("   ", Category::hosts);
        QCOMPARE(store.hosts().size(), 4);

        // Only the category's own key is written, and it survives a restart.
        QVERIFY(!defaults->contains("history.usernames"));
        store.addRecentValue("root", Category::usernames);
        QVERIFY(!defaults->contains("history.tunnelAddresses"));
        // A second store over the same settings stands for the restart: it can know the values
        // only from what the first one wrote.
        HistoryStore again(*defaults);
        QCOMPARE(again.hosts(), store.hosts());
        QCOMPARE(again.usernames(), QStringList{"root"});
    }

    void keepsFiftyAndCutsLongerListsAtTheNextRecord()
    {
        auto defaults = freshDefaults();
        QStringList stored;
        for (int i = 0; i < 60; ++i)
            stored << QStringLiteral("h%1").arg(i);
        // The long list is written straight to the settings before the store exists, because
        // recording through the store would have cut it to the limit.
        defaults->setValue("history.hosts", stored);
        HistoryStore store(*defaults);
        // Reading alone does not shorten a list; the cut comes with the next record.
        QCOMPARE(store.hosts().size(), 60);
        store.addRecentValue("new", Category::hosts);
        QCOMPARE(store.hosts().size(), HistoryStore::limit);
        QCOMPARE(store.hosts().first(), QStringLiteral("new"));
        // The 50 places go to the new value and the 49 most recent old ones, h0 to h48, so h49 to
        // h59 fall off the end.
        QCOMPARE(store.hosts().last(), QStringLiteral("h48"));
        // One more than the limit: t0 to t50 are 51 values, so recording t50 pushes out t0, the
        // oldest.
        for (int i = 0; i < 51; ++i)
            store.addRecentValue(QStringLiteral("t%1").arg(i), Category::tunnelAddresses);
        QCOMPARE(store.tunnelAddresses().size(), 50);
        QVERIFY(!store.tunnelAddresses().contains("t0"));
    }

    void suggestsValuesBeginningWithTheInput()
    {
        auto defaults = freshDefaults();
        HistoryStore store(*defaults);
        store.addRecentValue("Web02", Category::hosts);
        store.addRecentValue("web010", Category::hosts);
        store.addRecentValue("web01", Category::hosts);
        QCOMPARE(store.suggestions("we", Category::hosts), (QStringList{"web01", "web010", "Web02"}));
        // Beginnings ignore case but equality does not: web01 is still offered for WEB01, since
        // taking it would change the text.
        QCOMPARE(store.suggestions("WEB01", Category::hosts), (QStringList{"web01", "web010"}));
        // A value identical to the input is left out, as it would complete nothing.
        QCOMPARE(store.suggestions("web01", Category::hosts), QStringList{"web010"});
        QCOMPARE(store.suggestions("  ", Category::hosts), QStringList{});
        QCOMPARE(store.suggestions("we", Category::usernames), QStringList{});

        // Beginnings and equality are those of canonically equivalent text, whole characters only.
        const QString composed = QString::fromUtf8("caf\u00e9-01");
        const QString decomposed = QString::fromUtf8("cafe\u0301-02");
        store.addRecentValue(composed, Category::usernames);
        store.addRecentValue(decomposed, Category::usernames);
        const QStringList both{decomposed, composed};
        // The most recently recorded spelling comes first, and each value comes back in the form
        // in which it was stored.
        QCOMPARE(store.suggestions(QString::fromUtf8("CAFE\u0301"), Category::usernames), both);
        QCOMPARE(store.suggestions(QString::fromUtf8("caf\u00e9-0"), Category::usernames), both);
        // The input equals the composed value once both are normalised, so that one is left out,
        // and the other ends in 02 and does not match.
        QCOMPARE(store.suggestions(QString::fromUtf8("cafe\u0301-01"), Category::usernames), QStringList{});
        const QString accentedQ = QString::fromUtf8("q\u0301z"); // no composed form exists
        store.addRecentValue(accentedQ, Category::tunnelAddresses);
        // The stored text does start with the code point q, but the accent after it belongs to the
        // same character, so a bare q is not a beginning of it.
        QCOMPARE(store.suggestions("q", Category::tunnelAddresses), QStringList{});
        QCOMPARE(store.suggestions(QString::fromUtf8("Q\u0301"), Category::tunnelAddresses), QStringList{accentedQ});
    }

    void tabTakesTheFirstSuggestion()
    {
        auto defaults = freshDefaults();
        HistoryStore store(*defaults);
        // Recorded oldest first, so db01 is the most recent and web01 comes next. As db01 does not
        // match the typed letters, taking web01 shows that the list is filtered as well as
        // ordered.
        for (const char *host : {"web07", "web06", "web05", "web04", "web03", "web02", "web01", "db01"})
            store.addRecentValue(host, Category::hosts);
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *field = new QLineEdit;
        auto *next = new QLineEdit;
        column->addWidget(field);
        column->addWidget(next);
        window.resize(300, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *completion = RecentValuesCompletion::attach(field, Category::hosts, store);
        // QLineEdit emits textEdited for user edits and not for setText, so this spy shows whether
        // a completed value is reported as if it had been typed.
        QSignalSpy edited(field, &QLineEdit::textEdited);

        // Nothing typed: Tab moves on.
        field->setFocus();
        QVERIFY(QTest::qWaitFor([&] { return field->hasFocus(); }));
        QTest::keyClick(field, Qt::Key_Tab);
        QVERIFY(next->hasFocus());

        field->setFocus();
        QTest::keyClicks(field, "WE");
        QVERIFY(QTest::qWaitFor([&] { return completion->isListShown(); }));
        // Seven hosts match: the six most recent show.
        QCOMPARE(completion->shownValues(),
                 QStringList({"web01", "web02", "web03", "web04", "web05", "web06"}));
        // The list sits in the column under the field and pushes the next field down.
        auto *list = window.findChild<QFrame *>(QStringLiteral("recentValuesList"));
        QVERIFY(list);
        // The field below moves only when the layout has run again, hence the retry.
        QTRY_VERIFY(next->y() >= list->geometry().bottom());
        QVERIFY(list->y() >= field->geometry().bottom());
        // The whole text is replaced, not extended: WE becomes web01, in the stored value's case.
        QTest::keyClick(field, Qt::Key_Tab);
        QCOMPARE(field->text(), QStringLiteral("web01"));
        QVERIFY(field->hasFocus());
        QCOMPARE(edited.last().first().toString(), QStringLiteral("web01"));
        QVERIFY(!completion->isListShown()); // nothing longer begins with web01

        // A click takes any row; leaving the field closes the list.
        field->clear();
        QTest::keyClicks(field, "web0");
        // No wait here: the field already has the focus, so typing must open the list at once.
        QVERIFY(completion->isListShown());
        // The rows for web0 start web01, web02, web03, so index 2 is web03.
        completion->choose(completion->shownValues().at(2));
        QCOMPARE(field->text(), QStringLiteral("web03"));
        QTest::keyClicks(field, "x");
        field->setText("web");
        QVERIFY(completion->isListShown());
        next->setFocus();
        QVERIFY(QTest::qWaitFor([&] { return !completion->isListShown(); }));
        // Text set while the field has no focus opens nothing.
        field->setText("we");
        QVERIFY(!completion->isListShown());
        // Coming back into the field reopens the list for the text it holds.
        field->setFocus();
        QVERIFY(QTest::qWaitFor([&] { return completion->isListShown(); }));

        // Entering and leaving at once: the entry's opening still comes after its delay, and
        // the leaving closes the list after its own.
        next->setFocus();
        QVERIFY(QTest::qWaitFor([&] { return !completion->isListShown(); }));
        field->setFocus();
        next->setFocus();
        QVERIFY(!completion->isListShown());
        // The list is open only briefly, between the delayed opening and the delayed closing, so
        // this wait has to catch it before the next one looks for it closed.
        QVERIFY(QTest::qWaitFor([&] { return completion->isListShown(); }, 2000));
        QVERIFY(QTest::qWaitFor([&] { return !completion->isListShown(); }));
    }

    // A row: the clock symbol, 8 points, the value; a click anywhere on it, the value's text
    // included, takes the value.
    void rowsShowTheSymbolBeforeTheValue()
    {
        auto defaults = freshDefaults();
        HistoryStore store(*defaults);
        // The last one recorded is listed first, so row 0 is web01 and row 1, examined below, is
        // web02.
        for (const char *host : {"web02.example.org", "web01.example.org"})
            store.addRecentValue(host, Category::hosts);
        QWidget window;
        window.setAttribute(Qt::WA_StyledBackground);
        window.setObjectName(QStringLiteral("form"));
        window.setStyleSheet(QStringLiteral("#form { background: #191A1B; }"));
        auto *column = new QVBoxLayout(&window);
        auto *field = new QLineEdit;
        field->setStyleSheet(QStringLiteral("QLineEdit { color: rgb(230, 230, 230); background: #191A1B; border: 1px "
                                            "solid #34373F; border-radius: 6px; padding: 10px; font-size: 13px; }"));
        column->addWidget(field);
        column->addWidget(new QLineEdit);
        column->addStretch(1);
        window.resize(1000, 650);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *completion = RecentValuesCompletion::attach(field, Category::hosts, store);
        field->setFocus();
        QTest::keyClicks(field, "web");
        QVERIFY(QTest::qWaitFor([&] { return completion->isListShown(); }));
        auto *list = window.findChild<QFrame *>(QStringLiteral("recentValuesList"));
        QVERIFY(list);
        const QList<QPushButton *> rows = list->findChildren<QPushButton *>(QStringLiteral("suggestion"));
        QCOMPARE(rows.size(), 2);
        QTRY_VERIFY(rows[1]->isVisible() && rows[1]->height() > 0);
        obre::test::saveShot(window, QStringLiteral("recent-values-list"));
        const QList<QLabel *> labels = rows[1]->findChildren<QLabel *>();
        QCOMPARE(labels.size(), 2);
        QVERIFY(!labels[0]->pixmap().isNull());
        QCOMPARE(labels[1]->text(), QStringLiteral("web02.example.org"));
        QCOMPARE(labels[1]->x() - (labels[0]->x() + labels[0]->width()), 8);
        QCOMPARE(labels[0]->x(), 10);
        // The click is sent to the text label, not to the button, so the value is taken only if
        // the label lets the click through to its row.
        QTest::mouseClick(labels[1], Qt::LeftButton, {}, labels[1]->rect().center());
        QCOMPARE(field->text(), QStringLiteral("web02.example.org"));
    }

    // The field's edge is amber while it has the focus and the form's own colour otherwise.
    void focusedFieldHasAnAmberEdge()
    {
        auto defaults = freshDefaults();
        HistoryStore store(*defaults);
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *field = new QLineEdit;
        field->setStyleSheet(QStringLiteral("QLineEdit { background: #191A1B; border: 1px solid #34373F; "
                                            "border-radius: 6px; padding: 10px; }"));
        auto *next = new QLineEdit;
        column->addWidget(field);
        column->addWidget(next);
        window.resize(300, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        RecentValuesCompletion::attach(field, Category::hosts, store);
        const auto edgeIsAmber = [field] {
            // Column 0 at half height lies on the 1 px left border, clear of the rounded corners.
            const QColor edge = field->grab().toImage().pixelColor(0, field->height() / 2);
            // The form's own edge, #34373F, is red 52, green 55, blue 63 and so fails all three
            // bounds.
            return edge.red() > 150 && edge.green() > 90 && edge.blue() < 60;
        };
        // The focus goes to the other field first, so the plain edge is measured whichever field
        // had it after the window was shown.
        next->setFocus();
        QVERIFY(QTest::qWaitFor([&] { return next->hasFocus(); }));
        QVERIFY(!edgeIsAmber());
        field->setFocus();
        QVERIFY(QTest::qWaitFor([&] { return field->hasFocus(); }));
        QVERIFY(edgeIsAmber());
        next->setFocus();
        QVERIFY(QTest::qWaitFor([&] { return next->hasFocus(); }));
        QVERIFY(!edgeIsAmber());
    }
};

OBRE_TEST(RecentValuesTest)
#include "RecentValuesTest.moc"
