/*
 * Checks both ends of the browser sign-in: the authorize address that starts it and the callback
 * address that ends it, along with the one-line descriptions of both for diagnostics. parse() runs
 * a table of callback addresses through OAuthCallback::parse and compares the parts that matter
 * for each outcome. The client is used only to build addresses, so no request is sent.
 */
#include "TestRegistry.h"
#include "identity/OAuthCallback.h"
#include "identity/PKCEPair.h"
#include "identity/SupabaseAuthClient.h"

#include <QTest>

using namespace obre;

class OAuthCallbackTest : public QObject {
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("url");
        // The kind travels as an int, as an enumeration would have to be known to Qt's meta-type
        // system to serve as a column.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("value"); // code, or error code
        QTest::addColumn<QString>("detail");
        using K = OAuthCallbackOutcome::Kind;
        QTest::newRow("code") << "obre://auth/callback?code=abc" << int(K::code) << "abc" << "";
        QTest::newRow("error wins over code") << "obre://auth/callback?code=abc&error=access_denied" << int(K::error)
                                              << "access_denied" << "";
        // An error parameter without text does not count as an error, so the code is used.
        QTest::newRow("empty error, code present") << "obre://auth/callback?error=&code=abc" << int(K::code) << "abc" << "";
        QTest::newRow("code only in the fragment") << "obre://auth/callback#code=frag" << int(K::code) << "frag" << "";
        QTest::newRow("query wins over fragment") << "obre://auth/callback?code=q#code=frag" << int(K::code) << "q" << "";
        // The detail is the description followed by the error code in brackets. QUrl leaves "+" as
        // it is, so turning it into a blank is up to the parser.
        QTest::newRow("plus signs become blanks, error code appended")
            << "obre://auth/callback?error=server_error&error_description=Database+error+saving&error_code=unexpected_failure"
            << int(K::error) << "server_error" << "Database error saving [error_code=unexpected_failure]";
        // With no description to follow, the error code stands alone, without brackets or a
        // leading blank.
        QTest::newRow("only an error code") << "obre://auth/callback?error=x&error_code=y" << int(K::error) << "x" << "error_code=y";
        QTest::newRow("a description without a value is none")
            << "obre://auth/callback?error=x&error_description&error_code=y" << int(K::error) << "x" << "error_code=y";
        // With "=" the description exists but is empty, so the bracketed form is used and the
        // detail begins with its blank. The row above, lacking the "=", has no description.
        QTest::newRow("an empty description is one")
            << "obre://auth/callback?error=x&error_description=&error_code=y" << int(K::error) << "x" << " [error_code=y]";
        QTest::newRow("neither") << "obre://auth/callback?state=s" << int(K::malformed) << "" << "";
    }

    void parse()
    {
        QFETCH(QString, url);
        QFETCH(int, kind);
        QFETCH(QString, value);
        QFETCH(QString, detail);
        const auto outcome = OAuthCallback::parse(QUrl(url));
        QCOMPARE(int(outcome.kind), kind);
        // Only the fields belonging to the outcome are compared. A malformed callback is checked
        // by its kind alone.
        if (outcome.kind == OAuthCallbackOutcome::Kind::code)
            QCOMPARE(outcome.code, value);
        if (outcome.kind == OAuthCallbackOutcome::Kind::error) {
            QCOMPARE(outcome.errorCode, value);
            // A missing detail and an empty one look the same here, so rows expecting "" do not
            // tell them apart.
            QCOMPARE(outcome.detail.value_or(QString()), detail);
        }
    }

    void providerFailureMessages()
    {
        QCOMPARE(OAuthCallback::providerFailureMessage("access_denied", std::nullopt, OBREOAuthProvider::microsoft),
                 QString("Microsoft sign-in failed: access_denied"));
        // With a description, the error code moves behind it in brackets; without one, as above,
        // it is the whole reason.
        QCOMPARE(OAuthCallback::providerFailureMessage("x", QString("Denied"), OBREOAuthProvider::google),
                 QString("Google sign-in failed: Denied [x]"));
    }

    // The address the backend is sent to, and what diagnostics say of it: names, never values.
    void authorizeAddressAndItsDescription()
    {
        const OBREBackendConfiguration configuration{QUrl("https://project.example/base"), "anon",
                                                     QUrl("obre://auth/callback")};
        SupabaseAuthClient client(configuration, nullptr);
        const PKCEPair pkce = PKCEPair::generate().value();
        // An empty scope list leaves the parameter out altogether: the address expected below ends
        // with redirect_to.
        const QUrl google = client.authorizeURL("google", pkce, QStringList{});
        // Compared in encoded form, as it would be sent. The project's own path, /base, must stay
        // in front of auth/v1.
        QCOMPARE(google.toString(QUrl::FullyEncoded),
                 "https://project.example/base/auth/v1/authorize?provider=google&code_challenge=" + pkce.challenge +
                     "&code_challenge_method=S256&redirect_to=obre://auth/callback");
        const QUrl azure = client.authorizeURL("azure", pkce, scopes(OBREOAuthProvider::microsoft));
        QVERIFY(azure.toString(QUrl::FullyEncoded).endsWith("&scopes=openid%20email%20profile"));

        const QString described = OAuthCallback::describeAuthorizeURL(azure);
        // Parameter names are listed alphabetically, not in the order of the address, where
        // provider comes first. Values appear for scopes and provider only; the challenge and
        // redirect are reduced to whether they are present.
        QCOMPARE(described, QString("scheme=https host=project.example path=/base/auth/v1/authorize "
                                    "param_names=[code_challenge,code_challenge_method,provider,redirect_to,scopes] "
                                    "scopes=\"openid email profile\" provider=azure has_code_challenge=true has_redirect_to=true"));
        QVERIFY(!OAuthCallback::describeAuthorizeURL(google).contains("scopes"));
        // An empty value is a value; a name alone is not.
        QVERIFY(OAuthCallback::describeAuthorizeURL(QUrl("https://h/p?scopes=&provider")).contains("scopes=\"\" has_"));
        QVERIFY(!OAuthCallback::describeAuthorizeURL(QUrl("https://h/p?scopes=&provider")).contains("provider="));
        QVERIFY(!described.contains(pkce.challenge));

        // The bare "#" at the end makes an empty fragment, which still counts as one:
        // has_fragment=true. The code and state show up as names and flags, without their values.
        const QString callback = OAuthCallback::describeCallbackURL(QUrl("obre://auth/callback?code=SECRETCODE&state=x#"));
        QCOMPARE(callback, QString("scheme=obre host=auth path=/callback param_names=[code,state] has_code=true "
                                   "has_error=false has_state=true has_fragment=true"));
        // A relative path is appended to the project's path and does not replace it.
        QCOMPARE(client.endpoint("auth/v1/token").toString(), QString("https://project.example/base/auth/v1/token"));
    }
};

OBRE_TEST(OAuthCallbackTest)
#include "OAuthCallbackTest.moc"
