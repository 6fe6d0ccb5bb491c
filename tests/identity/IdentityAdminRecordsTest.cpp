#include "identity/IdentityAdminRecords.h"
#include "HashCheck.h"
#include "TestRegistry.h"

#include <QJsonDocument>
#include <QTest>

using namespace obre;

namespace {

const QDateTime t0(QDate(2024, 5, 1), QTime(9, 30), Qt::UTC);

QJsonObject object(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

// Decodes one record of the named kind; when it reads, checks that its encoding decodes back
// to an equal record with an equal hash, and hands out the encoding.
std::optional<QJsonObject> decodeAndReencode(const QString &kind, const QJsonObject &input)
{
    const auto roundTrip = [](const auto &record) -> std::optional<QJsonObject> {
        if (!record)
            return std::nullopt;
        const QJsonObject written = record->toJson();
        const auto again = std::decay_t<decltype(*record)>::fromJson(written);
        if (!again || !(*again == *record) || qHash(*again, 3) != qHash(*record, 3))
            qFatal("%s did not survive a round trip", qPrintable(QJsonDocument(written).toJson()));
        return written;
    };
    if (kind == "group")
        return roundTrip(OBREGroup::fromJson(input));
    if (kind == "membership")
        return roundTrip(OBREGroupMembership::fromJson(input));
    if (kind == "assignment")
        return roundTrip(OBREGroupRoleAssignment::fromJson(input));
    if (kind == "sso")
        return roundTrip(OBRESSOConfig::fromJson(input));
    return roundTrip(OBREDirectoryConfig::fromJson(input));
}

OBRESSOConfig::SAMLFields samlFields()
{
    return {"urn:idp", QUrl("https://idp.example/sso"), "CERT", {{"email", "mail"}, {"name", "cn"}}};
}

} // namespace

class IdentityAdminRecordsTest : public QObject {
    Q_OBJECT

private slots:
    void decoding_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("reads");
        QTest::addColumn<QStringList>("leftOut"); // keys the encoding must not write

        const QByteArray group = R"("id":"g","organizationID":"o","name":"Ops","description":"On call",)"
                                 R"("createdAt":"2024-05-01T09:30:00.000Z","updatedAt":"2024-05-02T09:30:00.000Z")";
        QTest::newRow("group without optionals, nulls and unknown keys")
            << "group" << ("{" + group + R"(,"source":"manual","status":"active","externalID":null,"extra":[1,2]})")
            << true << QStringList{"externalID", "sourceProvider", "extra"};
        QTest::newRow("group from a directory")
            << "group"
            << ("{" + group + R"(,"source":"directory","status":"archived","externalID":"x1","sourceProvider":"okta"})")
            << true << QStringList{};
        QTest::newRow("group with status deleted")
            << "group" << ("{" + group + R"(,"source":"manual","status":"deleted"})") << false << QStringList{};
        QTest::newRow("group with unknown provider")
            << "group" << ("{" + group + R"(,"source":"manual","status":"active","sourceProvider":"ldap"})") << false
            << QStringList{};
        QTest::newRow("group without name")
            << "group"
            << QByteArray(
                   R"({"id":"g","organizationID":"o","description":"d","source":"manual","status":"active","createdAt":"2024-05-01T09:30:00.000Z","updatedAt":"2024-05-01T09:30:00.000Z"})")
            << false << QStringList{};

        QTest::newRow("membership by sync")
            << "membership"
            << QByteArray(
                   R"({"groupID":"g","userID":"u","source":"directory_sync","createdAt":"2024-05-01T09:30:00.000Z"})")
            << true << QStringList{};
        QTest::newRow("membership with source directory")
            << "membership"
            << QByteArray(R"({"groupID":"g","userID":"u","source":"directory","createdAt":"2024-05-01T09:30:00.000Z"})")
            << false << QStringList{};

        // Decoding leaves the invariants alone: an owner assignment reads.
        QTest::newRow("assignment of owner without assigner")
            << "assignment" << QByteArray(R"({"groupID":"g","role":"owner","assignedAt":"2024-05-01T09:30:00.000Z"})")
            << true << QStringList{"assignedBy"};
        QTest::newRow("assignment without date")
            << "assignment" << QByteArray(R"({"groupID":"g","role":"admin","assignedBy":"u"})") << false
            << QStringList{};

