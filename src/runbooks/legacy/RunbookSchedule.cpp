/*
 * Works out when a schedule is next due and carries schedules, runs, step results and command
 * results to and from JSON. The records nest: a schedule holds a rule, a run holds step results
 * and those hold command results, so reading or writing the outer one goes through the inner ones.
 * Readers return an object even when decoding fails; the failure is kept in the ObjectReader,
 * which the caller has to check before using the result. Comparison and hashing of rules look at
 * just the values their kind uses, and the two must stay in step.
 */
#include "runbooks/legacy/RunbookSchedule.h"

#include "core/ValueHash.h"
#include "runbooks/model/RunbookCoding.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace obre {

namespace {

// Keep the entries in the order the kinds are declared, because `read()` indexes this table by the
// kind's numeric value. The strings are the keys in stored JSON, so renaming one makes rules saved
// under the old name unreadable.
inline constexpr EnumTable ruleKinds{std::array{
    EnumEntry{RunbookScheduleRule::Kind::intervalMinutes, "intervalMinutes"},
    EnumEntry{RunbookScheduleRule::Kind::hourly, "hourly"},
    EnumEntry{RunbookScheduleRule::Kind::daily, "daily"},
    EnumEntry{RunbookScheduleRule::Kind::weekly, "weekly"},
    EnumEntry{RunbookScheduleRule::Kind::onAppLaunch, "onAppLaunch"},
}};

// Builds a wall-clock time in `zone`; null when the day, the time or the combination of both isn't
// valid.
std::optional<QDateTime> at(const QDate &day, qint64 hour, qint64 minute, const QTimeZone &zone)
{
    const QTime time{int(hour), int(minute)};
    // The upper bounds are tested on the 64-bit values because the cast above can wrap: an hour of
    // 4294967301 narrows to 5, which QTime accepts, but fails `hour > 23`.
    if (!day.isValid() || !time.isValid() || hour > 23 || minute > 59)
        return std::nullopt;
    const QDateTime result(day, time, zone);
    if (!result.isValid())
        return std::nullopt;
    return result;
}

// An empty value leaves its key out altogether instead of writing null.
template<typename T>
void putIfPresent(QJsonObject &o, const char *key, const std::optional<T> &value)
{
    if (value)
        o.insert(QLatin1StringView(key), *value);
}

void putDate(QJsonObject &o, const char *key, const std::optional<QDateTime> &value)
{
    if (value)
        o.insert(QLatin1StringView(key), runbookv1json::dateValue(*value));
}

QJsonArray toArray(const QList<RunbookCommandResult> &list)
{
    return runbookjson::toArray(list);
}

} // namespace

// Null means there is no time to wait for: the rule fires on app launch, or its hour and minute
// don't form a valid time.
std::optional<QDateTime> RunbookScheduleRule::nextRunDate(const QDateTime &reference, const QTimeZone &zone) const
{
    // The calendar day has to be the one in `zone`: 23:30 UTC on Monday is already Tuesday two
    // hours further east.
    const QDateTime local = reference.toTimeZone(zone);
    switch (kind) {
    case Kind::intervalMinutes:
        // Counted as elapsed time from the reference, so the zone plays no part: 90 minutes after
        // 10:00 is 11:30.
        return reference.addSecs(minutes * 60);
    case Kind::hourly:
        return reference.addSecs(3600);
    case Kind::onAppLaunch:
        return std::nullopt;
    case Kind::daily: {
        auto candidate = at(local.date(), hour, minute, zone);
        if (!candidate)
            return std::nullopt;
        // A time equal to the reference counts as passed, otherwise a run at its exact due time
        // would be given that same time again. With a 09:30 rule, 08:00 gives today and 09:30
        // gives tomorrow.
        if (*candidate <= reference) {
            if (auto next = at(local.date().addDays(1), hour, minute, zone))
                return next;
        }
        return candidate;
    }
    case Kind::weekly: {
        // The calendar's numbering: 1 Sunday … 7 Saturday.
        const qint64 today = local.date().dayOfWeek() % 7 + 1;
        // The `+ 1` shows that `weekday` is stored from 0 for Sunday to 6 for Saturday. On a
        // Wednesday `today` is 4, so Friday (5) gives (5 + 1 - 4 + 7) % 7 = 2 days and Monday (1)
        // gives 5. The outer `+ 7) % 7` brings a negative remainder back into 0 to 6.
        qint64 days = ((weekday + 1 - today + 7) % 7 + 7) % 7;
        // The same weekday means a week ahead, even if the hour is still to come today: on Monday
        // at 08:00 a Monday 09:00 rule gives next Monday. The daily case differs, as it can still
        // pick today.
        if (days == 0)
            days = 7;
        return at(local.date().addDays(days), hour, minute, zone);
    }
    }
    return std::nullopt;
}

