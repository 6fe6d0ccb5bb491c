#include "TestRegistry.h"
#include "identity/WebAuthBroker.h"

#include <QCoroTask>
#include <QTest>

#include <memory>

using namespace obre;

// The broker opens the authorize page and ends its attempt with the first redirect of the
// awaited scheme, or with the user's cancel; nothing else ends it.
class WebAuthBrokerTest : public QObject {
    Q_OBJECT

private slots:
    void attemptEndsOnlyByItsSchemeOrACancel_data()
    {
        QTest::addColumn<bool>("browserOpens");
        QTest::addColumn<QStringList>("arrivals"); // addresses handed over while waiting; "cancel" cancels
        QTest::addColumn<QString>("callback");     // the address the attempt returns
        QTest::addColumn<QString>("error");        // or the description of its error
        QTest::addColumn<QString>("trouble");      // reported while it waited

        QTest::newRow("redirect of the awaited scheme")
            << true << QStringList{"obre://auth/callback?code=abc"} << "obre://auth/callback?code=abc" << "" << "";
        QTest::newRow("another scheme is refused and the attempt waits on")
            << true << QStringList{"https://attacker.example/auth/callback?code=forged", "obre://auth/callback?code=ok"}
            << "obre://auth/callback?code=ok" << "" << "";
        QTest::newRow("malformed redirect of the awaited scheme")
            << true << QStringList{"obre://[bad/callback?code=abc"} << "" << "OAuth callback URL was malformed." << "";
        QTest::newRow("user cancels") << true << QStringList{"cancel"} << "" << "Sign-in was cancelled." << "";
        QTest::newRow("browser does not open: the attempt waits, the page can be opened by hand")
            << false << QStringList{"obre://auth/callback?code=late"} << "obre://auth/callback?code=late" << ""
            << "Could not present the sign-in browser.";
    }

    void attemptEndsOnlyByItsSchemeOrACancel()
    {
        QFETCH(bool, browserOpens);
        QFETCH(QStringList, arrivals);
        QFETCH(QString, callback);
        QFETCH(QString, error);
        QFETCH(QString, trouble);

        QList<QUrl> opened;
        WebAuthBroker broker([&](const QUrl &address, std::function<void(bool)> done) {
            opened << address;
            done(browserOpens);
        });
        const QUrl authorize("https://backend.example/auth/v1/authorize?provider=google");
        auto attempt = broker.present(authorize, "obre");
        QCOMPARE(opened, QList<QUrl>{authorize});
        QVERIFY(broker.isWaiting());
        QCOMPARE(broker.address(), authorize);
        QCOMPARE(broker.trouble() ? WebAuthBroker::description(*broker.trouble()) : QString(), trouble);

        for (const QString &arrival : arrivals) {
            const bool last = &arrival == &arrivals.last();
            if (arrival == "cancel")
                broker.cancel();
            else
                QCOMPARE(broker.handleCallbackURL(QUrl(arrival)), last);
            QCOMPARE(broker.isWaiting(), !last);
        }
        const WebAuthBroker::Outcome outcome = QCoro::waitFor(std::move(attempt));
        QCOMPARE(outcome.callbackURL, callback.isEmpty() ? QUrl() : QUrl(callback));
        QCOMPARE(outcome.error ? WebAuthBroker::description(*outcome.error) : QString(), error);
        // Once it has ended, a late redirect finds nobody waiting.
        QVERIFY(!broker.handleCallbackURL(QUrl("obre://auth/callback?code=again")));
    }

    // A second attempt started while one waits ends the first with a cancel, never with the
    // second one's answer or with an empty success.
    void aNewAttemptCancelsTheWaitingOne()
    {
        WebAuthBroker broker([](const QUrl &, std::function<void(bool)> done) { done(true); });
        auto first = broker.present(QUrl("https://backend.example/authorize?try=1"), "obre");
        auto second = broker.present(QUrl("https://backend.example/authorize?try=2"), "obre");
        QVERIFY(broker.isWaiting());
        QVERIFY(broker.handleCallbackURL(QUrl("obre://auth/callback?code=second")));

        const WebAuthBroker::Outcome firstOutcome = QCoro::waitFor(std::move(first));
        QCOMPARE(firstOutcome.error, std::optional(WebAuthBroker::BrokerError::cancelled));
        QCOMPARE(firstOutcome.callbackURL, QUrl());
        const WebAuthBroker::Outcome secondOutcome = QCoro::waitFor(std::move(second));
        QVERIFY(!secondOutcome.error);
        QCOMPARE(secondOutcome.callbackURL, QUrl("obre://auth/callback?code=second"));

        // A broker that goes away under a waiting attempt ends it cancelled; it does not hang.
        auto gone = std::make_unique<WebAuthBroker>([](const QUrl &, std::function<void(bool)> done) { done(true); });
        auto orphaned = gone->present(QUrl("https://backend.example/authorize?try=3"), "obre");
        gone.reset();
        QCOMPARE(QCoro::waitFor(std::move(orphaned)).error, std::optional(WebAuthBroker::BrokerError::cancelled));
    }
};

OBRE_TEST(WebAuthBrokerTest)
#include "WebAuthBrokerTest.moc"
