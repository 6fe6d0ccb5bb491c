#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <optional>

namespace obre {

class JsonWriter;

// A named, coloured location that sessions can belong to (Session::siteId).
struct Site {
    QUuid id = QUuid::createUuid();
    QString name;
    QString colorHex = QStringLiteral("#4A90D9");
    qint64 order = 0; // position among the sites

    // Fails only when the value is not a JSON object.
    static std::optional<Site> fromJson(const QJsonValue &value);
    QJsonObject toJson() const;
    void write(JsonWriter &writer) const;

    bool operator==(const Site &) const = default;
};

size_t qHash(const Site &site, size_t seed = 0);

} // namespace obre
