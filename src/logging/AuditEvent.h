#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QColor>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QUuid>

#include <optional>

namespace obre {

enum class AuditCategory {
    session,
    terminal,
    sftp,
    tunnel,
    web,
    monitoring,
    healthCheck,
    issues,
    runbook,
    security,
    importFlow,
    settings,
    splitView,
    system,
    kubernetes,
    rdp,
};

// In order of increasing gravity.
enum class AuditSeverity { debug, info, warning, critical };

enum class AuditResult { success, failure, cancelled, denied, started };

enum class AuditTargetType {
    session,
    host,
    tunnel,
    file,
    tab,
    webTab,
    runbook,
    issue,
    preset,
    monitoringTarget,
    system
};

QString toRaw(AuditCategory value);
QString toRaw(AuditSeverity value);
QString toRaw(AuditResult value);
QString toRaw(AuditTargetType value);
std::optional<AuditCategory> auditCategoryFromRaw(const QString &raw);
std::optional<AuditSeverity> auditSeverityFromRaw(const QString &raw);
std::optional<AuditResult> auditResultFromRaw(const QString &raw);
std::optional<AuditTargetType> auditTargetTypeFromRaw(const QString &raw);
QList<AuditCategory> allAuditCategories();
QList<AuditSeverity> allAuditSeverities();
QList<AuditResult> allAuditResults();
QList<AuditTargetType> allAuditTargetTypes();

QString displayName(AuditCategory category);
// The symbol name of the category's icon (see Symbols::icon).
QString iconName(AuditCategory category);
// Categories without a colour of their own get the application's neutral grey.
QColor color(AuditCategory category);
QString displayName(AuditTargetType type);
// "Debug", "Info", "Warning", "Critical".
QString displayName(AuditSeverity severity);

// The application-wide neutral grey, #6E6E6E.
QColor neutralGrey();

// The record of one user-visible action. Its JSON keys are the field names; absent optional
// fields are left out; dates are UTC ISO 8601 with whole seconds and "Z".
struct AuditEvent {
    QUuid id;
    QDateTime timestamp;
    QString macUsername;
    std::optional<QString> fullUserName;
    std::optional<QString> machineName;
    AuditCategory category = AuditCategory::system;
    QString action;
    AuditSeverity severity = AuditSeverity::info;
    std::optional<AuditTargetType> targetType;
    std::optional<QUuid> targetId;
    std::optional<QString> targetName;
    std::optional<QString> environment;
    std::optional<QString> tabKind;
    std::optional<QString> sidebarSection;
    QString message;
    QMap<QString, QString> details;
    AuditResult result = AuditResult::success;
    std::optional<QString> errorMessage;
    bool redacted = false;

    bool operator==(const AuditEvent &) const = default;

    QJsonObject toJson() const;
    // Nothing when a required key is missing, a value has the wrong type, a vocabulary
    // value is unknown or a date is not in the whole-second "Z" form.
    static std::optional<AuditEvent> fromJson(const QJsonValue &json);

    // One line of the audit log file: compact JSON, no line feed.
    QByteArray toJsonLine() const;
    static std::optional<AuditEvent> fromJsonLine(QByteArrayView line);

    // The date form of every audit JSON writer and reader.
    static QString formatTimestamp(const QDateTime &time);
    static std::optional<QDateTime> parseTimestamp(const QString &text);
    // Upper-case canonical form, 36 characters.
    static QString formatUuid(const QUuid &uuid);
};

// Covers all nineteen fields, as equality does.
size_t qHash(const AuditEvent &event, size_t seed = 0);

} // namespace obre

Q_DECLARE_METATYPE(obre::AuditEvent)
