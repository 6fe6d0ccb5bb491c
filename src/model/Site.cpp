/*
 * Converts a Site to and from JSON and hashes it; toJson parses what write produces, so both forms
 * carry the same members.
 */
#include "model/Site.h"

#include "model/JsonFields.h"
#include "model/JsonWriter.h"

#include <QHashFunctions>
#include <QJsonDocument>

namespace obre {

std::optional<Site> Site::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    Site site;
    // An unreadable id leaves the random one the member initializer made, so it changes with each
    // load until saved.
    if (auto id = json::uuid(o.value(QLatin1String("id"))))
        site.id = *id;
    site.name = json::string(o.value(QLatin1String("name"))).value_or(QString());
    site.colorHex = json::string(o.value(QLatin1String("colorHex"))).value_or(QStringLiteral("#4A90D9"));
    site.order = json::integer(o.value(QLatin1String("order"))).value_or(0);
    return site;
}

QJsonObject Site::toJson() const
{
    JsonWriter writer;
    write(writer);
    return QJsonDocument::fromJson(writer.take()).object();
}

void Site::write(JsonWriter &w) const
{
    w.beginObject();
    // Keys are written in alphabetical order; keep it when adding one.
    w.key(QLatin1StringView("colorHex"));
    w.string(colorHex);
    w.key(QLatin1StringView("id"));
    w.uuid(id);
    w.key(QLatin1StringView("name"));
    w.string(name);
    w.key(QLatin1StringView("order"));
    w.integer(order);
    w.endObject();
}

size_t qHash(const Site &site, size_t seed)
{
    // Covers the same four members that operator== compares.
    return qHashMulti(seed, site.id, site.name, site.colorHex, site.order);
}

} // namespace obre
