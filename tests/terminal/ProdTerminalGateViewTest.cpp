/*
 * Checks which message, button and terminal a gate view shows for a prod session before and after
 * authentication, and that a local session opens without any request. Each test hands the view a
 * factory for the terminal widget and an authenticator whose result is set in advance. The
 * authenticator's recorded reasons show how often the view has asked.
 */
#include "SaveShot.h"
#include "TestRegistry.h"

#include "platform/LocalAuthenticator.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Color.h"
#include "security/SecurityPolicy.h"
#include "terminal/ui/ProdTerminalGateView.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace obre;

namespace {

// Renders the widget and stops at the first pixel whose red, green and blue each differ from the
// colour by less than 24, so a red of 100 matches 77 to 123. One matching pixel is enough, and
// alpha is not compared.
bool drawsInColour(QWidget &widget, const QColor &colour)
{
    const QImage image = widget.grab().toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - colour.red()) < 24 && std::abs(pixel.green() - colour.green()) < 24
                && std::abs(pixel.blue() - colour.blue()) < 24)
                return true;
        }
    return false;
}

} // namespace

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
        // Declared before the view because the factory captures it by reference and may run as
        // long as the view exists.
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
        // Polls while events run, as the answer need not have reached the view when show()
        // returns.
        QTRY_COMPARE(view.shownMessage(), QStringLiteral("PROD authentication required"));
        QVERIFY(view.tryAgainButton()->isVisible());
        QVERIFY2(drawsInColour(*view.tryAgainButton(), Color::appAccent()), "Try Again is drawn in the accent colour");
        QCOMPARE(terminalsMade, 0);
        view.resize(1000, 650);
        saveShot(view, QStringLiteral("prod-gate-denied"));

        // Set before the click, since the click starts the next request.
        authenticator.result = LocalAuthResult::Allowed;
        QTest::mouseClick(view.tryAgainButton(), Qt::LeftButton);
        QTRY_COMPARE(terminalsMade, 1);
        QVERIFY(view.terminal()->isVisible());
        QCOMPARE(view.shownMessage(), QString());
        // One request from showing the view and one from the click; resizing and grabbing it added
        // none.
        QCOMPARE(authenticator.reasons.size(), 2);
    }

    void aLocalShellOpensAtOnce()
    {
        // A result that would keep the terminal closed if it were asked for, so an open terminal
        // means the local type outranked the prod environment.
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
