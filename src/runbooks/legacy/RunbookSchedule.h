#pragma once

#include "runbooks/legacy/RunbookDefinition.h"

#include <QMap>
#include <QTimeZone>

namespace obre {

enum class RunbookNotifyPolicy { never, onFailure, onWarningOrFailure, always };
inline constexpr EnumTable runbookNotifyPolicies{std::array{
    EnumEntry{RunbookNotifyPolicy::never, "never"},
    EnumEntry{RunbookNotifyPolicy::onFailure, "onFailure"},
    EnumEntry{RunbookNotifyPolicy::onWarningOrFailure, "onWarningOrFailure"},
    EnumEntry{RunbookNotifyPolicy::always, "always"},
}};

// When a schedule fires.
struct RunbookScheduleRule {
    enum class Kind { intervalMinutes, hourly, daily, weekly, onAppLaunch };

    Kind kind = Kind::hourly;
    qint64 minutes = 0; // intervalMinutes
    qint64 weekday = 0; // weekly: 0 Sunday … 6 Saturday
    qint64 hour = 0;    // daily, weekly
    qint64 minute = 0;  // daily, weekly

    static RunbookScheduleRule interval(qint64 minutes) { return {Kind::intervalMinutes, minutes, 0, 0, 0}; }
    static RunbookScheduleRule hourlyRule() { return {Kind::hourly, 0, 0, 0, 0}; }
    static RunbookScheduleRule daily(qint64 hour, qint64 minute) { return {Kind::daily, 0, 0, hour, minute}; }
    static RunbookScheduleRule weekly(qint64 weekday, qint64 hour, qint64 minute)
    {
        return {Kind::weekly, 0, weekday, hour, minute};
    }
    static RunbookScheduleRule onAppLaunch() { return {Kind::onAppLaunch, 0, 0, 0, 0}; }

    // The next run after `reference`, in `zone` (the user's own by default); nothing for
    // onAppLaunch or a time the calendar cannot form.
    std::optional<QDateTime> nextRunDate(const QDateTime &reference, const QTimeZone &zone = QTimeZone::systemTimeZone()) const;

    // Same case and equal values of that case.
    bool operator==(const RunbookScheduleRule &other) const;
    static RunbookScheduleRule read(json::ObjectReader &r);
    QJsonObject toJson() const;
};

struct RunbookSchedule {
    QUuid id = QUuid::createUuid();
    QUuid runbookId;
    QString runbookName;
    RunbookTargetType targetType = RunbookTargetType::global;
    std::optional<QUuid> targetId;
    QString targetName;
    QString name;
    bool isEnabled = true;
    RunbookScheduleRule schedule;
    QMap<QString, QString> parameters;
    std::optional<QDateTime> lastRunAt;
    std::optional<QDateTime> nextRunAt;
    std::optional<RunbookRunStatus> lastStatus;
    RunbookNotifyPolicy notifyOn = RunbookNotifyPolicy::never;

    bool operator==(const RunbookSchedule &) const = default;
    static RunbookSchedule read(json::ObjectReader &r);
    QJsonObject toJson() const;
};

struct RunbookCommandResult {
    QUuid id = QUuid::createUuid();
    QString commandTitle;
    QString command;
    std::optional<QString> stdOut; // "stdout"
    std::optional<QString> stdErr; // "stderr"
    std::optional<qint64> exitCode;
    RunbookStepStatus status = RunbookStepStatus::pending;
    std::optional<qint64> durationMs;

    bool operator==(const RunbookCommandResult &) const = default;
    static RunbookCommandResult read(json::ObjectReader &r);
    QJsonObject toJson() const;
};

struct RunbookStepResult {
    QUuid id = QUuid::createUuid();
    QUuid stepId;
    QString title;
    QDateTime startedAt = QDateTime::currentDateTimeUtc();
    std::optional<QDateTime> endedAt;
    RunbookStepStatus status = RunbookStepStatus::pending;
    std::optional<QString> output;
    std::optional<QString> error;
    std::optional<qint64> exitCode;
    std::optional<qint64> durationMs;
    std::optional<QString> parsedSummary;
    QList<RunbookCommandResult> subResults;

    bool operator==(const RunbookStepResult &) const = default;
    static RunbookStepResult read(json::ObjectReader &r);
    QJsonObject toJson() const;
};

struct RunbookRun {
    QUuid id = QUuid::createUuid();
    QUuid runbookId;
    QString runbookName;
    RunbookTargetType targetType = RunbookTargetType::global;
    std::optional<QUuid> targetId;
    QString targetName;
    QDateTime startedAt = QDateTime::currentDateTimeUtc();
    std::optional<QDateTime> endedAt;
    RunbookRunStatus status = RunbookRunStatus::running;
    QString summary;
    QList<RunbookStepResult> stepResults;
    QMap<QString, QString> parameterValues;
    RunbookTrigger triggeredBy = RunbookTrigger::manual;

    // "Running…", "42s", "62m 5s".
    QString durationText() const;

    bool operator==(const RunbookRun &) const = default;
    static RunbookRun read(json::ObjectReader &r);
    QJsonObject toJson() const;
};

// By all of their fields and carried values, as they compare.
size_t qHash(const RunbookScheduleRule &rule, size_t seed = 0);
size_t qHash(const RunbookSchedule &schedule, size_t seed = 0);
size_t qHash(const RunbookCommandResult &result, size_t seed = 0);
size_t qHash(const RunbookStepResult &result, size_t seed = 0);
size_t qHash(const RunbookRun &run, size_t seed = 0);

} // namespace obre
