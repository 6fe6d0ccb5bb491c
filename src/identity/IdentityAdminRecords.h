#pragma once

#include "core/EnumTable.h"
#include "core/JsonObjectWriter.h"
#include "core/JsonReader.h"
#include "identity/IdentityIDs.h"
#include "identity/IdentityRecords.h"
#include "identity/IdentityVocabulary.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <expected>
#include <optional>

namespace obre {

// How an organisation administers its people beyond single memberships: groups, the roles
// granted to them, single sign-on and directory synchronisation. Decoding is strict and never
// checks the invariants; building a record in code does.

// A record built in code that breaks one of its rules.
enum class OBREAdminRecordError {
    groupRoleIsOwner,            // a group is granted admin, member or viewer only
    defaultRoleTooHigh,          // provisioned users get member or viewer
    fieldSetDoesNotMatchProtocol // exactly the field set of the protocol is present
};
QString describe(OBREAdminRecordError error);

struct OBREGroup {
    enum class Source { manual, directory };
    enum class Status { active, archived };

    GroupID id;
    OrganizationID organizationID;
    QString name;
    QString description;
    Source source = Source::manual;
    std::optional<QString> externalID;
    std::optional<OBREIdentityProviderKind> sourceProvider;
    Status status = Status::active;
    QDateTime createdAt;
    QDateTime updatedAt;

    bool operator==(const OBREGroup &) const = default;
    static std::optional<OBREGroup> fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    QByteArray toJsonText() const; // compact, the keys in the order of the fields

private:
    json::ObjectWriter writer() const;
};

inline constexpr EnumTable groupSources{std::array{
    EnumEntry{OBREGroup::Source::manual, "manual"},
    EnumEntry{OBREGroup::Source::directory, "directory"},
}};
inline constexpr EnumTable groupStatuses{std::array{
    EnumEntry{OBREGroup::Status::active, "active"},
    EnumEntry{OBREGroup::Status::archived, "archived"},
}};

struct OBREGroupMembership {
    GroupID groupID;
    UserID userID;
    OBREMembership::Source source = OBREMembership::Source::invite;
    QDateTime createdAt;

    bool operator==(const OBREGroupMembership &) const = default;
    static std::optional<OBREGroupMembership> fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    QByteArray toJsonText() const; // compact, the keys in the order of the fields

private:
    json::ObjectWriter writer() const;
};

class OBREGroupRoleAssignment {
public:
    static std::expected<OBREGroupRoleAssignment, OBREAdminRecordError>
    make(GroupID groupID, OBRERole role, std::optional<UserID> assignedBy, QDateTime assignedAt);

    const GroupID &groupID() const { return m_groupID; }
    OBRERole role() const { return m_role; }
    const std::optional<UserID> &assignedBy() const { return m_assignedBy; }
    const QDateTime &assignedAt() const { return m_assignedAt; }

    bool operator==(const OBREGroupRoleAssignment &) const = default;
    static std::optional<OBREGroupRoleAssignment> fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    QByteArray toJsonText() const; // compact, the keys in the order of the fields

private:
    json::ObjectWriter writer() const;
    OBREGroupRoleAssignment() = default;

    GroupID m_groupID;
    OBRERole m_role = OBRERole::viewer;
    std::optional<UserID> m_assignedBy;
    QDateTime m_assignedAt;
};

class OBRESSOConfig {
public:
    enum class ProtocolKind { oidc, saml };

    struct OIDCFields {
        QString issuer;
        QString clientID;
        QStringList scopes;

        bool operator==(const OIDCFields &) const = default;
        static OIDCFields read(json::ObjectReader &r);
        QJsonObject toJson() const;
        QByteArray toJsonText() const; // compact, the keys in the order of the fields

    private:
        json::ObjectWriter writer() const;
    };

    struct SAMLFields {
        QString entityID;
        QUrl ssoURL;
        QString idpCertificate;
        QMap<QString, QString> attributeMap;

        bool operator==(const SAMLFields &) const = default;
        static SAMLFields read(json::ObjectReader &r);
        QJsonObject toJson() const;
        QByteArray toJsonText() const; // compact, the keys in the order of the fields

    private:
        json::ObjectWriter writer() const;
    };

    static std::expected<OBRESSOConfig, OBREAdminRecordError>
    make(SSOConfigID id, OrganizationID organizationID, ProtocolKind protocolKind, QString displayName, bool isEnabled,
         bool allowJITProvisioning, OBRERole defaultRole, QStringList allowedEmailDomains,
         std::optional<OIDCFields> oidc, std::optional<SAMLFields> saml, QDateTime createdAt, QDateTime updatedAt);