// Fields the kind doesn't use are ignored, so two hourly rules are equal whatever their `minute`
// holds. A new kind with values of its own needs a case here and in `qHash`.
bool RunbookScheduleRule::operator==(const RunbookScheduleRule &other) const
{
    if (kind != other.kind)
        return false;
    switch (kind) {
    case Kind::intervalMinutes:
        return minutes == other.minutes;
    case Kind::daily:
        return hour == other.hour && minute == other.minute;
    case Kind::weekly:
        return weekday == other.weekday && hour == other.hour && minute == other.minute;
    case Kind::hourly:
    case Kind::onAppLaunch:
        return true;
    }
    return true;
}

// Expects an object whose key names the kind and whose value holds its numbers, such as {"daily":
// {"hour": 9, "minute": 30}}.
RunbookScheduleRule RunbookScheduleRule::read(json::ObjectReader &r)
{
    RunbookScheduleRule rule;
    std::optional<Kind> found;
    int count = 0;
    for (const auto &entry : ruleKinds.entries()) {
        // A kind's key counts as soon as it is there, whatever its value; the shape is checked
        // further down. Keys that name no kind aren't counted, so they don't make a rule invalid.
        if (r.presence(entry.raw) != json::Presence::absent) {
            ++count;
            found = entry.value;
        }
    }
    // No kind, or two at once, is ambiguous and fails the reader. The rule returned then still has
    // its default values.
    if (count != 1) {
        json::DecodeError error;
        error.kind = json::DecodeError::Kind::typeMismatch;
        error.typeName = QStringLiteral("RunbookScheduleRule");
        error.debugDescription = QStringLiteral("Invalid number of keys found, expected one.");
        r.fail(std::move(error));
        return rule;
    }
    rule.kind = *found;
    // Relies on the table order matching the enum, as the position is taken from the kind itself.
    const char *key = ruleKinds.entries()[std::size_t(rule.kind)].raw;
    if (!runbookjson::require(r, key, json::type::object))
        return rule;
    // Only the values the case carries are read: other keys of its object, and any content of
    // the two cases that carry nothing, are ignored whatever their type.
    struct Interval {
        // Optional, so that a missing number can be told from a real 0; `need` below turns the
        // missing one into an error.
        std::optional<qint64> minutes;
        static Interval read(json::ObjectReader &p) { return {p.integer("_0")}; }
    };
    struct TimeOfDay {
        std::optional<qint64> hour, minute;
        static TimeOfDay read(json::ObjectReader &p) { return {p.integer("hour"), p.integer("minute")}; }
    };
    struct Weekly {
        std::optional<qint64> weekday, hour, minute;
        static Weekly read(json::ObjectReader &p)
        {
            return {p.integer("weekday"), p.integer("hour"), p.integer("minute")};
        }
    };
    struct Nothing {
        static Nothing read(json::ObjectReader &) { return {}; }
    };
    // Reports a missing number under the kind's key. The `ok()` test keeps an earlier error, such
    // as a wrong type, from being replaced by "key not found". The 0 it falls back to just lets
    // reading carry on to the end.
    const auto need = [&](const std::optional<qint64> &value, const char *name) {
        if (!value && r.ok())
            r.fail(std::move(json::DecodeError::keyNotFound(QLatin1StringView(name)).at(QLatin1StringView(key))));
        return value.value_or(0);
    };
    switch (rule.kind) {
    case Kind::intervalMinutes:
        if (const auto payload = r.record<Interval>(key))
            rule.minutes = need(payload->minutes, "_0");
        break;
    case Kind::daily:
        if (const auto payload = r.record<TimeOfDay>(key)) {
            rule.hour = need(payload->hour, "hour");
            rule.minute = need(payload->minute, "minute");
        }
        break;
    case Kind::weekly:
        if (const auto payload = r.record<Weekly>(key)) {
            rule.weekday = need(payload->weekday, "weekday");
            rule.hour = need(payload->hour, "hour");
            rule.minute = need(payload->minute, "minute");
        }
        break;
    case Kind::hourly:
    case Kind::onAppLaunch:
        // These kinds still need an object as their value, as in {"hourly": {}}, although nothing
        // in it is used.
        if (!r.record<Nothing>(key))
            return rule;
        break;
    }
    return rule;
}

