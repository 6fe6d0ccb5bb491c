/*
 * Converts audit events to and from JSON, and maps their enums to stored texts, display names,
 * icons and colours through constant tables. Writing has two routes: toJson builds a JSON object,
 * while toJsonLine writes the compact bytes by hand. Reading has one: fromJsonLine parses the
 * bytes and hands the object to fromJson, which refuses the whole event at the first field that
 * does not fit. A stored field added to the event therefore has to go into both writers and into
 * fromJson.
 */
#include "AuditEvent.h"

#include "core/EnumTable.h"
#include "platform/HashFields.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QTimeZone>

#include <array>

namespace obre {

namespace {
using C = AuditCategory;
using T = AuditTargetType;

// The first text is the stored form, which toRaw writes and fromRaw reads back: changing one makes
// events already stored under it unreadable. The second text is for display and may change freely.
// The order has to be that of the enum, because categoryLooks is indexed by the enum's value.
constexpr EnumTable categories{std::array{
    EnumEntry{C::session, "session", "Session"},
    EnumEntry{C::terminal, "terminal", "Terminal"},
    EnumEntry{C::sftp, "sftp", "SFTP"},
    EnumEntry{C::tunnel, "tunnel", "Tunnel"},
    EnumEntry{C::web, "web", "Web"},
    EnumEntry{C::monitoring, "monitoring", "Monitoring"},
    EnumEntry{C::healthCheck, "healthCheck", "Health"},
    EnumEntry{C::issues, "issues", "Issues"},
    EnumEntry{C::runbook, "runbook", "Runbook"},
    EnumEntry{C::security, "security", "Security"},
    EnumEntry{C::importFlow, "importFlow", "Import"},
    EnumEntry{C::settings, "settings", "Settings"},
    EnumEntry{C::splitView, "splitView", "Split View"},
    EnumEntry{C::system, "system", "System"},
    EnumEntry{C::kubernetes, "kubernetes", "Kubernetes"},
    EnumEntry{C::rdp, "rdp", "RDP"},
}};

// Icon and colour of each category, in the order of the table above.
struct CategoryLook {
    const char *icon;
    const char *color; // nullptr: neutral grey
};
// Rows do not name their category; position alone links them, from session in row 0 to rdp in row
// 15. A forgotten row at the end still compiles, since the array fills up with null pointers.
constexpr std::array<CategoryLook, categories.size()> categoryLooks{{
    {"server.rack", "#64B5F6"},
    {"terminal", "#4ADE80"},
    {"folder.fill", "#FB923C"},
    {"arrow.left.arrow.right", "#22D3EE"},
    {"globe", "#34C759"},
    {"chart.bar.xaxis", "#64B5F6"},
    {"heart.text.square", "#4ADE80"},
    {"exclamationmark.triangle.fill", "#F59E0B"},
    {"gearshape.arrow.trianglehead.2.clockwise.rotate.90", "#818CF8"},
    {"lock.shield.fill", "#F87171"},
    {"arrow.down.doc.fill", "#818CF8"},
    {"gear", nullptr},
    {"rectangle.split.2x1", nullptr},
    {"macmini.fill", nullptr},
    {"square.3.layers.3d", "#38BDF8"},
    {"pc", "#60A5FA"},
}};

constexpr EnumTable targetTypes{std::array{
    EnumEntry{T::session, "session", "Session"},
    EnumEntry{T::host, "host", "Host"},
    EnumEntry{T::tunnel, "tunnel", "Tunnel"},
    EnumEntry{T::file, "file", "File"},
    EnumEntry{T::tab, "tab", "Tab"},
    EnumEntry{T::webTab, "webTab", "Web Tab"},
    EnumEntry{T::runbook, "runbook", "Runbook"},
    EnumEntry{T::issue, "issue", "Issue"},
    EnumEntry{T::preset, "preset", "Preset"},
    EnumEntry{T::monitoringTarget, "monitoringTarget", "Monitor"},
    EnumEntry{T::system, "system", "System"},
}};

constexpr EnumTable severities{std::array{
    EnumEntry{AuditSeverity::debug, "debug", "Debug"},
    EnumEntry{AuditSeverity::info, "info", "Info"},
    EnumEntry{AuditSeverity::warning, "warning", "Warning"},
    EnumEntry{AuditSeverity::critical, "critical", "Critical"},
}};

// Results carry a stored text only; there is no display name for them.
constexpr EnumTable results{std::array{
    EnumEntry{AuditResult::success, "success"},
    EnumEntry{AuditResult::failure, "failure"},
    EnumEntry{AuditResult::cancelled, "cancelled"},
    EnumEntry{AuditResult::denied, "denied"},
    EnumEntry{AuditResult::started, "started"},
}};

// Stops the build when the table and the enum drift apart. With 16 entries rdp must have the value
// 15, so a category left out before it is caught. A category put after rdp in the table needs its
// name here instead.
static_assert(categories.inDeclarationOrder() && std::size_t(C::rdp) + 1 == categories.size());

template<typename Table>
auto listOf(const Table &table)
{
    const auto values = table.values();
    return QList(values.begin(), values.end());
}

// Reads s[from] up to s[from + count - 1] without looking at the length, so the caller has to
// check that first. Only the digits 0 to 9 pass, not those of other scripts.
bool isDigits(const QString &s, int from, int count)
{
    for (int i = from; i < from + count; ++i)
        if (s[i] < u'0' || s[i] > u'9')
            return false;
    return true;
}

// Optional fields: absent or null is nothing; any other non-text value fails the whole event.
bool readOptionalString(const QJsonObject &o, const char *key, std::optional<QString> &out)
{
    const QJsonValue v = o.value(QLatin1String(key));
    // True means "nothing wrong", not "found": out stays as it was when the field is absent.
    if (v.isUndefined() || v.isNull())
        return true;
    if (!v.isString())
        return false;
    out = v.toString();
    return true;
}

std::optional<QUuid> parseUuid(const QJsonValue &v)
{
    if (!v.isString())
        return std::nullopt;
    const QString text = v.toString();
    // The bare form with dashes has 36 characters. QUuid would also read the form in braces, which
    // has 38 and is refused here.
    if (text.size() != 36)
        return std::nullopt;
    const QUuid uuid = QUuid::fromString(text);
    // QUuid answers unreadable text with the null UUID, so a null result counts only when the text
    // spells it out.
    if (uuid.isNull() && text != QLatin1String("00000000-0000-0000-0000-000000000000"))
        return std::nullopt;
    return uuid;
}
} // namespace

QString toRaw(AuditCategory value)
{
    return categories.toRaw(value);
}
QString toRaw(AuditSeverity value)
{
    return severities.toRaw(value);
}
QString toRaw(AuditResult value)
{
    return results.toRaw(value);
}
QString toRaw(AuditTargetType value)
{
    return targetTypes.toRaw(value);
}

// A text that is not in the table gives nothing, and fromJson then refuses the event.
std::optional<AuditCategory> auditCategoryFromRaw(const QString &raw)
{
    return categories.fromRaw(raw);
}
std::optional<AuditSeverity> auditSeverityFromRaw(const QString &raw)
{
    return severities.fromRaw(raw);
}
std::optional<AuditResult> auditResultFromRaw(const QString &raw)
{
    return results.fromRaw(raw);
}
std::optional<AuditTargetType> auditTargetTypeFromRaw(const QString &raw)
{
    return targetTypes.fromRaw(raw);
}

QList<AuditCategory> allAuditCategories()
{
    return listOf(categories);
}
QList<AuditSeverity> allAuditSeverities()
{
    return listOf(severities);
}
QList<AuditResult> allAuditResults()
{
    return listOf(results);
}
QList<AuditTargetType> allAuditTargetTypes()
{
    return listOf(targetTypes);
}

QString displayName(AuditCategory category)
{
    return categories.displayName(category);
}
QString iconName(AuditCategory category)
{
    // The value is used as an index without a bounds check, relying on the order that the
    // static_assert above enforces.
    return QLatin1StringView(categoryLooks[std::size_t(category)].icon);
}

QColor color(AuditCategory category)
{
    const char *hex = categoryLooks[std::size_t(category)].color;
    return hex ? QColor::fromString(QLatin1StringView(hex)) : neutralGrey();
}

QColor neutralGrey()
{
    return QColor(0x6E, 0x6E, 0x6E);
}

QString displayName(AuditTargetType type)
{
    return targetTypes.displayName(type);
}

QString displayName(AuditSeverity severity)
{
    return severities.displayName(severity);
}

QString AuditEvent::formatTimestamp(const QDateTime &time)
{
    // Whole seconds in UTC: milliseconds are lost, so an event read back may differ from the one
    // written. Years of four digits give the 20 characters that parseTimestamp asks for.
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z');
}

std::optional<QDateTime> AuditEvent::parseTimestamp(const QString &s)
{
    // Exactly yyyy-MM-ddTHH:mm:ssZ.
    if (s.size() != 20 || s[4] != u'-' || s[7] != u'-' || s[10] != u'T' || s[13] != u':' || s[16] != u':'
        || s[19] != u'Z' || !isDigits(s, 0, 4) || !isDigits(s, 5, 2) || !isDigits(s, 8, 2) || !isDigits(s, 11, 2)
        || !isDigits(s, 14, 2) || !isDigits(s, 17, 2))
        return std::nullopt;
    const QDate date(s.mid(0, 4).toInt(), s.mid(5, 2).toInt(), s.mid(8, 2).toInt());
    const QTime time(s.mid(11, 2).toInt(), s.mid(14, 2).toInt(), s.mid(17, 2).toInt());
    // The shape alone lets through a 30 February or an hour of 25; they are refused here, as is a
    // leap second written as 60.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

size_t qHash(const AuditEvent &e, size_t seed)
{
    // Equal events must give equal hashes, so a field that equality ignores must not be added
    // here.
    return hashing::Fields(seed)
        .add(e.id)
        .add(e.timestamp)
        .add(e.macUsername)
        .add(e.fullUserName)
        .add(e.machineName)
        .add(e.category)
        .add(e.action)
        .add(e.severity)
        .add(e.targetType)
        .add(e.targetId)
        .add(e.targetName)
        .add(e.environment)
        .add(e.tabKind)
        .add(e.sidebarSection)
        .add(e.message)
        .add(e.details)
        .add(e.result)
        .add(e.errorMessage)
        .add(e.redacted)
        .value();
}

QString AuditEvent::formatUuid(const QUuid &uuid)
{
    // QUuid writes small letters, hence the change to capitals; parseUuid reads either.
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

QJsonObject AuditEvent::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), formatUuid(id));
    o.insert(QStringLiteral("timestamp"), formatTimestamp(timestamp));
    o.insert(QStringLiteral("macUsername"), macUsername);
    // An unset optional field is left out, not written as null; fromJson takes both as unset.
    if (fullUserName)
        o.insert(QStringLiteral("fullUserName"), *fullUserName);
    if (machineName)
        o.insert(QStringLiteral("machineName"), *machineName);
    o.insert(QStringLiteral("category"), toRaw(category));
    o.insert(QStringLiteral("action"), action);
    o.insert(QStringLiteral("severity"), toRaw(severity));
    if (targetType)
        o.insert(QStringLiteral("targetType"), toRaw(*targetType));
    if (targetId)
        o.insert(QStringLiteral("targetId"), formatUuid(*targetId));
    if (targetName)
        o.insert(QStringLiteral("targetName"), *targetName);
    if (environment)
        o.insert(QStringLiteral("environment"), *environment);
    if (tabKind)
        o.insert(QStringLiteral("tabKind"), *tabKind);
    if (sidebarSection)
        o.insert(QStringLiteral("sidebarSection"), *sidebarSection);
    o.insert(QStringLiteral("message"), message);
    QJsonObject d;
    for (auto it = details.cbegin(); it != details.cend(); ++it)
        d.insert(it.key(), it.value());
    // Written even when empty, because fromJson refuses an event without a details object.
    o.insert(QStringLiteral("details"), d);
    o.insert(QStringLiteral("result"), toRaw(result));
    if (errorMessage)
        o.insert(QStringLiteral("errorMessage"), *errorMessage);
    o.insert(QStringLiteral("redacted"), redacted);
    return o;
}

