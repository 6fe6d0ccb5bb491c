#include "runbooks/model/RunbookBlastRadius.h"

#include "core/ValueHash.h"
#include "runbooks/model/RunbookCoding.h"
#include "runbooks/model/RunbookMetadata.h"
#include "runbooks/model/RunbookPipeline.h"

#include <QJsonArray>

#include <algorithm>

namespace obre {

RunbookBlastRadius::DurationEstimate RunbookBlastRadius::estimateDuration(const QUuid &projectId,
                                                                         const QList<PriorRun> &history)
{
    QList<qint64> durations;
    for (const PriorRun &run : history)
        if (run.projectId == projectId && run.status == RunbookRunStatus::completed && run.endedAt)
            durations << run.startedAt.msecsTo(*run.endedAt);
    std::sort(durations.begin(), durations.end());
    const qsizetype n = durations.size();
    DurationEstimate estimate;
    if (n > 0) {
        estimate.estimatedDurationMs = durations[n / 2];
        estimate.priorSuccessfulRuns = n;
        estimate.durationConfidence = n <= 2 ? DurationConfidence::low
                                      : n <= 9 ? DurationConfidence::medium
                                               : DurationConfidence::high;
    }
    return estimate;
}

RunbookBlastRadius RunbookBlastRadius::compute(const QList<Target> &targets, const RunbookPipeline &pipeline,
                                               const RunbookMetadata &metadata, const DurationEstimate &duration,
                                               const QDateTime &now)
{
    RunbookBlastRadius radius;
    radius.targetCount = targets.size();
    EnumSet<EnvironmentID> reached;
    for (const Target &target : targets) {
        if (target.environment) {
            ++radius.environmentBreakdown[*target.environment];
            reached.insert(*target.environment);
        } else {
            ++radius.unenvironedTargetCount;
        }
        radius.targetNames << target.displayName;
    }
    radius.stepCount = pipeline.steps.size();
    radius.runtimesUsed = pipeline.stepRuntimes();
    radius.declaredRiskLevel = metadata.riskLevel;
    radius.environmentPolicy = metadata.environmentPolicy;
    radius.requiresApprovalFor = metadata.requiresApprovalFor & reached;

    radius.estimatedDurationMs = duration.estimatedDurationMs;
    radius.durationConfidence = duration.durationConfidence;
    radius.priorSuccessfulRuns = duration.priorSuccessfulRuns;
    radius.computedAt = now;
    return radius;
}

RunbookBlastRadius RunbookBlastRadius::read(json::ObjectReader &r)
{
    RunbookBlastRadius b;
    b.targetCount = r.requiredInteger("targetCount");
    if (runbookjson::require(r, "environmentBreakdown", json::type::array)) {
        const json::Value pairs = *r.value("environmentBreakdown");
        auto bad = [&](const QString &why) {
            runbookjson::failAt(r, "environmentBreakdown", json::DecodeError::dataCorrupted(why));
        };
        if (!pairs.isArray())
            runbookjson::failAt(r, "environmentBreakdown",
                                json::DecodeError::typeMismatch(QLatin1String(json::type::array), pairs));
        else if (pairs.size() % 2 != 0)
            bad(QStringLiteral("Expected collection of key-value pairs; encountered odd-length array instead."));
        std::optional<EnvironmentID> pendingKey;
        pairs.forEachElement([&](qsizetype index, const json::Value &element) {
            if (!r.ok())
                return;
            if (index % 2 == 0) {
                const auto text = element.toString();
                pendingKey = text ? environments.fromRaw(*text) : std::nullopt;
                if (!pendingKey)
                    bad(QStringLiteral("Cannot initialize EnvironmentID from the element at index %1").arg(index));
            } else if (const auto count = element.toInteger()) {
                b.environmentBreakdown.insert(*pendingKey, *count);
            } else {
                bad(QStringLiteral("Expected a count at index %1").arg(index));
            }
        });
    }
    b.unenvironedTargetCount = r.requiredInteger("unenvironedTargetCount");
    b.runtimesUsed = runbookjson::enumSet(r, "runtimesUsed", runbookRuntimes);
    b.stepCount = r.requiredInteger("stepCount");
    b.declaredRiskLevel = runbookjson::enumValue(r, "declaredRiskLevel", runbookRiskLevels);
    b.environmentPolicy = runbookjson::enumValue(r, "environmentPolicy", runbookEnvironmentPolicies);
    b.requiresApprovalFor = runbookjson::enumSet(r, "requiresApprovalFor", environments);
    b.targetNames = runbookjson::textList(r, "targetNames");
    b.estimatedDurationMs = r.integer("estimatedDurationMs");
    b.durationConfidence = runbookjson::enumValue(r, "durationConfidence", durationConfidences);
    b.priorSuccessfulRuns = r.requiredInteger("priorSuccessfulRuns");
    b.declaredWarnings = runbookjson::textList(r, "declaredWarnings");
    b.computedAt = runbookjson::date(r, "computedAt");
    return b;
}

QJsonObject RunbookBlastRadius::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("targetCount"), targetCount);
    QJsonArray pairs;
    for (auto it = environmentBreakdown.cbegin(); it != environmentBreakdown.cend(); ++it) {
        pairs.append(environments.toRaw(it.key()));
        pairs.append(it.value());
    }
    o.insert(QStringLiteral("environmentBreakdown"), pairs);
    o.insert(QStringLiteral("unenvironedTargetCount"), unenvironedTargetCount);
    o.insert(QStringLiteral("runtimesUsed"), runbookjson::toArray(runtimesUsed, runbookRuntimes));
    o.insert(QStringLiteral("stepCount"), stepCount);
    o.insert(QStringLiteral("declaredRiskLevel"), runbookRiskLevels.toRaw(declaredRiskLevel));
    o.insert(QStringLiteral("environmentPolicy"), runbookEnvironmentPolicies.toRaw(environmentPolicy));
    o.insert(QStringLiteral("requiresApprovalFor"), runbookjson::toArray(requiresApprovalFor, environments));
    o.insert(QStringLiteral("targetNames"), runbookjson::toArray(targetNames));
    if (estimatedDurationMs)
        o.insert(QStringLiteral("estimatedDurationMs"), *estimatedDurationMs);
    o.insert(QStringLiteral("durationConfidence"), durationConfidences.toRaw(durationConfidence));
    o.insert(QStringLiteral("priorSuccessfulRuns"), priorSuccessfulRuns);
    o.insert(QStringLiteral("declaredWarnings"), runbookjson::toArray(declaredWarnings));
    o.insert(QStringLiteral("computedAt"), runbookjson::dateText(computedAt));
    return o;
}

size_t qHash(const RunbookBlastRadius &r, size_t seed)
{
    return hashFields(seed, r.targetCount, r.environmentBreakdown, r.unenvironedTargetCount, r.runtimesUsed,
                      r.stepCount, r.declaredRiskLevel, r.environmentPolicy, r.requiresApprovalFor, r.targetNames,
                      r.estimatedDurationMs, r.durationConfidence, r.priorSuccessfulRuns, r.declaredWarnings,
                      r.computedAt);
}

} // namespace obre
