#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace obre {

// Error of every backend call. `transport` carries the network layer's own error text
// (no connection, TLS failure, timeout); the other three are the backend's answers.
struct SupabaseAuthError {
    enum class Kind { httpError, invalidResponse, decodingFailure, transport };
    Kind kind = Kind::invalidResponse;
    int status = 0;
    std::optional<QString> code;
    std::optional<QString> message;
    QString transportText;

    static SupabaseAuthError http(int status, std::optional<QString> code, std::optional<QString> message)
    {
        return {Kind::httpError, status, std::move(code), std::move(message), {}};
    }
    static SupabaseAuthError invalid() { return {Kind::invalidResponse, 0, {}, {}, {}}; }
    static SupabaseAuthError decoding() { return {Kind::decodingFailure, 0, {}, {}, {}}; }
    static SupabaseAuthError network(QString text) { return {Kind::transport, 0, {}, {}, std::move(text)}; }

    QString description() const;
    // The name diagnostics give the error's type.
    QString typeName() const;
    bool operator==(const SupabaseAuthError &) const = default;
};

// One JSON scalar as the backend sent it: text, integer, fraction or Boolean; anything else
// is the empty text.
struct AnyDecodable {
    QVariant value;
    static AnyDecodable fromJson(const QJsonValue &json);
    bool operator==(const AnyDecodable &) const = default;
};

struct SupabaseAuthUser {
    QString id;
    std::optional<QString> email;
    std::optional<QString> phone;
    std::optional<QMap<QString, AnyDecodable>> user_metadata;
    std::optional<QMap<QString, AnyDecodable>> app_metadata;

    static std::optional<SupabaseAuthUser> fromJson(const QJsonValue &json);
};

struct SupabaseTokenResponse {
    QString access_token;
    QString refresh_token;
    qint64 expires_in = 0;
    QString token_type;
    SupabaseAuthUser user;

    static std::optional<SupabaseTokenResponse> fromJson(const QJsonValue &json);
};

struct OBREUserRow {
    QString id;
    std::optional<QString> email;
    std::optional<QString> display_name;
    std::optional<QString> avatar_url;
    QString status;
    QDateTime created_at;
    QDateTime updated_at;

    static std::optional<OBREUserRow> fromJson(const QJsonValue &json);
};

struct OrganizationRow {
    QString id;
    QString slug;
    QString display_name;
    std::optional<QString> primary_domain;
    QString status;
    QDateTime created_at;
    QDateTime updated_at;

    static std::optional<OrganizationRow> fromJson(const QJsonValue &json);
};

struct MembershipWithOrgRow {
    QString id;
    QString organization_id;
    QString user_id;
    QString role;
    QString source;
    QString status;
    QDateTime joined_at;
    QDateTime updated_at;
    std::optional<OrganizationRow> organizations;

    static std::optional<MembershipWithOrgRow> fromJson(const QJsonValue &json);
};

// Decodes a JSON array of rows; one bad row fails the whole list.
template <class Row>
std::optional<QList<Row>> decodeRows(const QJsonValue &json);

// The backend's timestamps: RFC 3339 with or without a fraction of a second, zone Z or
// +hh:mm. Anything else (a space for the T, no zone) gives nothing.
std::optional<QDateTime> parseBackendTimestamp(const QString &text);

// Describes a response body without its values: "<empty>", "<not-json>", "<array>" or the
// sorted top-level keys of an object.
QStringList responseKeySummary(const QByteArray &body);

// The code and message of a failed request's body ("code" else "error", "msg" else
// "error_description"); both absent when the body is not an object of texts.
struct ErrorDetails {
    std::optional<QString> code;
    std::optional<QString> message;
};
ErrorDetails readErrorBody(const QByteArray &body);

} // namespace obre