        const QByteArray sso = R"("id":"s","organizationID":"o","displayName":"Okta","isEnabled":true,)"
                               R"("allowJITProvisioning":false,"defaultRole":"member",)"
                               R"("createdAt":"2024-05-01T09:30:00.000Z","updatedAt":"2024-05-01T09:30:00.000Z")";
        // moc takes "//" inside a raw string for a comment, so the addresses escape their slashes.
        const QByteArray saml =
            R"("saml":{"entityID":"e","ssoURL":"https:\/\/idp.example\/sso","idpCertificate":"C","attributeMap":{"a":"b"}})";
        QTest::newRow("saml with empty domain list")
            << "sso" << ("{" + sso + R"(,"protocolKind":"saml","allowedEmailDomains":[],)" + saml + "}") << true
            << QStringList{"oidc"};
        QTest::newRow("oidc")
            << "sso"
            << ("{" + sso
                + R"(,"protocolKind":"oidc","allowedEmailDomains":["a.example"],"oidc":{"issuer":"i","clientID":"c","scopes":["openid"]}})")
            << true << QStringList{"saml"};
        QTest::newRow("sso without allowedEmailDomains")
            << "sso" << ("{" + sso + R"(,"protocolKind":"saml",)" + saml + "}") << false << QStringList{};
        QTest::newRow("sso with protocol ldap")
            << "sso" << ("{" + sso + R"(,"protocolKind":"ldap","allowedEmailDomains":[]})") << false << QStringList{};
        QTest::newRow("saml set without attributeMap")
            << "sso"
            << ("{" + sso
                + R"(,"protocolKind":"saml","allowedEmailDomains":[],"saml":{"entityID":"e","ssoURL":"https:\/\/x","idpCertificate":"C"}})")
            << false << QStringList{};
        QTest::newRow("saml set with a relative address")
            << "sso"
            << ("{" + sso
                + R"(,"protocolKind":"saml","allowedEmailDomains":[],"saml":{"entityID":"e","ssoURL":"/sso","idpCertificate":"C","attributeMap":{}}})")
            << false << QStringList{};
        QTest::newRow("oidc set with a number in scopes")
            << "sso"
            << ("{" + sso
                + R"(,"protocolKind":"oidc","allowedEmailDomains":[],"oidc":{"issuer":"i","clientID":"c","scopes":[1]}})")
            << false << QStringList{};

        const QByteArray directory = R"("id":"d","organizationID":"o","provider":"google-workspace",)"
                                     R"("displayName":"GW","isEnabled":true,"config":{"domain":"a.example"},)"
                                     R"("deprovisioningPolicy":"suspend","createdAt":"2024-05-01T09:30:00.000Z",)"
                                     R"("updatedAt":"2024-05-01T09:30:00.000Z")";
        QTest::newRow("directory") << "directory" << ("{" + directory + R"(,"syncIntervalMinutes":60})") << true
                                   << QStringList{};
        QTest::newRow("directory with interval as text")
            << "directory" << ("{" + directory + R"(,"syncIntervalMinutes":"60"})") << false << QStringList{};
        QTest::newRow("directory without interval") << "directory" << ("{" + directory + "}") << false << QStringList{};
    }

