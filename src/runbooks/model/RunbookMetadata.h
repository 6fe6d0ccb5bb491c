#pragma once

#include "core/JsonReader.h"
#include "model/EnvironmentID.h"
#include "runbooks/model/RunbookVocabulary.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <expected>

namespace obre {

// A target a runbook is pinned to: a saved session, a saved cluster, or this computer.
struct PinnedRunbookTarget {
    enum class Kind { session, k8sCluster, operatorLocal };

    Kind kind = Kind::operatorLocal;
    QUuid id;            // session, k8sCluster
    QString displayName; // session, k8sCluster

    static PinnedRunbookTarget session(QUuid id, QString displayName)
    {
        return {Kind::session, id, std::move(displayName)};
    }
    static PinnedRunbookTarget k8sCluster(QUuid id, QString displayName)
    {
        return {Kind::k8sCluster, id, std::move(displayName)};
    }
    static PinnedRunbookTarget operatorLocal() { return {}; }

    bool operator==(const PinnedRunbookTarget &) const = default;

    // An object with exactly one member named by the case.
    static PinnedRunbookTarget read(json::ObjectReader &r);
    QJsonObject toJson() const;
};

inline constexpr EnumTable pinnedRunbookTargetKinds{std::array{
    EnumEntry{PinnedRunbookTarget::Kind::session, "session"},
    EnumEntry{PinnedRunbookTarget::Kind::k8sCluster, "k8sCluster"},
    EnumEntry{PinnedRunbookTarget::Kind::operatorLocal, "operatorLocal"},
}};

// What describes a project, kept as its "metadata.json". Every key is required.
struct RunbookMetadata {
    qint64 version = 1;
    QString name;
    QString description;
    RunbookCategory category = RunbookCategory::custom;
    RunbookRiskLevel riskLevel = RunbookRiskLevel::safe;
    RunbookEnvironmentPolicy environmentPolicy = RunbookEnvironmentPolicy::allowedEverywhere;
    RunbookLifecycleStage lifecycleStage = RunbookLifecycleStage::draft;
    RunbookCapabilities runtimeCapabilities;
    RunbookRuntimes runtimes;
    bool gitEnabled = false;
    QStringList suggestedForIssues;
    RunbookSource source = RunbookSource::custom;
    QDateTime createdAt;
    QDateTime updatedAt;
    QList<PinnedRunbookTarget> pinnedTargets;
    // An empty set would let every change run unapproved, so a record starts with PROD.
    EnumSet<EnvironmentID> requiresApprovalFor{EnvironmentID::prod};

    bool operator==(const RunbookMetadata &) const = default;

    static RunbookMetadata read(json::ObjectReader &r);
    QJsonObject toJson() const;
    QByteArray encode() const;
    static std::expected<RunbookMetadata, json::DecodeError> decode(QByteArrayView bytes);
};

// Hashes over what equality compares: a pinned target by case, id and name; a record by all
// of its fields, its sets as sets.
size_t qHash(const PinnedRunbookTarget &target, size_t seed = 0);
size_t qHash(const RunbookMetadata &metadata, size_t seed = 0);

} // namespace obre
