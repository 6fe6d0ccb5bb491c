#include "IdentityTestServer.h"
#include "TestHome.h"
#include "TestRegistry.h"
#include "identity/IdentityState.h"
#include "platform/AppPaths.h"

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <sys/stat.h>

using namespace obre;
using Phase = OBREIdentityState::Phase;

namespace {
mode_t modeOf(const QString &path)
{
    struct stat info { };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777) : 0;
}
} // namespace

// The stand-in backend that `make run` starts: a second start is the same backend, so the
// session the program stored in the first run is still good.
class StandinRestartTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QProcess> m_standin;
    QNetworkAccessManager m_network;
    MemoryKeychain m_store;

    OBREBackendConfiguration start()
    {
        m_standin = std::make_unique<QProcess>();
        m_standin->start(QStringLiteral(OBRE_STANDIN), {});
        QByteArray output;
        const bool ready = QTest::qWaitFor(
            [&] {
                output += m_standin->readAllStandardOutput();
                return output.contains("OBRESupabaseAnonKey=") && output.endsWith('\n');
            },
            120000);
        if (!ready)
            qFatal("the stand-in did not start: %s", m_standin->readAllStandardError().constData());
        OBREBackendConfiguration configuration;
        for (const QByteArray &line : output.split('\n')) {
            if (line.startsWith("OBRESupabaseURL="))
                configuration.supabaseURL = QUrl(QString::fromUtf8(line.mid(16)));
            if (line.startsWith("OBRESupabaseAnonKey="))
                configuration.supabaseAnonKey = QString::fromUtf8(line.mid(20));
        }
        configuration.oauthRedirectURL = QUrl("obre://auth/callback");
        return configuration;
    }

    void stop()
    {
        ::kill(pid_t(m_standin->processId()), SIGTERM);
        QVERIFY(m_standin->waitForFinished(60000));
        QCOMPARE(m_standin->exitCode(), 0);
    }

    std::unique_ptr<OBREIdentityState> state(const OBREBackendConfiguration &configuration, Phase phase,
                                             WebAuthBroker *broker = nullptr, qint64 laterSeconds = 0)
    {
        return std::make_unique<OBREIdentityState>(
            std::make_unique<SupabaseAuthClient>(configuration, &m_network),
            OBREAuthSessionKeychain("com.obre.auth", &m_store), broker,
            [laterSeconds] { return QDateTime::currentDateTimeUtc().addSecs(laterSeconds); }, phase);
    }

private slots:
    void cleanup()
    {
        if (m_standin && m_standin->state() != QProcess::NotRunning) {
            m_standin->kill();
            m_standin->waitForFinished(5000);
        }
        m_standin.reset();
    }

    void aSecondStartKeepsTheSession()
    {
        const OBREBackendConfiguration first = start();

        // Sign in the way the browser would: follow the authorize redirect to the callback.
        QPointer<WebAuthBroker> broker;
        broker = new WebAuthBroker([&](const QUrl &url, std::function<void(bool)> done) {
            test::followAuthorizeRedirect(m_network, url, [&broker](const QUrl &callback) {
                if (broker)
                    broker->handleCallbackURL(callback);
            });
            done(true);
        });
        auto signedIn = state(first, Phase::signedOut(OBREIdentityState::SignedOutReason::coldStart), broker);
        broker->setParent(signedIn.get());
        QCoro::waitFor(signedIn->signIn(OBREOAuthProvider::google));
        QCOMPARE(signedIn->phase().kind, Phase::Kind::authenticated);
        const QString email = signedIn->session()->user.email;

        const QString stateFile = AppPaths::dataFile("identity-standin.json");
        QCOMPARE(modeOf(stateFile), mode_t(0600));
        QCOMPARE(modeOf(AppPaths::dataDirectory()), mode_t(0700));
        stop();

        const OBREBackendConfiguration second = start();
        QCOMPARE(second.supabaseURL, first.supabaseURL);
        QCOMPARE(second.supabaseAnonKey, first.supabaseAnonKey);

        // The stored access token of the first run is still accepted...
        auto restarted = state(second, Phase::checking());
        QCoro::waitFor(restarted->restoreSession());
        QCOMPARE(restarted->phase().kind, Phase::Kind::authenticated);
        QCOMPARE(restarted->session()->user.email, email);

        // ...and so is its refresh token, once the access token has run out.
        auto later = state(second, Phase::checking(), nullptr, 2 * 3600);
        QCoro::waitFor(later->restoreSession());
        QCOMPARE(later->phase().kind, Phase::Kind::authenticated);
        QCOMPARE(later->session()->user.email, email);
        stop();
    }
};

OBRE_TEST(StandinRestartTest)
#include "StandinRestartTest.moc"
