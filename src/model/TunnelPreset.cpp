#include "model/TunnelPreset.h"

#include "core/JsonObjectWriter.h"

#include <QJsonValue>

namespace obre {

std::expected<TunnelPreset, QString> TunnelPreset::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::unexpected(QStringLiteral("not an object"));
    const QJsonObject o = value.toObject();
    std::optional<QString> problem;
    const auto text = [&](const char *key) -> QString {
        const QJsonValue v = o.value(QLatin1StringView(key));
        if (!v.isString() && !problem)
            problem = QStringLiteral("\"%1\" is missing or not a text").arg(QLatin1StringView(key));
        return v.toString();
    };
    const auto flag = [&](const char *key) -> bool {
        const QJsonValue v = o.value(QLatin1StringView(key));
        if (!v.isBool() && !problem)
            problem = QStringLiteral("\"%1\" is missing or not a true/false value").arg(QLatin1StringView(key));
        return v.toBool();
    };
    TunnelPreset p;
    const QString id = text("id");
    p.name = text("name");
    const QString type = text("type");
    p.label = text("label");
    p.localPort = text("localPort");
    p.bindAddress = text("bindAddress");
    p.destinationAddress = text("destinationAddress");
    p.destinationPort = text("destinationPort");
    p.autoStart = flag("autoStart");
    p.useDirectHost = flag("useDirectHost");
    p.directHost = text("directHost");
    p.directSSHPort = text("directSSHPort");
    p.directUsername = text("directUsername");
    p.targetSessionName = text("targetSessionName");
    if (problem)
        return std::unexpected(*problem);
    p.id = QUuid::fromString(id);
    if (p.id.isNull())
        return std::unexpected(QStringLiteral("\"id\" is not a UUID"));
    const auto forwarding = fromRaw<TunnelForwardingType>(type);
    if (!forwarding)
        return std::unexpected(QStringLiteral("\"type\" is not Local, Remote or Dynamic"));
    p.type = *forwarding;
    return p;
}

namespace {

json::ObjectWriter presetWriter(const TunnelPreset &p)
{
    json::ObjectWriter writer;
    writer.add("id", p.id.toString(QUuid::WithoutBraces).toUpper())
        .add("name", p.name)
        .add("type", toRaw(p.type))
        .add("label", p.label)
        .add("localPort", p.localPort)
        .add("bindAddress", p.bindAddress)
        .add("destinationAddress", p.destinationAddress)
        .add("destinationPort", p.destinationPort)
        .add("autoStart", p.autoStart)
        .add("useDirectHost", p.useDirectHost)
        .add("directHost", p.directHost)
        .add("directSSHPort", p.directSSHPort)
        .add("directUsername", p.directUsername)
        .add("targetSessionName", p.targetSessionName);
    return writer;
}

} // namespace

QJsonObject TunnelPreset::toJson() const
{
    return presetWriter(*this).take();
}

QByteArray TunnelPreset::toJsonText() const
{
    return presetWriter(*this).text();
}

} // namespace obre
