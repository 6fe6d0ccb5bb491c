#pragma once

#include "runbooks/execution/RunbookExecution.h"
#include "runbooks/model/RunbookBlastRadius.h"
#include "runbooks/model/RunbookResolvedTarget.h"
#include "runbooks/store/RunbookProjectIO.h"
#include "runbooks/store/RunbookProjectStore.h"

namespace obre {

enum class RunbookChangeState { draft, blastRadius, pendingApproval, approved, executing, completed, failed, cancelled };

inline constexpr EnumTable runbookChangeStates{std::array{
    EnumEntry{RunbookChangeState::draft, "draft"},
    EnumEntry{RunbookChangeState::blastRadius, "blastRadius"},
    EnumEntry{RunbookChangeState::pendingApproval, "pendingApproval"},
    EnumEntry{RunbookChangeState::approved, "approved"},
    EnumEntry{RunbookChangeState::executing, "executing"},
    EnumEntry{RunbookChangeState::completed, "completed"},
    EnumEntry{RunbookChangeState::failed, "failed"},
    EnumEntry{RunbookChangeState::cancelled, "cancelled"},
}};

// Whether a change in state `from` may move to `to`: forward through the review only, to
// "cancelled" from any state that has not ended, never out of an ended state.
bool canTransition(RunbookChangeState from, RunbookChangeState to);

// One target of a change as it was when the change was opened.
struct RunbookChangeTarget {
    QUuid targetId;
    RunbookTargetKind targetKind = RunbookTargetKind::session;
    QString displayName;
    std::optional<EnvironmentID> environment;
    std::optional<QString> hostSummary;

    static RunbookChangeTarget of(const RunbookResolvedTarget &target);
    bool operator==(const RunbookChangeTarget &) const = default;
    QJsonObject toJson() const;
    static RunbookChangeTarget read(json::ObjectReader &r);
};

// One move of a change's review.
struct RunbookChangeTransition {
    RunbookChangeState from = RunbookChangeState::draft;
    RunbookChangeState to = RunbookChangeState::draft;
    QDateTime at;
    std::optional<QString> actor;
    std::optional<QString> note;

    bool operator==(const RunbookChangeTransition &) const = default;
    QJsonObject toJson() const;
    static RunbookChangeTransition read(json::ObjectReader &r);
};

struct RunbookChangeApproval {
    enum class Decision { notRequired, pending, approved, rejected };

    Decision decision = Decision::pending;
    EnumSet<EnvironmentID> matchedEnvironments;
    std::optional<QString> approverMacUsername;
    std::optional<QString> approverDisplayName;
    std::optional<QString> approverRole; // the approver's role in the organisation, when signed in
    std::optional<QDateTime> approvedAt;
    bool selfApproved = false;
    std::optional<QString> reason;

    bool operator==(const RunbookChangeApproval &) const = default;
    QJsonObject toJson() const;
    static RunbookChangeApproval read(json::ObjectReader &r);
};

inline constexpr EnumTable runbookChangeDecisions{std::array{
    EnumEntry{RunbookChangeApproval::Decision::notRequired, "notRequired"},
    EnumEntry{RunbookChangeApproval::Decision::pending, "pending"},
    EnumEntry{RunbookChangeApproval::Decision::approved, "approved"},
    EnumEntry{RunbookChangeApproval::Decision::rejected, "rejected"},
}};

// One reviewed run: what is about to run, frozen when it was opened, its review state with
// the trail of every move, and, once it ran, its execution.
struct RunbookChange {
    QUuid id;
    QString displayName;
    QUuid projectId;
    QString projectName;
    RunbookPipeline pipelineSnapshot;
    QList<RunbookChangeTarget> targetSnapshot;
    RunbookChangeState state = RunbookChangeState::draft;
    QList<RunbookChangeTransition> transitions;
    std::optional<RunbookBlastRadius> blastRadius;
    std::optional<RunbookChangeApproval> approval;
    std::optional<QUuid> executionId;
    std::optional<RunbookRunStatus> finalStatus;
    QDateTime createdAt;
    QDateTime updatedAt;
    RunbookInitiator initiator;

    // A new change in "draft" with its opening entry ("opened", by the initiator).
    static RunbookChange open(QString displayName, const RunbookProject &project, const RunbookPipeline &pipeline,
                              const QList<RunbookResolvedTarget> &targets, RunbookInitiator initiator,
                              QDateTime at = QDateTime::currentDateTimeUtc());
    // Moves to `next` and appends the move to the trail; an illegal move changes nothing and
    // answers false.
    bool moveTo(RunbookChangeState next, QDateTime at, std::optional<QString> actor = std::nullopt,
                std::optional<QString> note = std::nullopt);
    // Sends a change back to the start of its review: its blast radius and approval are
    // dropped and the trail gets a record from its state to "draft" with the note (the one move
    // outside the table, like the opening record). A change that has ended or is executing is
    // left as it is and answers false.
    bool reopen(QDateTime at, QString note);

    bool operator==(const RunbookChange &) const = default;
    QJsonObject toJson() const;
    QByteArray encode() const;
    static RunbookChange read(json::ObjectReader &r);
    static std::expected<RunbookChange, json::DecodeError> decode(QByteArrayView bytes);
};

// Hashes over every field equality compares, nested records included, so changes can be kept
// in sets.
size_t qHash(const RunbookChangeTarget &target, size_t seed = 0);
size_t qHash(const RunbookChangeTransition &transition, size_t seed = 0);
size_t qHash(const RunbookChangeApproval &approval, size_t seed = 0);
size_t qHash(const RunbookChange &change, size_t seed = 0);

// The change files in "changes" under the runbooks root.
namespace RunbookChangeFiles {

// The file of a change; the folder is made when missing. `root`: the runbooks root when empty.
RunbookIOResult<QString> fileURL(const QUuid &changeId, const QString &root = {});
// Every readable change, latest `updatedAt` first; unreadable files are left out without a
// word. Read once the change writer has written every version handed to it. Fails only
// without a runbooks root.
RunbookIOResult<QList<RunbookChange>> loadAll(const QString &root = {});

} // namespace RunbookChangeFiles

} // namespace obre
