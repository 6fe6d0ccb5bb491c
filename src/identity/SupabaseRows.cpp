#include "identity/SupabaseRows.h"
#include "identity/StrictJsonReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace obre {

QString SupabaseAuthError::description() const
{
    switch (kind) {
    case Kind::httpError:
        return QStringLiteral("Authentication server returned HTTP %1 [%2]: %3")
            .arg(status)
            .arg(code.value_or(QStringLiteral("unknown")), message.value_or(QStringLiteral("(no message)")));
    case Kind::invalidResponse:
        return QStringLiteral("Unexpected response from authentication server.");
    case Kind::decodingFailure:
        return QStringLiteral("Authentication response could not be decoded.");
    case Kind::transport:
        return transportText;
    }
    return {};
}

QString SupabaseAuthError::typeName() const
{
    return kind == Kind::transport ? QStringLiteral("NetworkError") : QStringLiteral("SupabaseAuthError");
}

std::optional<QDateTime> parseBackendTimestamp(const QString &text)
{
    static const QRegularExpression form(
        QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(?:\.(\d+))?(Z|[+-]\d{2}:\d{2})$)"));
    const auto match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    const int ms = match.captured(7).isEmpty() ? 0 : (match.captured(7) + QStringLiteral("00")).left(3).toInt();
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt(), ms);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    int offset = 0;
    const QString zone = match.captured(8);
    if (zone != QLatin1String("Z")) {
        const int hours = zone.mid(1, 2).toInt();
        const int minutes = zone.mid(4, 2).toInt();
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        offset = (hours * 3600 + minutes * 60) * (zone.startsWith(QLatin1Char('-')) ? -1 : 1);
    }
    const QDateTime utc = QDateTime(date, time, Qt::UTC).addSecs(-offset);
    // An offset can push the edge days out of the four-digit years.
    if (utc.date().year() < 1 || utc.date().year() > 9999)
        return std::nullopt;
    return utc;
}

namespace {

// Reads the snake-case rows: a required key that is missing, null or of another type fails
// the row; an optional key may be missing or null, but not of another type.
struct RowReader : StrictJsonReader {
    using StrictJsonReader::StrictJsonReader;

    QDateTime timestamp(const char *key)
    {
        const auto when = parseBackendTimestamp(text(key));
        if (!when) {
            ok = false;
            return {};
        }
        return *when;
    }
    std::optional<QMap<QString, AnyDecodable>> optionalMap(const char *key)
    {
        const QJsonValue value = json.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        if (!value.isObject()) {
            ok = false;
            return std::nullopt;
        }
        QMap<QString, AnyDecodable> map;
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            map.insert(it.key(), AnyDecodable::fromJson(it.value()));
        return map;
    }
};

} // namespace

AnyDecodable AnyDecodable::fromJson(const QJsonValue &json)
{
    if (json.isString())
        return {json.toString()};
    if (json.isDouble()) {
        const QVariant number = json.toVariant();
        if (number.typeId() == QMetaType::LongLong)
            return {number.toLongLong()};
        return {json.toDouble()};
    }
    if (json.isBool())
        return {json.toBool()};
    return {QString()};
}

std::optional<SupabaseAuthUser> SupabaseAuthUser::fromJson(const QJsonValue &json)
{
    RowReader r(json);
    SupabaseAuthUser user;
    user.id = r.text("id");
    user.email = r.optionalText("email");
    user.phone = r.optionalText("phone");
    user.user_metadata = r.optionalMap("user_metadata");
    user.app_metadata = r.optionalMap("app_metadata");
    return r.ok ? std::optional(user) : std::nullopt;
}

std::optional<SupabaseTokenResponse> SupabaseTokenResponse::fromJson(const QJsonValue &json)
{
    RowReader r(json);
    SupabaseTokenResponse response;
    response.access_token = r.text("access_token");
    response.refresh_token = r.text("refresh_token");
    response.expires_in = r.integer("expires_in");
    response.token_type = r.text("token_type");
    const auto user = SupabaseAuthUser::fromJson(r.json.value(QLatin1String("user")));
    if (!r.ok || !user)
        return std::nullopt;
    response.user = *user;
    return response;
}

std::optional<OBREUserRow> OBREUserRow::fromJson(const QJsonValue &json)
{
    RowReader r(json);
    OBREUserRow row;
    row.id = r.text("id");
    row.email = r.optionalText("email");
    row.display_name = r.optionalText("display_name");
    row.avatar_url = r.optionalText("avatar_url");
    row.status = r.text("status");
    row.created_at = r.timestamp("created_at");
    row.updated_at = r.timestamp("updated_at");
    return r.ok ? std::optional(row) : std::nullopt;
}

std::optional<OrganizationRow> OrganizationRow::fromJson(const QJsonValue &json)
{
    RowReader r(json);
    OrganizationRow row;
    row.id = r.text("id");
    row.slug = r.text("slug");
    row.display_name = r.text("display_name");
    row.primary_domain = r.optionalText("primary_domain");
    row.status = r.text("status");
    row.created_at = r.timestamp("created_at");
    row.updated_at = r.timestamp("updated_at");
    return r.ok ? std::optional(row) : std::nullopt;
}

std::optional<MembershipWithOrgRow> MembershipWithOrgRow::fromJson(const QJsonValue &json)
{
    RowReader r(json);
    MembershipWithOrgRow row;
    row.id = r.text("id");
    row.organization_id = r.text("organization_id");
    row.user_id = r.text("user_id");
    row.role = r.text("role");
    row.source = r.text("source");
    row.status = r.text("status");
    row.joined_at = r.timestamp("joined_at");
    row.updated_at = r.timestamp("updated_at");
    const QJsonValue embedded = r.json.value(QLatin1String("organizations"));
    if (!embedded.isUndefined() && !embedded.isNull()) {
        row.organizations = OrganizationRow::fromJson(embedded);
        if (!row.organizations)
            return std::nullopt;
    }
    return r.ok ? std::optional(row) : std::nullopt;
}

template<class Row>
std::optional<QList<Row>> decodeRows(const QJsonValue &json)
{
    if (!json.isArray())
        return std::nullopt;
    QList<Row> rows;
    for (const QJsonValue &value : json.toArray()) {
        auto row = Row::fromJson(value);
        if (!row)
            return std::nullopt;
        rows.append(std::move(*row));
    }
    return rows;
}

template std::optional<QList<OBREUserRow>> decodeRows<OBREUserRow>(const QJsonValue &);
template std::optional<QList<MembershipWithOrgRow>> decodeRows<MembershipWithOrgRow>(const QJsonValue &);

QStringList responseKeySummary(const QByteArray &body)
{
    if (body.isEmpty())
        return {QStringLiteral("<empty>")};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || document.isNull())
        return {QStringLiteral("<not-json>")};
    if (document.isArray())
        return {QStringLiteral("<array>")};
    if (!document.isObject())
        return {QStringLiteral("<not-json>")};
    QStringList keys = document.object().keys();
    keys.sort();
    return keys;
}

ErrorDetails readErrorBody(const QByteArray &body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return {};
    const QJsonObject object = document.object();
    std::optional<QString> fields[4];
    const char *names[4] = {"code", "msg", "error_description", "error"};
    for (int i = 0; i < 4; ++i) {
        const QJsonValue value = object.value(QLatin1String(names[i]));
        if (value.isUndefined() || value.isNull())
            continue;
        if (!value.isString())
            return {};
        fields[i] = value.toString();
    }
    return {fields[0] ? fields[0] : fields[3], fields[1] ? fields[1] : fields[2]};
}

} // namespace obre
