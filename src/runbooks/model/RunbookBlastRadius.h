#pragma once

#include "core/JsonReader.h"
#include "model/EnvironmentID.h"
#include "runbooks/model/RunbookVocabulary.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace obre {

struct RunbookMetadata;
struct RunbookPipeline;

// What a change would reach: targets by environment, runtimes and steps, the declared risk
// and policy, the environments that need approval, and how long earlier runs took.
struct RunbookBlastRadius {
    enum class DurationConfidence { unknown, low, medium, high };

    // One target of the change as the computation sees it.
    struct Target {
        QString displayName;
        std::optional<EnvironmentID> environment;
    };
    // One earlier run of some project.
    struct PriorRun {
        QUuid projectId;
        RunbookRunStatus status = RunbookRunStatus::completed;
        QDateTime startedAt;
        std::optional<QDateTime> endedAt;
    };

    qint64 targetCount = 0;
    QMap<EnvironmentID, qint64> environmentBreakdown; // environments without targets have no entry
    qint64 unenvironedTargetCount = 0;
    RunbookRuntimes runtimesUsed;
    qint64 stepCount = 0;
    RunbookRiskLevel declaredRiskLevel = RunbookRiskLevel::safe;
    RunbookEnvironmentPolicy environmentPolicy = RunbookEnvironmentPolicy::allowedEverywhere;
    EnumSet<EnvironmentID> requiresApprovalFor;
    QStringList targetNames;
    std::optional<qint64> estimatedDurationMs;
    DurationConfidence durationConfidence = DurationConfidence::unknown;
    qint64 priorSuccessfulRuns = 0;
    QStringList declaredWarnings;
    QDateTime computedAt;

    // How long the project's runs take: the upper median of its completed runs that have an end.
    struct DurationEstimate {
        std::optional<qint64> estimatedDurationMs;
        DurationConfidence durationConfidence = DurationConfidence::unknown;
        qint64 priorSuccessfulRuns = 0;
    };
    static DurationEstimate estimateDuration(const QUuid &projectId, const QList<PriorRun> &history);

    // The approval environments are the project's declared ones that the targets are in;
    // targets without an environment never need approval.
    static RunbookBlastRadius compute(const QList<Target> &targets, const RunbookPipeline &pipeline,
                                      const RunbookMetadata &metadata, const DurationEstimate &duration,
                                      const QDateTime &now);

    bool operator==(const RunbookBlastRadius &) const = default;

    static RunbookBlastRadius read(json::ObjectReader &r);
    QJsonObject toJson() const;
};

inline constexpr EnumTable durationConfidences{std::array{
    EnumEntry{RunbookBlastRadius::DurationConfidence::unknown, "unknown"},
    EnumEntry{RunbookBlastRadius::DurationConfidence::low, "low"},
    EnumEntry{RunbookBlastRadius::DurationConfidence::medium, "medium"},
    EnumEntry{RunbookBlastRadius::DurationConfidence::high, "high"},
}};

// Hashes over every field equality compares.
size_t qHash(const RunbookBlastRadius &radius, size_t seed = 0);

} // namespace obre
