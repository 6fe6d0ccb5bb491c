/*
 * Checks how text and JSON from the authentication and database backend become typed values, and
 * which input is refused rather than patched up. Timestamps and error bodies run from tables: a
 * slot ending in _data fills the rows, and the slot of the same name without the suffix runs once
 * per row. The token and row checks pass literal JSON through the shared json helper to the
 * decoders. A refusal shows as a result that tests false, or, for an unreadable error body, as
 * placeholder text in the description.
 */
#include "identity/SupabaseRows.h"
#include "TestRegistry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace obre;

class SupabaseRowsTest : public QObject {
    Q_OBJECT

    static QJsonValue json(const char *text)
    {
        // Whatever isn't an array takes the second branch, so unparsable text comes back as an
        // empty object. A literal used for an expected refusal must itself be valid JSON, or the
        // refusal says nothing about the field being tested.
        return QJsonDocument::fromJson(text).isArray() ? QJsonValue(QJsonDocument::fromJson(text).array())
                                                       : QJsonValue(QJsonDocument::fromJson(text).object());
    }

private slots:
    void timestamps_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("utc"); // empty: refused
        QTest::newRow("fraction and offset") << "2024-05-01T09:30:00.250+00:00"
                                             << "2024-05-01T09:30:00.250Z";
        // Precision stops at the millisecond, so .123456 is expected back as .123.
        QTest::newRow("microseconds and Z") << "2024-05-01T09:30:00.123456Z"
                                            << "2024-05-01T09:30:00.123Z";
        // 11:30 at two hours ahead of UTC is 09:30 UTC, and a missing fraction prints as .000.
        QTest::newRow("no fraction, offset") << "2024-05-01T11:30:00+02:00"
                                             << "2024-05-01T09:30:00.000Z";
        QTest::newRow("space for T") << "2024-05-01 09:30:00Z"
                                     << "";
        QTest::newRow("no zone") << "2024-05-01T09:30:00"
                                 << "";
        QTest::newRow("first moment of year 1") << "0001-01-01T00:00:00Z"
                                                << "0001-01-01T00:00:00.000Z";
        // Taking off the hour gives 23:30 on the day before year 1 begins, so the limit applies to
        // the UTC value and not to the year as written.
        QTest::newRow("before year 1 once in UTC") << "0001-01-01T00:30:00+01:00"
                                                   << "";
        // The same rule at the other end: 23:30 plus one hour is 00:30 on the first day of year
        // 10000.
        QTest::newRow("after year 9999 once in UTC") << "9999-12-31T23:30:00-01:00"
                                                     << "";
    }

    void timestamps()
    {
        QFETCH(QString, text);
        QFETCH(QString, utc);
        const auto parsed = parseBackendTimestamp(text);
        // Presence is compared first, so a row with an empty expectation passes only on a refusal,
        // which leaves nothing to format below.
        QCOMPARE(parsed.has_value(), !utc.isEmpty());
        if (parsed)
            QCOMPARE(parsed->toString(Qt::ISODateWithMs), utc);
    }

    void errorBodies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("description");
        QTest::newRow("grant error")
            << QByteArray(R"({"error":"invalid_grant","error_description":"Invalid Refresh Token"})") << 400
            << "Authentication server returned HTTP 400 [invalid_grant]: Invalid Refresh Token";
        // With all four keys present, code wins over error and msg over error_description.
        QTest::newRow("code and msg win") << QByteArray(R"({"code":"c","error":"e","msg":"m","error_description":"d"})")
                                          << 400 << "Authentication server returned HTTP 400 [c]: m";
        // One field of the wrong type discards the whole body, so the readable "expired" is lost
        // along with the number.
        QTest::newRow("numeric code makes the body unreadable")
            << QByteArray(R"({"code":401,"msg":"expired"})") << 401
            << "Authentication server returned HTTP 401 [unknown]: (no message)";
        QTest::newRow("html page") << QByteArray("<html>Bad gateway</html>") << 502
                                   << "Authentication server returned HTTP 502 [unknown]: (no message)";
        // The text under "message" isn't picked up, while the string code still is.
        QTest::newRow("postgrest message key") << QByteArray(R"({"code":"PGRST301","message":"JWT expired"})") << 401
                                               << "Authentication server returned HTTP 401 [PGRST301]: (no message)";
    }

    void errorBodies()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, description);
        // The two steps are tested as a chain: the parts read from the body go straight into the
        // error, and only the final sentence is compared.
        const ErrorDetails details = readErrorBody(body);
        QCOMPARE(SupabaseAuthError::http(status, details.code, details.message).description(), description);
    }

    void keySummaries()
    {
        QCOMPARE(responseKeySummary(""), QStringList{"<empty>"});
        QCOMPARE(responseKeySummary("<html>"), QStringList{"<not-json>"});
        QCOMPARE(responseKeySummary("42"), QStringList{"<not-json>"});
        QCOMPARE(responseKeySummary("[1]"), QStringList{"<array>"});
        // Only key names are listed, in alphabetical order whatever their order in the body, and
        // the token value "x" stays out.
        QCOMPARE(responseKeySummary(R"({"user":{},"access_token":"x","expires_in":1})"),
                 (QStringList{"access_token", "expires_in", "user"}));
    }

    void tokenResponseAndUser()
    {
        // The refresh_token is left out here; the other fields match the accepted response below.
        QVERIFY(!SupabaseTokenResponse::fromJson(
            json(R"({"access_token":"a","expires_in":3600,"token_type":"bearer","user":{"id":"u"}})")));
        // All fields are present, but a lifetime of 1.5 is not a whole number and is refused.
        QVERIFY(!SupabaseTokenResponse::fromJson(json(
            R"({"access_token":"a","refresh_token":"r","expires_in":1.5,"token_type":"bearer","user":{"id":"u"}})")));
        const auto response = SupabaseTokenResponse::fromJson(json(
            R"({"access_token":"a","refresh_token":"r","expires_in":3600,"token_type":"bearer","user":{"id":"u","email":"e@x","user_metadata":{"t":"x","i":2,"f":1.5,"b":true,"a":[1],"n":null}}})"));
        // This has to pass before the result is dereferenced below.
        QVERIFY(response);
        const auto metadata = *response->user.user_metadata;
        QCOMPARE(metadata.value("t").value, QVariant(QString("x")));
        QCOMPARE(metadata.value("i").value, QVariant(qlonglong(2)));
        QCOMPARE(metadata.value("f").value, QVariant(1.5));
        QCOMPARE(metadata.value("b").value, QVariant(true));
        // Arrays and nulls inside the metadata don't fail the response; both turn into an empty
        // string value.
        QCOMPARE(metadata.value("a").value, QVariant(QString()));
        QCOMPARE(metadata.value("n").value, QVariant(QString()));
    }

    void rows()
    {
        // Null is accepted for the optional columns, and an unfamiliar status is kept as plain
        // text instead of failing the row.
        const auto users = decodeRows<OBREUserRow>(json(
            R"([{"id":"u","email":null,"display_name":null,"avatar_url":null,"status":"weird","created_at":"2024-05-01T09:30:00Z","updated_at":"2024-05-01T09:30:00Z"}])"));
        QVERIFY(users);
        QVERIFY(!users->first().email && !users->first().display_name);
        QCOMPARE(users->first().status, QString("weird"));

        const char *member =
            R"({"id":"m","organization_id":"o","user_id":"u","role":"admin","source":"invite","status":"active","joined_at":"2024-05-01T09:30:00Z","updated_at":"2024-05-01T09:30:00Z","organizations":null})";
        // The brackets make the single object a list, the shape decodeRows is given throughout.
        const auto memberships = decodeRows<MembershipWithOrgRow>(json(QByteArray("[") + member + "]"));
        QVERIFY(memberships && !memberships->first().organizations);
        // An organizations key holding null was accepted above; leaving out both it and updated_at
        // is not.
        QVERIFY(!decodeRows<MembershipWithOrgRow>(json(
            R"([{"id":"m","organization_id":"o","user_id":"u","role":"admin","source":"invite","status":"active","joined_at":"2024-05-01T09:30:00Z"}])")));
        // The membership's own fields equal the accepted ones, so the refusal comes from the
        // embedded organization: null is allowed, an incomplete object is not.
        QVERIFY(!decodeRows<MembershipWithOrgRow>(json(
            R"([{"id":"m","organization_id":"o","user_id":"u","role":"admin","source":"invite","status":"active","joined_at":"2024-05-01T09:30:00Z","updated_at":"2024-05-01T09:30:00Z","organizations":{"id":"o","display_name":"D","status":"active","created_at":"2024-05-01T09:30:00Z","updated_at":"2024-05-01T09:30:00Z"}}])")));
    }
};

OBRE_TEST(SupabaseRowsTest)
#include "SupabaseRowsTest.moc"
