#include "automation/OperationRecords.h"

#include <QJsonArray>

#include <cmath>

namespace obre {

using namespace Qt::StringLiterals;

namespace {

struct VerbWords {
    OperationVerb verb;
    const char *title, *progressive, *past;
};
constexpr VerbWords verbWords[] = {
    {OperationVerb::inspect, "Inspect", "Inspecting", "Inspected"},
    {OperationVerb::restart, "Restart", "Restarting", "Restarted"},
    {OperationVerb::upgrade, "Upgrade", "Upgrading", "Upgraded"},
    {OperationVerb::drain, "Drain", "Draining", "Drained"},
    {OperationVerb::plan, "Plan", "Planning", "Planned"},
    {OperationVerb::snapshot, "Snapshot", "Snapshotting", "Snapshotted"},
    {OperationVerb::detect, "Detect", "Detecting", "Detected"},
    {OperationVerb::investigate, "Investigate", "Investigating", "Investigated"},
    {OperationVerb::capture, "Capture", "Capturing", "Captured"},
    {OperationVerb::verify, "Verify", "Verifying", "Verified"},
    {OperationVerb::sweep, "Sweep", "Sweeping", "Swept"},
    {OperationVerb::timeline, "Open", "Opening", "Opened"},
};

const VerbWords &wordsOf(OperationVerb verb)
{
    return verbWords[int(verb)];
}

QString dateText(const QDateTime &date)
{
    return date.toUTC().toString(Qt::ISODateWithMs);
}

std::optional<QDateTime> readDate(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    QDateTime date = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    if (!date.isValid())
        return std::nullopt;
    return date.toUTC();
}

} // namespace

QString verbTitle(OperationVerb verb)
{
    return QLatin1StringView(wordsOf(verb).title);
}

QString verbProgressiveTitle(OperationVerb verb)
{
    return QLatin1StringView(wordsOf(verb).progressive);
}

QString verbPastTenseTitle(OperationVerb verb)
{
    return QLatin1StringView(wordsOf(verb).past);
}

bool isReadOnlyVerb(OperationVerb verb)
{
    switch (verb) {
    case OperationVerb::inspect:
    case OperationVerb::detect:
    case OperationVerb::investigate:
    case OperationVerb::verify:
    case OperationVerb::timeline:
    case OperationVerb::capture:
        return true;
    default:
        return false;
    }
}

QString OperationTarget::label() const
{
    switch (kind) {
    case Kind::cluster:
    case Kind::host:
    case Kind::tunnel:
        return name;
    case Kind::namespace_:
        return clusterName + u" / "_s + namespace_;
    case Kind::workload:
        return objectKind + u'/' + name;
    case Kind::workspace:
        break;
    }
    return u"Workspace"_s;
}

QJsonObject OperationCheck::toJson() const
{
    return {{u"name"_s, name}, {u"state"_s, operationCheckStates.toRaw(state)}, {u"detail"_s, detail}};
}

std::optional<OperationCheck> OperationCheck::fromJson(const QJsonObject &object)
{
    const auto state = operationCheckStates.fromRaw(object.value(u"state"_s).toString());
    if (!state || !object.value(u"name"_s).isString())
        return std::nullopt;
    return OperationCheck{object.value(u"name"_s).toString(), *state, object.value(u"detail"_s).toString()};
}

std::optional<double> OperationRun::duration() const
{
    if (!finishedAt)
        return std::nullopt;
    return double(startedAt.msecsTo(*finishedAt)) / 1000.0;
}

int OperationRun::checksRun() const
{
    return int(std::ranges::count_if(checks, [](const auto &c) { return c.state != OperationCheck::State::notRun; }));
}

int OperationRun::checksNotRun() const
{
    return int(checks.size()) - checksRun();
}

QJsonObject OperationRun::toJson() const
{
    QJsonArray checkArray;
    for (const OperationCheck &check : checks)
        checkArray.append(check.toJson());
    QJsonObject object{
        {u"id"_s, id.toString(QUuid::WithoutBraces)},
        {u"operationID"_s, operationID.toString(QUuid::WithoutBraces)},
        {u"startedAt"_s, dateText(startedAt)},
        {u"result"_s, operationRunResults.toRaw(result)},
        {u"actor"_s, actor},
        {u"findingsCount"_s, findingsCount},
        {u"criticalFindings"_s, criticalFindings},
        {u"warningFindings"_s, warningFindings},
        {u"healthyFindings"_s, healthyFindings},
        {u"checks"_s, checkArray},
    };
    if (finishedAt)
        object.insert(u"finishedAt"_s, dateText(*finishedAt));
    if (error)
        object.insert(u"error"_s, *error);
    return object;
}

std::optional<OperationRun> OperationRun::fromJson(const QJsonObject &object)
{
    OperationRun run;
    run.id = QUuid::fromString(object.value(u"id"_s).toString());
    run.operationID = QUuid::fromString(object.value(u"operationID"_s).toString());
    const auto started = readDate(object.value(u"startedAt"_s));
    const auto result = operationRunResults.fromRaw(object.value(u"result"_s).toString());
    if (run.id.isNull() || run.operationID.isNull() || !started || !result || !object.value(u"actor"_s).isString())
        return std::nullopt;
    run.startedAt = *started;
    run.result = *result;
    run.actor = object.value(u"actor"_s).toString();
    if (object.contains(u"finishedAt"_s)) {
        run.finishedAt = readDate(object.value(u"finishedAt"_s));
        if (!run.finishedAt)
            return std::nullopt;
    }
    for (const auto &[key, field] : {std::pair{u"findingsCount"_s, &OperationRun::findingsCount},
                                     std::pair{u"criticalFindings"_s, &OperationRun::criticalFindings},
                                     std::pair{u"warningFindings"_s, &OperationRun::warningFindings},
                                     std::pair{u"healthyFindings"_s, &OperationRun::healthyFindings}}) {
        const QJsonValue value = object.value(key);
        if (!value.isDouble() || value.toDouble() < 0)
            return std::nullopt;
        run.*field = value.toInt();
    }
    for (const QJsonValue &value : object.value(u"checks"_s).toArray()) {
        auto check = OperationCheck::fromJson(value.toObject());
        if (!check)
            return std::nullopt;
        run.checks.append(*check);
    }
    if (object.value(u"error"_s).isString())
        run.error = object.value(u"error"_s).toString();
    return run;
}

QString recommendationReason(const OperationRun &newest)
{
    const bool critical = newest.criticalFindings > 0;
    const int count = critical ? newest.criticalFindings : newest.warningFindings;
    return QString::number(count) + (critical ? u" critical finding"_s : u" warning"_s)
        + (count == 1 ? u""_s : u"s"_s) + u" from last run"_s;
}

QString OperationSummary::successLabel() const
{
    if (totalRuns < 1)
        return u"no runs yet"_s;
    return QString::number(succeededRuns) + u'/' + QString::number(totalRuns) + u" \u2713"_s;
}

std::optional<QString> OperationSummary::lastRunDurationLabel() const
{
    if (!lastRun || !lastRun->finishedAt)
        return std::nullopt;
    return formatDuration(*lastRun->duration());
}

namespace {

// An absent value hashes apart from every present one.
template <typename T>
size_t hashOptional(const std::optional<T> &value, size_t seed)
{
    return value ? qHashMulti(seed, true, *value) : qHashMulti(seed, false);
}

} // namespace

size_t qHash(const WorkspaceEnvironment &environment, size_t seed) noexcept
{
    return qHashMulti(seed, environment.id, environment.name, int(environment.riskTier));
}

size_t qHash(const OperationTarget &target, size_t seed) noexcept
{
    return qHashMulti(seed, int(target.kind), target.id, target.name, target.clusterName, target.namespace_,
                      target.objectKind);
}

size_t qHash(const Operation &operation, size_t seed) noexcept
{
    return qHashMulti(seed, operation.id, operation.title, operation.summary, int(operation.kind), int(operation.verb),
                      int(operation.domain), operation.iconName, operation.target, operation.requiresElevatedAuth,
                      operation.environment, operation.isPreview);
}

size_t qHash(const OperationFinding &finding, size_t seed) noexcept
{
    size_t hash = qHashMulti(seed, finding.id, int(finding.severity), finding.target, finding.message,
                             finding.discoveredAt, finding.check);
    hash = hashOptional(finding.namespace_, hash);
    for (auto it = finding.evidence.cbegin(); it != finding.evidence.cend(); ++it)
        hash = qHashMulti(hash, it.key(), it.value());
    return hash;
}

size_t qHash(const OperationCheck &check, size_t seed) noexcept
{
    return qHashMulti(seed, check.name, int(check.state), check.detail);
}

size_t qHash(const OperationRun &run, size_t seed) noexcept
{
    size_t hash = qHashMulti(seed, run.id, run.operationID, run.startedAt, int(run.result), run.actor,
                             run.findingsCount, run.criticalFindings, run.warningFindings, run.healthyFindings);
    hash = hashOptional(run.finishedAt, hash);
    hash = hashOptional(run.error, hash);
    return qHashRange(run.checks.cbegin(), run.checks.cend(), hash);
}

size_t qHash(const OperationRunStatus &status, size_t seed) noexcept
{
    return hashOptional(status.run, qHashMulti(seed, int(status.kind), status.operationID, status.startedAt));
}

size_t qHash(const OperationSummary &summary, size_t seed) noexcept
{
    return hashOptional(summary.lastRun, qHashMulti(seed, summary.totalRuns, summary.succeededRuns));
}

QString relativeTimeString(const QDateTime &date, const QDateTime &now)
{
    const double interval = double(date.msecsTo(now)) / 1000.0;
    if (!(interval >= 5.0))
        return u"just now"_s;
    const qint64 n = qint64(interval);
    if (n < 60)
        return QString::number(n) + u"s ago"_s;
    if (n < 3600)
        return QString::number(n / 60) + u"m ago"_s;
    if (n < 86400)
        return QString::number(n / 3600) + u"h ago"_s;
    return QString::number(n / 86400) + u"d ago"_s;
}

QString formatStopwatch(double seconds)
{
    const double clamped = std::isnan(seconds) || seconds < 0 ? 0.0 : seconds;
    const qint64 s = qint64(clamped);
    const qint64 tenths = qint64(clamped * 10.0) % 10;
    return u"%1:%2.%3"_s.arg(s / 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0')).arg(tenths);
}

QString formatDuration(double seconds)
{
    const qint64 n = qint64(std::round(seconds));
    if (n < 60)
        return QString::number(n) + u's';
    if (n < 3600) {
        const qint64 m = n / 60, r = n % 60;
        return r == 0 ? QString::number(m) + u'm' : QString::number(m) + u"m "_s + QString::number(r) + u's';
    }
    return QString::number(n / 3600) + u"h "_s + QString::number((n / 60) % 60) + u'm';
}

} // namespace obre
