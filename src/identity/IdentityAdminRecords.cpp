#include "identity/IdentityAdminRecords.h"

#include "core/JsonObjectWriter.h"
#include "identity/RecordReading.h"
#include "platform/HashFields.h"

namespace obre {

namespace {

using identity::requiredDate;
using identity::requiredEnumeration;
using identity::writeDate;

template<typename Table>
auto allOf(const Table &table)
{
    const auto values = table.values();
    return QList(values.begin(), values.end());
}

// Only absolute addresses are taken.
std::optional<QUrl> parseAbsoluteURL(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return std::nullopt;
    return url;
}

// Runs the record's reader over one JSON object; nothing when any field fails.
template<typename T, typename Read>
std::optional<T> readObject(const QJsonObject &json, Read read)
{
    const json::Document document = json::Document::fromQt(json);
    json::ObjectReader r(document.root());
    T record = read(r);
    return r.ok() ? std::optional(std::move(record)) : std::nullopt;
}

} // namespace

QString describe(OBREAdminRecordError error)
{
    switch (error) {
    case OBREAdminRecordError::groupRoleIsOwner:
        return QStringLiteral("A group can be granted admin, member or viewer only.");
    case OBREAdminRecordError::defaultRoleTooHigh:
        return QStringLiteral("Provisioned users can receive member or viewer only.");
    case OBREAdminRecordError::fieldSetDoesNotMatchProtocol:
        return QStringLiteral("Exactly the settings of the chosen protocol must be given.");
    }
    return {};
}

QList<OBREGroup::Source> allGroupSources()
{
    return allOf(groupSources);
}
QList<OBREGroup::Status> allGroupStatuses()
{
    return allOf(groupStatuses);
}
QList<OBRESSOConfig::ProtocolKind> allSSOProtocolKinds()
{
    return allOf(ssoProtocolKinds);
}
QList<OBREDirectoryConfig::DeprovisioningPolicy> allDeprovisioningPolicies()
{
    return allOf(deprovisioningPolicies);
}

std::optional<OBREGroup::Source> groupSourceFromRaw(const QString &raw)
{
    return groupSources.fromRaw(raw);
}
std::optional<OBREGroup::Status> groupStatusFromRaw(const QString &raw)
{
    return groupStatuses.fromRaw(raw);
}
std::optional<OBRESSOConfig::ProtocolKind> ssoProtocolKindFromRaw(const QString &raw)
{
    return ssoProtocolKinds.fromRaw(raw);
}
std::optional<OBREDirectoryConfig::DeprovisioningPolicy> deprovisioningPolicyFromRaw(const QString &raw)
{
    return deprovisioningPolicies.fromRaw(raw);
}

QString toRaw(OBREGroup::Source source)
{
    return groupSources.toRaw(source);
}
QString toRaw(OBREGroup::Status status)
{
    return groupStatuses.toRaw(status);
}
QString toRaw(OBRESSOConfig::ProtocolKind kind)
{
    return ssoProtocolKinds.toRaw(kind);
}
QString toRaw(OBREDirectoryConfig::DeprovisioningPolicy policy)
{
    return deprovisioningPolicies.toRaw(policy);
}

// OBREGroup

std::optional<OBREGroup> OBREGroup::fromJson(const QJsonObject &json)
{
    return readObject<OBREGroup>(json, [](json::ObjectReader &r) {
        OBREGroup group;
        group.id = GroupID(r.requiredText("id"));
        group.organizationID = OrganizationID(r.requiredText("organizationID"));
        group.name = r.requiredText("name");
        group.description = r.requiredText("description");
        group.source = requiredEnumeration(r, "source", groupSources);
        group.externalID = r.text("externalID");
        group.sourceProvider = r.enumeration("sourceProvider", identityProviderKinds);
        group.status = requiredEnumeration(r, "status", groupStatuses);
        group.createdAt = requiredDate(r, "createdAt");
        group.updatedAt = requiredDate(r, "updatedAt");
        return group;
    });
}

json::ObjectWriter OBREGroup::writer() const
{
    return json::ObjectWriter()
        .add("id", id.rawValue)
        .add("organizationID", organizationID.rawValue)
        .add("name", name)
        .add("description", description)
        .add("source", toRaw(source))
        .add("externalID", externalID)
        .add("sourceProvider", sourceProvider ? std::optional(toRaw(*sourceProvider)) : std::nullopt)
        .add("status", toRaw(status))
        .add("createdAt", writeDate(createdAt))
        .add("updatedAt", writeDate(updatedAt));
}

QJsonObject OBREGroup::toJson() const
{
    return writer().take();
}

QByteArray OBREGroup::toJsonText() const
{
    return writer().text();
}

size_t qHash(const OBREGroup &r, size_t seed)
{
    return hashing::Fields(seed)
        .add(r.id)
        .add(r.organizationID)
        .add(r.name)
        .add(r.description)
        .add(toRaw(r.source))
        .add(r.externalID)
        .add(r.sourceProvider ? std::optional(toRaw(*r.sourceProvider)) : std::nullopt)
        .add(toRaw(r.status))
        .add(r.createdAt)
        .add(r.updatedAt)
        .value();
}

// OBREGroupMembership

std::optional<OBREGroupMembership> OBREGroupMembership::fromJson(const QJsonObject &json)
{
    return readObject<OBREGroupMembership>(json, [](json::ObjectReader &r) {
        OBREGroupMembership membership;
        membership.groupID = GroupID(r.requiredText("groupID"));
        membership.userID = UserID(r.requiredText("userID"));
        membership.source = requiredEnumeration(r, "source", membershipSources);
        membership.createdAt = requiredDate(r, "createdAt");
        return membership;
    });
}

json::ObjectWriter OBREGroupMembership::writer() const
{
    return json::ObjectWriter()
        .add("groupID", groupID.rawValue)
        .add("userID", userID.rawValue)
        .add("source", toRaw(source))
        .add("createdAt", writeDate(createdAt));
}

QJsonObject OBREGroupMembership::toJson() const
{
    return writer().take();
}

QByteArray OBREGroupMembership::toJsonText() const
{
    return writer().text();
}

size_t qHash(const OBREGroupMembership &r, size_t seed)
{
    return hashing::Fields(seed).add(r.groupID).add(r.userID).add(toRaw(r.source)).add(r.createdAt).value();
}

// OBREGroupRoleAssignment

std::expected<OBREGroupRoleAssignment, OBREAdminRecordError>
OBREGroupRoleAssignment::make(GroupID groupID, OBRERole role, std::optional<UserID> assignedBy, QDateTime assignedAt)
{
    if (role == OBRERole::owner)
        return std::unexpected(OBREAdminRecordError::groupRoleIsOwner);
    OBREGroupRoleAssignment assignment;
    assignment.m_groupID = std::move(groupID);
    assignment.m_role = role;
    assignment.m_assignedBy = std::move(assignedBy);
    assignment.m_assignedAt = std::move(assignedAt);
    return assignment;
}

std::optional<OBREGroupRoleAssignment> OBREGroupRoleAssignment::fromJson(const QJsonObject &json)
{
    return readObject<OBREGroupRoleAssignment>(json, [](json::ObjectReader &r) {
        OBREGroupRoleAssignment assignment;
        assignment.m_groupID = GroupID(r.requiredText("groupID"));
        assignment.m_role = requiredEnumeration(r, "role", roles);
        if (const auto by = r.text("assignedBy"))
            assignment.m_assignedBy = UserID(*by);
        assignment.m_assignedAt = requiredDate(r, "assignedAt");
        return assignment;
    });
}

json::ObjectWriter OBREGroupRoleAssignment::writer() const
{
    return json::ObjectWriter()
        .add("groupID", m_groupID.rawValue)
        .add("role", toRaw(m_role))
        .add("assignedBy", m_assignedBy ? std::optional(m_assignedBy->rawValue) : std::nullopt)
        .add("assignedAt", writeDate(m_assignedAt));
}

QJsonObject OBREGroupRoleAssignment::toJson() const
{
    return writer().take();
}

QByteArray OBREGroupRoleAssignment::toJsonText() const
{
    return writer().text();
}

size_t qHash(const OBREGroupRoleAssignment &r, size_t seed)
{
    return hashing::Fields(seed).add(r.groupID()).add(toRaw(r.role())).add(r.assignedBy()).add(r.assignedAt()).value();
}

// OBRESSOConfig

OBRESSOConfig::OIDCFields OBRESSOConfig::OIDCFields::read(json::ObjectReader &r)
{
    OIDCFields fields;
    fields.issuer = r.requiredText("issuer");
    fields.clientID = r.requiredText("clientID");
    fields.scopes = identity::requiredTextList(r, "scopes");
    return fields;
}

json::ObjectWriter OBRESSOConfig::OIDCFields::writer() const
{
    return json::ObjectWriter().add("issuer", issuer).add("clientID", clientID).add("scopes", scopes);
}

QJsonObject OBRESSOConfig::OIDCFields::toJson() const
{
    return writer().take();
}

QByteArray OBRESSOConfig::OIDCFields::toJsonText() const
{
    return writer().text();
}

OBRESSOConfig::SAMLFields OBRESSOConfig::SAMLFields::read(json::ObjectReader &r)
{
    SAMLFields fields;
    fields.entityID = r.requiredText("entityID");
    fields.ssoURL = identity::requiredParsedText(r, "ssoURL", parseAbsoluteURL);
    fields.idpCertificate = r.requiredText("idpCertificate");
    fields.attributeMap = identity::requiredTextMap(r, "attributeMap");
    return fields;
}

json::ObjectWriter OBRESSOConfig::SAMLFields::writer() const
{
    return json::ObjectWriter()
        .add("entityID", entityID)
        .add("ssoURL", ssoURL.toString())
        .add("idpCertificate", idpCertificate)
        .add("attributeMap", attributeMap);
}

QJsonObject OBRESSOConfig::SAMLFields::toJson() const
{
    return writer().take();
}

QByteArray OBRESSOConfig::SAMLFields::toJsonText() const
{
    return writer().text();
}

std::expected<OBRESSOConfig, OBREAdminRecordError>
OBRESSOConfig::make(SSOConfigID id, OrganizationID organizationID, ProtocolKind protocolKind, QString displayName,
                    bool isEnabled, bool allowJITProvisioning, OBRERole defaultRole, QStringList allowedEmailDomains,
                    std::optional<OIDCFields> oidc, std::optional<SAMLFields> saml, QDateTime createdAt,
                    QDateTime updatedAt)
{
    if (defaultRole != OBRERole::member && defaultRole != OBRERole::viewer)
        return std::unexpected(OBREAdminRecordError::defaultRoleTooHigh);
    if (oidc.has_value() != (protocolKind == ProtocolKind::oidc)
        || saml.has_value() != (protocolKind == ProtocolKind::saml))
        return std::unexpected(OBREAdminRecordError::fieldSetDoesNotMatchProtocol);
    OBRESSOConfig config;
    config.m_id = std::move(id);
    config.m_organizationID = std::move(organizationID);
    config.m_protocolKind = protocolKind;
    config.m_displayName = std::move(displayName);
    config.m_isEnabled = isEnabled;
    config.m_allowJITProvisioning = allowJITProvisioning;
    config.m_defaultRole = defaultRole;
    config.m_allowedEmailDomains = std::move(allowedEmailDomains);
    config.m_oidc = std::move(oidc);
    config.m_saml = std::move(saml);
    config.m_createdAt = std::move(createdAt);
    config.m_updatedAt = std::move(updatedAt);
    return config;
}

std::optional<OBRESSOConfig> OBRESSOConfig::fromJson(const QJsonObject &json)
{
    return readObject<OBRESSOConfig>(json, [](json::ObjectReader &r) {
        OBRESSOConfig config;
        config.m_id = SSOConfigID(r.requiredText("id"));
        config.m_organizationID = OrganizationID(r.requiredText("organizationID"));
        config.m_protocolKind = requiredEnumeration(r, "protocolKind", ssoProtocolKinds);
        config.m_displayName = r.requiredText("displayName");
        config.m_isEnabled = r.requiredBoolean("isEnabled");
        config.m_allowJITProvisioning = r.requiredBoolean("allowJITProvisioning");
        config.m_defaultRole = requiredEnumeration(r, "defaultRole", roles);
        config.m_allowedEmailDomains = identity::requiredTextList(r, "allowedEmailDomains");
        config.m_oidc = r.record<OIDCFields>("oidc");
        config.m_saml = r.record<SAMLFields>("saml");
        config.m_createdAt = requiredDate(r, "createdAt");
        config.m_updatedAt = requiredDate(r, "updatedAt");
        return config;
    });
}

json::ObjectWriter OBRESSOConfig::writer() const
{
    return json::ObjectWriter()
        .add("id", m_id.rawValue)
        .add("organizationID", m_organizationID.rawValue)
        .add("protocolKind", toRaw(m_protocolKind))
        .add("displayName", m_displayName)
        .add("isEnabled", m_isEnabled)
        .add("allowJITProvisioning", m_allowJITProvisioning)
        .add("defaultRole", toRaw(m_defaultRole))
        .add("allowedEmailDomains", m_allowedEmailDomains)
        .add("oidc", m_oidc)
        .add("saml", m_saml)
        .add("createdAt", writeDate(m_createdAt))
        .add("updatedAt", writeDate(m_updatedAt));
}

QJsonObject OBRESSOConfig::toJson() const
{
    return writer().take();
}

QByteArray OBRESSOConfig::toJsonText() const
{
    return writer().text();
}

size_t qHash(const OBRESSOConfig::OIDCFields &r, size_t seed)
{
    return hashing::Fields(seed).add(r.issuer).add(r.clientID).add(r.scopes).value();
}

size_t qHash(const OBRESSOConfig::SAMLFields &r, size_t seed)
{
    return hashing::Fields(seed).add(r.entityID).add(r.ssoURL).add(r.idpCertificate).add(r.attributeMap).value();
}

size_t qHash(const OBRESSOConfig &r, size_t seed)
{
    return hashing::Fields(seed)
        .add(r.id())
        .add(r.organizationID())
        .add(toRaw(r.protocolKind()))
        .add(r.displayName())
        .add(r.isEnabled())
        .add(r.allowJITProvisioning())
        .add(toRaw(r.defaultRole()))
        .add(r.allowedEmailDomains())
        .add(r.oidc())
        .add(r.saml())
        .add(r.createdAt())
        .add(r.updatedAt())
        .value();
}

// OBREDirectoryConfig

std::optional<OBREDirectoryConfig> OBREDirectoryConfig::fromJson(const QJsonObject &json)
{
    return readObject<OBREDirectoryConfig>(json, [](json::ObjectReader &r) {
        OBREDirectoryConfig config;
        config.id = DirectoryConfigID(r.requiredText("id"));
        config.organizationID = OrganizationID(r.requiredText("organizationID"));
        config.provider = requiredEnumeration(r, "provider", identityProviderKinds);
        config.displayName = r.requiredText("displayName");
        config.isEnabled = r.requiredBoolean("isEnabled");
        config.config = identity::requiredTextMap(r, "config");
        config.deprovisioningPolicy = requiredEnumeration(r, "deprovisioningPolicy", deprovisioningPolicies);
        config.syncIntervalMinutes = r.requiredInteger("syncIntervalMinutes");
        config.createdAt = requiredDate(r, "createdAt");
        config.updatedAt = requiredDate(r, "updatedAt");
        return config;
    });
}

json::ObjectWriter OBREDirectoryConfig::writer() const
{
    return json::ObjectWriter()
        .add("id", id.rawValue)
        .add("organizationID", organizationID.rawValue)
        .add("provider", toRaw(provider))
        .add("displayName", displayName)
        .add("isEnabled", isEnabled)
        .add("config", config)
        .add("deprovisioningPolicy", toRaw(deprovisioningPolicy))
        .add("syncIntervalMinutes", syncIntervalMinutes)
        .add("createdAt", writeDate(createdAt))
        .add("updatedAt", writeDate(updatedAt));
}

QJsonObject OBREDirectoryConfig::toJson() const
{
    return writer().take();
}

QByteArray OBREDirectoryConfig::toJsonText() const
{
    return writer().text();
}

size_t qHash(const OBREDirectoryConfig &r, size_t seed)
{
    return hashing::Fields(seed)
        .add(r.id)
        .add(r.organizationID)
        .add(toRaw(r.provider))
        .add(r.displayName)
        .add(r.isEnabled)
        .add(r.config)
        .add(toRaw(r.deprovisioningPolicy))
        .add(r.syncIntervalMinutes)
        .add(r.createdAt)
        .add(r.updatedAt)
        .value();
}

} // namespace obre
