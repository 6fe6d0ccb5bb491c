/*
 * Decodes the backend's JSON into typed rows and words its errors. Each public fromJson wraps the
 * Qt value in a json::Document and passes a field-reading function to readRow, which runs it on an
 * ObjectReader and drops the row if any field failed. Nested objects get a reader of their own, so
 * their failure has to be reported to the outer one by hand. decodeRows applies the same readers
 * to the elements of an array. The error-body helpers at the end work on raw bytes and do not use
 * the readers.
 */
#include "identity/SupabaseRows.h"
#include "identity/RecordReading.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace obre {

QString SupabaseAuthError::description() const
{
    switch (kind) {
    case Kind::httpError:
        // The status goes in first, then code and message in one two-argument call, so a "%3"
        // inside the server's code is not taken for a placeholder.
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
    // Only failures of the network layer get a name of their own; the three kinds that stand for a
    // backend answer share the other.
    return kind == Kind::transport ? QStringLiteral("NetworkError") : QStringLiteral("SupabaseAuthError");
}

std::optional<QDateTime> parseBackendTimestamp(const QString &text)
{
    // Static, so the pattern is compiled once. Groups 1 to 6 are date and time, 7 the optional
    // fraction without its dot, 8 the zone.
    static const QRegularExpression form(
        QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(?:\.(\d+))?(Z|[+-]\d{2}:\d{2})$)"));
    const auto match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    // Pads the fraction and cuts it to three digits, so it is truncated, not rounded: "5" becomes
    // "500" and gives 500 ms, "1239" becomes "123900" and gives 123 ms.
    const int ms = match.captured(7).isEmpty() ? 0 : (match.captured(7) + QStringLiteral("00")).left(3).toInt();
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt(), ms);
    // The pattern checks only digit counts, so values such as month 13, 30 February or second 60
    // are caught here.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    int offset = 0;
    const QString zone = match.captured(8);
    if (zone != QLatin1String("Z")) {
        // The zone has the fixed shape +hh:mm, so hours start at index 1 and minutes at index 4.
        // "-05:30" gives -(5 * 3600 + 30 * 60) = -19800 seconds.
        const int hours = zone.mid(1, 2).toInt();
        const int minutes = zone.mid(4, 2).toInt();
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        offset = (hours * 3600 + minutes * 60) * (zone.startsWith(QLatin1Char('-')) ? -1 : 1);
    }
    // The offset is how far local time is ahead of UTC, so it is subtracted: 12:00 at +02:00 has
    // offset 7200 and becomes 10:00 UTC.
    const QDateTime utc = QDateTime(date, time, Qt::UTC).addSecs(-offset);
    // An offset can push the edge days out of the four-digit years.
    if (utc.date().year() < 1 || utc.date().year() > 9999)
        return std::nullopt;
    return utc;
}

