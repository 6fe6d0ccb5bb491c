#include "console/Redaction.h"
#include "TestRegistry.h"
#include "console/AppLogger.h"

#include <QTest>

using namespace obre;

using StringMap = QMap<QString, QString>;

class RedactionTest : public QObject {
    Q_OBJECT
private slots:
    void auditText_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("changed");
        QTest::newRow("rtsp user:pass") << "rtsp://admin:s3cret@10.0.0.5:554/stream"
                                        << "rtsp://admin:[REDACTED]@10.0.0.5:554/stream" << true;
        QTest::newRow("https user:pass") << "clone https://bob:hunter2@git.example.com/repo.git"
                                         << "clone https://bob:[REDACTED]@git.example.com/repo.git" << true;
        QTest::newRow("ssh user:pass") << "ssh://root:toor@host:22"
                                       << "ssh://root:[REDACTED]@host:22" << true;
        QTest::newRow("postgres") << "postgresql://app:pa$$w0rd@db:5432/main"
                                  << "postgresql://app:[REDACTED]@db:5432/main" << true;
        QTest::newRow("rtsp user only") << "rtsp://admin@cam/stream"
                                        << "rtsp://admin@cam/stream" << false;
        QTest::newRow("at sign in path") << "https://example.com/a:b@c"
                                         << "https://example.com/a:b@c" << false;
        QTest::newRow("authorization bearer, lower case") << "authorization: Bearer abc.def.ghi"
                                                          << "authorization: Bearer [REDACTED]" << true;
        QTest::newRow("authorization basic") << "Authorization: Basic dXNlcjpwYXNz"
                                             << "Authorization: Basic [REDACTED]" << true;
        QTest::newRow("authorization bare token") << "Authorization: abc123"
                                                  << "Authorization: [REDACTED]" << true;
        // A word that is no known scheme may be a scheme or a token: neither it nor what follows stays.
        QTest::newRow("authorization unknown scheme") << "Authorization: ApiKey s3cr3t"
                                                      << "Authorization: [REDACTED] [REDACTED]" << true;
        QTest::newRow("authorization unknown scheme, already redacted")
            << "Authorization: [REDACTED] [REDACTED]" << "Authorization: [REDACTED] [REDACTED]" << false;
        QTest::newRow("password = value") << "Password = hunter2 and more"
                                          << "Password = [REDACTED] and more" << true;
        QTest::newRow("password: value") << "password: hunter2"
                                         << "password: [REDACTED]" << true;
        QTest::newRow("db_password=") << "db_password=xyz next"
                                      << "db_password=[REDACTED] next" << true;
        QTest::newRow("TOKEN=") << "TOKEN=abc"
                                << "TOKEN=[REDACTED]" << true;
        QTest::newRow("ssh-pass=") << "ssh-pass=abc"
                                   << "ssh-pass=[REDACTED]" << true;
        QTest::newRow("json password") << "{\"user\":\"bob\",\"password\":\"p@ss word\",\"note\":\"x\"}"
                                       << "{\"user\":\"bob\",\"password\":\"[REDACTED]\",\"note\":\"x\"}" << true;
        QTest::newRow("json escaped quote") << "{\"apiKey\": \"a\\\"b\", \"n\": 1}"
                                            << "{\"apiKey\": \"[REDACTED]\", \"n\": 1}" << true;
        QTest::newRow("json number") << "{\"pin\":1,\"password\":12345}"
                                     << "{\"pin\":1,\"password\":\"[REDACTED]\"}" << true;
        QTest::newRow("json header") << "{\"Authorization\": \"Bearer abc\"}"
                                     << "{\"Authorization\": \"[REDACTED]\"}" << true;
        QTest::newRow("query token") << "GET https://api.example.com/v1?access_token=abc123&page=2"
                                     << "GET https://api.example.com/v1?access_token=[REDACTED]&page=2" << true;
        QTest::newRow("query signature")
            << "https://s3.example.com/x?X-Amz-Credential=AKIA/2024/us&X-Amz-Signature=deadbeef&v=1"
            << "https://s3.example.com/x?X-Amz-Credential=[REDACTED]&X-Amz-Signature=[REDACTED]&v=1" << true;
        QTest::newRow("query code") << "obre://auth/callback?code=xyz&state=1"
                                    << "obre://auth/callback?code=[REDACTED]&state=1" << true;
        // A word that is no scheme must not hide the next header's value.
        QTest::newRow("second header after a bare value")
            << "Authorization: abc Authorization: SECRET"
            << "Authorization: [REDACTED] Authorization: [REDACTED]" << true;
        QTest::newRow("second header after a scheme word alone")
            << "Authorization: Bearer Authorization: SECRET"
            << "Authorization: Bearer [REDACTED] [REDACTED]" << true;
        QTest::newRow("scheme words")
            << "Authorization: Digest u=1 / authorization: negotiate YII= / Authorization: token ghp_1"
            << "Authorization: Digest [REDACTED] / authorization: negotiate [REDACTED] / "
               "Authorization: token [REDACTED]"
            << true;
        // One secret's value must not swallow the key of the next.
        QTest::newRow("query value glued to a json key") << "?access_token=X\"password\": \"Y\""
                                                         << "?access_token=[REDACTED] \"[REDACTED]\"" << true;
        // Every secret of glued or chained text goes, whatever sits next to it.
        QTest::newRow("password then a query parameter") << "password=S&client_secret=x"
                                                         << "password=[REDACTED]&client_secret=[REDACTED]" << true;
        QTest::newRow("an ampersand inside a password") << "password=ab&cd next"
                                                        << "password=[REDACTED] next" << true;
        QTest::newRow("glued headers") << "Authorization: S1Authorization: S2"
                                       << "Authorization: [REDACTED] [REDACTED]" << true;
        QTest::newRow("glued headers with schemes") << "Authorization: Bearer S1Authorization: Bearer S2"
                                                    << "Authorization: Bearer [REDACTED] Bearer [REDACTED]" << true;
        QTest::newRow("glued assignments") << "token=S1token=S2 x"
                                           << "token=[REDACTED] x" << true;
        QTest::newRow("plain") << "Deployment web scaled to 3"
                               << "Deployment web scaled to 3" << false;
        QTest::newRow("word alone") << "password reset requested"
                                    << "password reset requested" << false;
        QTest::newRow("already redacted") << "password=[REDACTED]"
                                          << "password=[REDACTED]" << false;
        QTest::newRow("empty") << ""
                               << "" << false;
    }
    void auditText()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QFETCH(bool, changed);
        const RedactedText result = redactSecrets(input);
        QCOMPARE(result.text, expected);
        QCOMPARE(result.changed, changed);
    }

    void details_data()
    {
        QTest::addColumn<StringMap>("input");
        QTest::addColumn<StringMap>("expected");
        QTest::addColumn<bool>("changed");
        QTest::newRow("sensitive key, empty value")
            << StringMap{{"dbPassword", ""}} << StringMap{{"dbPassword", "[REDACTED]"}} << true;
        QTest::newRow("sensitive key, already redacted")
            << StringMap{{"X-Token", "[REDACTED]"}} << StringMap{{"X-Token", "[REDACTED]"}} << true;
        QTest::newRow("cookie jar") << StringMap{{"Cookie-Jar", "x"}} << StringMap{{"Cookie-Jar", "[REDACTED]"}}
                                    << true;
        QTest::newRow("sudo user") << StringMap{{"sudoUser", "root"}} << StringMap{{"sudoUser", "[REDACTED]"}} << true;
        QTest::newRow("value with address")
            << StringMap{{"host", "rtsp://u:p@cam"}} << StringMap{{"host", "rtsp://u:[REDACTED]@cam"}} << true;
        QTest::newRow("clean") << StringMap{{"host", "web01"}, {"stepsSkipped", "2"}}
                               << StringMap{{"host", "web01"}, {"stepsSkipped", "2"}} << false;
    }
    void details()
    {
        QFETCH(StringMap, input);
        QFETCH(StringMap, expected);
        QFETCH(bool, changed);
        const RedactedDetails result = redactSecrets(input);
        QCOMPARE(result.details, expected);
        QCOMPARE(result.changed, changed);
    }

    void console_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("address credentials") << "connecting to ssh://alice:pw@host"
                                             << "connecting to ssh://[redacted]@host";
        QTest::newRow("rtsp") << "rtsp://admin:s3cret@cam/1"
                              << "rtsp://[redacted]@cam/1";
        QTest::newRow("user only") << "https://bob@host/x"
                                   << "https://bob@host/x";
        QTest::newRow("Password =") << "Password = secret rest"
                                    << "Password = [redacted] rest";
        QTest::newRow("no separator") << "Password secret"
                                      << "Password secret";
        QTest::newRow("db_password:") << "db_password:x"
                                      << "db_password:[redacted]";
        QTest::newRow("json") << "{\"password\":\"x y\"}"
                              << "{\"password\":\"[redacted]\"}";
        QTest::newRow("header") << "Authorization: Bearer tok"
                                << "Authorization: Bearer [redacted]";
        QTest::newRow("query") << "GET /a?token=abc&x=1"
                               << "GET /a?token=[redacted]&x=1";
        QTest::newRow("second header") << "Authorization: abc Authorization: SECRET"
                                       << "Authorization: [redacted] Authorization: [redacted]";
        QTest::newRow("password then a query parameter") << "password=S&client_secret=x"
                                                         << "password=[redacted]&client_secret=[redacted]";
        QTest::newRow("glued headers") << "Authorization: S1Authorization: S2"
                                       << "Authorization: [redacted] [redacted]";
        QTest::newRow("glued") << "?access_token=X\"password\": \"Y\""
                               << "?access_token=[redacted] \"[redacted]\"";
    }
    void console()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(AppLogger::redact(input), expected);
    }

    // The one list both functions use, in its order; a key holding any of them is a secret's.
    void keyWords()
    {
        const QStringList words{"password",
                                "passwd",
                                "pwd",
                                "token",
                                "secret",
                                "api_key",
                                "apikey",
                                "authorization",
                                "bearer",
                                "cookie",
                                "set-cookie",
                                "private_key",
                                "sshpass",
                                "ssh_pass",
                                "ssh-pass",
                                "aws_secret_access_key",
                                "aws_access_key_id",
                                "keychain",
                                "credential",
                                "sudo"};
        QCOMPARE(sensitiveKeyWords(), words);
        for (const QString &word : words) {
            const QString key = QStringLiteral("My_") + word.toUpper() + QStringLiteral("_Field");
            QCOMPARE(redactSecrets(StringMap{{key, "plain"}}).details.value(key), QStringLiteral("[REDACTED]"));
        }
    }
};

OBRE_TEST(RedactionTest)
#include "RedactionTest.moc"
