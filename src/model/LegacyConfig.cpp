/*
 * Reads a saved document and its sessions from JSON, all or nothing: the first member that is
 * absent or of the wrong kind ends in an error with its path. Within each fromJson() the
 * required() calls share one error and one failed flag; the document's reader hands each session
 * to the session's own.
 */
#include "model/LegacyConfig.h"

#include "model/JsonFields.h"

namespace obre {

namespace {

// Reads a required member with a strict reader, or records where it failed.
template <typename Reader>
auto required(const QJsonObject &object, const char *key, Reader read, json::DecodeError &error, bool &failed)
    -> std::remove_cvref_t<decltype(*read(QJsonValue()))>
{
    using T = std::remove_cvref_t<decltype(*read(QJsonValue()))>;
    // After the first failure each later call only returns an empty value, so the first error is
    // kept and callers can read members in a row with one check at the end.
    if (failed)
        return T{};
    const QString name = QLatin1String(key);
    auto value = strict::member(object, name);
    // A missing key is named in the error itself and not added to the path, which then shows only
    // the enclosing levels.
    if (!value) {
        error = value.error();
        failed = true;
        return T{};
    }
    auto read_ = read(*value);
    if (!read_) {
        error = read_.error();
        // The reader knows only the value, so the member's name is put in front of whatever path
        // it recorded.
        error.at(name);
        failed = true;
        return T{};
    }
    return *read_;
}

} // namespace

std::expected<LegacySessionV1, json::DecodeError> LegacySessionV1::fromJson(const QJsonValue &value)
{
    auto object = strict::object(value);
    if (!object)
        return std::unexpected(object.error());
    const QJsonObject &o = *object;

    json::DecodeError error;
    bool failed = false;
    LegacySessionV1 s;
    const QString idText = required(o, "id", strict::string, error, failed);
    // When the id could not be read, idText is empty; parsing it would replace the real error with
    // one about the UUID.
    if (!failed) {
        auto id = json::uuid(QJsonValue(idText));
        if (!id) {
            error = json::DecodeError::dataCorrupted(
                QStringLiteral("Attempted to decode UUID from invalid UUID string."));
            error.at(QStringLiteral("id"));
            return std::unexpected(error);
        }
        s.id = *id;
    }
    s.name = required(o, "name", strict::string, error, failed);
    s.host = required(o, "host", strict::string, error, failed);
    s.port = required(o, "port", strict::integer, error, failed);
    s.username = required(o, "username", strict::string, error, failed);
    const QString typeText = required(o, "type", strict::string, error, failed);
    // Only a text that was really read is looked up, and an unknown one is an error, not a
    // default.
    if (!failed) {
        auto type = fromRaw<SessionType>(typeText);
        if (!type) {
            error = json::DecodeError::dataCorrupted(
                QStringLiteral("Cannot initialize SessionType from invalid String value %1").arg(typeText));
            error.at(QStringLiteral("type"));
            return std::unexpected(error);
        }
        s.type = *type;
    }
    s.colorHex = required(o, "colorHex", strict::string, error, failed);
    s.group = required(o, "group", strict::string, error, failed);
    s.subgroup = required(o, "subgroup", strict::string, error, failed);
    s.password = required(o, "password", strict::string, error, failed);
    s.isFavorite = required(o, "isFavorite", strict::boolean, error, failed);
    if (failed)
        return std::unexpected(error);
    return s;
}

std::expected<LegacyAppSavedDataV1, json::DecodeError> LegacyAppSavedDataV1::fromJson(const QJsonValue &value)
{
    auto object = strict::object(value);
    if (!object)
        return std::unexpected(object.error());
    const QJsonObject &o = *object;

    json::DecodeError error;
    bool failed = false;
    LegacyAppSavedDataV1 data;
    const QJsonArray sessions = required(o, "sessions", strict::array, error, failed);
    for (qsizetype i = 0; !failed && i < sessions.size(); ++i) {
        auto session = LegacySessionV1::fromJson(sessions.at(i));
        if (!session) {
            error = session.error();
            // Innermost level first, since both calls prepend: a bad name in the second session
            // reads sessions.Index 1.name.
            error.atIndex(i).at(QStringLiteral("sessions"));
            return std::unexpected(error);
        }
        data.sessions << *session;
    }
    data.customLabels = required(o, "customLabels", strict::stringList, error, failed);
    data.customSubgroups = required(o, "customSubgroups", strict::stringListMap, error, failed);
    data.groupColors = required(o, "groupColors", strict::stringMap, error, failed);
    data.subgroupColors = required(o, "subgroupColors", strict::stringMap, error, failed);
    // Covers the array too: if reading "sessions" failed, the loop was skipped and the calls above
    // did nothing.
    if (failed)
        return std::unexpected(error);
    return data;
}

} // namespace obre
