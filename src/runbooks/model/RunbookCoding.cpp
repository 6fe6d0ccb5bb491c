#include "runbooks/model/RunbookCoding.h"

#include "core/JsonDocument.h"
#include "model/JsonFields.h"

#include <QJsonDocument>

namespace obre::runbookjson {

namespace {

json::DecodeError missing(json::ObjectReader &r, std::string_view key, const char *typeName)
{
    const QString name = QString::fromUtf8(key.data(), qsizetype(key.size()));
    if (r.presence(key) == json::Presence::absent)
        return json::DecodeError::keyNotFound(name);
    json::DecodeError error = json::DecodeError::valueNotFound(QLatin1String(typeName));
    error.at(name);
    return error;
}

} // namespace

QByteArray encode(const QJsonObject &object)
{
    // Qt keeps object keys sorted and writes "/" as it is.
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

QDateTime wholeSeconds(const QDateTime &date)
{
    if (!date.isValid())
        return date;
    const qint64 ms = date.toMSecsSinceEpoch();
    // Towards the earlier second, also before 1970.
    const qint64 floored = ms >= 0 ? ms - ms % 1000 : ms - ((ms % 1000) + 1000) % 1000;
    return QDateTime::fromMSecsSinceEpoch(floored, Qt::UTC);
}

QString dateText(const QDateTime &date)
{
    return wholeSeconds(date).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + u'Z';
}

namespace {

bool matches(QStringView text, std::string_view pattern)
{
    if (text.size() != qsizetype(pattern.size()))
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char want = pattern[size_t(i)];
        const QChar c = text[i];
        if (want == 'd' ? !(c >= u'0' && c <= u'9') : c != QLatin1Char(want))
            return false;
    }
    return true;
}

} // namespace

std::optional<QDateTime> parseDate(QStringView text, DateForm form)
{
    constexpr std::string_view moment = "dddd-dd-ddTdd:dd:dd";
    qint64 offsetSeconds = 0;
    if (text.size() == qsizetype(moment.size()) + 1) {
        if (text.back() != u'Z')
            return std::nullopt;
    } else if (form == DateForm::utcOrOffset && text.size() == qsizetype(moment.size()) + 6) {
        // "+hh:mm" or "-hh:mm" after the seconds.
        const QStringView zone = text.sliced(moment.size());
        if ((zone.front() != u'+' && zone.front() != u'-') || !matches(zone.sliced(1), "dd:dd"))
            return std::nullopt;
        const int hours = zone.sliced(1, 2).toInt();
        const int minutes = zone.sliced(4, 2).toInt();
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        offsetSeconds = (zone.front() == u'-' ? -1 : 1) * (hours * 3600 + minutes * 60);
    } else {
        return std::nullopt;
    }
    const QStringView head = text.first(moment.size());
    if (!matches(head, moment))
        return std::nullopt;
    const QDate day(head.mid(0, 4).toInt(), head.mid(5, 2).toInt(), head.mid(8, 2).toInt());
    const QTime time(head.mid(11, 2).toInt(), head.mid(14, 2).toInt(), head.mid(17, 2).toInt());
    if (!day.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(day, time, Qt::UTC).addSecs(-offsetSeconds);
}

QString uuidText(const QUuid &id)
{
    return json::uuidText(id);
}

bool require(json::ObjectReader &r, std::string_view key, const char *typeName)
{
    if (!r.ok())
        return false;
    if (r.presence(key) == json::Presence::present)
        return true;
    r.fail(missing(r, key, typeName));
    return false;
}

void failAt(json::ObjectReader &r, std::string_view key, json::DecodeError error)
{
    error.at(QString::fromUtf8(key.data(), qsizetype(key.size())));
    r.fail(std::move(error));
}

std::optional<QUuid> optionalUuid(json::ObjectReader &r, std::string_view key)
{
    const auto text = r.text(key);
    if (!text)
        return std::nullopt;
    if (const auto id = json::parseUuid(*text))
        return id;
    failAt(r, key, json::DecodeError::dataCorrupted(QStringLiteral("Attempted to decode UUID from invalid UUID string.")));
    return std::nullopt;
}

QUuid uuid(json::ObjectReader &r, std::string_view key)
{
    if (!require(r, key, json::type::string))
        return {};
    return optionalUuid(r, key).value_or(QUuid());
}

QDateTime date(json::ObjectReader &r, std::string_view key, DateForm form)
{
    if (!require(r, key, json::type::string))
        return {};
    const auto text = r.text(key);
    if (!text)
        return {};
    if (const auto parsed = parseDate(*text, form))
        return *parsed;
    failAt(r, key, json::DecodeError::dataCorrupted(QStringLiteral("Expected date string to be ISO8601-formatted.")));
    return {};
}

std::optional<QDateTime> optionalDate(json::ObjectReader &r, std::string_view key, DateForm form)
{
    const auto text = r.text(key);
    if (!text)
        return std::nullopt;
    if (const auto parsed = parseDate(*text, form))
        return *parsed;
    failAt(r, key, json::DecodeError::dataCorrupted(QStringLiteral("Expected date string to be ISO8601-formatted.")));
    return std::nullopt;
}

QStringList textList(json::ObjectReader &r, std::string_view key)
{
    if (!require(r, key, json::type::array))
        return {};
    return r.textList(key).value_or(QStringList());
}

QMap<QString, QString> textMap(json::ObjectReader &r, std::string_view key)
{
    if (!require(r, key, json::type::object))
        return {};
    return r.textMap(key).value_or(QMap<QString, QString>());
}

QList<qint64> integerList(json::ObjectReader &r, std::string_view key)
{
    if (!require(r, key, json::type::array))
        return {};
    const auto array = r.value(key);
    if (!array)
        return {};
    if (!array->isArray()) {
        failAt(r, key, json::DecodeError::typeMismatch(QLatin1String(json::type::array), *array));
        return {};
    }
    QList<qint64> numbers;
    std::optional<json::DecodeError> failure;
    array->forEachElement([&](qsizetype index, const json::Value &element) {
        if (failure)
            return;
        if (const auto n = element.toInteger())
            numbers.append(*n);
        else
            failure = std::move((element.isNull() ? json::DecodeError::valueNotFound(QLatin1String(json::type::integer))
                                                  : json::DecodeError::typeMismatch(QLatin1String(json::type::integer),
                                                                                    element))
                                    .atIndex(index));
    });
    if (failure) {
        failAt(r, key, std::move(*failure));
        return {};
    }
    return numbers;
}

QSet<QUuid> uuidSet(json::ObjectReader &r, std::string_view key)
{
    const QStringList texts = textList(r, key);
    QSet<QUuid> ids;
    for (qsizetype i = 0; i < texts.size() && r.ok(); ++i) {
        if (const auto id = json::parseUuid(texts[i]))
            ids.insert(*id);
        else
            failAt(r, key,
                   std::move(json::DecodeError::dataCorrupted(QStringLiteral("Attempted to decode UUID from invalid UUID string."))
                                 .atIndex(i)));
    }
    return ids;
}

std::optional<QSet<QString>> optionalTextSet(json::ObjectReader &r, std::string_view key)
{
    const auto texts = r.textList(key);
    if (!texts)
        return std::nullopt;
    return QSet<QString>(texts->begin(), texts->end());
}

QJsonArray toArray(const QSet<QUuid> &ids)
{
    QStringList texts;
    texts.reserve(ids.size());
    for (const QUuid &id : ids)
        texts << uuidText(id);
    texts.sort();
    return QJsonArray::fromStringList(texts);
}

QJsonArray toArray(const QSet<QString> &texts)
{
    QStringList sorted(texts.begin(), texts.end());
    sorted.sort();
    return QJsonArray::fromStringList(sorted);
}

QJsonArray toArray(const QStringList &texts)
{
    return QJsonArray::fromStringList(texts);
}

QJsonObject toObject(const QMap<QString, QString> &texts)
{
    QJsonObject object;
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

} // namespace obre::runbookjson
