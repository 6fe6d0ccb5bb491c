/*
 * Holds the plain value records for a user, an identity, an organization and a membership, with
 * the enums they use and the session that joins them for the signed-in person. The records refer
 * to each other by ID and never contain one another; only the session holds whole records side by
 * side. Each enum here has a table that pairs its values with raw text, and a lookup from raw text
 * that can come back empty. Reading a record from JSON can also yield nothing, so callers must
 * handle both cases.
 */
#pragma once

#include "identity/IdentityIDs.h"
#include "identity/IdentityVocabulary.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace obre {

// Declared with their rank as value, so the built-in comparisons order viewer < owner.
enum class OBRERole { owner = 3, admin = 2, member = 1, viewer = 0 };

// The rows are written out by hand, so a role added to the enum needs its own row here too.
inline constexpr EnumTable roles{std::array{
    EnumEntry{OBRERole::owner, "owner", "Owner"},
    EnumEntry{OBRERole::admin, "admin", "Admin"},
    EnumEntry{OBRERole::member, "member", "Member"},
    EnumEntry{OBRERole::viewer, "viewer", "Viewer"},
}};

QList<OBRERole> allRoles(); // declaration order: owner first
QString toRaw(OBRERole role);
// Testing the result with `if` asks whether a role was found, not what its rank is: an optional
// holding viewer (value 0) still counts as true.
std::optional<OBRERole> roleFromRaw(const QString &raw);
QString displayName(OBRERole role);

// The values carry no rank, unlike those of OBRERole, so compare them for equality only.
enum class OBRELifecycleStatus { active, suspended, deleted };

inline constexpr EnumTable lifecycleStatuses{std::array{
    EnumEntry{OBRELifecycleStatus::active, "active"},
    EnumEntry{OBRELifecycleStatus::suspended, "suspended"},
    EnumEntry{OBRELifecycleStatus::deleted, "deleted"},
}};

QList<OBRELifecycleStatus> allLifecycleStatuses();
QString toRaw(OBRELifecycleStatus status);
std::optional<OBRELifecycleStatus> lifecycleStatusFromRaw(const QString &raw);

// A default-built user is already active but has null dates, so whoever fills one must set
// createdAt and updatedAt.
struct OBREUser {
    UserID id;
    QString email;
    QString displayName;
    std::optional<QUrl> avatarURL;
    OBRELifecycleStatus status = OBRELifecycleStatus::active;
    QDateTime createdAt;
    QDateTime updatedAt;
    std::optional<QDateTime> lastSeenAt;

    // Compares the timestamps as well, so two copies of one user read at different times can
    // differ. Compare `id` to ask whether it is the same user.
    bool operator==(const OBREUser &) const = default;
    static std::optional<OBREUser> fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
};

struct OBREIdentity {
    IdentityID id;
    UserID userID;
    OBREIdentityProviderKind providerKind = OBREIdentityProviderKind::local;
    QString issuer;
    QString subject;
    // Kept apart from OBREUser::email, so the two can differ.
    QString emailAtLogin;
    QDateTime createdAt;
    std::optional<QDateTime> lastLoginAt;

    bool operator==(const OBREIdentity &) const = default;
    static std::optional<OBREIdentity> fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
};

struct OBREOrganization {
    OrganizationID id;
    QString slug;
    QString displayName;
    std::optional<QString> primaryDomain;
    OBRELifecycleStatus status = OBRELifecycleStatus::active;
    bool isLocalOnly = false;
    QDateTime createdAt;
    QDateTime updatedAt;

    bool operator==(const OBREOrganization &) const = default;
    static std::optional<OBREOrganization> fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
};

struct OBREMembership {
    enum class Source { ssoJIT, directorySync, invite, migration };

    MembershipID id;
    UserID userID;
    OrganizationID organizationID;
    // Starts at the lowest rank, so a membership whose role was never filled in grants no more
    // than viewer.
    OBRERole role = OBRERole::viewer;
    Source source = Source::invite;
    std::optional<UserID> invitedBy;
    std::optional<QDateTime> invitedAt;
    QDateTime joinedAt;
    OBRELifecycleStatus status = OBRELifecycleStatus::active;

    bool operator==(const OBREMembership &) const = default;
    static std::optional<OBREMembership> fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
};

// Stands after the struct because Source is nested in it. The raw texts are spelled apart from the
// enumerators (ssoJIT is "sso_jit"), so renaming an enumerator leaves the text as it is.
inline constexpr EnumTable membershipSources{std::array{
    EnumEntry{OBREMembership::Source::ssoJIT, "sso_jit"},
    EnumEntry{OBREMembership::Source::directorySync, "directory_sync"},
    EnumEntry{OBREMembership::Source::invite, "invite"},
    EnumEntry{OBREMembership::Source::migration, "migration"},
}};

// Each covers all the record's fields, as equality does.
size_t qHash(const OBREUser &user, size_t seed = 0);
// A field added to a record must go into its hash as well, while equality picks it up by itself.
size_t qHash(const OBREIdentity &identity, size_t seed = 0);
size_t qHash(const OBREOrganization &organization, size_t seed = 0);
size_t qHash(const OBREMembership &membership, size_t seed = 0);

QList<OBREMembership::Source> allMembershipSources();
QString toRaw(OBREMembership::Source source);
std::optional<OBREMembership::Source> membershipSourceFromRaw(const QString &raw);

// The signed-in session. The token is a credential: never logged, never shown.
struct OBREIdentitySession {
    OBREUser user;
    std::optional<OBREOrganization> organization;
    std::optional<OBREMembership> membership;
    QString sessionToken;
    QDateTime tokenExpiresAt;

    // Without a membership the result is empty, and an empty optional orders below every value:
    // `role() >= OBRERole::viewer` is then false and `role() < OBRERole::member` is true. Wrapping
    // the role in std::optional gives both arms of the conditional a common type.
    std::optional<OBRERole> role() const { return membership ? std::optional(membership->role) : std::nullopt; }
};

} // namespace obre
