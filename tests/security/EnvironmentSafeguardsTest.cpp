/*
 * Checks the confirmation wording as plain values first, then operates the real dialogs to see
 * when an action runs. A confirmation with a phrase leads to a dialog where it must be typed; one
 * without leads to a plain message box. The confirm functions return before anything shows, and
 * the dialog then blocks in its own event loop. A polling timer therefore does the typing and
 * clicking from inside that loop, while a counter records whether the action ran.
 */
#include "TestRegistry.h"
#include "security/EnvironmentSafeguards.h"
#include "security/ui/ConfirmBox.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace obre;
using namespace obre::EnvironmentSafeguards;

// Test columns are stored and fetched by meta type, which these declarations provide for the
// confirmation and its optional form.
Q_DECLARE_METATYPE(obre::SafeguardConfirmation)
Q_DECLARE_METATYPE(std::optional<obre::SafeguardConfirmation>)

namespace {

// Acts on the next modal dialog of a type from inside its own event loop (exec() blocks the
// caller). Answers whether the step ran within the time.
template <typename Dialog>
std::shared_ptr<bool> watchForDialog(std::function<void(Dialog *)> step)
{
    // The flag is shared between timer and caller, so it stays valid for the timer even after a
    // caller has given up waiting and returned.
    auto done = std::make_shared<bool>(false);
    auto *timer = new QTimer(qApp);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, step, done] {
        // The cast gives null both when no modal widget is open and when it is of another type, so
        // other dialogs are left alone and polling goes on.
        if (auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget())) {
            // The timer stops before the step runs, because a click may open a further dialog with
            // its own event loop, where the timer would fire again and repeat the step. The flag
            // is raised before the step as well: it tells that the dialog was found, not that it
            // has closed.
            timer->stop();
            timer->deleteLater();
            *done = true;
            step(dialog);
        }
    });
    timer->start();
    return done;
}

template <typename Dialog>
bool onNextDialog(std::function<void(Dialog *)> step, int timeoutMs = 3000)
{
    const auto done = watchForDialog<Dialog>(std::move(step));
    // Waiting runs the event loop, which is what lets the pending dialog open and the timer fire.
    return QTest::qWaitFor([done] { return *done; }, timeoutMs);
}

} // namespace

