/*
 * Follows a local authentication request from the authenticator a caller awaits, through the
 * password dialog, to the check of the password itself. The dialog tests supply their own
 * verifier, which runs on another thread, so they poll for its effects instead of expecting them
 * right after submitting. The shared authenticator is process-wide state, so the tests that set it
 * leave it at nullptr. Only the last test checks real system accounts, and it needs root.
 */
#include "platform/LocalAuthenticator.h"
#include "SaveShot.h"
#include "TestRegistry.h"
#include "platform/LoginPassword.h"
#include "platform/ui/LocalAuthDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMutex>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <future>
#include <unistd.h>

using namespace obre;

namespace {

// A verifier that knows one password and records where and how often it ran.
struct RecordingVerifier {
    QByteArray right = "correct horse";
    int calls = 0;
    QThread *thread = nullptr;
    QMutex mutex;

    LocalAuthDialog::Verifier function()
    {
        // The returned function keeps a pointer to this object, so the recorder must outlive the
        // dialog or authenticator using it. The tests declare it first, which destroys it last.
        return [this](QByteArray &password) {
            QMutexLocker lock(&mutex);
            ++calls;
            thread = QThread::currentThread();
            return password == right;
        };
    }
};

void typeAndSubmit(LocalAuthDialog &dialog, const QString &password)
{
    // Only starts the check: the answer arrives later through the event loop, so callers have to
    // wait for it.
    QTest::keyClicks(dialog.passwordField(), password);
    QTest::keyClick(dialog.passwordField(), Qt::Key_Return);
}

LocalAuthDialog *openAuthDialog()
{
    // A dialog with a parent is still a window of its own, so it appears among the top-level
    // widgets. Hidden dialogs are passed over, and the result is null when none is showing.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<LocalAuthDialog *>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// A local account with a known password, for the duration of one test (root only).
struct ThrowawayUser {
    // The upper bound is exclusive, so the number runs from 100000 to 999998 and the name always
    // has 14 characters.
    QString name = QString("obretest%1").arg(QRandomGenerator::global()->bounded(100000, 999999));
    // Base 36 digits plus "-Pw" contain neither a colon nor a newline, either of which could upset
    // the name:password line written to chpasswd.
    QByteArray password = QByteArray::number(QRandomGenerator::global()->generate64(), 36) + "-Pw";
    bool created = false;

    bool create()
    {
        if (QProcess::execute("/usr/sbin/useradd", {"--no-create-home", "--shell", "/usr/sbin/nologin", name}) != 0)
            return false;
        // Set before the password is, so the destructor removes the account even when chpasswd
        // fails.
        created = true;
        QProcess chpasswd;
        chpasswd.start("/usr/sbin/chpasswd");
        chpasswd.write(name.toUtf8() + ":" + password + "\n");
        // chpasswd reads lines until its input ends. Without closing the channel it would go on
        // waiting, and waitForFinished() would time out.
        chpasswd.closeWriteChannel();
        return chpasswd.waitForFinished() && chpasswd.exitCode() == 0;
    }
    ~ThrowawayUser()
    {
        // An account that useradd did not create is never deleted, such as one that already had
        // this name.
        if (created)
            QProcess::execute("/usr/sbin/userdel", {name});
    }
};

} // namespace

class LocalAuthenticatorTest : public QObject {
    Q_OBJECT
private slots:
    void withoutARealAuthenticatorEverythingIsRefused()
    {
        // With no authenticator set, shared() still returns an object that can be called, and its
        // answer is a refusal rather than a pass.
        LocalAuthenticator::setShared(nullptr);
        QCOMPARE(QCoro::waitFor(LocalAuthenticator::shared().authenticate("Unlock")), LocalAuthResult::Refused);
    }

    void theFakeAnswersAsToldAndKeepsTheReasons()
    {
        auto fake = std::make_unique<FakeLocalAuthenticator>(LocalAuthResult::Cancelled);
        // Ownership moves to the shared slot on the next line; this pointer is for changing the
        // answer later and must not be used once the slot is reset.
        FakeLocalAuthenticator *raw = fake.get();
        LocalAuthenticator::setShared(std::move(fake));
        QCOMPARE(QCoro::waitFor(LocalAuthenticator::shared().authenticate("Reveal the sudo password")),
                 LocalAuthResult::Cancelled);
        raw->result = LocalAuthResult::Allowed;
        QCOMPARE(QCoro::waitFor(LocalAuthenticator::shared().authenticate("Again")), LocalAuthResult::Allowed);
        // Reasons are kept in call order, that of the cancelled request included.
        QCOMPARE(raw->reasons, (QStringList{"Reveal the sudo password", "Again"}));
        LocalAuthenticator::setShared(nullptr);
    }

