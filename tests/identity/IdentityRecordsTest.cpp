/*
 * Checks the identity records as plain values: how they are read from JSON and written back, which
 * raw strings their enumerations accept, which dates are refused, and how hashing and equality
 * react to a change in a field. The table-driven slots build a JSON object per row, pass it
 * through fromJson and compare the outcome with the row's expectation; a user that reads is also
 * written and read again. The remaining slots build records directly in C++. The slots share no
 * state, so their order does not matter.
 */
#include "identity/IdentityRecords.h"
#include "HashCheck.h"
#include "TestRegistry.h"

#include <QJsonArray>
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
        // The list starts neither ascending nor descending, so the sort has to move elements.
        // Ascending means least to most powerful: viewer, member, admin, owner.
        QList<OBRERole> roles{OBRERole::owner, OBRERole::viewer, OBRERole::admin, OBRERole::member};
        std::sort(roles.begin(), roles.end());
        QCOMPARE(roles, (QList<OBRERole>{OBRERole::viewer, OBRERole::member, OBRERole::admin, OBRERole::owner}));
        QVERIFY(OBRERole::admin < OBRERole::owner);
        // allRoles() starts with owner, the role that sorts last, so its order is not that of
        // operator<.
        QCOMPARE(allRoles().first(), OBRERole::owner);
        QCOMPARE(roleFromRaw("owner"), OBRERole::owner);
        // Raw values match exactly: neither a capital letter nor a leading blank is forgiven, and
        // the result is then empty.
        QVERIFY(!roleFromRaw("Owner"));
        QVERIFY(!roleFromRaw(" owner"));
        QCOMPARE(membershipSourceFromRaw("directory_sync"), OBREMembership::Source::directorySync);
        QVERIFY(!membershipSourceFromRaw("sso-jit"));
        QCOMPARE(displayName(OBRERole::member), QString("Member"));
    }

    void recordsFromJson_data()
    {
        // The kind selects the branch in recordsFromJson(). Any text other than "user",
        // "membership" or "organization" ends in the identity branch there, so a misspelt kind
        // would be read as an identity.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("reads");
        // Both ways of having no value occur here: avatarURL is null and lastSeenAt is absent.
        // Neither keeps the user from being read.
        QTest::newRow("user without optionals") << QByteArray(
            R"({"id":"u","email":"a@b","displayName":"A","status":"active","createdAt":"2024-05-01T09:30:00Z","updatedAt":"2024-05-01T09:30:00Z","avatarURL":null})")
                                                << "user" << true;
        // Written as an ordinary literal to get escaped slashes into the JSON: the doubled
        // backslash leaves \/ in the text, which the parser turns into a plain slash. The value
        // compared later is the parsed one, without backslashes.
        QTest::newRow("user with an avatar") << QByteArray(
            "{\"id\":\"u\",\"email\":\"a@b\",\"displayName\":\"A\",\"status\":\"active\",\"createdAt\":\"2024-05-01T09:30:00Z\","
            "\"updatedAt\":\"2024-05-01T09:30:00Z\",\"avatarURL\":\"https:\\/\\/cdn.example.com/a.png\"}")
                                             << "user" << true;
        // An optional field that is present but unusable refuses the whole user; it is not dropped
        // as if it had been left out.
        QTest::newRow("user with an avatar that is no absolute address") << QByteArray(
            R"({"id":"u","email":"a@b","displayName":"A","status":"active","createdAt":"2024-05-01T09:30:00Z","updatedAt":"2024-05-01T09:30:00Z","avatarURL":"avatars/a.png"})")
                                                                        << "user" << false;
        QTest::newRow("user missing email") << QByteArray(
            R"({"id":"u","displayName":"A","status":"active","createdAt":"2024-05-01T09:30:00Z","updatedAt":"2024-05-01T09:30:00Z"})")
                                            << "user" << false;
        // The other fields here are ones a membership accepts, so the status alone causes the
        // refusal. The next row does the same for the role.
        QTest::newRow("membership with archived status") << QByteArray(
            R"({"id":"m","userID":"u","organizationID":"o","role":"admin","source":"invite","joinedAt":"2024-05-01T09:30:00Z","status":"archived"})")
                                                         << "membership" << false;
        QTest::newRow("membership with capital role") << QByteArray(
            R"({"id":"m","userID":"u","organizationID":"o","role":"Owner","source":"invite","joinedAt":"2024-05-01T09:30:00Z","status":"active"})")
                                                      << "membership" << false;
        // A missing isLocalOnly is not taken as false: the organisation is refused.
        QTest::newRow("organisation without isLocalOnly") << QByteArray(
            R"({"id":"o","slug":"s","displayName":"D","status":"active","createdAt":"2024-05-01T09:30:00Z","updatedAt":"2024-05-01T09:30:00Z"})")
                                                          << "organization" << false;
        // Unknown keys do not stop a record from being read, and the check for "extra" in
        // recordsFromJson() makes sure they are not written back.
        QTest::newRow("organisation with an unknown key") << QByteArray(
            R"({"id":"o","slug":"s","displayName":"D","status":"active","isLocalOnly":false,"extra":1,"createdAt":"2024-05-01T09:30:00Z","updatedAt":"2024-05-01T09:30:00Z"})")
                                                          << "organization" << true;
        QTest::newRow("identity microsoft-entra") << QByteArray(
            R"({"id":"i","userID":"u","providerKind":"microsoft-entra","issuer":"x","subject":"y","emailAtLogin":"a@b","createdAt":"2024-05-01T09:30:00Z"})")
                                                  << "identity" << true;
        QTest::newRow("identity microsoft") << QByteArray(
            R"({"id":"i","userID":"u","providerKind":"microsoft","issuer":"x","subject":"y","emailAtLogin":"a@b","createdAt":"2024-05-01T09:30:00Z"})")
                                            << "identity" << false;
    }

    void recordsFromJson()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, kind);
        QFETCH(bool, reads);
        // Text that is not valid JSON gives an empty object here, not an error. A row that expects
        // a refusal must therefore be well formed, or it passes without testing the field it is
        // named after.
        const QJsonObject input = QJsonDocument::fromJson(json).object();
        // Stays empty for a refused record and in the membership and identity branches, which
        // never write. The checks on it after the branches then expect no avatar and hold for them
        // too.
        QJsonObject written;
        bool read = false;
        if (kind == "user") {
            const auto user = OBREUser::fromJson(input);
            read = user.has_value();
            if (user) {
                written = user->toJson();
                // Both sides are optionals, so a written user that can no longer be read fails the
                // comparison just as one with a changed field does.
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
            // Applies to each identity row that reads, so a readable row for another provider
            // would need an expectation of its own.
            if (identity)
                QCOMPARE(identity->providerKind, OBREIdentityProviderKind::microsoftEntra);
        }
        QCOMPARE(read, reads);
        // Written back only when it was read, as the same address.
        QCOMPARE(written.value("avatarURL").toString(), read ? input.value("avatarURL").toString() : QString());
        // The comparison above cannot tell a missing key from a null one, as both give an empty
        // string. This one can: for the row with "avatarURL":null the user reads but isString() is
        // false, so the key must be absent from the output.
        QCOMPARE(written.contains("avatarURL"), read && input.value("avatarURL").isString());
        // No row supplies lastSeenAt, so the key must be left out when writing, not written as
        // null.
        QVERIFY(!written.contains("lastSeenAt"));
        QVERIFY(!written.contains("extra"));
    }

    // Each call passes one filled record and a list of named changes, each touching a single
    // field. A field added to a record needs both a starting value and a change here, otherwise
    // nothing exercises it.
    void hashesCoverEveryField()
    {
        // All dates start at this one instant. createdAt then moves by one second and updatedAt by
        // two, so the two changed records do not mirror each other.
        const QDateTime t(QDate(2024, 5, 1), QTime(9, 30), Qt::UTC);
        // The optional avatarURL and lastSeenAt start filled, because their change is reset(): on
        // an empty field that would leave the record as it was.
        const OBREUser user{UserID("u"), "a@b", "A", QUrl("https://x/a.png"), OBRELifecycleStatus::active, t, t, t};
        test::verifyHashCoversEveryField<OBREUser>(
            user,
            {{"id", [](OBREUser &r) { r.id = UserID("v"); }},
             {"email", [](OBREUser &r) { r.email = "c@d"; }},
             {"displayName", [](OBREUser &r) { r.displayName = "B"; }},
             {"avatarURL", [](OBREUser &r) { r.avatarURL.reset(); }},
             {"status", [](OBREUser &r) { r.status = OBRELifecycleStatus::deleted; }},
             {"createdAt", [](OBREUser &r) { r.createdAt = r.createdAt.addSecs(1); }},
             {"updatedAt", [](OBREUser &r) { r.updatedAt = r.updatedAt.addSecs(2); }},
             {"lastSeenAt", [](OBREUser &r) { r.lastSeenAt.reset(); }}});
        const OBREIdentity identity{
            IdentityID("i"), UserID("u"), OBREIdentityProviderKind::okta, "iss", "sub", "a@b", t, t};
        test::verifyHashCoversEveryField<OBREIdentity>(
            identity,
            {{"id", [](OBREIdentity &r) { r.id = IdentityID("j"); }},
             {"userID", [](OBREIdentity &r) { r.userID = UserID("v"); }},
             {"providerKind", [](OBREIdentity &r) { r.providerKind = OBREIdentityProviderKind::local; }},
             {"issuer", [](OBREIdentity &r) { r.issuer = "iss2"; }},
             {"subject", [](OBREIdentity &r) { r.subject = "sub2"; }},
             {"emailAtLogin", [](OBREIdentity &r) { r.emailAtLogin = "c@d"; }},
             {"createdAt", [](OBREIdentity &r) { r.createdAt = r.createdAt.addSecs(1); }},
             {"lastLoginAt", [](OBREIdentity &r) { r.lastLoginAt.reset(); }}});
        // isLocalOnly starts false so that setting it to true is a change, and primaryDomain
        // starts filled so that it can be cleared.
        const OBREOrganization organization{OrganizationID("o"),         "s",   "D", "d.example",
                                            OBRELifecycleStatus::active, false, t,   t};
        test::verifyHashCoversEveryField<OBREOrganization>(
            organization,
            {{"id", [](OBREOrganization &r) { r.id = OrganizationID("p"); }},
             {"slug", [](OBREOrganization &r) { r.slug = "t"; }},
             {"displayName", [](OBREOrganization &r) { r.displayName = "E"; }},
             {"primaryDomain", [](OBREOrganization &r) { r.primaryDomain.reset(); }},
             {"status", [](OBREOrganization &r) { r.status = OBRELifecycleStatus::suspended; }},
             {"isLocalOnly", [](OBREOrganization &r) { r.isLocalOnly = true; }},
             {"createdAt", [](OBREOrganization &r) { r.createdAt = r.createdAt.addSecs(1); }},
             {"updatedAt", [](OBREOrganization &r) { r.updatedAt = r.updatedAt.addSecs(2); }}});
        // invitedBy is "w", unlike the member's own "u", so the two user ids cannot stand in for
        // each other. invitedAt must be filled, since its change below reads the optional's value
        // to add a second.
        const OBREMembership membership{MembershipID("m"),
                                        UserID("u"),
                                        OrganizationID("o"),
                                        OBRERole::admin,
                                        OBREMembership::Source::invite,
                                        UserID("w"),
                                        t,
                                        t,
                                        OBRELifecycleStatus::active};
        test::verifyHashCoversEveryField<OBREMembership>(
            membership,
            {{"id", [](OBREMembership &r) { r.id = MembershipID("n"); }},
             {"userID", [](OBREMembership &r) { r.userID = UserID("v"); }},
             {"organizationID", [](OBREMembership &r) { r.organizationID = OrganizationID("p"); }},
             {"role", [](OBREMembership &r) { r.role = OBRERole::viewer; }},
             {"source", [](OBREMembership &r) { r.source = OBREMembership::Source::migration; }},
             {"invitedBy", [](OBREMembership &r) { r.invitedBy.reset(); }},
             {"invitedAt", [](OBREMembership &r) { r.invitedAt = r.invitedAt->addSecs(1); }},
             {"joinedAt", [](OBREMembership &r) { r.joinedAt = r.joinedAt.addSecs(2); }},
             {"status", [](OBREMembership &r) { r.status = OBRELifecycleStatus::deleted; }}});
    }

    // Dates whose UTC form lies outside the four-digit years are refused.
    void datesOutsideTheCalendarAreRefused_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<bool>("reads");
        // The first and last instants of the allowed range are themselves accepted, the last one
        // down to its milliseconds.
        QTest::newRow("year 1") << "0001-01-01T00:00:00Z" << true;
        QTest::newRow("year 9999") << "9999-12-31T23:59:59.999Z" << true;
        QTest::newRow("year 0") << "0000-12-31T23:59:59Z" << false;
        QTest::newRow("year -1") << "-0001-06-01T00:00:00Z" << false;
        // What counts is the year after conversion to UTC. 00:30 at +01:00 is 23:30 UTC on the day
        // before, which falls ahead of year 1, although the text itself says 0001.
        QTest::newRow("year 1 with a positive offset") << "0001-01-01T00:30:00+01:00" << false;
        // The same at the other end: 23:30 at -01:00 is 00:30 UTC on 1 January 10000, a year of
        // five digits.
        QTest::newRow("year 9999 with a negative offset") << "9999-12-31T23:30:00-01:00" << false;
        QTest::newRow("not a date") << "yesterday" << false;
    }
    void datesOutsideTheCalendarAreRefused()
    {
        QFETCH(QString, date);
        QFETCH(bool, reads);
        // The date goes into the required updatedAt and the optional lastSeenAt at once, while
        // createdAt stays valid.
        const QJsonObject user{{"id", "u"},
                               {"email", "a@b"},
                               {"displayName", "A"},
                               {"status", "active"},
                               {"createdAt", "2024-05-01T09:30:00Z"},
                               {"updatedAt", date},
                               {"lastSeenAt", date}};
        const auto read = OBREUser::fromJson(user);
        QCOMPARE(read.has_value(), reads);
        // An accepted date must also survive being written and read again, at both ends of the
        // range.
        if (read)
            QCOMPARE(OBREUser::fromJson(read->toJson()), read);
        // Here the date sits only in the optional invitedAt, so a refusal shows that a bad
        // optional date refuses the record and is not treated as missing.
        QJsonObject membership{{"id", "m"},          {"userID", "u"},      {"organizationID", "o"},
                               {"role", "admin"},    {"source", "invite"}, {"joinedAt", "2024-05-01T09:30:00Z"},
                               {"status", "active"}, {"invitedAt", date}};
        QCOMPARE(OBREMembership::fromJson(membership).has_value(), reads);
    }

    void sessionRoleAndIds()
    {
        OBREIdentitySession session;
        // The role comes from the membership, so a session without one has no role.
        QVERIFY(!session.role());
        // The optional must hold a membership before the next line reaches into it with ->.
        session.membership = OBREMembership{};
        session.membership->role = OBRERole::viewer;
        QCOMPARE(session.role(), OBRERole::viewer);
        QCOMPARE(UserID(""), UserID(""));
        // Ids of different kinds must not be comparable at all. This is settled by the compiler,
        // so breaking it stops the build and not just this test.
        static_assert(!std::equality_comparable_with<UserID, OrganizationID>);
        // Both users are default-made and differ only in lastSeenAt, empty against filled, so
        // equality has to take that field into account.
        OBREUser a, b;
        b.lastSeenAt = QDateTime::currentDateTimeUtc();
        QVERIFY(!(a == b));
    }
};

OBRE_TEST(IdentityRecordsTest)
#include "IdentityRecordsTest.moc"
