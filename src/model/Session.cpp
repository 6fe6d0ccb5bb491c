/*
 * Converts a Session to and from its stored JSON and derives the texts, colours and hash that go
 * with it. Reading is lenient: fromJson replaces bad values with fallbacks, while a port it can't
 * interpret is kept aside so that write can put it back unchanged. Both output forms go through
 * write, and toJson merely parses its result. A new stored field therefore needs a place in
 * fromJson and write, and in qHash if it should influence the hash. Local sessions are special
 * throughout the derived values, which ignore their stored name and environment.
 */
#include "model/Session.h"

#include "model/JsonFields.h"
#include "model/JsonWriter.h"
#include "model/LegacyConfig.h"

#include <QHashFunctions>
#include <QJsonDocument>

namespace obre {

std::optional<Session> Session::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();

    Session s;
    // Without a readable id the record keeps the random one from the member initializer, so it
    // gets a different id on each load until it is saved.
    if (auto id = json::uuid(o.value(QLatin1String("id"))))
        s.id = *id;
    s.name = json::string(o.value(QLatin1String("name"))).value_or(QStringLiteral("Unnamed Session"));
    s.host = json::string(o.value(QLatin1String("host"))).value_or(QString());

    // Three cases: the number 2222 and the text "2222" both give 2222, and anything else, such as
    // 22.5 or "abc", is kept as stored. A missing or null port is not an error and leaves the
    // default 22.
    const QJsonValue port = o.value(QLatin1String("port"));
    if (auto number = json::integer(port))
        s.port = *number;
    else if (auto text = port.isString() ? json::parseDecimalInt64(port.toString()) : std::nullopt)
        s.port = *text;
    else if (!port.isUndefined() && !port.isNull())
        s.setUnreadablePort(port);

    s.username = json::string(o.value(QLatin1String("username"))).value_or(QString());
    // An unknown type text is read as SSH, the same result as a missing one.
    if (auto type = json::string(o.value(QLatin1String("type"))))
        s.type = fromRaw<SessionType>(*type).value_or(SessionType::ssh);
    s.colorHex = json::string(o.value(QLatin1String("colorHex"))).value_or(QStringLiteral("#4A90D9"));
    s.group = json::string(o.value(QLatin1String("group"))).value_or(QStringLiteral("DEV"));
    s.subgroup = json::string(o.value(QLatin1String("subgroup"))).value_or(QString());

    const QJsonValue favorite = o.value(QLatin1String("isFavorite"));
    if (auto flag = json::boolean(favorite))
        s.isFavorite = *flag;
    else if (favorite.isString())
        s.isFavorite = json::boolFromText(favorite.toString());

    // A missing environment and an unknown one are treated alike: it is inferred from group,
    // subgroup and name, which must therefore have been read by now.
    std::optional<EnvironmentID> environment;
    if (auto raw = json::string(o.value(QLatin1String("environment"))))
        environment = fromRaw<EnvironmentID>(*raw);
    s.environment = environment ? *environment : inferEnvironment(s.group, s.subgroup, s.name);

    s.notes = json::string(o.value(QLatin1String("notes"))).value_or(QString());
    s.domain = json::string(o.value(QLatin1String("domain"))).value_or(QString());
    // These three stay empty when missing or mistyped, and write then leaves their keys out.
    s.siteId = json::uuid(o.value(QLatin1String("siteId")));
    s.tunnelId = json::uuid(o.value(QLatin1String("tunnelId")));
    s.secretRef = json::string(o.value(QLatin1String("secretRef")));
    s.allowStandardRDPSecurity = json::boolean(o.value(QLatin1String("allowStandardRDPSecurity"))).value_or(false);
    return s;
}

void Session::setUnreadablePort(const QJsonValue &stored)
{
    // The two belong together: write uses the kept value only while the port still holds this
    // marker number.
    port = unreadablePortNumber;
    unreadablePort = stored;
}

QJsonObject Session::toJson() const
{
    JsonWriter writer;
    write(writer);
    // Parsing the written text, rather than building the object separately, keeps this form from
    // drifting away from the saved one.
    return QJsonDocument::fromJson(writer.take()).object();
}