    const SSOConfigID &id() const { return m_id; }
    const OrganizationID &organizationID() const { return m_organizationID; }
    ProtocolKind protocolKind() const { return m_protocolKind; }
    const QString &displayName() const { return m_displayName; }
    bool isEnabled() const { return m_isEnabled; }
    bool allowJITProvisioning() const { return m_allowJITProvisioning; }
    OBRERole defaultRole() const { return m_defaultRole; }
    const QStringList &allowedEmailDomains() const { return m_allowedEmailDomains; }
    const std::optional<OIDCFields> &oidc() const { return m_oidc; }
    const std::optional<SAMLFields> &saml() const { return m_saml; }
    const QDateTime &createdAt() const { return m_createdAt; }
    const QDateTime &updatedAt() const { return m_updatedAt; }

    bool operator==(const OBRESSOConfig &) const = default;
    static std::optional<OBRESSOConfig> fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    QByteArray toJsonText() const; // compact, the keys in the order of the fields

private:
    json::ObjectWriter writer() const;
    OBRESSOConfig() = default;

    SSOConfigID m_id;
    OrganizationID m_organizationID;
    ProtocolKind m_protocolKind = ProtocolKind::oidc;
    QString m_displayName;
    bool m_isEnabled = false;
    bool m_allowJITProvisioning = false;
    OBRERole m_defaultRole = OBRERole::viewer;
    QStringList m_allowedEmailDomains;
    std::optional<OIDCFields> m_oidc;
    std::optional<SAMLFields> m_saml;
    QDateTime m_createdAt;
    QDateTime m_updatedAt;
};

inline constexpr EnumTable ssoProtocolKinds{std::array{
    EnumEntry{OBRESSOConfig::ProtocolKind::oidc, "oidc"},
    EnumEntry{OBRESSOConfig::ProtocolKind::saml, "saml"},
}};

struct OBREDirectoryConfig {
    enum class DeprovisioningPolicy { suspend, deactivate, ignore };

    DirectoryConfigID id;
    OrganizationID organizationID;
    OBREIdentityProviderKind provider = OBREIdentityProviderKind::local;
    QString displayName;
    bool isEnabled = false;
    QMap<QString, QString> config;
    DeprovisioningPolicy deprovisioningPolicy = DeprovisioningPolicy::suspend;
    qint64 syncIntervalMinutes = 0;
    QDateTime createdAt;
    QDateTime updatedAt;

    bool operator==(const OBREDirectoryConfig &) const = default;
    static std::optional<OBREDirectoryConfig> fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    QByteArray toJsonText() const; // compact, the keys in the order of the fields

private:
    json::ObjectWriter writer() const;
};

inline constexpr EnumTable deprovisioningPolicies{std::array{
    EnumEntry{OBREDirectoryConfig::DeprovisioningPolicy::suspend, "suspend"},
    EnumEntry{OBREDirectoryConfig::DeprovisioningPolicy::deactivate, "deactivate"},
    EnumEntry{OBREDirectoryConfig::DeprovisioningPolicy::ignore, "ignore"},
}};

// Every case in declaration order, and the case of a raw value (none for any other text).
QList<OBREGroup::Source> allGroupSources();
QList<OBREGroup::Status> allGroupStatuses();
QList<OBRESSOConfig::ProtocolKind> allSSOProtocolKinds();
QList<OBREDirectoryConfig::DeprovisioningPolicy> allDeprovisioningPolicies();
std::optional<OBREGroup::Source> groupSourceFromRaw(const QString &raw);
std::optional<OBREGroup::Status> groupStatusFromRaw(const QString &raw);
std::optional<OBRESSOConfig::ProtocolKind> ssoProtocolKindFromRaw(const QString &raw);
std::optional<OBREDirectoryConfig::DeprovisioningPolicy> deprovisioningPolicyFromRaw(const QString &raw);
QString toRaw(OBREGroup::Source source);
QString toRaw(OBREGroup::Status status);
QString toRaw(OBRESSOConfig::ProtocolKind kind);
QString toRaw(OBREDirectoryConfig::DeprovisioningPolicy policy);

// Each covers every field in order, enumerations by their raw value.
size_t qHash(const OBREGroup &group, size_t seed = 0);
size_t qHash(const OBREGroupMembership &membership, size_t seed = 0);
size_t qHash(const OBREGroupRoleAssignment &assignment, size_t seed = 0);
size_t qHash(const OBRESSOConfig::OIDCFields &fields, size_t seed = 0);
size_t qHash(const OBRESSOConfig::SAMLFields &fields, size_t seed = 0);
size_t qHash(const OBRESSOConfig &config, size_t seed = 0);
size_t qHash(const OBREDirectoryConfig &config, size_t seed = 0);

} // namespace obre
