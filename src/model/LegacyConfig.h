#pragma once

#include "model/StrictJson.h"
#include "model/SessionType.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <expected>

namespace obre {

// One session of the first configuration layout. Read only; every key is required.
struct LegacySessionV1 {
    QUuid id;
    QString name;
    QString host;
    qint64 port = 0;
    QString username;
    SessionType type = SessionType::ssh;
    QString colorHex;
    QString group;
    QString subgroup;
    QString password; // never carried into a Session
    bool isFavorite = false;

    static std::expected<LegacySessionV1, json::DecodeError> fromJson(const QJsonValue &value);
};

// The first layout of the whole configuration file. Read only; every key is required.
struct LegacyAppSavedDataV1 {
    QList<LegacySessionV1> sessions;
    QStringList customLabels;
    QMap<QString, QStringList> customSubgroups;
    QMap<QString, QString> groupColors;
    QMap<QString, QString> subgroupColors;

    static std::expected<LegacyAppSavedDataV1, json::DecodeError> fromJson(const QJsonValue &value);
};

} // namespace obre