void Session::write(JsonWriter &w) const
{
    // The calls below are arranged alphabetically by key; a new member has to be inserted at its
    // place to keep that order.
    w.beginObject();
    // Left out when false, which fromJson reads back as false.
    if (allowStandardRDPSecurity) {
        w.key(QLatin1StringView("allowStandardRDPSecurity"));
        w.boolean(true);
    }
    w.key(QLatin1StringView("colorHex"));
    w.string(colorHex);
    w.key(QLatin1StringView("domain"));
    w.string(domain);
    w.key(QLatin1StringView("environment"));
    w.string(toRaw(environment));
    w.key(QLatin1StringView("group"));
    w.string(group);
    w.key(QLatin1StringView("host"));
    w.string(host);
    w.key(QLatin1StringView("id"));
    w.uuid(id);
    w.key(QLatin1StringView("isFavorite"));
    w.boolean(isFavorite);
    w.key(QLatin1StringView("name"));
    w.string(name);
    w.key(QLatin1StringView("notes"));
    w.string(notes);
    w.key(QLatin1StringView("port"));
    // Both conditions are needed. Once the user sets the port to 2222, the kept value may still be
    // there, but the port is no longer -1 and 2222 is written.
    if (unreadablePort && port == unreadablePortNumber)
        w.value(*unreadablePort);
    else
        w.integer(port);
    if (secretRef) {
        w.key(QLatin1StringView("secretRef"));
        w.string(*secretRef);
    }
    if (siteId) {
        w.key(QLatin1StringView("siteId"));
        w.uuid(*siteId);
    }
    w.key(QLatin1StringView("subgroup"));
    w.string(subgroup);
    if (tunnelId) {
        w.key(QLatin1StringView("tunnelId"));
        w.uuid(*tunnelId);
    }
    w.key(QLatin1StringView("type"));
    w.string(toRaw(type));
    w.key(QLatin1StringView("username"));
    w.string(username);
    w.endObject();
}

Session Session::fromLegacy(const LegacySessionV1 &legacy)
{
    // Members the first layout does not have, such as notes, domain and siteId, keep their
    // defaults. Only the environment is worked out, from the same three fields that fromJson uses.
    Session s;
    s.id = legacy.id;
    s.name = legacy.name;
    s.host = legacy.host;
    s.port = legacy.port;
    s.username = legacy.username;
    s.type = legacy.type;
    s.colorHex = legacy.colorHex;
    s.group = legacy.group;
    s.subgroup = legacy.subgroup;
    s.isFavorite = legacy.isFavorite;
    s.environment = inferEnvironment(legacy.group, legacy.subgroup, legacy.name);
    return s;
}

QString Session::displayName() const
{
    return type == SessionType::local ? QStringLiteral("My Computer") : name;
}

QString Session::connectionLabel() const
{
    // Each kind is listed without a default, so compilers can warn when a new one is added and not
    // handled here.
    switch (type) {
    case SessionType::local:
        return QStringLiteral("Local terminal on this device");
    case SessionType::web:
        return host.isEmpty() ? QStringLiteral("No URL configured") : host;
    case SessionType::ssh:
    case SessionType::telnet:
    case SessionType::rdp:
        break;
    }
    // User "root" and host "db1" give "root@db1"; without a user name the host stands alone. The
    // port is not shown.
    return username.isEmpty() ? host : username + u'@' + host;
}

QString Session::sidebarGroupName() const
{
    // The qualifier is required: inside the class the plain name finds the member displayName(),
    // which takes no argument. The same holds for environmentColorHex below.
    return type == SessionType::local ? QStringLiteral("LOCAL") : obre::displayName(environment);
}

QString Session::environmentColorHex() const
{
    if (type == SessionType::local)
        return QStringLiteral("#8E8E93");
    return obre::environmentColorHex(environment);
}

bool Session::isProduction() const
{
    // A local session never counts as production, even when its stored environment says so.
    return type != SessionType::local && environment == EnvironmentID::prod;
}

// The hash leaves out unreadablePort although operator== compares it. That is allowed, since equal
// sessions still get equal hashes; a field that equality ignores must not be added here.
size_t qHash(const Session &s, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, s.id);
    seed = combine(seed, s.name);
    seed = combine(seed, s.host);
    seed = combine(seed, s.port);
    seed = combine(seed, s.username);
    seed = combine(seed, int(s.type));
    seed = combine(seed, s.colorHex);
    seed = combine(seed, s.group);
    seed = combine(seed, s.subgroup);
    seed = combine(seed, s.isFavorite);
    seed = combine(seed, int(s.environment));
    seed = combine(seed, s.notes);
    seed = combine(seed, s.domain);
    seed = combine(seed, s.siteId.value_or(QUuid()));
    // Mixing in the presence tells an absent id from a stored null one, which give the same value
    // in the line above.
    seed = combine(seed, s.siteId.has_value());
    seed = combine(seed, s.tunnelId.value_or(QUuid()));
    seed = combine(seed, s.tunnelId.has_value());
    seed = combine(seed, s.secretRef.value_or(QString()));
    seed = combine(seed, s.secretRef.has_value());
    seed = combine(seed, s.allowStandardRDPSecurity);
    return seed;
}

QString sessionTypeSymbol(SessionType type)
{
    switch (type) {
    case SessionType::ssh:
        return QStringLiteral("terminal.fill");
    case SessionType::local:
        return QStringLiteral("applelogo");
    case SessionType::web:
        return QStringLiteral("globe");
    case SessionType::telnet:
        return QStringLiteral("network");
    case SessionType::rdp:
        return QStringLiteral("display");
    }
    // Reached only by a value outside the enumerators.
    return QStringLiteral("terminal.fill");
}

} // namespace obre
