#include "model/TunnelConfig.h"

#include "core/BlankText.h"
#include "model/JsonFields.h"
#include "model/JsonWriter.h"

#include <QJsonDocument>

namespace obre {

QString toRaw(TunnelForwardingType type)
{
    return tunnelForwardingTypes.toRaw(type);
}

template <>
std::optional<TunnelForwardingType> fromRaw<TunnelForwardingType>(QStringView raw)
{
    return tunnelForwardingTypes.fromRaw(raw);
}

QString toRaw(TunnelOwnerKind kind)
{
    return tunnelOwnerKinds.toRaw(kind);
}

template <>
std::optional<TunnelOwnerKind> fromRaw<TunnelOwnerKind>(QStringView raw)
{
    return tunnelOwnerKinds.fromRaw(raw);
}

std::optional<TunnelConfig> TunnelConfig::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    const auto text = [&o](const char *key, const QString &fallback = {}) {
        return json::string(o.value(QLatin1String(key))).value_or(fallback);
    };
    const auto flag = [&o](const char *key) { return json::boolean(o.value(QLatin1String(key))).value_or(false); };

    TunnelConfig t;
    if (auto id = json::uuid(o.value(QLatin1String("id"))))
        t.id = *id;
    t.label = text("label");
    if (auto type = json::string(o.value(QLatin1String("type"))))
        t.type = fromRaw<TunnelForwardingType>(*type).value_or(TunnelForwardingType::local);
    t.localPort = text("localPort");
    t.bindAddress = text("bindAddress", QStringLiteral("127.0.0.1"));
    t.destinationAddress = text("destinationAddress");
    t.destinationPort = text("destinationPort");
    t.targetSessionId = json::uuid(o.value(QLatin1String("targetSessionId")));
    t.targetSessionName = text("targetSessionName");
    t.autoStart = flag("autoStart");
    t.openWebOnStart = flag("openWebOnStart");
    t.useDirectHost = flag("useDirectHost");
    t.directHost = text("directHost");
    t.directSSHPort = text("directSSHPort", QStringLiteral("22"));
    t.directUsername = text("directUsername");
    // Only one owner exists; whatever the file holds reads as it.
    t.ownerKind = TunnelOwnerKind::manual;
    return t;
}

QJsonObject TunnelConfig::toJson() const
{
    JsonWriter writer;
    write(writer);
    return QJsonDocument::fromJson(writer.take()).object();
}

void TunnelConfig::write(JsonWriter &w) const
{
    w.beginObject();
    w.key(QLatin1StringView("autoStart"));
    w.boolean(autoStart);
    w.key(QLatin1StringView("bindAddress"));
    w.string(bindAddress);
    w.key(QLatin1StringView("destinationAddress"));
    w.string(destinationAddress);
    w.key(QLatin1StringView("destinationPort"));
    w.string(destinationPort);
    w.key(QLatin1StringView("directHost"));
    w.string(directHost);
    w.key(QLatin1StringView("directSSHPort"));
    w.string(directSSHPort);
    w.key(QLatin1StringView("directUsername"));
    w.string(directUsername);
    w.key(QLatin1StringView("id"));
    w.uuid(id);
    w.key(QLatin1StringView("label"));
    w.string(label);
    w.key(QLatin1StringView("localPort"));
    w.string(localPort);
    w.key(QLatin1StringView("openWebOnStart"));
    w.boolean(openWebOnStart);
    w.key(QLatin1StringView("ownerKind"));
    w.string(toRaw(ownerKind));
    if (targetSessionId) {
        w.key(QLatin1StringView("targetSessionId"));
        w.uuid(*targetSessionId);
    }
    w.key(QLatin1StringView("targetSessionName"));
    w.string(targetSessionName);
    w.key(QLatin1StringView("type"));
    w.string(toRaw(type));
    w.key(QLatin1StringView("useDirectHost"));
    w.boolean(useDirectHost);
    w.endObject();
}

std::optional<QUrl> TunnelConfig::webURL() const
{
    if (type != TunnelForwardingType::local || localPort.isEmpty())
        return std::nullopt;
    const QString port = destinationPort.trimmed();
    QString address;
    if (port == u"80")
        address = QStringLiteral("http://127.0.0.1:") + localPort;
    else if (port == u"443")
        address = QStringLiteral("https://127.0.0.1:") + localPort;
    else
        return std::nullopt;
    QUrl url(address, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

std::optional<Session> TunnelConfig::directHostSession() const
{
    if (!useDirectHost)
        return std::nullopt;
    const QString trimmedHost = trimSpacesAndTabs(directHost);
    if (trimmedHost.isEmpty())
        return std::nullopt;
    Session s;
    s.id = id;
    s.name = label;
    s.host = trimmedHost;
    if (directSSHPort.isEmpty())
        s.port = 22;
    else if (const auto port = json::parseDecimalInt64(directSSHPort))
        s.port = *port;
    else
        s.setUnreadablePort(directSSHPort);
    s.username = directUsername;
    s.type = SessionType::ssh;
    return s;
}

} // namespace obre