    void decoding()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, json);
        QFETCH(bool, reads);
        QFETCH(QStringList, leftOut);
        const QJsonObject input = object(json);
        QVERIFY2(!input.isEmpty(), json.constData());
        const auto written = decodeAndReencode(kind, input);
        QCOMPARE(written.has_value(), reads);
        if (!written)
            return;
        for (const QString &key : leftOut)
            QVERIFY2(!written->contains(key), qPrintable(key));
        // Every other key the input gave a value is written back unchanged.
        for (auto it = input.begin(); it != input.end(); ++it)
            if (!leftOut.contains(it.key()) && !it.value().isNull())
                QCOMPARE(written->value(it.key()), it.value());
    }

    // The written text keeps the keys in the order of the fields, nested field sets too; an
    // absent optional leaves no key.
    void encodingKeepsTheFieldOrder()
    {
        // Written with ' for ", and @ for the time t0.
        const auto text = [](const char *shape) {
            return QByteArray(shape).replace('\'', '"').replace("@", "\"2024-05-01T09:30:00.000Z\"");
        };
        const OBREGroup group{GroupID("g"),       OrganizationID("o"), "Ops", "On call", OBREGroup::Source::manual,
                              std::nullopt,       std::nullopt,        OBREGroup::Status::archived, t0, t0};
        QCOMPARE(group.toJsonText(), text("{'id':'g','organizationID':'o','name':'Ops','description':'On call',"
                                          "'source':'manual','status':'archived','createdAt':@,'updatedAt':@}"));

        const auto sso = OBRESSOConfig::make(SSOConfigID("s"), OrganizationID("o"), OBRESSOConfig::ProtocolKind::saml,
                                             "IdP", true, false, OBRERole::viewer, {"a.example"}, std::nullopt,
                                             samlFields(), t0, t0);
        QVERIFY(sso);
        QCOMPARE(sso->toJsonText(),
                 text("{'id':'s','organizationID':'o','protocolKind':'saml','displayName':'IdP','isEnabled':true,"
                      "'allowJITProvisioning':false,'defaultRole':'viewer','allowedEmailDomains':['a.example'],"
                      "'saml':{'entityID':'urn:idp','ssoURL':'https://idp.example/sso','idpCertificate':'CERT',"
                      "'attributeMap':{'email':'mail','name':'cn'}},'createdAt':@,'updatedAt':@}"));
        const OBRESSOConfig::OIDCFields oidc{"issuer.example", "client", {"openid"}};
        QCOMPARE(oidc.toJsonText(), text("{'issuer':'issuer.example','clientID':'client','scopes':['openid']}"));

        const auto assignment = OBREGroupRoleAssignment::make(GroupID("g"), OBRERole::member, UserID("u"), t0);
        QVERIFY(assignment);
        QCOMPARE(assignment->toJsonText(), text("{'groupID':'g','role':'member','assignedBy':'u','assignedAt':@}"));
        const OBREGroupMembership membership{GroupID("g"), UserID("u"), OBREMembership::Source::ssoJIT, t0};
        QCOMPARE(membership.toJsonText(), text("{'groupID':'g','userID':'u','source':'sso_jit','createdAt':@}"));
        const OBREDirectoryConfig directory{DirectoryConfigID("d"), OrganizationID("o"), OBREIdentityProviderKind::okta,
                                            "Okta", false, {{"domain", "a.example"}},
                                            OBREDirectoryConfig::DeprovisioningPolicy::deactivate, 60, t0, t0};
        QCOMPARE(directory.toJsonText(),
                 text("{'id':'d','organizationID':'o','provider':'okta','displayName':'Okta','isEnabled':false,"
                      "'config':{'domain':'a.example'},'deprovisioningPolicy':'deactivate','syncIntervalMinutes':60,"
                      "'createdAt':@,'updatedAt':@}"));
        // The text reads back as the record.
        QCOMPARE(OBRESSOConfig::fromJson(object(sso->toJsonText())), sso.value());
    }

    void buildingChecksTheRules()
    {
        QVERIFY(OBREGroupRoleAssignment::make(GroupID("g"), OBRERole::admin, std::nullopt, t0));
        QCOMPARE(OBREGroupRoleAssignment::make(GroupID("g"), OBRERole::owner, UserID("u"), t0).error(),
                 OBREAdminRecordError::groupRoleIsOwner);

        const OBRESSOConfig::OIDCFields oidcFields{"https://issuer", "client", {"openid", "email"}};
        const auto build = [&](OBRESSOConfig::ProtocolKind kind, OBRERole role,
                               std::optional<OBRESSOConfig::OIDCFields> o, std::optional<OBRESSOConfig::SAMLFields> s) {
            return OBRESSOConfig::make(SSOConfigID("s"), OrganizationID("o"), kind, "IdP", true, true, role, {}, o, s,
                                       t0, t0);
        };
        using enum OBRESSOConfig::ProtocolKind;
        QVERIFY(build(saml, OBRERole::viewer, std::nullopt, samlFields()));
        QVERIFY(build(oidc, OBRERole::member, oidcFields, std::nullopt));
        QCOMPARE(build(saml, OBRERole::member, oidcFields, samlFields()).error(),
                 OBREAdminRecordError::fieldSetDoesNotMatchProtocol);
        QCOMPARE(build(saml, OBRERole::member, std::nullopt, std::nullopt).error(),
                 OBREAdminRecordError::fieldSetDoesNotMatchProtocol);
        QCOMPARE(build(oidc, OBRERole::member, std::nullopt, samlFields()).error(),
                 OBREAdminRecordError::fieldSetDoesNotMatchProtocol);
        QCOMPARE(build(saml, OBRERole::admin, std::nullopt, samlFields()).error(),
                 OBREAdminRecordError::defaultRoleTooHigh);
        QCOMPARE(build(saml, OBRERole::owner, std::nullopt, samlFields()).error(),
                 OBREAdminRecordError::defaultRoleTooHigh);
    }

    void enumerationsFromRawValues()
    {
        QCOMPARE(allGroupSources(), (QList{OBREGroup::Source::manual, OBREGroup::Source::directory}));
        QCOMPARE(allGroupStatuses(), (QList{OBREGroup::Status::active, OBREGroup::Status::archived}));
        QCOMPARE(allSSOProtocolKinds(), (QList{OBRESSOConfig::ProtocolKind::oidc, OBRESSOConfig::ProtocolKind::saml}));
        using enum OBREDirectoryConfig::DeprovisioningPolicy;
        QCOMPARE(allDeprovisioningPolicies(), (QList{suspend, deactivate, ignore}));
        QCOMPARE(deprovisioningPolicyFromRaw("ignore"), ignore);
        QVERIFY(!deprovisioningPolicyFromRaw("Ignore"));
        QVERIFY(!groupStatusFromRaw("deleted"));
        QVERIFY(!ssoProtocolKindFromRaw(""));
    }

    void equalityAndHashes()
    {
        // Maps compare and hash by their pairs, however they were filled.
        OBRESSOConfig::SAMLFields a = samlFields();
        OBRESSOConfig::SAMLFields b = a;
        b.attributeMap.clear();
        b.attributeMap.insert("name", "cn");
        b.attributeMap.insert("email", "mail");
        QCOMPARE(a, b);
        QCOMPARE(qHash(a, 5), qHash(b, 5));

        const OBREGroup group{GroupID("g"),
                              OrganizationID("o"),
                              "Ops",
                              "On call",
                              OBREGroup::Source::directory,
                              "x1",
                              OBREIdentityProviderKind::okta,
                              OBREGroup::Status::active,
                              t0,
                              t0};
        test::verifyHashCoversEveryField<OBREGroup>(
            group,
            {{"id", [](OBREGroup &r) { r.id = GroupID("h"); }},
             {"organizationID", [](OBREGroup &r) { r.organizationID = OrganizationID("p"); }},
             {"name", [](OBREGroup &r) { r.name = "Dev"; }},
             {"description", [](OBREGroup &r) { r.description = ""; }},
             {"source", [](OBREGroup &r) { r.source = OBREGroup::Source::manual; }},
             {"externalID", [](OBREGroup &r) { r.externalID.reset(); }},
             {"sourceProvider", [](OBREGroup &r) { r.sourceProvider.reset(); }},
             {"status", [](OBREGroup &r) { r.status = OBREGroup::Status::archived; }},
             {"createdAt", [](OBREGroup &r) { r.createdAt = r.createdAt.addSecs(1); }},
             {"updatedAt", [](OBREGroup &r) { r.updatedAt = r.updatedAt.addSecs(2); }}});

        const OBREDirectoryConfig directory{DirectoryConfigID("d"),
                                            OrganizationID("o"),
                                            OBREIdentityProviderKind::okta,
                                            "Okta",
                                            true,
                                            {{"domain", "a.example"}},
                                            OBREDirectoryConfig::DeprovisioningPolicy::suspend,
                                            60,
                                            t0,
                                            t0};
        test::verifyHashCoversEveryField<OBREDirectoryConfig>(
            directory,
            {{"id", [](OBREDirectoryConfig &r) { r.id = DirectoryConfigID("e"); }},
             {"organizationID", [](OBREDirectoryConfig &r) { r.organizationID = OrganizationID("p"); }},
             {"provider", [](OBREDirectoryConfig &r) { r.provider = OBREIdentityProviderKind::local; }},
             {"displayName", [](OBREDirectoryConfig &r) { r.displayName = "GW"; }},
             {"isEnabled", [](OBREDirectoryConfig &r) { r.isEnabled = false; }},
             {"config", [](OBREDirectoryConfig &r) { r.config.insert("domain", "b.example"); }},
             {"deprovisioningPolicy",
              [](OBREDirectoryConfig &r) {
                  r.deprovisioningPolicy = OBREDirectoryConfig::DeprovisioningPolicy::ignore;
              }},
             {"syncIntervalMinutes", [](OBREDirectoryConfig &r) { r.syncIntervalMinutes = 15; }},
             {"createdAt", [](OBREDirectoryConfig &r) { r.createdAt = r.createdAt.addSecs(1); }},
             {"updatedAt", [](OBREDirectoryConfig &r) { r.updatedAt = r.updatedAt.addSecs(2); }}});

        // A list hashes by its length and elements: moving a text between lists shows.
        const OBRESSOConfig::OIDCFields one{"i", "c", {"openid", "email"}};
        OBRESSOConfig::OIDCFields other = one;
        other.scopes = {"openidemail"};
        QVERIFY(!(one == other));
        QVERIFY(qHash(one, 5) != qHash(other, 5));
    }
};

OBRE_TEST(IdentityAdminRecordsTest)

#include "IdentityAdminRecordsTest.moc"