// Mirrors `read()`: one key for the kind around an object that is empty for hourly and app launch.
QJsonObject RunbookScheduleRule::toJson() const
{
    QJsonObject payload;
    switch (kind) {
    case Kind::intervalMinutes:
        payload.insert(u"_0"_s, minutes);
        break;
    case Kind::weekly:
        payload.insert(u"weekday"_s, weekday);
        // Weekly goes on into the daily case for its hour and minute, so the payload ends up with
        // three numbers.
        [[fallthrough]];
    case Kind::daily:
        payload.insert(u"hour"_s, hour);
        payload.insert(u"minute"_s, minute);
        break;
    case Kind::hourly:
    case Kind::onAppLaunch:
        break;
    }
    return {{ruleKinds.toRaw(kind), payload}};
}

// The target id, both run dates and the last status may be missing and then stay empty.
// `nextRunAt` is taken as stored, not worked out from the rule, so a date already past comes back
// unchanged.
RunbookSchedule RunbookSchedule::read(json::ObjectReader &r)
{
    RunbookSchedule s;
    s.id = runbookjson::uuid(r, "id");
    s.runbookId = runbookjson::uuid(r, "runbookId");
    s.runbookName = r.requiredText("runbookName");
    s.targetType = runbookjson::enumValue(r, "targetType", runbookTargetTypes);
    s.targetId = runbookjson::optionalUuid(r, "targetId");
    s.targetName = r.requiredText("targetName");
    s.name = r.requiredText("name");
    s.isEnabled = r.requiredBoolean("isEnabled");
    s.schedule = runbookjson::record<RunbookScheduleRule>(r, "schedule");
    s.parameters = runbookjson::textMap(r, "parameters");
    s.lastRunAt = runbookv1json::optionalDate(r, "lastRunAt");
    s.nextRunAt = runbookv1json::optionalDate(r, "nextRunAt");
    s.lastStatus = r.enumeration("lastStatus", runbookRunStatuses);
    s.notifyOn = runbookjson::enumValue(r, "notifyOn", runbookNotifyPolicies);
    return s;
}

// Keys must match those in `read()`. The four optional fields are added afterwards, so an empty
// one has no key.
QJsonObject RunbookSchedule::toJson() const
{
    QJsonObject o{{u"id"_s, runbookv1json::uuidValue(id)},
                  {u"runbookId"_s, runbookv1json::uuidValue(runbookId)},
                  {u"runbookName"_s, runbookName},
                  {u"targetType"_s, runbookTargetTypes.toRaw(targetType)},
                  {u"targetName"_s, targetName},
                  {u"name"_s, name},
                  {u"isEnabled"_s, isEnabled},
                  {u"schedule"_s, schedule.toJson()},
                  {u"parameters"_s, runbookjson::toObject(parameters)},
                  {u"notifyOn"_s, runbookNotifyPolicies.toRaw(notifyOn)}};
    if (targetId)
        o.insert(u"targetId"_s, runbookv1json::uuidValue(*targetId));
    putDate(o, "lastRunAt", lastRunAt);
    putDate(o, "nextRunAt", nextRunAt);
    if (lastStatus)
        o.insert(u"lastStatus"_s, runbookRunStatuses.toRaw(*lastStatus));
    return o;
}