    void theDialogShowsTheReasonAndCancelChecksNothing()
    {
        RecordingVerifier verifier;
        LocalAuthDialog dialog("<b>Connect</b> to PROD host db-1", verifier.function());
        QSignalSpy settled(&dialog, &LocalAuthDialog::settled);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        auto *reason = dialog.findChild<QLabel *>("reason");
        QVERIFY(reason && reason->isVisible());
        QCOMPARE(reason->text(), "<b>Connect</b> to PROD host db-1");
        // Markup in a reason has to appear literally, so that a name inside it can't change how
        // the prompt looks.
        QCOMPARE(reason->textFormat(), Qt::PlainText);
        // Nothing has been typed yet, so there is nothing to submit.
        QVERIFY(!dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->isEnabled());

        QTest::keyClicks(dialog.passwordField(), "typed but not sent");
        dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
        QCOMPARE(settled.count(), 1);
        QCOMPARE(settled.first().first().value<LocalAuthResult>(), LocalAuthResult::Cancelled);
        // The text was already in the field when Cancel was clicked, yet it never reached the
        // verifier.
        QCOMPARE(verifier.calls, 0);
        QVERIFY(!dialog.isVisible());
    }

    void aWrongPasswordMayBeRetriedAndIsCheckedOffTheUiThread()
    {
        RecordingVerifier verifier;
        LocalAuthDialog dialog("Show the password", verifier.function());
        QSignalSpy settled(&dialog, &LocalAuthDialog::settled);
        dialog.show();

        typeAndSubmit(dialog, "wrong");
        auto *error = dialog.findChild<QLabel *>("error");
        // The check finishes on another thread, so the error line can't be expected at once.
        QTRY_VERIFY(error->isVisible());
        QCOMPARE(error->text(), "Incorrect password. Try again.");
        QVERIFY(dialog.passwordField()->text().isEmpty());
        QVERIFY(dialog.passwordField()->isEnabled());
        // A wrong password short of the limit clears and re-enables the field but gives the caller
        // no answer yet.
        QCOMPARE(settled.count(), 0);

        typeAndSubmit(dialog, "correct horse");
        QTRY_COMPARE(settled.count(), 1);
        QCOMPARE(settled.first().first().value<LocalAuthResult>(), LocalAuthResult::Allowed);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(verifier.calls, 2);
        // The test body runs on the UI thread, so a different recorded thread shows that a slow
        // check wouldn't freeze the window.
        QVERIFY(verifier.thread != QThread::currentThread());
    }

    // A reason that wraps keeps all its lines when the error line appears below it: the
    // dialog grows to hold both rather than squeezing the reason into its old height.
    void theReasonKeepsItsLinesAfterAWrongPassword()
    {
        RecordingVerifier verifier;
        LocalAuthDialog dialog("Delete Deployment 'checkout-api-canary' on PROD cluster 'payments-eu-west-1' "
                               "in namespace 'payments-production'",
                               verifier.function());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *reason = dialog.findChild<QLabel *>("reason");
        // heightForWidth() is the height the wrapped text needs at the label's present width; a
        // smaller label would cut lines off. The y check catches a label pushed above the dialog's
        // top edge.
        const auto holdsItsText = [&] {
            return reason->height() >= reason->heightForWidth(reason->width()) && reason->y() >= 0;
        };
        QVERIFY(holdsItsText());
        typeAndSubmit(dialog, "wrong");
        auto *error = dialog.findChild<QLabel *>("error");
        QTRY_VERIFY(error->isVisible());
        // Polled, as the layout may settle only after the error line has become visible.
        QTRY_VERIFY(holdsItsText());
        obre::test::saveShot(dialog, QStringLiteral("prod-dialog-after-wrong-password"));
    }

