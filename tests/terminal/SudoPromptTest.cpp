#include "DiagnosticCapture.h"
#include "PtyTerminal.h"
#include "TestRegistry.h"
#include "platform/Keychain.h"
#include "platform/LocalAuthenticator.h"
#include "platform/UserDefaults.h"
#include "security/KeychainCredentialStore.h"
#include "terminal/SudoPromptFiller.h"

#include <QCryptographicHash>
#include <QFuture>
#include <QPromise>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroFuture>

using namespace obre;

namespace {

// Approves when the test says so.
class HeldAuthenticator final : public LocalAuthenticator {
public:
    QCoro::Task<LocalAuthResult> authenticate(QString reason) override
    {
        reasons << reason;
        promise = std::make_unique<QPromise<LocalAuthResult>>();
        QFuture<LocalAuthResult> future = promise->future();
        promise->start();
        const LocalAuthResult result = co_await future;
        co_return result;
    }
    void answer(LocalAuthResult result)
    {
        promise->addResult(result);
        promise->finish();
    }
    QStringList reasons;
    std::unique_ptr<QPromise<LocalAuthResult>> promise;
};

const char *password = "s3cr3t-sudo";

QString hashOf(const QByteArray &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex().left(12));
}

} // namespace

// Sudo prompts in a real bash: the stored password is typed once, and only while the prompt
// is still on the screen for the saved session's own host and user.
class SudoPromptTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    std::unique_ptr<UserDefaults> m_defaults;
    MemoryKeychain m_keychain;
    HeldAuthenticator m_auth;
    std::unique_ptr<KeychainCredentialStore> m_store;
    Session m_session;

    // bash reads a password behind a sudo-style prompt and prints a digest of what it got. The
    // echo of the typed command must not read as the prompt itself.
    static QByteArray promptCommand(const QString &user)
    {
        return ("p='[sudo] pass'; read -rsp \"${p}word for " + user
                + ": \" pw; echo; echo \"got=$(printf %s \"$pw\" | sha256sum | cut -c1-12)\"\r")
            .toUtf8();
    }

    struct Tab {
        test::PtyTerminal terminal;
        std::unique_ptr<SudoPromptFiller> filler;
        QList<SudoPromptFiller::Scope> offers;
    };
    std::unique_ptr<Tab> openTab(SudoPromptTest *test)
    {
        auto tab = std::make_unique<Tab>();
        tab->filler = std::make_unique<SudoPromptFiller>(tab->terminal, *test->m_store);
        tab->filler->setSession(test->m_session);
        tab->filler->offerSave = [t = tab.get()](const SudoPromptFiller::Scope &s) { t->offers << s; };
        tab->terminal.onOutput = [t = tab.get()](const QByteArray &bytes) {
            t->filler->handle(QString::fromUtf8(bytes));
        };
        if (!tab->terminal.startProgram("/bin/bash", {"--norc", "--noprofile", "-i"}))
            return nullptr;
        return tab;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_defaults = std::make_unique<UserDefaults>(m_dir.filePath("defaults.ini"));
        m_store = std::make_unique<KeychainCredentialStore>(m_keychain, *m_defaults, m_auth);
        m_session.host = "db1";
        m_session.username = qEnvironmentVariable("USER", "root");
        m_session.port = 22;
        m_session.type = SessionType::ssh;
        QVERIFY(m_store->save("db1", 22, m_session.username, password));
    }

    void typedOnceWhileThePromptIsShown()
    {
        auto tab = openTab(this);
        QVERIFY(tab);
        tab->terminal.type(promptCommand(m_session.username));
        QVERIFY(
            QTest::qWaitFor([&] { return tab->filler->state() == SudoPromptFiller::State::awaitingBiometric; }, 60000));
        QCOMPARE(m_auth.reasons.last(), QString("sudo on db1"));
        m_auth.answer(LocalAuthResult::Allowed);
        const QString expected = "got=" + hashOf(password);
        QVERIFY(QTest::qWaitFor([&] { return tab->terminal.screenText().contains(expected); }, 60000));
        QCOMPARE(tab->terminal.sentToChild(), QStringList{QString(password) + "\n"});
        QVERIFY(!tab->terminal.screenText().contains(password));
        QCOMPARE(tab->filler->state(), SudoPromptFiller::State::idle);

        // The same prompt again within the time window is not answered.
        tab->terminal.type(promptCommand(m_session.username));
        QVERIFY(QTest::qWaitFor([&] { return tab->terminal.lastScreenLine().contains("[sudo] password"); }, 60000));
        QTest::qWait(300);
        QCOMPARE(tab->filler->state(), SudoPromptFiller::State::idle);
        QCOMPARE(tab->terminal.sentToChild().size(), 1);
    }

    void nothingTypedOnceThePromptIsGone()
    {
        auto tab = openTab(this);
        QVERIFY(tab);
        tab->terminal.type(promptCommand(m_session.username));
        QVERIFY(
            QTest::qWaitFor([&] { return tab->filler->state() == SudoPromptFiller::State::awaitingBiometric; }, 60000));
        // The operator gives up on the prompt while the approval is still open.
        tab->terminal.type("\x03");
        QVERIFY(QTest::qWaitFor([&] { return !tab->terminal.lastScreenLine().contains("[sudo] password"); }, 60000));
        tab->terminal.type("echo back-$((1+1))\r");
        QVERIFY2(QTest::qWaitFor([&] { return tab->terminal.screenText().contains("back-2"); }, 20000),
                 qPrintable(tab->terminal.screenText().trimmed()));
        m_auth.answer(LocalAuthResult::Allowed);
        QVERIFY(QTest::qWaitFor([&] { return tab->filler->state() == SudoPromptFiller::State::idle; }, 60000));
        QCOMPARE(tab->terminal.sentToChild(), QStringList{});
    }

    void otherHostsAndUsersGetNothing()
    {
        // The output says the operator is on another machine now.
        auto nested = openTab(this);
        QVERIFY(nested);
        nested->filler->contextStack = [] {
            return TerminalContextStack{
                {}, {RuntimeContextKind::sshHost("db1"), {}}, {{RuntimeContextKind::sshHost("db2"), 1}}};
        };
        nested->terminal.type(promptCommand(m_session.username));
        QVERIFY(QTest::qWaitFor([&] { return nested->terminal.lastScreenLine().contains("[sudo] password"); }, 60000));
        QTest::qWait(300);
        QCOMPARE(nested->filler->state(), SudoPromptFiller::State::idle);

        // A prompt for another account.
        auto other = openTab(this);
        QVERIFY(other);
        other->terminal.type(promptCommand("mallory"));
        QVERIFY(QTest::qWaitFor([&] { return other->terminal.lastScreenLine().contains("[sudo] password"); }, 60000));
        QTest::qWait(300);
        QCOMPARE(other->filler->state(), SudoPromptFiller::State::idle);

        // A prompt on the alternate screen belongs to a full-screen program, not to sudo.
        auto fullScreen = openTab(this);
        QVERIFY(fullScreen);
        fullScreen->terminal.type("printf '\\033[?1049h'; " + promptCommand(m_session.username));
        QVERIFY(QTest::qWaitFor(
            [&] {
                return fullScreen->terminal.isAlternateScreen()
                    && fullScreen->terminal.lastScreenLine().contains("[sudo] password");
            },
            60000));
        QTest::qWait(300);
        QCOMPARE(fullScreen->filler->state(), SudoPromptFiller::State::idle);
        QCOMPARE(nested->terminal.sentToChild() + other->terminal.sentToChild() + fullScreen->terminal.sentToChild(),
                 QStringList{});
        QVERIFY(m_auth.promise->future().isFinished());
    }

    // What the detector reads of the output: colour and other CSI sequences and two-character
    // escapes go; anything incomplete or unknown stays.
    void escapesAreStripped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("plain");
        QTest::newRow("colours around the prompt") << "\x1b[1m[sudo]\x1b[0m password" << "[sudo] password";
        QTest::newRow("256 colours") << "a\x1b[38;5;196mb" << "ab";
        QTest::newRow("private mode") << "a\x1b[?1049hb" << "ab";
        QTest::newRow("intermediate byte") << "a\x1b[ qb" << "ab";
        QTest::newRow("unfinished CSI") << "end\x1b[12" << "end\x1b[12";
        QTest::newRow("control inside CSI") << "a\x1b[1\a b" << "a\x1b[1\a b";
        QTest::newRow("OSC loses only its ESC ]") << "a\x1b]0;title\a b" << "a0;title\a b";
        QTest::newRow("reverse index") << "a\x1bMb" << "ab";
        QTest::newRow("string terminator") << "a\x1b\\b" << "ab";
        QTest::newRow("lower-case final stays") << "a\x1b"
                                                  "cb"
                                               << "a\x1b"
                                                  "cb";
        QTest::newRow("ESC at the end") << "a\x1b" << "a\x1b";
        QTest::newRow("ESC before a sequence") << "\x1b\x1b[0mx" << "\x1bx";
        QTest::newRow("no escapes") << "no escapes" << "no escapes";
    }
    void escapesAreStripped()
    {
        QFETCH(QString, text);
        QFETCH(QString, plain);
        QCOMPARE(SudoPromptDetector::stripped(text), plain);
    }

    void detectorAndSaveOffer()
    {
        const QList<std::pair<QString, SudoPromptKind>> rows{
            {"\x1b[1m[sudo]\x1b[0m password for alice: ", SudoPromptKind::sudo},
            {"enter token\r\n[sudo] password for alice: ", SudoPromptKind::otpMfa},
            {"$ su -\r\nPassword: ", SudoPromptKind::su},
            {"Password: ", SudoPromptKind::generic},
            // A carriage return alone ends a line too, as it does for the anchors everywhere else.
            {"$ su -\rPassword: ", SudoPromptKind::su},
            {"connecting 50%\rPassword: \r", SudoPromptKind::generic},
            {"Current password: ", SudoPromptKind::passwdChange},
            // No-break spaces are white space to the patterns.
            {"[sudo]\u00A0password\u00A0for alice: ", SudoPromptKind::sudo},
            {"$\u00A0su -\r\nPassword:\u00A0", SudoPromptKind::su},
            {"ls\r\n", SudoPromptKind::none},
        };
        for (const auto &[text, kind] : rows) {
            SudoPromptDetector detector;
            QCOMPARE(detector.detect(text), kind);
        }

        // The detector keeps exactly the last window of characters, given in one piece, in
        // small pieces or in a piece larger than the window after small ones.
        const QString announced = QStringLiteral("Current password for ops");
        for (const qsizetype after : {SudoPromptDetector::window - announced.size(), SudoPromptDetector::window - 5}) {
            const QString text = announced + QString(after, QLatin1Char('x'));
            const SudoPromptKind expected =
                text.size() <= SudoPromptDetector::window ? SudoPromptKind::passwdChange : SudoPromptKind::none;
            SudoPromptDetector whole;
            QCOMPARE(whole.detect(text), expected);
            SudoPromptDetector pieces;
            SudoPromptKind last = SudoPromptKind::none;
            for (qsizetype at = 0; at < text.size(); at += 100)
                last = pieces.detect(text.mid(at, 100));
            QCOMPARE(last, expected);
            SudoPromptDetector large;
            large.detect(QStringLiteral("password"));
            QCOMPARE(large.detect(QString(50, QLatin1Char('y')) + text), expected);
        }

        // Nothing stored for this host: offered once per host and user.
        Session other = m_session;
        other.host = "db9";
        test::PtyTerminal terminal;
        SudoPromptFiller filler(terminal, *m_store);
        filler.setSession(other);
        QList<SudoPromptFiller::Scope> offers;
        qint64 now = 0;
        filler.clock = [&] { return QDateTime::fromMSecsSinceEpoch(now, Qt::UTC); };
        filler.offerSave = [&](const SudoPromptFiller::Scope &s) { offers << s; };
        for (int i = 0; i < 2; ++i) {
            now += 10000;
            filler.handle("[sudo] password for " + other.username + ": ");
        }
        QCOMPARE(offers.size(), 1);
        filler.completeSaveOffer(offers[0], QString());
        QVERIFY(!m_store->exists("db9", 22, other.username));
        filler.completeSaveOffer(offers[0], QString("pw"));
        QVERIFY(m_store->exists("db9", 22, other.username));
    }

    // Every decision but "nothing recognised" writes one line naming the prompt's kind and why
    // it was or was not filled; the approval's outcome and a declined offer write their own.
    // No line carries a password.
    void decisionLinesNameTheKindAndTheReason()
    {
        const auto decision = [](const char *kind, bool scope, bool alternate, bool allowed, const char *reason) {
            return QStringLiteral("[SUDO-AUTH] promptType=%1 credentialType=sudo biometricAvailable=%2 "
                                  "alternateScreen=%3 allowed=%4 blockReason=%5 cacheHit=false")
                .arg(QLatin1String(kind), QLatin1String(scope ? "true" : "false"),
                     QLatin1String(alternate ? "true" : "false"), QLatin1String(allowed ? "true" : "false"),
                     QLatin1String(reason));
        };
        const QString sudoPrompt = "[sudo] password for " + m_session.username + ": ";
        QStringList lines;
        test::TaggedLineCapture capture(u"SUDO-AUTH", lines);
        test::PtyTerminal terminal;
        SudoPromptFiller filler(terminal, *m_store);
        filler.setSession(m_session);
        qint64 now = 1000000;
        filler.clock = [&] { return QDateTime::fromMSecsSinceEpoch(now, Qt::UTC); };
        filler.offerSave = [](const SudoPromptFiller::Scope &) {};

        const QList<std::pair<QString, QString>> blocked{
            {"$ su -\r\nPassword: ", decision("su", true, false, false, "su-prompt")},
            {"Enter verification code: ", decision("otp-mfa", true, false, false, "otp-or-mfa")},
            {"New password: ", decision("passwd-change", true, false, false, "passwd-change")},
            {"Password: ", decision("generic", true, false, false, "generic-password")},
        };
        for (const auto &[text, line] : blocked) {
            lines.clear();
            filler.handle(text);
            QCOMPARE(lines, QStringList{line});
        }
        lines.clear();
        filler.handle("total 0\r\n");
        QCOMPARE(lines, QStringList{});

        // A full-screen program has the screen: its text is not a prompt to answer.
        terminal.engine().feed("\x1b[?1049h");
        filler.handle(sudoPrompt);
        QCOMPARE(lines, QStringList{decision("sudo", true, true, false, "alternate-screen")});
        terminal.engine().feed("\x1b[?1049l");

        // Stored: the approval is asked for; a refusal types nothing and is logged as failed.
        lines.clear();
        filler.handle(sudoPrompt);
        QCOMPARE(lines, QStringList{decision("sudo", true, false, true, "-")});
        QCOMPARE(filler.state(), SudoPromptFiller::State::awaitingBiometric);
        filler.handle(sudoPrompt); // while the approval is open: neither handled nor logged
        QCOMPARE(lines.size(), 1);
        m_auth.answer(LocalAuthResult::Refused);
        QTRY_COMPARE(filler.state(), SudoPromptFiller::State::idle);
        QCOMPARE(lines.last(), QStringLiteral("[SUDO-AUTH] biometric=failed"));
        QCOMPARE(terminal.sentToChild(), QStringList{});

        // The prompt still in the buffer, 2.4 s after the last one acted on: held back.
        lines.clear();
        now += 2400;
        filler.handle(QString());
        QCOMPARE(lines, QStringList{decision("sudo", true, false, false, "debounce")});

        // Once the window has passed the approval is asked for again; cancelling it is told apart.
        lines.clear();
        now += 2600;
        filler.handle(sudoPrompt);
        QCOMPARE(lines, QStringList{decision("sudo", true, false, true, "-")});
        m_auth.answer(LocalAuthResult::Cancelled);
        QTRY_COMPARE(filler.state(), SudoPromptFiller::State::idle);
        QCOMPARE(lines.last(), QStringLiteral("[SUDO-AUTH] biometric=cancelled"));

        // Nothing stored for the host: no fill, an offer; declining it is logged, an empty
        // answer stores and logs nothing.
        Session other = m_session;
        other.host = "db7";
        filler.setSession(other);
        lines.clear();
        now += 10000;
        filler.handle(sudoPrompt);
        QCOMPARE(lines, QStringList{decision("sudo", true, false, false, "no-sudo-credential")});
        const SudoPromptFiller::Scope scope{"db7", other.username, 22};
        lines.clear();
        filler.completeSaveOffer(scope, QString());
        QCOMPARE(lines, QStringList{});
        filler.completeSaveOffer(scope, std::nullopt);
        QCOMPARE(lines, QStringList{QStringLiteral("[SUDO-AUTH] save-offer=declined")});

        // A local shell has no host to name a stored password.
        Session local = m_session;
        local.type = SessionType::local;
        filler.setSession(local);
        lines.clear();
        now += 10000;
        filler.handle(sudoPrompt);
        QCOMPARE(lines, QStringList{decision("sudo", false, false, false, "no-runtime-scope")});
        QVERIFY(!lines.join('\n').contains(password));
    }

    // The read of a stored password names its host before the approval is asked for; the save
    // offer's answer says whether the password was stored. Neither line carries a password.
    void fillAndSaveOfferLines()
    {
        QStringList lines;
        QStringList bio;
        test::TaggedLineCapture capture(u"SUDO-AUTH", lines);
        test::TaggedLineCapture bioCapture(u"BIO", bio);
        test::PtyTerminal terminal;
        SudoPromptFiller filler(terminal, *m_store);
        filler.setSession(m_session);
        qint64 now = 50000000;
        filler.clock = [&] { return QDateTime::fromMSecsSinceEpoch(now, Qt::UTC); };

        filler.handle("[sudo] password for " + m_session.username + ": ");
        QCOMPARE(filler.state(), SudoPromptFiller::State::awaitingBiometric);
        QCOMPARE(bio.size(), 1);
        QVERIFY2(bio[0].startsWith("[BIO] entering load host=db1 type=sudo"), qPrintable(bio[0]));
        m_auth.answer(LocalAuthResult::Cancelled);
        QTRY_COMPARE(filler.state(), SudoPromptFiller::State::idle);

        const SudoPromptFiller::Scope scope{"db8", m_session.username, 2222};
        lines.clear();
        filler.completeSaveOffer(scope, QString("typed-pw"));
        QCOMPARE(lines, QStringList{"[SUDO-AUTH] save-offer=saved credentialType=sudo"});
        QVERIFY(m_store->exists("db8", 2222, m_session.username));

        lines.clear();
        m_keychain.failWith = KeychainError::Unavailable;
        filler.completeSaveOffer({"db6", m_session.username, 22}, QString("typed-pw"));
        m_keychain.failWith.reset();
        QCOMPARE(lines, QStringList{"[SUDO-AUTH] save-offer=failed"});
        QVERIFY(!(lines + bio).join('\n').contains("typed-pw"));
    }
};

OBRE_TEST(SudoPromptTest)
#include "SudoPromptTest.moc"
