/*
 * Checks the sign-in vocabulary: loading the backend configuration from two sources in order of
 * precedence, the raw names of providers, an error's text, and the making of PKCE pairs.
 * Configuration rows are plain maps that from() turns into lookup functions, so the process
 * environment and real settings files play no part. PKCE pairs are made once with the default
 * random source and once with sources supplied by the test, which give fixed bytes or fail.
 */
#include "TestRegistry.h"
#include "identity/IdentityVocabulary.h"
#include "identity/PKCEPair.h"

#include <QRegularExpression>
#include <QTest>

using namespace obre;
using Settings = QMap<QString, QString>;

class IdentityVocabularyTest : public QObject {
    Q_OBJECT

    using Source = OBREBackendConfiguration::SettingSource;
    // Wraps a map as a setting source. The map is captured by value, so the source stays usable
    // after the argument is gone. A key holding "" returns an empty string and not nullopt, which
    // lets the rows tell an empty setting from an absent one.
    static Source from(const QMap<QString, QString> &values)
    {
        return [values](const QString &key) -> std::optional<QString> {
            if (!values.contains(key))
                return std::nullopt;
            return values.value(key);
        };
    }

private slots:
    void configurationLoad_data()
    {
        QTest::addColumn<Settings>("environment");
        QTest::addColumn<Settings>("settings");
        QTest::addColumn<QString>("error"); // empty: loads
        QTest::addColumn<QString>("url");
        const QString url = "OBRESupabaseURL", key = "OBRESupabaseAnonKey";
        using M = QMap<QString, QString>;
        QTest::newRow("environment wins") << M{{url, "https://env.example"}, {key, "k1"}}
                                          << M{{url, "https://file.example"}, {key, "k2"}} << "" << "https://env.example";
        // An empty variable does not hide the file's value: the file is consulted as if the
        // variable were unset.
        QTest::newRow("empty variable falls back to the file")
            << M{{url, ""}, {key, ""}} << M{{url, "https://file.example"}, {key, "k2"}} << "" << "https://file.example";
        QTest::newRow("both absent") << M{} << M{} << "OBRESupabaseURL is not set" << "";
        // The address is malformed and the key is missing, and the missing key is what gets
        // reported: both must be present before the address is parsed.
        QTest::newRow("key checked before the address parses")
            << M{{url, "http://[bad"}} << M{} << "OBRESupabaseAnonKey is not set" << "";
        // The value is quoted untrimmed. Of the two blanks after the colon, one belongs to the
        // message and one to the value.
        QTest::newRow("malformed address repeated verbatim")
            << M{{url, " http://[bad "}, {key, "k"}} << M{} << "OBRESupabaseURL is not a valid URL:  http://[bad " << "";
        QTest::newRow("empty file value counts as missing") << M{} << M{{url, ""}, {key, "k"}} << "OBRESupabaseURL is not set"
                                                           << "";
    }

    void configurationLoad()
    {
        QFETCH(Settings, environment);
        QFETCH(Settings, settings);
        QFETCH(QString, error);
        QFETCH(QString, url);
        const auto loaded = OBREBackendConfiguration::load(from(environment), from(settings));
        if (!error.isEmpty()) {
            QVERIFY(!loaded);
            // Only the start of the description is compared, so the rows do not fix what may
            // follow it.
            QVERIFY2(loaded.error().description().startsWith(error), qPrintable(loaded.error().description()));
            return;
        }
        QVERIFY(loaded);
        QCOMPARE(loaded->supabaseURL.toString(), url);
        // No row sets a redirect address, so this is what load() supplies by itself; the callback
        // scheme is that address's scheme.
        QCOMPARE(loaded->oauthRedirectURL.toString(), QString("obre://auth/callback"));
        QCOMPARE(loaded->callbackScheme(), QString("obre"));
    }