class EnvironmentSafeguardsTest : public QObject {
    Q_OBJECT
private slots:
    void confirmations_data()
    {
        QTest::addColumn<std::optional<SafeguardConfirmation>>("actual");
        QTest::addColumn<std::optional<SafeguardConfirmation>>("expected");
        using E = EnvironmentID;
        const auto c = [](QString t, QString m, std::optional<QString> p, QString b) {
            return std::optional(SafeguardConfirmation{t, m, p, b});
        };
        QTest::newRow("delete DEV session")
            << std::optional(sessionDelete(E::dev, "web")) << c("Delete Session?", "'web' will be permanently deleted.", {}, "Delete");
        QTest::newRow("delete PROD session")
            << std::optional(sessionDelete(E::prod, "db"))
            << c("Delete PROD Session?", "'db' is a PRODUCTION session. Deleting it cannot be undone.", "PROD", "Delete");
        QTest::newRow("delete STAGING session")
            << std::optional(sessionDelete(E::staging, "db"))
            << c("Delete STAGING Session?", "'db' is a STAGING session. Deleting it cannot be undone.", "STAGING", "Delete");
        // Group and subgroup messages use the short PROD, while session, file and upload messages
        // write PRODUCTION. The phrase to type is the short form in all of them.
        QTest::newRow("delete PROD group")
            << std::optional(groupDelete(E::prod, "core"))
            << c("Delete Group Containing PROD Sessions",
                 "'core' contains PROD sessions. ALL sessions inside will be permanently deleted.", "PROD", "Delete");
        QTest::newRow("delete empty group")
            << std::optional(groupDelete(E::dev, "empty"))
            << c("Delete Label?",
                 "Are you sure you want to delete 'empty' and ALL sessions inside it?\nThis action cannot be undone.", {},
                 "Delete");
        QTest::newRow("delete STAGING subgroup")
            << std::optional(subgroupDelete(E::staging, "eu"))
            << c("Delete Subgroup Containing STAGING Sessions",
                 "'eu' contains STAGING sessions. ALL sessions inside will be permanently deleted.", "STAGING", "Delete");
        QTest::newRow("delete DEV file")
            << std::optional(fileDelete(E::dev, "a.txt"))
            << c("Delete File?", "'a.txt' will be permanently deleted. This cannot be undone.", {}, "Delete");
        QTest::newRow("delete PROD file")
            << std::optional(fileDelete(E::prod, "a.txt"))
            << c("Delete from PROD?", "'a.txt' will be permanently deleted from a PRODUCTION server. This cannot be undone.",
                 "PROD", "Delete");
        // Deletions give a confirmation even for DEV, whereas uploads and moves may need none and
        // return an optional. That is why only the deletion rows are wrapped to fit the column.
        QTest::newRow("upload to DEV") << upload(E::dev, "a.txt") << std::optional<SafeguardConfirmation>();
        // The label is a count for several files, "3 files" here, and the file's own name for a
        // single one.
        QTest::newRow("upload 3 files to PROD")
            << upload(E::prod, uploadLabel({"a", "b", "c"}))
            << c("Upload to PROD?", "'3 files' will be uploaded to a PRODUCTION server.", "PROD", "Upload");
        QTest::newRow("upload one file to STAGING")
            << upload(E::staging, uploadLabel({"a.tar"}))
            << c("Upload to STAGING?", "'a.tar' will be uploaded to a STAGING server.", "STAGING", "Upload");
        QTest::newRow("move DEV to DEV") << sessionMove(E::dev, E::dev, "s") << std::optional<SafeguardConfirmation>();
        // Moving within one environment asks nothing, even in PROD, because the session's
        // safeguards stay the same.
        QTest::newRow("move PROD to PROD") << sessionMove(E::prod, E::prod, "s") << std::optional<SafeguardConfirmation>();
        // Moving to a less strict environment asks for the name of the one being left, here
        // STAGING, since its safeguards are lost.
        QTest::newRow("move STAGING to DEV")
            << sessionMove(E::staging, E::dev, "s")
            << c("Move STAGING Session to DEV?", "'s' is a STAGING session. Moving it to DEV will remove STAGING safeguards.",
                 "STAGING", "Move");
        QTest::newRow("move PROD to STAGING")
            << sessionMove(E::prod, E::staging, "s")
            << c("Move PROD Session to STAGING?", "'s' is a PROD session. Moving it to STAGING will remove PROD safeguards.",
                 "PROD", "Move");
        // Moving to a stricter environment asks for the name of the target instead, so DEV to
        // STAGING and STAGING to DEV share the phrase STAGING but differ in title and message.
        QTest::newRow("move DEV to STAGING")
            << sessionMove(E::dev, E::staging, "s")
            << c("Move Session to STAGING?",
                 "'s' will be moved into STAGING. STAGING sessions are subject to stricter safeguards and "
                 "destructive-action confirmations.",
                 "STAGING", "Move");
        QTest::newRow("move STAGING to PROD")
            << sessionMove(E::staging, E::prod, "s")
            << c("Move Session to PROD?",
                 "'s' will be moved into PRODUCTION. PROD sessions are subject to stricter safeguards and "
                 "destructive-action confirmations.",
                 "PROD", "Move");
    }
    void confirmations()
    {
        QFETCH(std::optional<SafeguardConfirmation>, actual);
        QFETCH(std::optional<SafeguardConfirmation>, expected);
        // Both sides must agree on being empty before the fields are read, so a set `actual` also
        // means a set `expected`.
        QCOMPARE(actual.has_value(), expected.has_value());
        if (actual) {
            QCOMPARE(actual->title, expected->title);
            QCOMPARE(actual->message, expected->message);
            QCOMPARE(actual->phrase, expected->phrase);
            QCOMPARE(actual->buttonTitle, expected->buttonTitle);
        }
    }

