/*
 * Checks the sign-in gate from the outside: what its phase panel shows in each phase, and that
 * pressing its button drives the identity state. A panel is flattened into one string list, labels
 * first and then button captions in square brackets, so a whole phase is compared in one step. The
 * table test hands the phase to the state's constructor, while the sign-in tests go through a
 * fixture backend that counts browser opens. Qt Test runs slots in the order they are declared, so
 * the test that needs a process without windows must stay first.
 */
#include "identity/ui/AccountGateView.h"
#include "IdentityBackendFixture.h"
#include "SaveShot.h"
#include "TestRegistry.h"
#include "identity/IdentityState.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWindow>

using namespace obre;

namespace {

using Phase = OBREIdentityState::Phase;
using Reason = OBREIdentityState::SignedOutReason;
using Failure = OBREIdentityState::AuthenticationFailure;

// What the phase panel says and offers: its texts top to bottom, then its buttons.
QStringList panelTexts(const AccountGateView &gate)
{
    QList<QLabel *> labels = gate.phasePanel()->findChildren<QLabel *>();
    // findChildren returns labels in object-tree order, not screen order, so they are sorted by
    // height. Labels may sit in different parents, so both are mapped into the gate's coordinates
    // before comparing.
    std::sort(labels.begin(), labels.end(),
              [&](QLabel *a, QLabel *b) { return a->mapTo(&gate, QPoint()).y() < b->mapTo(&gate, QPoint()).y(); });
    QStringList texts;
    for (QLabel *label : labels)
        if (!label->text().isEmpty())
            texts << label->text();
    // Buttons follow in tree order, unsorted. That is enough while a panel is expected to offer at
    // most one.
    for (QPushButton *button : gate.phasePanel()->findChildren<QPushButton *>())
        texts << "[" + button->text() + "]";
    return texts;
}

void verifyTitleAndFootnote(const AccountGateView &gate)
{
    QCOMPARE(gate.findChild<QLabel *>("title")->text(), QString("OBRE"));
    QCOMPARE(gate.findChild<QLabel *>("footnote")->text(),
             QString("OBRE uses Supabase Auth. Google credentials never touch this app."));
}

void showGate(AccountGateView &gate)
{
    // panelTexts sorts by position, so the layout must have been applied before it is called.
    // Showing the gate and waiting for exposure ensures that.
    gate.resize(640, 560);
    gate.show();
    QVERIFY(QTest::qWaitForWindowExposed(&gate));
}

// Gives null when the current panel has no button of that name, and the callers click the result
// at once. The name must therefore match the phase: "tryAgain" after a failure, "signInWithGoogle"
// when signed out.
QPushButton *button(const AccountGateView &gate, const char *name)
{
    return gate.phasePanel()->findChild<QPushButton *>(name);
}

} // namespace

class AccountGateViewTest : public QObject {
    Q_OBJECT

private slots:
    // Runs first: nothing in this process has opened a window yet.
    void signInWithoutAWindowDoesNothing()
    {
        const auto backend = test::IdentityBackendFixture::create();
        const auto identity = backend->state();
        AccountGateView gate(*identity);
        // The gate is built but not shown, so it has no window of its own yet. This precondition
        // keeps the check below meaningful.
        QVERIFY(QGuiApplication::topLevelWindows().isEmpty());
        QVERIFY(!AccountGateView::presentingWindow());
        button(gate, "signInWithGoogle")->click();
        // Two passes, so that work queued by the click runs, and also work which that first round
        // queues in turn.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(identity->phase().kind, Phase::Kind::signedOut);
        QCOMPARE(backend->browserOpens, 0);
    }

    void eachPhaseItsPanel()
    {
        // The failed rows show how the text is chosen: a backendError with "rate limited" has it
        // appended after a colon, while an internalError with an empty description gives the bare
        // "Sign-in failed".
        const struct {
            const char *name;
            Phase phase;
            QStringList texts;
        } rows[] = {
            {"cold-start", Phase::signedOut(Reason::coldStart), {"[Sign in with Google]"}},
            {"signed-out", Phase::signedOut(Reason::userSignedOut), {"You are signed out.", "[Sign in with Google]"}},
            {"cancelled", Phase::signedOut(Reason::userCancelled), {"Sign-in was cancelled.", "[Sign in with Google]"}},
            {"session-expired",
             Phase::signedOut(Reason::sessionRefreshFailed),
             {"Your session expired. Please sign in again.", "[Sign in with Google]"}},
            {"revoked",
             Phase::signedOut(Reason::membershipRevoked),
             {"Your organization membership has been revoked.", "[Sign in with Google]"}},
            {"authenticated", Phase::authenticated(OBREIdentitySession{}), {"Signed in."}},
            {"checking", Phase::checking(), {"Restoring your session…"}},
            {"authenticating", Phase::authenticating(), {"Waiting for Google…"}},
            {"failed",
             Phase::failed({Failure::Kind::backendError, "rate limited"}),
             {"Authentication failed: rate limited", "[Try again]"}},
            {"failed-without-description",
             Phase::failed({Failure::Kind::internalError, ""}),
             {"Sign-in failed", "[Try again]"}},
            {"not-configured",
             Phase::notConfigured("OBRESupabaseURL is not set."),
             {"Supabase is not configured", "OBRESupabaseURL is not set.",
              "See README.md, \u201CThe two commands\u201D, for setup."}},
        };
        for (const auto &row : rows) {
            // Declared before the state, which is given a pointer to it through the keychain, so
            // the store is destroyed last.
            MemoryKeychain store;
            OBREIdentityState identity(
                nullptr, OBREAuthSessionKeychain("com.obre.auth", &store), nullptr,
                [] { return QDateTime::currentDateTimeUtc(); }, row.phase);
            AccountGateView gate(identity);
            showGate(gate);
            QCOMPARE(panelTexts(gate), row.texts);
            verifyTitleAndFootnote(gate);
            test::saveShot(gate, QString("account-gate-") + row.name);
        }
    }

    // Pressing the button starts a Google sign-in; the panel follows the phases it goes through.
    void signInWalksThePhases_data()
    {
        QTest::addColumn<bool>("fromFailure");
        QTest::newRow("sign in with google") << false;
        QTest::newRow("try again") << true;
    }
    void signInWalksThePhases()
    {
        QFETCH(bool, fromFailure);
        const auto backend = test::IdentityBackendFixture::create();
        const auto identity = backend->state(fromFailure ? Phase::failed({Failure::Kind::internalError, "offline"})
                                                         : Phase::signedOut(Reason::userSignedOut));
        AccountGateView gate(*identity);
        showGate(gate);
        QStringList seen;
        // Connected after the gate is built. Qt runs slots in connection order, so a slot the gate
        // connected in its constructor has already updated the panel when its texts are read here.
        connect(identity.get(), &OBREIdentityState::phaseChanged, this, [&] { seen << panelTexts(gate).join('|'); });

        button(gate, fromFailure ? "tryAgain" : "signInWithGoogle")->click();
        QTRY_COMPARE_WITH_TIMEOUT(identity->phase().kind, Phase::Kind::authenticated, 120000);
        QCOMPARE(backend->browserOpens, 1);
        // contains() compares whole entries, so this also proves that the waiting panel had no
        // button: one would have added "|[…]" to the entry.
        QVERIFY2(seen.contains("Waiting for Google…"), qPrintable(seen.join(" / ")));
        QCOMPARE(seen.last(), QString("Signed in."));
        verifyTitleAndFootnote(gate);
    }
};

OBRE_TEST(AccountGateViewTest)

#include "AccountGateViewTest.moc"
