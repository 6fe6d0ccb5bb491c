/*
 * Builds the bytes of one log record from an audit event and its options, then prefixes them with
 * their length for a stream. format derives the priority from the event's result and severity,
 * writes the space-separated header, appends the output of structuredData and ends with the
 * free-text message. Header fields and parameter names are filtered down to printable ASCII, while
 * parameter values keep their characters and are escaped instead. frame comes last, on the
 * finished bytes, because its count covers everything before it in the chain.
 */
#include "SyslogFormatter.h"

#include "AuditEvent.h"

#include <QCoreApplication>
#include <QTimeZone>

#include <utility>
#include <vector>

namespace obre::SyslogFormatter {

namespace {

// Characters outside 33 to 126, or refused by the predicate, are dropped rather than replaced, so
// "web 01" becomes "web01". Space is among them because it separates header fields.
QString printableAscii(const QString &text, int maxLength, bool (*allowed)(char16_t))
{
    QString out;
    out.reserve(qMin<qsizetype>(text.size(), maxLength));
    for (const QChar c : text) {
        // The limit counts kept characters, not input characters: dropped ones use up no room.
        if (out.size() >= maxLength)
            break;
        const char16_t u = c.unicode();
        if (u >= 33 && u <= 126 && allowed(u))
            out.append(c);
    }
    // A lone "-" is the protocol's nil value; an empty field would leave two spaces in a row and
    // break the header.
    return out.isEmpty() ? QStringLiteral("-") : out;
}

QString uuidText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// PRI is facility times 8 plus severity: facility 16 with severity 6 gives 134.
qint64 priority(qint64 facility, int severity)
{
    qint64 scaled = 0;
    qint64 pri = 0;
    // A facility so large that the PRI would overflow falls back to local0.
    if (__builtin_mul_overflow(facility, qint64(8), &scaled) || __builtin_add_overflow(scaled, qint64(severity), &pri))
        return 16 * 8 + severity;
    return pri;
}

} // namespace

// Acts as an allowlist: structuredData looks up these keys alone, so a detail under another key is
// left out. Adding a key here sends its value to the collector.
const QStringList &forwardedDetailKeys()
{
    using namespace Qt::StringLiterals;
    // Built and sorted once, on first use; later calls return a reference to the same list.
    static const QStringList keys = [] {
        QStringList list{u"approver"_s,
                         u"attempt"_s,
                         u"changeId"_s,
                         u"changeName"_s,
                         u"changeState"_s,
                         u"cluster"_s,
                         u"container"_s,
                         u"context"_s,
                         u"correlationId"_s,
                         u"decision"_s,
                         u"direction"_s,
                         u"domain"_s,
                         u"duration"_s,
                         u"envPolicy"_s,
                         u"envsDev"_s,
                         u"envsProd"_s,
                         u"envsStaging"_s,
                         u"envsUnenv"_s,
                         u"estConfidence"_s,
                         u"estDurationMs"_s,
                         u"executionId"_s,
                         u"exitCode"_s,
                         u"filename"_s,
                         u"finalStatus"_s,
                         u"gitCommit"_s,
                         u"host"_s,
                         u"kind"_s,
                         u"localPort"_s,
                         u"matchedEnvs"_s,
                         u"maxAttempts"_s,
                         u"name"_s,
                         u"namespace"_s,
                         u"outcome"_s,
                         u"pod"_s,
                         u"port"_s,
                         u"priorRuns"_s,
                         u"protocol"_s,
                         u"reason"_s,
                         u"remotePort"_s,
                         u"remoteUser"_s,
                         u"replicas"_s,
                         u"requiresApproval"_s,
                         u"resolution"_s,
                         u"resource"_s,
                         u"risk"_s,
                         u"runPolicy"_s,
                         u"runbook"_s,
                         u"runbookName"_s,
                         u"runbookProjectId"_s,
                         u"runtime"_s,
                         u"selfApproved"_s,
                         u"sessionId"_s,
                         u"status"_s,
                         u"step"_s,
                         u"stepId"_s,
                         u"stepIndex"_s,
                         u"stepTargetId"_s,
                         u"stepTargetName"_s,
                         u"stepTitle"_s,
                         u"steps"_s,
                         u"steps_cancelled"_s,
                         u"steps_failed"_s,
                         u"steps_ok"_s,
                         u"steps_skipped"_s,
                         u"targetHost"_s,
                         u"targets"_s,
                         u"trigger"_s,
                         u"vaultPath"_s};
        // Written in code-point order whatever order the list above is kept in.
        std::sort(list.begin(), list.end(),
                  [](const QString &a, const QString &b) { return QString::compare(a, b, Qt::CaseSensitive) < 0; });
        return list;
    }();
    return keys;
}

// Failure, denial and cancellation override the event's own severity: a debug event that failed
// gives 3, and a critical one that was denied gives 4, not 2.
int syslogSeverity(const AuditEvent &event)
{
    switch (event.result) {
    case AuditResult::failure:
        return 3;
    case AuditResult::denied:
        return 4;
    case AuditResult::cancelled:
        return 5;
    case AuditResult::success:
    case AuditResult::started:
        break;
    }
    // Reached for success and started, which say nothing about urgency by themselves.
    switch (event.severity) {
    case AuditSeverity::debug:
        return 7;
    case AuditSeverity::info:
        return 6;
    case AuditSeverity::warning:
        return 4;
    case AuditSeverity::critical:
        return 2;
    }
    // Covers a severity value outside the four cases, which is treated as informational.
    return 6;
}

QString headerField(const QString &text, int maxLength)
{
    return printableAscii(text, maxLength, [](char16_t) { return true; });
}

// Besides the usual filter, drops the three characters that would end a name, a quoted value or an
// element early.
QString sdName(const QString &text)
{
    return printableAscii(text, 32, [](char16_t u) { return u != '=' && u != ']' && u != '"'; });
}

// A backslash goes before each backslash, quote and closing bracket, so a"b] becomes a\"b\].
// Everything else passes unchanged, including line breaks and non-ASCII text.
QString escapeParamValue(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (c == u'\\' || c == u'"' || c == u']')
            out.append(u'\\');
        out.append(c);
    }
    return out;
}