    void confirmedOnlyByTheExactPhrase()
    {
        // The match is case-sensitive and does not trim: "prod", "PROD " and " PROD" all fail, and
        // so does the prefix "PRO". Each input gets a new dialog, so no state carries over from
        // the previous one.
        for (const QString typed : {"prod", "PROD ", " PROD", "PRO", "PROD"}) {
            TypedConfirmationDialog dialog("Delete PROD Session?", "msg", "PROD", "Delete");
            QCOMPARE(dialog.field()->placeholderText(), QString("PROD"));
            QCOMPARE(dialog.findChild<QLabel *>("informativeText")->text(),
                     QString("msg\n\nType \"PROD\" to confirm:"));
            dialog.field()->setText(typed);
            // click() calls the handler directly, so the dialog need not be shown or run an event
            // loop.
            dialog.confirmButton()->click();
            QCOMPARE(dialog.confirmed(), typed == "PROD");
            // After a submission exactly one of the two flags is set; the typed text is printed on
            // failure to tell which input broke this.
            QVERIFY2(dialog.submittedWrong() == (typed != "PROD"), qPrintable(typed));
        }
    }

    void typedConfirmationRunsTheActionOnlyAfterTheMatch()
    {
        int runs = 0;
        confirmSessionDelete(EnvironmentID::prod, "db", [&] { ++runs; });
        QCOMPARE(runs, 0); // returns before anything shows
        // The alert opens from inside the dialog's own handling, so watch for it first.
        QString alertText;
        const auto alerted = watchForDialog<QMessageBox>([&alertText](QMessageBox *box) {
            alertText = box->text() + '|' + box->informativeText();
            box->buttons().first()->click();
        });
        QVERIFY(onNextDialog<TypedConfirmationDialog>([](TypedConfirmationDialog *dialog) {
            QTest::keyClicks(dialog->field(), "prod");
            dialog->confirmButton()->click(); // a wrong submission: told, nothing runs
        }));
        // The alert is awaited through its own flag, because the typed dialog's flag says nothing
        // about it.
        QTRY_VERIFY(*alerted);
        QCOMPARE(alertText, QString("Incorrect confirmation|You must type \"PROD\" exactly. No action was taken."));
        // Both dialogs must be gone before the second round, or its watcher could pick up the old
        // one. The count is read only then, so an action started on closing would be noticed.
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QCOMPARE(runs, 0);

        confirmSessionDelete(EnvironmentID::prod, "db", [&] { ++runs; });
        QVERIFY(onNextDialog<TypedConfirmationDialog>([](TypedConfirmationDialog *dialog) {
            QTest::keyClicks(dialog->field(), "PROD");
            dialog->confirmButton()->click();
        }));
        // The action may run only after the click's handler has returned, so the count is awaited
        // and not read at once.
        QTRY_COMPARE(runs, 1);
    }

    void plainConfirmationForDev()
    {
        int runs = 0;
        confirmGroupDelete(EnvironmentID::dev, "empty", [&] { ++runs; });
        QVERIFY(onNextDialog<QMessageBox>([](QMessageBox *box) {
            QCOMPARE(box->text(), QString("Delete Label?"));
            QCOMPARE(box->buttons().size(), 2);
            // The button is found by its label, since the order of buttons can depend on the
            // platform's style.
            for (QAbstractButton *button : box->buttons())
                if (button->text() == "Cancel")
                    button->click();
        }));
        // The count is checked once the box has closed, because a zero read while it is still open
        // would prove nothing about Cancel.
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QCOMPARE(runs, 0);

        confirmFileDelete(EnvironmentID::dev, "a.txt", [&] { ++runs; });
        QVERIFY(onNextDialog<QMessageBox>([](QMessageBox *box) {
            for (QAbstractButton *button : box->buttons())
                if (button->text() == "Delete")
                    button->click();
        }));
        QTRY_COMPARE(runs, 1);
    }
};

OBRE_TEST(EnvironmentSafeguardsTest)
#include "EnvironmentSafeguardsTest.moc"