namespace {

// Each dereference is covered by the type tested in its case. Null, arrays and objects fall
// through to the empty text, so nested metadata is lost but does not fail the row.
AnyDecodable anyDecodable(const json::Value &value)
{
    using Type = json::Value::Type;
    switch (value.type()) {
    case Type::string:
        return {*value.toString()};
    case Type::integer:
        return {*value.toInteger()};
    case Type::number:
        return {*value.toDouble()};
    case Type::boolean:
        return {*value.toBool()};
    default:
        break;
    }
    return {QString()};
}

// The snake-case rows: a required key that is missing, null or of another type fails the
// row; an optional key may be missing or null, but not of another type.
QDateTime timestamp(json::ObjectReader &r, const char *key)
{
    const std::optional<QString> text = r.text(key);
    if (!text) {
        // No text has two causes. A wrong type has already marked the reader as failed; a missing
        // or null key has not, so it is read again as required to record the error.
        if (r.ok())
            (void)r.requiredText(key); // records the missing or null key
        return {};
    }
    const std::optional<QDateTime> parsed = parseBackendTimestamp(*text);
    if (!parsed) {
        json::DecodeError error =
            json::DecodeError::dataCorrupted(QStringLiteral("Unrecognised ISO8601 timestamp: ") + *text);
        // The error is placed under the key's name before it is handed to the reader.
        r.fail(std::move(error.at(QString::fromLatin1(key))));
        return {};
    }
    return *parsed;
}

// Absence and failure both return nothing; the reader's state tells them apart. A missing key
// leaves the reader ok, while a value that is not an object fails the row.
std::optional<QMap<QString, AnyDecodable>> optionalMap(json::ObjectReader &r, const char *key)
{
    const std::optional<json::Value> value = r.value(key);
    if (!value)
        return std::nullopt;
    if (!value->isObject()) {
        json::DecodeError error = json::DecodeError::typeMismatch(QLatin1String(json::type::object), *value);
        r.fail(std::move(error.at(QString::fromLatin1(key))));
        return std::nullopt;
    }
    QMap<QString, AnyDecodable> map;
    value->forEachMember(
        [&](const QString &name, const json::Value &member) { map.insert(name, anyDecodable(member)); });
    return map;
}

// A row read by `read` from a value that must be an object; nothing when any field fails.
template<typename Read>
auto readRow(const json::Value &value, Read read) -> std::optional<decltype(read(std::declval<json::ObjectReader &>()))>
{
    json::ObjectReader r(value);
    auto row = read(r);
    // Field readers return defaults after a failure and carry on, so the row may be half filled
    // and must not be used until the reader has been asked.
    if (!r.ok())
        return std::nullopt;
    return row;
}

// Overload for Qt values: converts to the json types and continues in the overload above.
template<typename Read>
auto readRow(const QJsonValue &value, Read read)
{
    const json::Document document = json::Document::fromQt(value);
    return readRow(document.root(), read);
}

SupabaseAuthUser readAuthUser(json::ObjectReader &r)
{
    SupabaseAuthUser user;
    user.id = r.requiredText("id");
    user.email = r.text("email");
    user.phone = r.text("phone");
    user.user_metadata = optionalMap(r, "user_metadata");
    user.app_metadata = optionalMap(r, "app_metadata");
    return user;
}

SupabaseTokenResponse readTokenResponse(json::ObjectReader &r)
{
    SupabaseTokenResponse response;
    response.access_token = r.requiredText("access_token");
    response.refresh_token = r.requiredText("refresh_token");
    response.expires_in = r.requiredInteger("expires_in");
    response.token_type = r.requiredText("token_type");
    // A missing user is replaced by a default value, so it ends in the same failure as a malformed
    // one: a token answer without a readable user is refused whole.
    const json::Value user = r.object().member("user").value_or(json::Value());
    if (auto read = readRow(user, readAuthUser))
        response.user = *read;
    else
        r.fail(json::DecodeError::dataCorrupted(QStringLiteral("user")));
    return response;
}

OBREUserRow readUserRow(json::ObjectReader &r)
{
    OBREUserRow row;
    row.id = r.requiredText("id");
    row.email = r.text("email");
    row.display_name = r.text("display_name");
    row.avatar_url = r.text("avatar_url");
    row.status = r.requiredText("status");
    row.created_at = timestamp(r, "created_at");
    row.updated_at = timestamp(r, "updated_at");
    return row;
}

OrganizationRow readOrganizationRow(json::ObjectReader &r)
{
    OrganizationRow row;
    row.id = r.requiredText("id");
    row.slug = r.requiredText("slug");
    row.display_name = r.requiredText("display_name");
    row.primary_domain = r.text("primary_domain");
    row.status = r.requiredText("status");
    row.created_at = timestamp(r, "created_at");
    row.updated_at = timestamp(r, "updated_at");
    return row;
}

MembershipWithOrgRow readMembershipRow(json::ObjectReader &r)
{
    MembershipWithOrgRow row;
    row.id = r.requiredText("id");
    row.organization_id = r.requiredText("organization_id");
    row.user_id = r.requiredText("user_id");
    row.role = r.requiredText("role");
    row.source = r.requiredText("source");
    row.status = r.requiredText("status");
    row.joined_at = timestamp(r, "joined_at");
    row.updated_at = timestamp(r, "updated_at");
    // The organisation may be absent, which leaves the field empty and the membership valid. One
    // that is present but unreadable fails the membership, so an empty field does not hide a
    // decoding error.
    if (const std::optional<json::Value> embedded = r.value("organizations")) {
        row.organizations = readRow(*embedded, readOrganizationRow);
        if (!row.organizations)
            r.fail(json::DecodeError::dataCorrupted(QStringLiteral("organizations")));
    }
    return row;
}

template<typename Row>
auto rowReader()
{
    // Every type other than OBREUserRow gets the membership reader, so a new row type needs its
    // own branch here as well as an instantiation below.
    if constexpr (std::is_same_v<Row, OBREUserRow>)
        return readUserRow;
    else
        return readMembershipRow;
}

} // namespace