// Returns one element with the event's fields and the allowed details, plus a second one when an
// organization is set.
QString structuredData(const AuditEvent &event, const Options &options)
{
    // An SD-ID without "@<enterprise number>" is reserved for names IANA registers, so without
    // a number there is no element at all. (A collector that drops repeats needs the number.)
    if (options.enterpriseId.isEmpty())
        return QStringLiteral("-");

    // A vector keeps the order of insertion, so the fixed fields come first and the details follow
    // in the order of the key list.
    std::vector<std::pair<QString, QString>> params;
    params.emplace_back(QStringLiteral("eventId"), uuidText(event.id));
    params.emplace_back(QStringLiteral("category"), toRaw(event.category));
    params.emplace_back(QStringLiteral("action"), event.action);
    params.emplace_back(QStringLiteral("result"), toRaw(event.result));
    params.emplace_back(QStringLiteral("severity"), toRaw(event.severity));
    params.emplace_back(QStringLiteral("user"), event.macUsername);
    // Optional fields that are absent or empty are left out, unlike user above, which is written
    // even when empty.
    if (event.fullUserName && !event.fullUserName->isEmpty())
        params.emplace_back(QStringLiteral("userFull"), *event.fullUserName);
    if (event.targetType)
        params.emplace_back(QStringLiteral("targetType"), toRaw(*event.targetType));
    if (event.targetName && !event.targetName->isEmpty())
        params.emplace_back(QStringLiteral("target"), *event.targetName);
    if (event.targetId)
        params.emplace_back(QStringLiteral("targetId"), uuidText(*event.targetId));
    if (event.environment && !event.environment->isEmpty())
        params.emplace_back(QStringLiteral("environment"), *event.environment);
    params.emplace_back(QStringLiteral("redacted"), event.redacted ? QStringLiteral("true") : QStringLiteral("false"));
    for (const QString &key : forwardedDetailKeys()) {
        const auto it = event.details.constFind(key);
        // A missing key and an empty value are treated alike: no parameter is written.
        if (it != event.details.constEnd() && !it.value().isEmpty())
            params.emplace_back(key, it.value());
    }

    QString sd = QStringLiteral("[obre@") + options.enterpriseId;
    for (const auto &[name, value] : params)
        sd += u' ' + sdName(name) + QStringLiteral("=\"") + escapeParamValue(value) + u'"';
    sd += u']';
    // The second element follows the first without a space, since a space would end the structured
    // data and turn the rest into message text.
    if (options.organization && !options.organization->isEmpty())
        sd += QStringLiteral("[obreMeta@") + options.enterpriseId + QStringLiteral(" org=\"")
            + escapeParamValue(*options.organization) + QStringLiteral("\"]");
    return sd;
}

QByteArray format(const AuditEvent &event, const Options &options)
{
    // RFC 3339 has four-digit years only; outside them the timestamp is nil.
    const QDateTime utc = event.timestamp.toTimeZone(QTimeZone::utc());
    // The year is checked after the conversion to UTC, which can move it: late on 31 December 9999
    // in a zone west of UTC is already year 10000 and gives "-".
    const int year = utc.date().year();
    const QString timestamp = utc.isValid() && year >= 1 && year <= 9999
        ? utc.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"))
        : QStringLiteral("-");
    // An option that is set wins even when it is an empty string; headerField then turns it into
    // "-".
    const QString host = options.hostname ? *options.hostname : event.machineName.value_or(QString());
    const QString procId = options.procId ? *options.procId : QString::number(QCoreApplication::applicationPid());

    // The "1" after the priority is the protocol version. The action serves as message identifier,
    // cut to 32 characters here but written in full as a parameter.
    QString text = u'<' + QString::number(priority(options.facility, syslogSeverity(event))) + QStringLiteral(">1 ")
        + timestamp + u' ' + headerField(host, 255) + u' ' + headerField(options.appName, 48) + u' '
        + headerField(procId, 128) + u' ' + headerField(event.action, 32) + u' ' + structuredData(event, options);
    QByteArray bytes = text.toUtf8();
    // An empty message adds neither the separating space nor the byte order mark, so the record
    // ends with the structured data.
    if (!event.message.isEmpty()) {
        bytes += ' ';
        if (options.includeBOM)
            bytes += "\xEF\xBB\xBF";
        bytes += event.message.toUtf8();
    }
    return bytes;
}

// The count is in bytes, without the space after it: "hello" becomes "5 hello", and an "é" in
// UTF-8 counts as 2. The receiver finds the end by this number, so line breaks inside a message do
// no harm.
QByteArray frame(const QByteArray &message)
{
    return QByteArray::number(message.size()) + ' ' + message;
}

} // namespace obre::SyslogFormatter
