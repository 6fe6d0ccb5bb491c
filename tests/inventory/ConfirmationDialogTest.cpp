/*
 * Checks the wording of the deletion confirmations and drives the real modal dialogs to see when a
 * confirmed action runs. The text tests compare ConfirmationTexts output directly. The flow tests
 * build a DialogDriver with one step per expected dialog, call the confirming function, then let
 * finish() pump the event loop; meanwhile the driver's timer finds each new modal dialog, notes
 * what it shows and hands it to the next step, which types or clicks. Afterwards the tests compare
 * how often the action ran and, in most flows, which dialogs were seen.
 */
#include "TestRegistry.h"

#include "model/ConfirmationTexts.h"
#include "model/ui/ConfirmationDialogs.h"
#include "model/ui/TypedConfirmationDialog.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>

using namespace obre;

// Lets EnvironmentCount travel through Qt's meta-type system, which carries the "counts" column
// from bulkTexts_data() to QFETCH. The macro specialises a template in Qt's own scope, so it stays
// outside the namespaces here.
Q_DECLARE_METATYPE(obre::EnvironmentCount)

namespace {

using Step = std::function<void(QWidget *dialog)>;

// Answers the modal dialogs as they appear, one step per dialog, and notes what each
// showed: its headline and its buttons.
class DialogDriver {
public:
    // The timer starts at once but can fire only while an event loop runs, so no step acts before
    // finish() or a dialog's own loop gets control.
    explicit DialogDriver(QList<Step> steps)
        : m_steps(std::move(steps))
    {
        m_timer.setInterval(10);
        // The lambda captures this with no context object. That works because m_timer is a member
        // and goes away together with the driver.
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }

    // Lets the event loop run until every step has run and no dialog is left.
    bool finish()
    {
        // Bounds the wait: if an expected dialog does not come, or one stays open, the loop ends
        // after five seconds and the return value is false, so the test fails instead of hanging.
        QDeadlineTimer deadline(5000);
        while (!deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            if (m_steps.isEmpty() && !QApplication::activeModalWidget())
                break;
        }
        // Give a dialog that would wrongly follow the last one the chance to show.
        QTest::qWait(50);
        QCoreApplication::processEvents();
        // m_extra has to be part of the result, because poll() closes a surplus dialog itself and
        // the other two conditions would then look fulfilled.
        return m_steps.isEmpty() && !QApplication::activeModalWidget() && m_extra == 0;
    }

    // One entry per dialog, in order of appearance: "text | informative text" for a message box,
    // "window title | confirm button" for a typed confirmation. A dialog of another kind adds no
    // entry but still uses up a step.
    QStringList seen;

private:
    void poll()
    {
        QWidget *dialog = QApplication::activeModalWidget();
        // A dialog stays the active modal widget over many ticks, so m_last makes sure that its
        // step runs once. It is set before the step runs, which also covers ticks that arrive
        // while the step is still at work.
        if (!dialog || dialog == m_last)
            return;
        m_last = dialog;
        if (auto *box = qobject_cast<QMessageBox *>(dialog))
            seen << box->text() + " | " + box->informativeText();
        else if (auto *typed = qobject_cast<TypedConfirmationDialog *>(dialog))
            seen << typed->windowTitle() + " | " + typed->confirmButton()->text();
        // With no step left the dialog is unexpected. Closing it keeps the event loop from being
        // stuck behind it, and the count makes finish() report it.
        if (m_steps.isEmpty()) {
            ++m_extra;
            dialog->close();
            return;
        }
        // The step leaves the list before it is called, so if its click opens the next dialog in a
        // nested event loop, poll() already finds the following step there.
        m_steps.takeFirst()(dialog);
    }

    QList<Step> m_steps;
    QTimer m_timer;
    // A QPointer turns null when the dialog is destroyed, so a later dialog allocated at the same
    // address is not taken for the old one.
    QPointer<QWidget> m_last;
    int m_extra = 0;
};

QPushButton *buttonNamed(QWidget *dialog, const QString &text)
{
    for (QPushButton *button : dialog->findChildren<QPushButton *>())
        if (button->text() == text)
            return button;
    return nullptr;
}

// Builds a step that enters the text and then submits. "Return" as the second argument means the
// key, pressed in the field; any other value is the text of a button to click.
Step type(const QString &text, const QString &press)
{
    return [=](QWidget *dialog) {
        auto *typed = qobject_cast<TypedConfirmationDialog *>(dialog);
        // A failed QVERIFY leaves only this lambda. The dialog then stays open and finish()
        // returns false after its deadline.
        QVERIFY(typed);
        QTest::keyClicks(typed->field(), text);
        if (press == "Return")
            QTest::keyClick(typed->field(), Qt::Key_Return);
        else
            buttonNamed(dialog, press)->click();
    };
}

Step press(const QString &button)
{
    return [=](QWidget *dialog) {
        QPushButton *found = buttonNamed(dialog, button);
        QVERIFY2(found, qPrintable(button));
        found->click();
    };
}

} // namespace