AnyDecodable AnyDecodable::fromJson(const QJsonValue &json)
{
    const json::Document document = json::Document::fromQt(json);
    return anyDecodable(document.root());
}

std::optional<SupabaseAuthUser> SupabaseAuthUser::fromJson(const QJsonValue &json)
{
    return readRow(json, readAuthUser);
}

std::optional<SupabaseTokenResponse> SupabaseTokenResponse::fromJson(const QJsonValue &json)
{
    return readRow(json, readTokenResponse);
}

std::optional<OBREUserRow> OBREUserRow::fromJson(const QJsonValue &json)
{
    return readRow(json, readUserRow);
}

std::optional<OrganizationRow> OrganizationRow::fromJson(const QJsonValue &json)
{
    return readRow(json, readOrganizationRow);
}

std::optional<MembershipWithOrgRow> MembershipWithOrgRow::fromJson(const QJsonValue &json)
{
    return readRow(json, readMembershipRow);
}

template<class Row>
std::optional<QList<Row>> decodeRows(const QJsonValue &json)
{
    // Succeeds with an empty list for an empty array; a value that is not an array gives nothing.
    const json::Document document = json::Document::fromQt(json);
    const json::Value list = document.root();
    if (!list.isArray())
        return std::nullopt;
    QList<Row> rows;
    bool failed = false;
    list.forEachElement([&](qsizetype, const json::Value &value) {
        // The callback has no way to end the iteration, so after the first bad row the remaining
        // elements are skipped.
        if (failed)
            return;
        auto row = readRow(value, rowReader<Row>());
        if (row)
            rows.append(std::move(*row));
        else
            failed = true;
    });
    if (failed)
        return std::nullopt;
    return rows;
}

// The template's body is visible only in this source file, so each row type used elsewhere has to
// be instantiated here or linking fails.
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
    // Names only, never values, so tokens in a response do not reach the summary: {"b":1,"a":2}
    // gives "a", "b".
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
    // The order matters: the return statement picks by index, 0 before 3 for the code and 1 before
    // 2 for the message.
    const char *names[4] = {"code", "msg", "error_description", "error"};
    for (int i = 0; i < 4; ++i) {
        const QJsonValue value = object.value(QLatin1String(names[i]));
        if (value.isUndefined() || value.isNull())
            continue;
        // One field of another type discards all four: {"code":400,"msg":"x"} gives neither code
        // nor message. Null counts as absent and does no harm.
        if (!value.isString())
            return {};
        fields[i] = value.toString();
    }
    // {"error":"a","error_description":"b"} gives code "a" and message "b". An empty text counts
    // as present and hides its fallback.
    return {fields[0] ? fields[0] : fields[3], fields[1] ? fields[1] : fields[2]};
}

} // namespace obre
