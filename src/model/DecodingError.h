#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QStringList>

#include <expected>

namespace obre {

// Why a stored JSON document did not read as the record it should hold, and where.
struct DecodingError {
    enum class Kind { typeMismatch, valueNotFound, keyNotFound, dataCorrupted };

    Kind kind = Kind::dataCorrupted;
    QString typeName; // the type expected (type mismatch, value not found)
    QString key;      // the missing key (key not found)
    QString debugDescription;
    QStringList codingPath; // keys from the top level down; array elements as "Index N"

    static DecodingError typeMismatch(const QString &typeName, const QJsonValue &found);
    static DecodingError valueNotFound(const QString &typeName);
    static DecodingError keyNotFound(const QString &key);
    static DecodingError dataCorrupted(const QString &debugDescription);

    // Prepends one level of the path as the error travels up.
    DecodingError &at(const QString &key);
    DecodingError &atIndex(qsizetype index);

    // "Type mismatch for String: … @ sessions.Index 0.name"; "<root>" for an empty path.
    QString description() const;
};

// Strict readers: the value must be present, not null and of the right kind.
namespace strict {
std::expected<QString, DecodingError> string(const QJsonValue &value);
std::expected<qint64, DecodingError> integer(const QJsonValue &value);
std::expected<bool, DecodingError> boolean(const QJsonValue &value);
std::expected<QJsonArray, DecodingError> array(const QJsonValue &value);
std::expected<QJsonObject, DecodingError> object(const QJsonValue &value);
std::expected<QStringList, DecodingError> stringList(const QJsonValue &value);
std::expected<QMap<QString, QString>, DecodingError> stringMap(const QJsonValue &value);
std::expected<QMap<QString, QStringList>, DecodingError> stringListMap(const QJsonValue &value);
// The value under a key that must exist (null is reported by the typed reader).
std::expected<QJsonValue, DecodingError> member(const QJsonObject &object, const QString &key);
} // namespace strict

} // namespace obre
