#include "kubernetes/models/ObjectMeta.h"

#include "core/OBRETime.h"

#include <QUuid>

#include <algorithm>

namespace obre::kube {

AnyCodable AnyCodable::fromJson(const json::Value &value)
{
    if (value.type() == json::Value::Type::integer || value.type() == json::Value::Type::number) {
        if (const auto number = value.toInteger())
            return {*number};
        return {};
    }
    if (auto text = value.toString())
        return {std::move(*text)};
    if (const auto flag = value.toBool())
        return {*flag};
    return {};
}

QJsonValue AnyCodable::toJson() const
{
    if (const auto *number = std::get_if<qint64>(&value))
        return *number;
    if (const auto *text = std::get_if<QString>(&value))
        return *text;
    if (const auto *flag = std::get_if<bool>(&value))
        return *flag;
    return QJsonValue(QJsonValue::Null);
}

std::optional<QString> AnyCodable::stringValue() const
{
    if (const auto *number = std::get_if<qint64>(&value))
        return QString::number(*number);
    if (const auto *text = std::get_if<QString>(&value))
        return *text;
    return std::nullopt;
}

void readField(json::ObjectReader &reader, const char *key, std::optional<AnyCodable> &out)
{
    if (const auto value = reader.value(key))
        out = AnyCodable::fromJson(*value);
    else
        out.reset();
}

QString objectId(const char *kind, const std::optional<ObjectMeta> &metadata)
{
    if (metadata && metadata->uid && !metadata->uid->isEmpty())
        return *metadata->uid;
    // Without a uid the id is derived from the kind, namespace and name rather than drawn at
    // random on every read: tables, selections and store diffs key rows by id, and an id that
    // changed on each read would lose the selection and redraw every such row on every refresh.
    // An empty uid counts as none, so that two such objects never share the empty id.
    static const QUuid derivedIds(QStringLiteral("{6f3c2a4e-0b1d-4d8e-9a57-0c2e8f4b7d19}"));
    const QString name = QLatin1StringView(kind) + u'/'
        + (metadata ? metadata->namespaceName.value_or(QString()) : QString()) + u'/'
        + (metadata ? metadata->name.value_or(QString()) : QString());
    return QUuid::createUuidV5(derivedIds, name).toString(QUuid::WithoutBraces).toUpper();
}

QString ageText(const std::optional<ObjectMeta> &metadata, const QDateTime &now)
{
    if (!metadata || !metadata->creationTimestamp)
        return OBRETime::missing;
    const auto created = OBRETime::parseISO(*metadata->creationTimestamp);
    if (!created)
        return OBRETime::missing;
    return OBRETime::relativeText(*created, true, now);
}

QString nameOrEmpty(const std::optional<ObjectMeta> &metadata)
{
    return metadata ? metadata->name.value_or(QString()) : QString();
}

Labels labelsOf(const std::optional<ObjectMeta> &metadata)
{
    return metadata && metadata->labels ? *metadata->labels : Labels();
}

QString labelPairsText(const std::optional<Labels> &labels)
{
    if (!labels)
        return {};
    QStringList pairs;
    for (auto it = labels->constBegin(); it != labels->constEnd(); ++it)
        pairs.append(it.key() + u'=' + it.value());
    return pairs.join(QStringLiteral(", "));
}

QStringList sortedDistinct(QStringList texts)
{
    std::ranges::sort(texts);
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    return texts;
}

QString shortListText(const QStringList &texts, qsizetype shown)
{
    QString text = texts.mid(0, shown).join(QStringLiteral(", "));
    if (texts.size() > shown)
        text += QStringLiteral(" +%1").arg(texts.size() - shown);
    return text;
}

QString namespaceOrDefault(const std::optional<ObjectMeta> &metadata)
{
    if (metadata && metadata->namespaceName)
        return *metadata->namespaceName;
    return QStringLiteral("default");
}

} // namespace obre::kube
