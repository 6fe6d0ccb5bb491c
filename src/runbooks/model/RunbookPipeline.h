#pragma once

#include "core/JsonReader.h"
#include "model/EnvironmentID.h"
#include "model/SessionType.h"
#include "runbooks/model/RunbookPipelineStep.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <expected>
#include <optional>

namespace obre {

// One value a run asks the operator for.
struct RunbookInputVar {
    enum class Kind { text, number, path, boolean, choice, secret, targetPicker };

    QUuid id = QUuid::createUuid();
    QString key; // "{{input.<key>}}" in scripts
    QString label;
    Kind kind = Kind::text;
    bool required = false;
    std::optional<QString> defaultValue;
    std::optional<SecretRef> defaultVaultRef;
    std::optional<QString> help;
    QStringList options; // the values of a choice input

    bool operator==(const RunbookInputVar &) const = default;

    static RunbookInputVar read(json::ObjectReader &r);
    QJsonObject toJson() const;
};

inline constexpr EnumTable runbookInputKinds{std::array{
    EnumEntry{RunbookInputVar::Kind::text, "text"},
    EnumEntry{RunbookInputVar::Kind::number, "number"},
    EnumEntry{RunbookInputVar::Kind::path, "path"},
    EnumEntry{RunbookInputVar::Kind::boolean, "boolean"},
    EnumEntry{RunbookInputVar::Kind::choice, "choice"},
    EnumEntry{RunbookInputVar::Kind::secret, "secret"},
    EnumEntry{RunbookInputVar::Kind::targetPicker, "targetPicker"},
}};
inline constexpr auto allRunbookInputKinds = runbookInputKinds.values();

// Which targets a pipeline runs against. An absent filter and an empty one differ: the
// absent one filters nothing and stays unwritten.
struct RunbookTargetSpec {
    std::optional<EnumSet<EnvironmentID>> environments;
    std::optional<EnumSet<SessionType>> sessionTypes;
    std::optional<QSet<QString>> subgroups;
    QSet<QUuid> explicitSessionIds;
    QSet<QUuid> explicitClusterIds;
    bool includeSharedFromOrg = false;
    bool includeOperatorLocal = false;

    bool operator==(const RunbookTargetSpec &) const = default;

    static RunbookTargetSpec read(json::ObjectReader &r);
    QJsonObject toJson() const;
};

// How a run spreads over its targets.
struct RunbookRunPolicy {
    enum class Kind { sequential, parallel, rolling };

    Kind kind = Kind::sequential;
    qint64 maxConcurrent = 4; // parallel
    qint64 batchSize = 1;     // rolling
    qint64 batchDelaySec = 0; // rolling
    qint64 maxFailures = 0;   // rolling

    static RunbookRunPolicy sequential() { return {}; }
    static RunbookRunPolicy parallel(qint64 maxConcurrent) { return {Kind::parallel, maxConcurrent, 1, 0, 0}; }
    static RunbookRunPolicy rolling(qint64 batchSize, qint64 batchDelaySec, qint64 maxFailures)
    {
        return {Kind::rolling, 4, batchSize, batchDelaySec, maxFailures};
    }

    // Same case and equal values of that case.
    bool operator==(const RunbookRunPolicy &other) const;

    // The tolerant reader: missing numbers take their defaults, numbers below their floor
    // are raised to it; a number of another JSON type still fails.
    static RunbookRunPolicy read(json::ObjectReader &r);
    QJsonObject toJson() const;
};

inline constexpr EnumTable runbookRunPolicyKinds{std::array{
    EnumEntry{RunbookRunPolicy::Kind::sequential, "sequential"},
    EnumEntry{RunbookRunPolicy::Kind::parallel, "parallel"},
    EnumEntry{RunbookRunPolicy::Kind::rolling, "rolling"},
}};
inline constexpr auto allRunbookRunPolicyKinds = runbookRunPolicyKinds.values();

// The content of "pipeline.json": inputs, targets, policy, steps, outputs and rollback.
struct RunbookPipeline {
    qint64 version = 1;
    QList<RunbookInputVar> inputs;
    RunbookTargetSpec targets;
    RunbookRunPolicy runPolicy;
    QList<RunbookPipelineStep> steps;
    QList<RunbookOutput> outputs;
    std::optional<QList<RunbookPipelineStep>> rollback; // absent and empty are written differently
    bool rollbackOnFailure = false;

    // What a new project holds and a project without "pipeline.json" reads as.
    static RunbookPipeline empty() { return {}; }

    // The runtimes of the steps (rollback steps do not count).
    RunbookRuntimes stepRuntimes() const;
    const RunbookPipelineStep *step(const QUuid &id) const;

    bool operator==(const RunbookPipeline &) const = default;

    static RunbookPipeline read(json::ObjectReader &r);
    QJsonObject toJson() const;
    QByteArray encode() const;
    static std::expected<RunbookPipeline, json::DecodeError> decode(QByteArrayView bytes);
};

size_t qHash(const RunbookInputVar &input, size_t seed = 0);
size_t qHash(const RunbookTargetSpec &spec, size_t seed = 0);
// By the fields that equality compares: the case's own values only.
size_t qHash(const RunbookRunPolicy &policy, size_t seed = 0);
size_t qHash(const RunbookPipeline &pipeline, size_t seed = 0);

} // namespace obre
