#include "core/JsonObjectWriter.h"

namespace obre::json {

QJsonValue toJsonValue(const QStringList &texts)
{
    return QJsonArray::fromStringList(texts);
}

QJsonValue toJsonValue(const QMap<QString, QString> &texts)
{
    QJsonObject object;
    for (auto it = texts.constBegin(); it != texts.constEnd(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

} // namespace obre::json
