#include "core/JsonObjectWriter.h"

#include <QJsonDocument>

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

// Qt writes only documents: the value is written inside an array.
QByteArray compactText(const QJsonValue &value)
{
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

QByteArray ObjectWriter::text() const
{
    QByteArray out("{");
    for (const auto &[key, own] : m_members) {
        if (out.size() > 1)
            out += ',';
        const QLatin1StringView name(key);
        out += compactText(QString(name));
        out += ':';
        out += own.isNull() ? compactText(m_object.value(name)) : own;
    }
    out += '}';
    return out;
}

} // namespace obre::json