class ConfirmationDialogTest : public QObject {
    Q_OBJECT
private slots:
    void bulkTexts_data()
    {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QList<EnvironmentCount>>("counts");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("title");
        const QString tail = ".\n\nThis cannot be undone.";
        // Number and noun are fitted to each count: 1 gives "1 DEV session", 3 gives "3 PROD
        // sessions", and the total of 4 gives the plural in both message and title.
        QTest::newRow("DEV and PROD") << qint64(4)
                                      << QList<EnvironmentCount>{{EnvironmentID::dev, 1}, {EnvironmentID::prod, 3}}
                                      << QString::fromUtf8(
                                             "Permanently deleting 4 sessions: 1 DEV session  \u00B7  3 PROD sessions")
                + tail << "Delete 4 Sessions?";
        QTest::newRow("one PROD") << qint64(1) << QList<EnvironmentCount>{{EnvironmentID::prod, 1}}
                                  << "Permanently deleting 1 session: 1 PROD session" + tail << "Delete 1 Session?";
        // Without counts the colon stays and is followed directly by the closing sentence's full
        // stop; the total alone is still given.
        QTest::newRow("no counts") << qint64(2) << QList<EnvironmentCount>{}
                                   << "Permanently deleting 2 sessions: " + tail << "Delete 2 Sessions?";
    }
    void bulkTexts()
    {
        QFETCH(qint64, total);
        QFETCH(QList<EnvironmentCount>, counts);
        QFETCH(QString, message);
        QFETCH(QString, title);
        QCOMPARE(ConfirmationTexts::bulkDeletionMessage(total, counts), message);
        QCOMPARE(ConfirmationTexts::bulkDeletionTitle(total), title);
    }

    // The first argument is the zero-based position in the chain, so 0 of two reads "(1 of 2)".
    // Only the last step carries the total on its button; an earlier one names its own environment
    // there and announces the next. A chain of one has no numbering.
    void chainSteps()
    {
        const QList<EnvironmentCount> two{{EnvironmentID::staging, 2}, {EnvironmentID::prod, 3}};
        const auto first = ConfirmationTexts::protectedDeletionStep(0, two, "M", 5);
        QCOMPARE(first,
                 (ProtectedDeletionStep{"Confirm STAGING Deletion (1 of 2)", "M\n\nNext you will confirm PROD.",
                                        "STAGING", "Confirm STAGING"}));
        const auto second = ConfirmationTexts::protectedDeletionStep(1, two, "M", 5);
        QCOMPARE(second, (ProtectedDeletionStep{"Confirm PROD Deletion (2 of 2)", "M", "PROD", "Delete All 5"}));
        const auto only = ConfirmationTexts::protectedDeletionStep(0, {{EnvironmentID::prod, 1}}, "M", 3);
        QCOMPARE(only, (ProtectedDeletionStep{"Confirm PROD Deletion", "M", "PROD", "Delete All 3"}));
        // DEV is filtered out as it needs no typed word, and the rest keep the order they came in:
        // PROD stays ahead of STAGING here.
        QCOMPARE(ConfirmationTexts::protectedCounts(
                     {{EnvironmentID::prod, 1}, {EnvironmentID::dev, 2}, {EnvironmentID::staging, 1}}),
                 (QList<EnvironmentCount>{{EnvironmentID::prod, 1}, {EnvironmentID::staging, 1}}));
    }

