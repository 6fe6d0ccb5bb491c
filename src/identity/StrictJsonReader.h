#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace obre {

// Reads one JSON object field by field: a required key that is missing, null or of another
// type clears `ok`; an optional key may be missing or null, but not of another type. The
// record is taken only when `ok` is still set at the end.
struct StrictJsonReader {
    QJsonObject json;
    bool ok;

    explicit StrictJsonReader(const QJsonObject &object) : json(object), ok(true) {}
    explicit StrictJsonReader(const QJsonValue &value) : json(value.toObject()), ok(value.isObject()) {}

    QString text(const char *key)
    {
        const QJsonValue value = json.value(QLatin1String(key));
        if (!value.isString()) {
            ok = false;
            return {};
        }
        return value.toString();
    }
    std::optional<QString> optionalText(const char *key)
    {
        const QJsonValue value = json.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        if (!value.isString()) {
            ok = false;
            return std::nullopt;
        }
        return value.toString();
    }
    bool boolean(const char *key)
    {
        const QJsonValue value = json.value(QLatin1String(key));
        if (!value.isBool())
            ok = false;
        return value.toBool();
    }
    qint64 integer(const char *key)
    {
        const QJsonValue value = json.value(QLatin1String(key));
        if (!value.isDouble() || value.toVariant().typeId() != QMetaType::LongLong) {
            ok = false;
            return 0;
        }
        return value.toInteger();
    }
    template <class E>
    E enumeration(const char *key, std::optional<E> (*fromRaw)(const QString &))
    {
        const auto value = fromRaw(text(key));
        if (!value) {
            ok = false;
            return E{};
        }
        return *value;
    }
};

} // namespace obre