    void threeWrongPasswordsAreARefusal()
    {
        RecordingVerifier verifier;
        LocalAuthDialog dialog("Unlock", verifier.function());
        QSignalSpy settled(&dialog, &LocalAuthDialog::settled);
        dialog.show();
        for (int attempt = 1; attempt <= LocalAuthDialog::kMaxAttempts; ++attempt) {
            typeAndSubmit(dialog, "nope");
            QTRY_COMPARE(verifier.calls, attempt);
            // The verifier counts a call before its answer is back in the dialog. Typing again too
            // early would go to a disabled field and be lost, so each round waits for the field to
            // return or, after the last attempt, for the final answer.
            QTRY_VERIFY(dialog.passwordField()->isEnabled() || settled.count() == 1);
        }
        QTRY_COMPARE(settled.count(), 1);
        // Running out of attempts is reported as Refused, distinct from the Cancelled of a user
        // who backs out.
        QCOMPARE(settled.first().first().value<LocalAuthResult>(), LocalAuthResult::Refused);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    void theAuthenticatorAsksWindowModallyOverTheActiveWindow_data()
    {
        // This column also selects the action: empty rejects the dialog, "#close-window" deletes
        // the window under it, and other text is typed and submitted.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<LocalAuthResult>("expected");
        QTest::newRow("cancelled") << QString() << LocalAuthResult::Cancelled;
        QTest::newRow("allowed") << "correct horse" << LocalAuthResult::Allowed;
        QTest::newRow("window closed under it") << "#close-window" << LocalAuthResult::Cancelled;
    }
    void theAuthenticatorAsksWindowModallyOverTheActiveWindow()
    {
        QFETCH(QString, typed);
        QFETCH(LocalAuthResult, expected);
        auto *window = new QMainWindow;
        // Closing the window at the end of the test also deletes it, which is why it is allocated
        // on the heap.
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        QApplication::setActiveWindow(window);
        QVERIFY(QTest::qWaitForWindowActive(window));

        RecordingVerifier verifier;
        PasswordAuthenticator authenticator(verifier.function());
        // These start at values the checks below don't accept, so the test fails if the timer
        // callback never reaches the dialog.
        Qt::WindowModality modality = Qt::NonModal;
        QWidget *parent = nullptr;
        QString shownReason;
        // waitFor() blocks this function until the prompt is answered, so the answer has to come
        // from a callback run by the event loop it spins.
        QTimer::singleShot(0, [&] {
            LocalAuthDialog *dialog = openAuthDialog();
            QVERIFY(dialog);
            // Read before acting on the dialog, since deleting the window takes its child dialog
            // with it.
            modality = dialog->windowModality();
            parent = dialog->parentWidget();
            shownReason = dialog->findChild<QLabel *>("reason")->text();
            if (typed == "#close-window")
                delete window;
            else if (typed.isEmpty())
                dialog->reject();
            else
                typeAndSubmit(*dialog, typed);
        });
        QCOMPARE(QCoro::waitFor(authenticator.authenticate("Open the vault")), expected);
        QCOMPARE(modality, Qt::WindowModal);
        // Compares addresses only; in the "#close-window" row the window no longer exists.
        QCOMPARE(parent, window);
        QCOMPARE(shownReason, "Open the vault");
        // In that row the callback has already deleted the window, and closing it here would use a
        // dangling pointer.
        if (typed != "#close-window")
            window->close();
    }

    // The click that opened the prompt may hand the window behind it the keyboard afterwards
    // (openbox does, for the second click of a double-click): the typing still goes to the
    // prompt, as the window behind takes none while the prompt is open.
    void thePromptTakesTheKeyboardBackFromTheWindowItBlocks()
    {
        QMainWindow window;
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));

        RecordingVerifier verifier;
        PasswordAuthenticator authenticator(verifier.function());
        // The task is kept rather than awaited: the prompt is already open when authenticate()
        // returns, and the test can work with it while the answer is pending.
        QCoro::Task<LocalAuthResult> answer = authenticator.authenticate("Open a PROD terminal");
        const QPointer<LocalAuthDialog> dialog = openAuthDialog();
        QVERIFY(dialog);
        // Dismisses the prompt if a check fails and returns early. Declared last, the guard runs
        // first, while the authenticator and verifier still exist.
        const auto cleanup = qScopeGuard([&] {
            if (dialog)
                dialog->reject();
        });
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(dialog->passwordField()));
        window.activateWindow();
        // Gives the activation time to take effect. Without the pause, the next check could pass
        // on the focus the field had before it.
        QTest::qWait(100);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(dialog->passwordField()));
        // Typed into whichever widget holds the focus, not the field by name, so the text shows
        // where a user's keys would go.
        QTest::keyClicks(QApplication::focusWidget(), "typed");
        QCOMPARE(dialog->passwordField()->text(), "typed");
        dialog->reject();
        QCOMPARE(QCoro::waitFor(std::move(answer)), LocalAuthResult::Cancelled);
    }

    void pamAcceptsOnlyTheRightPassword()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to make a throwaway user");
        ThrowawayUser user;
        QVERIFY(user.create());

        // A copy, because verify() empties the array it is given and the original is needed again
        // below.
        QByteArray right = user.password;
        QVERIFY(LoginPassword::verify(user.name, right));
        QVERIFY(right.isEmpty()); // wiped

        // Each refusal costs the stack's failure delay: check them side by side.
        auto wrong = std::async(std::launch::async, [name = user.name, password = user.password + "x"]() mutable {
            // verify() modifies its argument, so the lambda is mutable and works on its own
            // captured copy.
            return LoginPassword::verify(name, password);
        });
        auto unknownUser = std::async(std::launch::async, [] {
            QByteArray password = "whatever";
            // An account that doesn't exist gives a plain false, the same as a wrong password.
            return LoginPassword::verify("obre-no-such-user", password);
        });
        QByteArray empty;
        QVERIFY(!LoginPassword::verify(user.name, empty));
        // get() waits for the background check to finish, so both are done before the account is
        // removed at the end of the test.
        QVERIFY(!wrong.get());
        QVERIFY(!unknownUser.get());
    }
};

OBRE_TEST(LocalAuthenticatorTest)
#include "LocalAuthenticatorTest.moc"
