#include "identity/IdentityRecords.h"
#include "identity/RecordReading.h"
#include "platform/HashFields.h"

#include <QJsonValue>

namespace obre {

namespace {

using identity::optionalDate;
using identity::writeDate;

QDateTime date(json::ObjectReader &r, const char *key)
{
    return identity::requiredDate(r, key);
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
    const auto values = roles.values();
    return {values.begin(), values.end()};
}

QString toRaw(OBRERole role)
{
    return roles.toRaw(role);
}

std::optional<OBRERole> roleFromRaw(const QString &raw)
{
    return roles.fromRaw(raw);
}

QString displayName(OBRERole role)
{
    return roles.displayName(role);
}

QList<OBRELifecycleStatus> allLifecycleStatuses()
{
    const auto values = lifecycleStatuses.values();
    return {values.begin(), values.end()};
}

QString toRaw(OBRELifecycleStatus status)
{
    return lifecycleStatuses.toRaw(status);
}

std::optional<OBRELifecycleStatus> lifecycleStatusFromRaw(const QString &raw)
{
    return lifecycleStatuses.fromRaw(raw);
}

QList<OBREMembership::Source> allMembershipSources()
{
    const auto values = membershipSources.values();
    return {values.begin(), values.end()};
}

QString toRaw(OBREMembership::Source source)
{
    return membershipSources.toRaw(source);
}

std::optional<OBREMembership::Source> membershipSourceFromRaw(const QString &raw)
{
    return membershipSources.fromRaw(raw);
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
    const json::Document document = json::Document::fromQt(json);
    json::ObjectReader r(document.root());
    OBREUser user;
    user.id = UserID(r.requiredText("id"));
    user.email = r.requiredText("email");
    user.displayName = r.requiredText("displayName");
    user.avatarURL = identity::parsedText(r, "avatarURL", [](const QString &text) -> std::optional<QUrl> {
        const QUrl url(text, QUrl::StrictMode);
        return url.isValid() && !url.isRelative() ? std::optional(url) : std::nullopt;
    });
    user.status = identity::requiredEnumeration(r, "status", lifecycleStatuses);
    user.createdAt = date(r, "createdAt");
    user.updatedAt = date(r, "updatedAt");
    user.lastSeenAt = optionalDate(r, "lastSeenAt");
    return r.ok() ? std::optional(user) : std::nullopt;
}

QJsonObject OBREUser::toJson() const
{
    QJsonObject json{{QStringLiteral("id"), id.toJson()},
                     {QStringLiteral("email"), email},
                     {QStringLiteral("displayName"), displayName},
                     {QStringLiteral("status"), toRaw(status)},
                     {QStringLiteral("createdAt"), writeDate(createdAt)},
                     {QStringLiteral("updatedAt"), writeDate(updatedAt)}};
    if (avatarURL)
        json.insert(QStringLiteral("avatarURL"), avatarURL->toString());
    putOptional(json, "lastSeenAt", lastSeenAt);
    return json;
}

std::optional<OBREIdentity> OBREIdentity::fromJson(const QJsonObject &json)
{
    const json::Document document = json::Document::fromQt(json);
    json::ObjectReader r(document.root());
    OBREIdentity identity;
    identity.id = IdentityID(r.requiredText("id"));
    identity.userID = UserID(r.requiredText("userID"));
    identity.providerKind = identity::requiredEnumeration(r, "providerKind", identityProviderKinds);
    identity.issuer = r.requiredText("issuer");
    identity.subject = r.requiredText("subject");
    identity.emailAtLogin = r.requiredText("emailAtLogin");
    identity.createdAt = date(r, "createdAt");
    identity.lastLoginAt = optionalDate(r, "lastLoginAt");
    return r.ok() ? std::optional(identity) : std::nullopt;
}

QJsonObject OBREIdentity::toJson() const
{
    QJsonObject json{{QStringLiteral("id"), id.toJson()},
                     {QStringLiteral("userID"), userID.toJson()},
                     {QStringLiteral("providerKind"), toRaw(providerKind)},
                     {QStringLiteral("issuer"), issuer},
                     {QStringLiteral("subject"), subject},
                     {QStringLiteral("emailAtLogin"), emailAtLogin},
                     {QStringLiteral("createdAt"), writeDate(createdAt)}};
    putOptional(json, "lastLoginAt", lastLoginAt);
    return json;
}

std::optional<OBREOrganization> OBREOrganization::fromJson(const QJsonObject &json)
{
    const json::Document document = json::Document::fromQt(json);
    json::ObjectReader r(document.root());
    OBREOrganization organization;
    organization.id = OrganizationID(r.requiredText("id"));
    organization.slug = r.requiredText("slug");
    organization.displayName = r.requiredText("displayName");
    organization.primaryDomain = r.text("primaryDomain");
    organization.status = identity::requiredEnumeration(r, "status", lifecycleStatuses);
    organization.isLocalOnly = r.requiredBoolean("isLocalOnly");
    organization.createdAt = date(r, "createdAt");
    organization.updatedAt = date(r, "updatedAt");
    return r.ok() ? std::optional(organization) : std::nullopt;
}

QJsonObject OBREOrganization::toJson() const
{
    QJsonObject json{{QStringLiteral("id"), id.toJson()},
                     {QStringLiteral("slug"), slug},
                     {QStringLiteral("displayName"), displayName},
                     {QStringLiteral("status"), toRaw(status)},
                     {QStringLiteral("isLocalOnly"), isLocalOnly},
                     {QStringLiteral("createdAt"), writeDate(createdAt)},
                     {QStringLiteral("updatedAt"), writeDate(updatedAt)}};
    putOptional(json, "primaryDomain", primaryDomain);
    return json;
}

std::optional<OBREMembership> OBREMembership::fromJson(const QJsonObject &json)
{
    const json::Document document = json::Document::fromQt(json);
    json::ObjectReader r(document.root());
    OBREMembership membership;
    membership.id = MembershipID(r.requiredText("id"));
    membership.userID = UserID(r.requiredText("userID"));
    membership.organizationID = OrganizationID(r.requiredText("organizationID"));
    membership.role = identity::requiredEnumeration(r, "role", roles);
    membership.source = identity::requiredEnumeration(r, "source", membershipSources);
    if (const auto inviter = r.text("invitedBy"))
        membership.invitedBy = UserID(*inviter);
    membership.invitedAt = optionalDate(r, "invitedAt");
    membership.joinedAt = date(r, "joinedAt");
    membership.status = identity::requiredEnumeration(r, "status", lifecycleStatuses);
    return r.ok() ? std::optional(membership) : std::nullopt;
}

QJsonObject OBREMembership::toJson() const
{
    QJsonObject json{{QStringLiteral("id"), id.toJson()},
                     {QStringLiteral("userID"), userID.toJson()},
                     {QStringLiteral("organizationID"), organizationID.toJson()},
                     {QStringLiteral("role"), toRaw(role)},
                     {QStringLiteral("source"), toRaw(source)},
                     {QStringLiteral("joinedAt"), writeDate(joinedAt)},
                     {QStringLiteral("status"), toRaw(status)}};
    if (invitedBy)
        json.insert(QStringLiteral("invitedBy"), invitedBy->toJson());
    putOptional(json, "invitedAt", invitedAt);
    return json;
}

} // namespace obre
