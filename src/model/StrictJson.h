#pragma once

#include "core/JsonReader.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QStringList>

#include <expected>

namespace obre {

// Strict readers over Qt's JSON values, for the stored configuration: Qt's values keep what
// the program cannot use (lone surrogates, odd numbers) so that a save writes it back as it was.
// The value must be present, not null and of the right kind.
namespace strict {
std::expected<QString, json::DecodeError> string(const QJsonValue &value);
std::expected<qint64, json::DecodeError> integer(const QJsonValue &value);
std::expected<bool, json::DecodeError> boolean(const QJsonValue &value);
std::expected<QJsonArray, json::DecodeError> array(const QJsonValue &value);
std::expected<QJsonObject, json::DecodeError> object(const QJsonValue &value);
std::expected<QStringList, json::DecodeError> stringList(const QJsonValue &value);
std::expected<QMap<QString, QString>, json::DecodeError> stringMap(const QJsonValue &value);
std::expected<QMap<QString, QStringList>, json::DecodeError> stringListMap(const QJsonValue &value);
// The value under a key that must exist (null is reported by the typed reader).
std::expected<QJsonValue, json::DecodeError> member(const QJsonObject &object, const QString &key);
} // namespace strict

} // namespace obre
