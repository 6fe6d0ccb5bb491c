#include "SaveShot.h"
#include "TestRegistry.h"

#include "platform/LocalAuthenticator.h"
#include "platform/UserDefaults.h"
#include "security/SecurityPolicy.h"
#include "terminal/ui/ProdTerminalGateView.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace obre;

class ProdTerminalGateViewTest : public QObject {
    Q_OBJECT
private slots:
    void deniedShowsTheLockUntilATryAgainSucceeds()
    {
        QTemporaryDir dir;
        UserDefaults defaults(dir.path() + "/defaults.conf");
        SecurityPolicy policy(defaults);
        FakeLocalAuthenticator authenticator{LocalAuthResult::Cancelled};
        Session session;
        session.environment = EnvironmentID::prod;
        int terminalsMade = 0;

        ProdTerminalGateView view(session,
                                  [&terminalsMade] {
                                      ++terminalsMade;
                                      return new QWidget;
                                  },
                                  {&policy, &authenticator});
        QCOMPARE(view.shownMessage(), QStringLiteral("Authenticating…"));
        QCOMPARE(authenticator.reasons.size(), 0); // nothing is asked before it is on screen
        view.show();
        QTRY_COMPARE(view.shownMessage(), QStringLiteral("PROD authentication required"));
        QVERIFY(view.tryAgainButton()->isVisible());
        QCOMPARE(terminalsMade, 0);
        view.resize(1000, 650);
        saveShot(view, QStringLiteral("prod-gate-denied"));

        authenticator.result = LocalAuthResult::Allowed;
        QTest::mouseClick(view.tryAgainButton(), Qt::LeftButton);
        QTRY_COMPARE(terminalsMade, 1);
        QVERIFY(view.terminal()->isVisible());
        QCOMPARE(view.shownMessage(), QString());
        QCOMPARE(authenticator.reasons.size(), 2);
    }

    void aLocalShellOpensAtOnce()
    {
        FakeLocalAuthenticator authenticator{LocalAuthResult::Refused};
        Session session;
        session.type = SessionType::local;
        session.environment = EnvironmentID::prod;
        ProdTerminalGateView view(session, [] { return new QWidget; }, {nullptr, &authenticator});
        view.show();
        QVERIFY(view.terminal());
        QVERIFY(view.terminal()->isVisible());
        QVERIFY(authenticator.reasons.isEmpty());
    }
};

OBRE_TEST(ProdTerminalGateViewTest)
#include "ProdTerminalGateViewTest.moc"
