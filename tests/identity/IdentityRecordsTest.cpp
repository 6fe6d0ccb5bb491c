#include "TestRegistry.h"
#include "identity/IdentityRecords.h"

#include <QJsonDocument>
#include <QTest>

#include <algorithm>

using namespace obre;

class IdentityRecordsTest : public QObject {
    Q_OBJECT

    static QJsonObject object(const char *json) { return QJsonDocument::fromJson(json).object(); }

private slots:
    void rolesOrderAndParse()
    {
        QList<OBRERole> roles{OBRERole::owner, OBRERole::viewer, OBRERole::admin, OBRERole::member};
        std::sort(roles.begin(), roles.end());
        QCOMPARE(roles, (QList<OBRERole>{OBRERole::viewer, OBRERole::member, OBRERole::admin, OBRERole::owner}));
        QVERIFY(OBRERole::admin < OBRERole::owner);
        QCOMPARE(allRoles().first(), OBRERole::owner);
        QCOMPARE(roleFromRaw("owner"), OBRERole::owner);
        QVERIFY(!roleFromRaw("Owner"));
        QVERIFY(!roleFromRaw(" owner"));
        QCOMPARE(membershipSourceFromRaw("directory_sync"), OBREMembership::Source::directorySync);
        QVERIFY(!membershipSourceFromRaw("sso-jit"));
        QCOMPARE(displayName(OBRERole::member), QString("Member"));
    }

    void recordsFromJson_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("reads");
        QTest::newRow("user without optionals")
            << QByteArray(R"({"id":"u","email":"a@b","displayName":"A","status":"active","createdAt":"2024-05-01T09:30:00Z","updatedAt":"2024-05-01T09:30:00Z","avatarURL":null})")
            << "user" << true;
        QTest::newRow("user missing email") << QByteArray(R"({"id":"u","displayName":"A","status":"active","createdAt":"2024-05-01T09:30:00Z","updatedAt":"2024-05-01T09:30:00Z"})")
                                           << "user" << false;
        QTest::newRow("membership with archived status")
            << QByteArray(R"({"id":"m","userID":"u","organizationID":"o","role":"admin","source":"invite","joinedAt":"2024-05-01T09:30:00Z","status":"archived"})")
            << "membership" << false;
        QTest::newRow("membership with capital role")
            << QByteArray(R"({"id":"m","userID":"u","organizationID":"o","role":"Owner","source":"invite","joinedAt":"2024-05-01T09:30:00Z","status":"active"})")
            << "membership" << false;
        QTest::newRow("organisation without isLocalOnly")
            << QByteArray(R"({"id":"o","slug":"s","displayName":"D","status":"active","createdAt":"2024-05-01T09:30:00Z","updatedAt":"2024-05-01T09:30:00Z"})")
            << "organization" << false;
        QTest::newRow("organisation with an unknown key")
            << QByteArray(R"({"id":"o","slug":"s","displayName":"D","status":"active","isLocalOnly":false,"extra":1,"createdAt":"2024-05-01T09:30:00Z","updatedAt":"2024-05-01T09:30:00Z"})")
            << "organization" << true;
        QTest::newRow("identity microsoft-entra")
            << QByteArray(R"({"id":"i","userID":"u","providerKind":"microsoft-entra","issuer":"x","subject":"y","emailAtLogin":"a@b","createdAt":"2024-05-01T09:30:00Z"})")
            << "identity" << true;
        QTest::newRow("identity microsoft")
            << QByteArray(R"({"id":"i","userID":"u","providerKind":"microsoft","issuer":"x","subject":"y","emailAtLogin":"a@b","createdAt":"2024-05-01T09:30:00Z"})")
            << "identity" << false;
    }

    void recordsFromJson()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, kind);
        QFETCH(bool, reads);
        const QJsonObject input = QJsonDocument::fromJson(json).object();
        QJsonObject written;
        bool read = false;
        if (kind == "user") {
            const auto user = OBREUser::fromJson(input);
            read = user.has_value();
            if (user) {
                written = user->toJson();
                QCOMPARE(OBREUser::fromJson(written), user);
            }
        } else if (kind == "membership") {
            read = OBREMembership::fromJson(input).has_value();
        } else if (kind == "organization") {
            const auto organization = OBREOrganization::fromJson(input);
            read = organization.has_value();
            if (organization)
                written = organization->toJson();
        } else {
            const auto identity = OBREIdentity::fromJson(input);
            read = identity.has_value();
            if (identity)
                QCOMPARE(identity->providerKind, OBREIdentityProviderKind::microsoftEntra);
        }
        QCOMPARE(read, reads);
        QVERIFY(!written.contains("avatarURL"));
        QVERIFY(!written.contains("lastSeenAt"));
        QVERIFY(!written.contains("extra"));
    }

    void sessionRoleAndIds()
    {
        OBREIdentitySession session;
        QVERIFY(!session.role());
        session.membership = OBREMembership{};
        session.membership->role = OBRERole::viewer;
        QCOMPARE(session.role(), OBRERole::viewer);
        QCOMPARE(UserID(""), UserID(""));
        static_assert(!std::equality_comparable_with<UserID, OrganizationID>);
        OBREUser a, b;
        b.lastSeenAt = QDateTime::currentDateTimeUtc();
        QVERIFY(!(a == b));
    }
};

OBRE_TEST(IdentityRecordsTest)
#include "IdentityRecordsTest.moc"