// The output, error, exit code and duration are optional, so a command that never produced them
// can still be stored. The JSON keys "stdout" and "stderr" are all lower case, unlike the members.
RunbookCommandResult RunbookCommandResult::read(json::ObjectReader &r)
{
    RunbookCommandResult c;
    c.id = runbookjson::uuid(r, "id");
    c.commandTitle = r.requiredText("commandTitle");
    c.command = r.requiredText("command");
    c.stdOut = r.text("stdout");
    c.stdErr = r.text("stderr");
    c.exitCode = r.integer("exitCode");
    c.status = runbookjson::enumValue(r, "status", runbookStepStatuses);
    c.durationMs = r.integer("durationMs");
    return c;
}

QJsonObject RunbookCommandResult::toJson() const
{
    QJsonObject o{{u"id"_s, runbookv1json::uuidValue(id)},
                  {u"commandTitle"_s, commandTitle},
                  {u"command"_s, command},
                  {u"status"_s, runbookStepStatuses.toRaw(status)}};
    putIfPresent(o, "stdout", stdOut);
    putIfPresent(o, "stderr", stdErr);
    putIfPresent(o, "exitCode", exitCode);
    putIfPresent(o, "durationMs", durationMs);
    return o;
}

// The start is required and the end optional, which lets a step that is still going be read back.
// A failure inside a sub-result goes to the same reader as the step's own.
RunbookStepResult RunbookStepResult::read(json::ObjectReader &r)
{
    RunbookStepResult s;
    s.id = runbookjson::uuid(r, "id");
    s.stepId = runbookjson::uuid(r, "stepId");
    s.title = r.requiredText("title");
    s.startedAt = runbookv1json::date(r, "startedAt");
    s.endedAt = runbookv1json::optionalDate(r, "endedAt");
    s.status = runbookjson::enumValue(r, "status", runbookStepStatuses);
    s.output = r.text("output");
    s.error = r.text("error");
    s.exitCode = r.integer("exitCode");
    s.durationMs = r.integer("durationMs");
    s.parsedSummary = r.text("parsedSummary");
    s.subResults = runbookjson::recordList<RunbookCommandResult>(r, "subResults");
    return s;
}

// An empty `subResults` is still written, as an empty array, whereas the optional fields below are
// dropped when empty.
QJsonObject RunbookStepResult::toJson() const
{
    QJsonObject o{{u"id"_s, runbookv1json::uuidValue(id)},
                  {u"stepId"_s, runbookv1json::uuidValue(stepId)},
                  {u"title"_s, title},
                  {u"startedAt"_s, runbookv1json::dateValue(startedAt)},
                  {u"status"_s, runbookStepStatuses.toRaw(status)},
                  {u"subResults"_s, toArray(subResults)}};
    putDate(o, "endedAt", endedAt);
    putIfPresent(o, "output", output);
    putIfPresent(o, "error", error);
    putIfPresent(o, "exitCode", exitCode);
    putIfPresent(o, "durationMs", durationMs);
    putIfPresent(o, "parsedSummary", parsedSummary);
    return o;
}

// A run without an end counts as still running, whatever its `status` says.
QString RunbookRun::durationText() const
{
    if (!endedAt)
        return QStringLiteral("Running\u2026");
    // Whole seconds, with the fraction cut off: 59.9 s shows as "59s". Minutes aren't split into
    // hours, so 125 s gives "2m 5s" and 3700 s gives "61m 40s".
    const qint64 s = (endedAt->toMSecsSinceEpoch() - startedAt.toMSecsSinceEpoch()) / 1000;
    if (s > 59)
        return QStringLiteral("%1m %2s").arg(s / 60).arg(s % 60);
    return QStringLiteral("%1s").arg(s);
}