std::optional<AuditEvent> AuditEvent::fromJson(const QJsonValue &json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject o = json.toObject();
    // Filled step by step, but handed out only at the end, so a caller does not get a half-read
    // event. Keys that are not asked for below are ignored.
    AuditEvent e;

    const auto id = parseUuid(o.value(QStringLiteral("id")));
    if (!id)
        return std::nullopt;
    e.id = *id;

    const QJsonValue ts = o.value(QStringLiteral("timestamp"));
    if (!ts.isString())
        return std::nullopt;
    const auto time = parseTimestamp(ts.toString());
    if (!time)
        return std::nullopt;
    e.timestamp = *time;

    const QJsonValue user = o.value(QStringLiteral("macUsername")), action = o.value(QStringLiteral("action")),
                     message = o.value(QStringLiteral("message"));
    // A missing field is not a string either, so this also refuses an event that lacks one. An
    // empty text passes.
    if (!user.isString() || !action.isString() || !message.isString())
        return std::nullopt;
    e.macUsername = user.toString();
    e.action = action.toString();
    e.message = message.toString();

    const QJsonValue category = o.value(QStringLiteral("category")), severity = o.value(QStringLiteral("severity")),
                     result = o.value(QStringLiteral("result"));
    if (!category.isString() || !severity.isString() || !result.isString())
        return std::nullopt;
    const auto c = auditCategoryFromRaw(category.toString());
    const auto s = auditSeverityFromRaw(severity.toString());
    const auto r = auditResultFromRaw(result.toString());
    // One unknown name is enough to refuse the event; there is no fallback value.
    if (!c || !s || !r)
        return std::nullopt;
    e.category = *c;
    e.severity = *s;
    e.result = *r;

    const QJsonValue details = o.value(QStringLiteral("details"));
    if (!details.isObject())
        return std::nullopt;
    const QJsonObject d = details.toObject();
    for (auto it = d.begin(); it != d.end(); ++it) {
        // Values are not converted: a detail of "22" is taken, the number 22 refuses the whole
        // event.
        if (!it.value().isString())
            return std::nullopt;
        e.details.insert(it.key(), it.value().toString());
    }

    const QJsonValue redacted = o.value(QStringLiteral("redacted"));
    // Required as a true boolean; a missing flag is not read as false.
    if (!redacted.isBool())
        return std::nullopt;
    e.redacted = redacted.toBool();

    if (!readOptionalString(o, "fullUserName", e.fullUserName) || !readOptionalString(o, "machineName", e.machineName)
        || !readOptionalString(o, "targetName", e.targetName) || !readOptionalString(o, "environment", e.environment)
        || !readOptionalString(o, "tabKind", e.tabKind) || !readOptionalString(o, "sidebarSection", e.sidebarSection)
        || !readOptionalString(o, "errorMessage", e.errorMessage))
        return std::nullopt;

    std::optional<QString> targetType;
    if (!readOptionalString(o, "targetType", targetType))
        return std::nullopt;
    // Absent leaves the type unset, while a name that is present but unknown refuses the event.
    if (targetType) {
        e.targetType = auditTargetTypeFromRaw(*targetType);
        if (!e.targetType)
            return std::nullopt;
    }
    const QJsonValue targetId = o.value(QStringLiteral("targetId"));
    // The same rule as for optional texts: absent or null is unset, and anything else has to be a
    // readable UUID.
    if (!targetId.isUndefined() && !targetId.isNull()) {
        e.targetId = parseUuid(targetId);
        if (!e.targetId)
            return std::nullopt;
    }
    return e;
}