    void providersAndErrors()
    {
        // The same provider has two raw names: "azure" for the OAuth request and "microsoft-entra"
        // as the kind stored with an identity. Plain "microsoft" is valid in neither, so the two
        // must not be mixed.
        QCOMPARE(toRaw(OBREOAuthProvider::microsoft), QString("azure"));
        QCOMPARE(oauthProviderFromRaw("azure"), OBREOAuthProvider::microsoft);
        QVERIFY(!oauthProviderFromRaw("microsoft"));
        QCOMPARE(scopes(OBREOAuthProvider::microsoft), (QStringList{"openid", "email", "profile"}));
        QVERIFY(scopes(OBREOAuthProvider::google).isEmpty());
        QCOMPARE(identityProviderKindFromRaw("microsoft-entra"), OBREIdentityProviderKind::microsoftEntra);
        QVERIFY(!identityProviderKindFromRaw("microsoft"));
        OBREIdentityError noMembership{OBREIdentityError::Kind::noMembership, {}, OrganizationID("org-1")};
        QCOMPARE(noMembership.description(), QString("You are not a member of organization org-1."));
    }

    void pkcePairs()
    {
        const QRegularExpression alphabet("^[A-Za-z0-9_-]+$");
        const PKCEPair first = PKCEPair::generate().value();
        const PKCEPair second = PKCEPair::generate().value();
        for (const PKCEPair &pair : {first, second}) {
            // 96 random bytes make 96 / 3 * 4 = 128 base64 characters without padding. The
            // challenge is a SHA-256 digest of 32 bytes, which takes 44 characters with its one
            // "=", hence 43 without it.
            QCOMPARE(pair.verifier.size(), 128);
            QCOMPARE(pair.challenge.size(), 43);
            QCOMPARE(pair.method, QString("S256"));
            QVERIFY(alphabet.match(pair.verifier).hasMatch());
            QVERIFY(alphabet.match(pair.challenge).hasMatch());
            QCOMPARE(QByteArray::fromBase64(pair.verifier.toLatin1(), QByteArray::Base64UrlEncoding).size(), 96);
            QCOMPARE(pair.challenge, PKCEPair::challengeFor(pair.verifier));
        }
        QVERIFY(first.verifier != second.verifier);
        // Computed with: printf %s VERIFIER | openssl dgst -sha256 -binary | base64url
        QCOMPARE(PKCEPair::challengeFor("dBjftJeZ4CVP-mJ92K3EVmOC5KYaA2Ogfk3U9sFNfoEF"),
                 QString("Nu8dGSC4rexQkuT179rGUzEpS1rAYXmcod4bnLZhcek"));
        // The worked example of RFC 7636, appendix B.
        QCOMPARE(PKCEPair::challengeFor("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
                 QString("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
    }

    // A pair is made from 96 bytes of the given source or not at all: a source that fails, or
    // gives out part way, makes no pair.
    void pkcePairNeedsAllItsRandomBytes()
    {
        const QByteArray bytes = QByteArray::fromHex(QByteArray("a5").repeated(96));
        const auto fixed = [&](std::span<char> buffer) {
            // Refuses a buffer of any other size, so a generator asking for more or fewer than 96
            // bytes ends up with no pair and fails the test.
            if (qsizetype(buffer.size()) != bytes.size())
                return false;
            std::copy(bytes.cbegin(), bytes.cend(), buffer.begin());
            return true;
        };
        const std::optional<PKCEPair> pair = PKCEPair::generate(fixed);
        QVERIFY(pair);
        // 96 is divisible by three, so toBase64() adds no padding and its result can be compared
        // as it is.
        QCOMPARE(pair->verifier, QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding)));
        QCOMPARE(pair->challenge, PKCEPair::challengeFor(pair->verifier));

        QVERIFY(!PKCEPair::generate([](std::span<char>) { return false; }));
        // A default-made source must lead to no pair as well, without falling back to another
        // source.
        QVERIFY(!PKCEPair::generate(PKCEPair::RandomSource{}));
    }
};

OBRE_TEST(IdentityVocabularyTest)
#include "IdentityVocabularyTest.moc"
