#include "identity/IdentityRecords.h"
#include "identity/StrictJsonReader.h"
#include "platform/HashFields.h"

#include <QJsonValue>

namespace obre {

namespace {

// Reads the camel-case JSON form of the records: a missing or null required key, a wrong
// type or an unknown enumeration text fails the whole record.
struct RecordReader : StrictJsonReader {
    using StrictJsonReader::StrictJsonReader;

    QDateTime date(const char *key) { return parseDate(text(key)); }
    std::optional<QDateTime> optionalDate(const char *key)
    {
        const auto value = optionalText(key);
        if (!value)
            return std::nullopt;
        return parseDate(*value);
    }

private:
    // Only dates whose UTC form has a four-digit year (0001-9999) are taken: others could
    // not be written back in the same form.
    QDateTime parseDate(const QString &text)
    {
        const QDateTime when = QDateTime::fromString(text, Qt::ISODateWithMs);
        const int year = when.toUTC().date().year();
        if (!when.isValid() || year < 1 || year > 9999)
            ok = false;
        return when;
    }
};

QString writeDate(const QDateTime &when)
{
    return when.toUTC().toString(Qt::ISODateWithMs);
}

void putOptional(QJsonObject &json, const char *key, const std::optional<QString> &value)
{
    if (value)
        json.insert(QLatin1String(key), *value);
}

void putOptional(QJsonObject &json, const char *key, const std::optional<QDateTime> &value)
{
    if (value)
        json.insert(QLatin1String(key), writeDate(*value));
}

} // namespace

QList<OBRERole> allRoles()
{
    return {OBRERole::owner, OBRERole::admin, OBRERole::member, OBRERole::viewer};
}

QString toRaw(OBRERole role)
{
    switch (role) {
    case OBRERole::owner:
        return QStringLiteral("owner");
    case OBRERole::admin:
        return QStringLiteral("admin");
    case OBRERole::member:
        return QStringLiteral("member");
    case OBRERole::viewer:
        return QStringLiteral("viewer");
    }
    return {};
}

std::optional<OBRERole> roleFromRaw(const QString &raw)
{
    for (auto role : allRoles())
        if (toRaw(role) == raw)
            return role;
    return std::nullopt;
}

QString displayName(OBRERole role)
{
    switch (role) {
    case OBRERole::owner:
        return QStringLiteral("Owner");
    case OBRERole::admin:
        return QStringLiteral("Admin");
    case OBRERole::member:
        return QStringLiteral("Member");
    case OBRERole::viewer:
        return QStringLiteral("Viewer");
    }
    return {};
}

QList<OBRELifecycleStatus> allLifecycleStatuses()
{
    return {OBRELifecycleStatus::active, OBRELifecycleStatus::suspended, OBRELifecycleStatus::deleted};
}

QString toRaw(OBRELifecycleStatus status)
{
    switch (status) {
    case OBRELifecycleStatus::active:
        return QStringLiteral("active");
    case OBRELifecycleStatus::suspended:
        return QStringLiteral("suspended");
    case OBRELifecycleStatus::deleted:
        return QStringLiteral("deleted");
    }
    return {};
}

std::optional<OBRELifecycleStatus> lifecycleStatusFromRaw(const QString &raw)
{
    for (auto status : allLifecycleStatuses())
        if (toRaw(status) == raw)
            return status;
    return std::nullopt;
}

QList<OBREMembership::Source> allMembershipSources()
{
    using S = OBREMembership::Source;
    return {S::ssoJIT, S::directorySync, S::invite, S::migration};
}

QString toRaw(OBREMembership::Source source)
{
    switch (source) {
    case OBREMembership::Source::ssoJIT:
        return QStringLiteral("sso_jit");
    case OBREMembership::Source::directorySync:
        return QStringLiteral("directory_sync");
    case OBREMembership::Source::invite:
        return QStringLiteral("invite");
    case OBREMembership::Source::migration:
        return QStringLiteral("migration");
    }
    return {};
}

std::optional<OBREMembership::Source> membershipSourceFromRaw(const QString &raw)
{
    for (auto source : allMembershipSources())
        if (toRaw(source) == raw)
            return source;
    return std::nullopt;
}

size_t qHash(const OBREUser &r, size_t seed)
{
    return hashing::Fields(seed)
        .add(r.id)
        .add(r.email)
        .add(r.displayName)
        .add(r.avatarURL)
        .add(r.status)
        .add(r.createdAt)
        .add(r.updatedAt)
        .add(r.lastSeenAt)
        .value();
}

size_t qHash(const OBREIdentity &r, size_t seed)
{
    return hashing::Fields(seed)
        .add(r.id)
        .add(r.userID)
        .add(r.providerKind)
        .add(r.issuer)
        .add(r.subject)
        .add(r.emailAtLogin)
        .add(r.createdAt)
        .add(r.lastLoginAt)
        .value();
}

size_t qHash(const OBREOrganization &r, size_t seed)
{
    return hashing::Fields(seed)
        .add(r.id)
        .add(r.slug)
        .add(r.displayName)
        .add(r.primaryDomain)
        .add(r.status)
        .add(r.isLocalOnly)
        .add(r.createdAt)
        .add(r.updatedAt)
        .value();
}

size_t qHash(const OBREMembership &r, size_t seed)
{
    return hashing::Fields(seed)
        .add(r.id)
        .add(r.userID)
        .add(r.organizationID)
        .add(r.role)
        .add(r.source)
        .add(r.invitedBy)
        .add(r.invitedAt)
        .add(r.joinedAt)
        .add(r.status)
        .value();
}

std::optional<OBREUser> OBREUser::fromJson(const QJsonObject &json)
{
    RecordReader r{json};
    OBREUser user;
    user.id = UserID(r.text("id"));
    user.email = r.text("email");
    user.displayName = r.text("displayName");
    if (const auto avatar = r.optionalText("avatarURL"))
        user.avatarURL = QUrl(*avatar);
    user.status = r.enumeration<OBRELifecycleStatus>("status", lifecycleStatusFromRaw);
    user.createdAt = r.date("createdAt");
    user.updatedAt = r.date("updatedAt");
    user.lastSeenAt = r.optionalDate("lastSeenAt");
    return r.ok ? std::optional(user) : std::nullopt;
}

QJsonObject OBREUser::toJson() const
{
    QJsonObject json{{"id", id.toJson()},
                     {"email", email},
                     {"displayName", displayName},
                     {"status", toRaw(status)},
                     {"createdAt", writeDate(createdAt)},
                     {"updatedAt", writeDate(updatedAt)}};
    if (avatarURL)
        json.insert("avatarURL", avatarURL->toString());
    putOptional(json, "lastSeenAt", lastSeenAt);
    return json;
}

std::optional<OBREIdentity> OBREIdentity::fromJson(const QJsonObject &json)
{
    RecordReader r{json};
    OBREIdentity identity;
    identity.id = IdentityID(r.text("id"));
    identity.userID = UserID(r.text("userID"));
    identity.providerKind = r.enumeration<OBREIdentityProviderKind>("providerKind", identityProviderKindFromRaw);
    identity.issuer = r.text("issuer");
    identity.subject = r.text("subject");
    identity.emailAtLogin = r.text("emailAtLogin");
    identity.createdAt = r.date("createdAt");
    identity.lastLoginAt = r.optionalDate("lastLoginAt");
    return r.ok ? std::optional(identity) : std::nullopt;
}

QJsonObject OBREIdentity::toJson() const
{
    QJsonObject json{
        {"id", id.toJson()},  {"userID", userID.toJson()},    {"providerKind", toRaw(providerKind)}, {"issuer", issuer},
        {"subject", subject}, {"emailAtLogin", emailAtLogin}, {"createdAt", writeDate(createdAt)}};
    putOptional(json, "lastLoginAt", lastLoginAt);
    return json;
}

std::optional<OBREOrganization> OBREOrganization::fromJson(const QJsonObject &json)
{
    RecordReader r{json};
    OBREOrganization organization;
    organization.id = OrganizationID(r.text("id"));
    organization.slug = r.text("slug");
    organization.displayName = r.text("displayName");
    organization.primaryDomain = r.optionalText("primaryDomain");
    organization.status = r.enumeration<OBRELifecycleStatus>("status", lifecycleStatusFromRaw);
    organization.isLocalOnly = r.boolean("isLocalOnly");
    organization.createdAt = r.date("createdAt");
    organization.updatedAt = r.date("updatedAt");
    return r.ok ? std::optional(organization) : std::nullopt;
}

QJsonObject OBREOrganization::toJson() const
{
    QJsonObject json{{"id", id.toJson()},
                     {"slug", slug},
                     {"displayName", displayName},
                     {"status", toRaw(status)},
                     {"isLocalOnly", isLocalOnly},
                     {"createdAt", writeDate(createdAt)},
                     {"updatedAt", writeDate(updatedAt)}};
    putOptional(json, "primaryDomain", primaryDomain);
    return json;
}

std::optional<OBREMembership> OBREMembership::fromJson(const QJsonObject &json)
{
    RecordReader r{json};
    OBREMembership membership;
    membership.id = MembershipID(r.text("id"));
    membership.userID = UserID(r.text("userID"));
    membership.organizationID = OrganizationID(r.text("organizationID"));
    membership.role = r.enumeration<OBRERole>("role", roleFromRaw);
    membership.source = r.enumeration<Source>("source", membershipSourceFromRaw);
    if (const auto inviter = r.optionalText("invitedBy"))
        membership.invitedBy = UserID(*inviter);
    membership.invitedAt = r.optionalDate("invitedAt");
    membership.joinedAt = r.date("joinedAt");
    membership.status = r.enumeration<OBRELifecycleStatus>("status", lifecycleStatusFromRaw);
    return r.ok ? std::optional(membership) : std::nullopt;
}

QJsonObject OBREMembership::toJson() const
{
    QJsonObject json{{"id", id.toJson()},      {"userID", userID.toJson()}, {"organizationID", organizationID.toJson()},
                     {"role", toRaw(role)},    {"source", toRaw(source)},   {"joinedAt", writeDate(joinedAt)},
                     {"status", toRaw(status)}};
    if (invitedBy)
        json.insert("invitedBy", invitedBy->toJson());
    putOptional(json, "invitedAt", invitedAt);
    return json;
}

} // namespace obre
