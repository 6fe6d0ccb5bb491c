#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace obre {

struct AuditEvent;

// Turns one audit event into an RFC 5424 message and frames it for a stream (RFC 6587
// octet counting). Pure functions: no network, no disk, no shared state.
namespace SyslogFormatter {

struct Options {
    QString appName;
    qint64 facility = 16;
    QString enterpriseId;                 // empty: no structured data at all
    std::optional<QString> organization;  // second element "obreMeta@<PEN>"
    std::optional<QString> hostname;      // replaces the event's machine name
    std::optional<QString> procId;        // replaces this process's identifier
    bool includeBOM = false;

    bool operator==(const Options &) const = default;
};

// The detail keys that may leave the machine, in the order they are written.
const QStringList &forwardedDetailKeys();

// The syslog severity (0-7) of an event: the result decides first.
int syslogSeverity(const AuditEvent &event);

QByteArray format(const AuditEvent &event, const Options &options);
QString structuredData(const AuditEvent &event, const Options &options);
QByteArray frame(const QByteArray &message);

QString headerField(const QString &text, int maxLength);
QString sdName(const QString &text);
QString escapeParamValue(const QString &text);

} // namespace SyslogFormatter
} // namespace obre