namespace {
// Compact JSON text, written directly: the file's hot path.
void appendJsonString(QByteArray &out, const QString &text)
{
    out += '"';
    // Going byte by byte works because UTF-8 builds characters beyond ASCII from bytes of 0x80 and
    // up, which cannot be mistaken for a quote, a backslash or a control character.
    const QByteArray utf8 = text.toUtf8();
    for (const char c : utf8) {
        // Plain char may be signed; those high bytes would then be negative and pass the test for
        // less than 0x20 below.
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            if (u < 0x20) {
                static constexpr char hex[] = "0123456789abcdef";
                out += "\\u00";
                out += hex[u >> 4];
                out += hex[u & 0xf];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

void appendKey(QByteArray &out, const char *key)
{
    // More than the opening brace in the buffer means that a field came before. This holds only
    // while the buffer starts with that brace. The key is written without escaping, so it has to
    // be plain text.
    if (out.size() > 1)
        out += ',';
    out += '"';
    out += key;
    out += "\":";
}

void appendField(QByteArray &out, const char *key, const QString &value)
{
    appendKey(out, key);
    appendJsonString(out, value);
}

void appendField(QByteArray &out, const char *key, const std::optional<QString> &value)
{
    // An unset value adds nothing, not even a comma, because the comma is written along with the
    // key.
    if (value)
        appendField(out, key, *value);
}
} // namespace

QByteArray AuditEvent::toJsonLine() const
{
    // Keys in sorted order, as the JSON document writer would put them.
    QByteArray out;
    // A starting size to avoid regrowing, not a limit; a longer line still fits.
    out.reserve(384 + message.size() * 2);
    out += '{';
    appendField(out, "action", action);
    appendField(out, "category", toRaw(category));
    appendKey(out, "details");
    out += '{';
    // The inner object keeps its own comma flag: appendKey looks at the whole buffer and would put
    // a comma before the first detail. Detail keys are also data, so they need the escaping that
    // appendKey leaves out.
    bool first = true;
    for (auto it = details.cbegin(); it != details.cend(); ++it) {
        if (!first)
            out += ',';
        first = false;
        appendJsonString(out, it.key());
        out += ':';
        appendJsonString(out, it.value());
    }
    out += '}';
    appendField(out, "environment", environment);
    appendField(out, "errorMessage", errorMessage);
    appendField(out, "fullUserName", fullUserName);
    appendField(out, "id", formatUuid(id));
    appendField(out, "macUsername", macUsername);
    appendField(out, "machineName", machineName);
    appendField(out, "message", message);
    appendKey(out, "redacted");
    out += redacted ? "true" : "false";
    appendField(out, "result", toRaw(result));
    appendField(out, "severity", toRaw(severity));
    appendField(out, "sidebarSection", sidebarSection);
    appendField(out, "tabKind", tabKind);
    // The id and the type have to be turned into text first, so they are tested here and not by
    // the optional overload.
    if (targetId)
        appendField(out, "targetId", formatUuid(*targetId));
    appendField(out, "targetName", targetName);
    if (targetType)
        appendField(out, "targetType", toRaw(*targetType));
    appendField(out, "timestamp", formatTimestamp(timestamp));
    out += '}';
    return out;
}

std::optional<AuditEvent> AuditEvent::fromJsonLine(QByteArrayView line)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(line.toByteArray(), &error);
    // A line cut off midway is a parse error, and a top-level array is no object; both give
    // nothing, just as a bad field does in fromJson.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return fromJson(doc.object());
}

} // namespace obre