// Names of the runbook and target are stored in the run beside their ids, so they are read from
// here and not looked up.
RunbookRun RunbookRun::read(json::ObjectReader &r)
{
    RunbookRun run;
    run.id = runbookjson::uuid(r, "id");
    run.runbookId = runbookjson::uuid(r, "runbookId");
    run.runbookName = r.requiredText("runbookName");
    run.targetType = runbookjson::enumValue(r, "targetType", runbookTargetTypes);
    run.targetId = runbookjson::optionalUuid(r, "targetId");
    run.targetName = r.requiredText("targetName");
    run.startedAt = runbookv1json::date(r, "startedAt");
    run.endedAt = runbookv1json::optionalDate(r, "endedAt");
    run.status = runbookjson::enumValue(r, "status", runbookRunStatuses);
    run.summary = r.requiredText("summary");
    run.stepResults = runbookjson::recordList<RunbookStepResult>(r, "stepResults");
    run.parameterValues = runbookjson::textMap(r, "parameterValues");
    run.triggeredBy = runbookjson::enumValue(r, "triggeredBy", runbookTriggers);
    return run;
}

// A run without an end date is written without "endedAt", and `read()` gives it back as
// unfinished.
QJsonObject RunbookRun::toJson() const
{
    QJsonObject o{{u"id"_s, runbookv1json::uuidValue(id)},
                  {u"runbookId"_s, runbookv1json::uuidValue(runbookId)},
                  {u"runbookName"_s, runbookName},
                  {u"targetType"_s, runbookTargetTypes.toRaw(targetType)},
                  {u"targetName"_s, targetName},
                  {u"startedAt"_s, runbookv1json::dateValue(startedAt)},
                  {u"status"_s, runbookRunStatuses.toRaw(status)},
                  {u"summary"_s, summary},
                  {u"stepResults"_s, runbookjson::toArray(stepResults)},
                  {u"parameterValues"_s, runbookjson::toObject(parameterValues)},
                  {u"triggeredBy"_s, runbookTriggers.toRaw(triggeredBy)}};
    if (targetId)
        o.insert(u"targetId"_s, runbookv1json::uuidValue(*targetId));
    putDate(o, "endedAt", endedAt);
    return o;
}

// Equal rules must hash alike, so a field that `operator==` skips for a kind may not be mixed in
// here.
size_t qHash(const RunbookScheduleRule &rule, size_t seed)
{
    using Kind = RunbookScheduleRule::Kind;
    // Only the values the case carries, as the rule compares.
    switch (rule.kind) {
    case Kind::intervalMinutes:
        return hashFields(seed, rule.kind, rule.minutes);
    case Kind::daily:
        return hashFields(seed, rule.kind, rule.hour, rule.minute);
    case Kind::weekly:
        return hashFields(seed, rule.kind, rule.weekday, rule.hour, rule.minute);
    case Kind::hourly:
    case Kind::onAppLaunch:
        break;
    }
    // Hourly and app launch carry no values, so the kind alone is hashed.
    return hashFields(seed, rule.kind);
}

// Includes the run dates and last status, so recording a run changes the hash. Don't alter a
// schedule in place while it is a key in a hash container.
size_t qHash(const RunbookSchedule &s, size_t seed)
{
    return hashFields(seed, s.id, s.runbookId, s.runbookName, s.targetType, s.targetId, s.targetName, s.name,
                      s.isEnabled, s.schedule, s.parameters, s.lastRunAt, s.nextRunAt, s.lastStatus, s.notifyOn);
}

size_t qHash(const RunbookCommandResult &r, size_t seed)
{
    return hashFields(seed, r.id, r.commandTitle, r.command, r.stdOut, r.stdErr, r.exitCode, r.status, r.durationMs);
}

size_t qHash(const RunbookStepResult &r, size_t seed)
{
    return hashFields(seed, r.id, r.stepId, r.title, r.startedAt, r.endedAt, r.status, r.output, r.error, r.exitCode,
                      r.durationMs, r.parsedSummary, r.subResults);
}

// Covers the step results and, through them, their command results, so the cost grows with the
// stored output and the hash changes as steps are added.
size_t qHash(const RunbookRun &r, size_t seed)
{
    return hashFields(seed, r.id, r.runbookId, r.runbookName, r.targetType, r.targetId, r.targetName, r.startedAt,
                      r.endedAt, r.status, r.summary, r.stepResults, r.parameterValues, r.triggeredBy);
}

} // namespace obre
