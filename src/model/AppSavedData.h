#pragma once

#include "model/StrictJson.h"
#include "model/Session.h"
#include "model/Site.h"
#include "model/TunnelConfig.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <expected>

namespace obre {

// The whole content of "obre_config.json".
struct AppSavedData {
    static constexpr qint64 currentSchemaVersion = 7;

    qint64 schemaVersion = currentSchemaVersion;
    QList<Session> sessions;
    QList<TunnelConfig> tunnels;
    QList<Site> sites;
    QStringList customLabels;
    QMap<QString, QStringList> customSubgroups;   // group -> its subgroups in order
    QMap<QString, QString> groupColors;           // group -> hex colour
    QMap<QString, QString> subgroupColors;        // "group/subgroup" -> hex colour
    QStringList groupOrder;

    // Elements of the record lists that were not JSON objects and were left out.
    struct Skipped {
        int sessions = 0;
        int tunnels = 0;
        int sites = 0;
        bool any() const { return sessions + tunnels + sites > 0; }
    };

    // Every key may be missing or null (schemaVersion then reads 1). A present value of
    // the wrong shape fails the reading; list elements that are no record are skipped and
    // counted instead.
    static std::expected<AppSavedData, json::DecodeError> fromJson(const QJsonValue &value, Skipped *skipped = nullptr);
    // Reads the bytes of a file, reporting invalid JSON as corrupted data.
    static std::expected<AppSavedData, json::DecodeError> decode(const QByteArray &bytes, Skipped *skipped = nullptr);

    QJsonObject toJson() const;
    // The file form: pretty-printed, members in ascending key order, UTF-8.
    QByteArray encode() const;

    bool operator==(const AppSavedData &) const = default;
};

// Parses bytes as one JSON value of any kind; invalid JSON is corrupted data at the root.
std::expected<QJsonValue, json::DecodeError> parseJsonDocument(const QByteArray &bytes);

} // namespace obre