    void onlyTheExactWordConfirms_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("confirms");
        QTest::newRow("exact") << "PROD" << true;
        QTest::newRow("lower case") << "prod" << false;
        QTest::newRow("trailing space") << "PROD " << false;
        QTest::newRow("leading space") << " PROD" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("longer") << "PRODUCTION" << false;
    }
    void onlyTheExactWordConfirms()
    {
        QFETCH(QString, typed);
        QFETCH(bool, confirms);
        TypedConfirmationDialog dialog("Delete Session?", "Gone for good.", "PROD", "Delete");
        dialog.show();
        // Focus and final size are settled only once the window is shown, so the checks below must
        // wait for this.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.field()->placeholderText(), QStringLiteral("PROD"));
        QCOMPARE(dialog.field()->size(), QSize(250, 24));
        QVERIFY(dialog.field()->hasFocus());
        bool shown = false;
        for (QLabel *label : dialog.findChildren<QLabel *>())
            shown = shown || label->text() == "Gone for good.\n\nType \"PROD\" to confirm:";
        QVERIFY(shown);
        // The button can always be pressed; what was typed decides.
        QTest::keyClicks(dialog.field(), typed);
        QVERIFY(dialog.confirmButton()->isEnabled());
        dialog.confirmButton()->click();
        // Accepted says only that the button was pressed. Whether the word matched is told by
        // confirmed() and submittedWrong(), which are opposites after a press.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.confirmed(), confirms);
        QCOMPARE(dialog.submittedWrong(), !confirms);
    }

    void typedFlow_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("runs");
        QTest::addColumn<bool>("incorrectShown");
        QTest::newRow("exact word, button") << "PROD"
                                            << "Delete" << true << false;
        QTest::newRow("exact word, Return") << "PROD"
                                            << "Return" << true << false;
        QTest::newRow("lower case, Return") << "prod"
                                            << "Return" << false << true;
        QTest::newRow("lower case, button") << "prod"
                                            << "Delete" << false << true;
        QTest::newRow("empty, button") << ""
                                       << "Delete" << false << true;
        QTest::newRow("empty, Return") << ""
                                       << "Return" << false << true;
        // The right word is typed, yet Cancel neither runs the action nor brings up the message
        // about a wrong entry.
        QTest::newRow("cancel") << "PROD"
                                << "Cancel" << false << false;
    }
    void typedFlow()
    {
        QFETCH(QString, typed);
        QFETCH(QString, how);
        QFETCH(bool, runs);
        QFETCH(bool, incorrectShown);

        QList<Step> steps{type(typed, how)};
        // A wrong word opens a second box that has to be answered. Without this step the driver
        // would count that box as surplus and finish() would fail.
        if (incorrectShown)
            steps << press("OK");
        DialogDriver driver(steps);
        int ran = 0;
        // The callback holds ran by reference and runs later, from the event loop, so ran must
        // live until finish() has returned.
        requireTypedConfirmation("Delete Session?", "Gone.", "PROD", "Delete", [&] { ++ran; });
        QCOMPARE(ran, 0); // nothing shows before the call returns
        QVERIFY(driver.finish());
        QCOMPARE(ran, runs ? 1 : 0);
        QCOMPARE(driver.seen.size(), incorrectShown ? 2 : 1);
        if (incorrectShown)
            QCOMPARE(driver.seen.last(),
                     QStringLiteral("Incorrect confirmation | You must type \"PROD\" exactly. No action was taken."));
    }

    void bulkDeletionOfDevSessionsAsksOnce()
    {
        // DEV sessions alone need no typed word: one plain box with a "Delete All" button is the
        // whole chain.
        DialogDriver driver({press("Delete All")});
        int ran = 0;
        confirmBulkSessionDeletion(2, {{EnvironmentID::dev, 2}}, [&] { ++ran; });
        QVERIFY(driver.finish());
        QCOMPARE(ran, 1);
        QCOMPARE(driver.seen,
                 QStringList{"Delete 2 Sessions? | Permanently deleting 2 sessions: 2 DEV sessions.\n\n"
                             "This cannot be undone."});
    }

    void bulkDeletionChain_data()
    {
        QTest::addColumn<QString>("secondAnswer");
        QTest::addColumn<int>("ran");
        QTest::newRow("both confirmed") << "PROD" << 1;
        QTest::newRow("second cancelled") << "" << 0;
    }
    void bulkDeletionChain()
    {
        QFETCH(QString, secondAnswer);
        QFETCH(int, ran);
        // An empty answer stands for pressing Cancel in the second dialog, so both rows get past
        // STAGING and differ only at PROD.
        DialogDriver driver({type("STAGING", "Confirm STAGING"),
                             secondAnswer.isEmpty() ? press("Cancel") : type(secondAnswer, "Delete All 5")});
        int runs = 0;
        // The DEV count of 0 adds no step. Two protected environments remain, and the last button
        // shows the total 5, not PROD's own 3.
        confirmBulkSessionDeletion(5, {{EnvironmentID::dev, 0}, {EnvironmentID::staging, 2}, {EnvironmentID::prod, 3}},
                                   [&] { ++runs; });
        QVERIFY(driver.finish());
        QCOMPARE(runs, ran);
        QCOMPARE(driver.seen,
                 (QStringList{"Confirm STAGING Deletion (1 of 2) | Confirm STAGING",
                              "Confirm PROD Deletion (2 of 2) | Delete All 5"}));
    }

    void plainConfirmationCancelled()
    {
        DialogDriver driver({press("Cancel")});
        bool ran = false;
        confirmAction("Delete Session?", "Gone.", "Delete", [&] { ran = true; });
        QVERIFY(driver.finish());
        QVERIFY(!ran);
    }
};

OBRE_TEST(ConfirmationDialogTest)
#include "ConfirmationDialogTest.moc"
