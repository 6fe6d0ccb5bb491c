/*
 * Holds the life of a change: its state machine, its JSON form and its files. open takes snapshots
 * of pipeline and targets and starts the trail of transitions in draft; moveTo follows the table
 * in canTransition, while reopen goes back to draft outside it, and both append to the trail.
 * toJson and read mirror each other key by key. RunbookChangeFiles gives the path for a change's
 * file and loads the saved ones; writing the encoded bytes there is left to the caller.
 */
#include "runbooks/execution/RunbookChange.h"

#include "core/ValueHash.h"
#include "runbooks/drivers/RunbookDriver.h"
#include "runbooks/model/RunbookCoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

namespace obre {

namespace {

// An absent value leaves the key out instead of writing null; a present but empty text is written.
void insertText(QJsonObject &o, const QString &key, const std::optional<QString> &value)
{
    if (value)
        o.insert(key, *value);
}

void insertDate(QJsonObject &o, const QString &key, const std::optional<QDateTime> &value)
{
    if (value)
        o.insert(key, runbookjson::dateText(*value));
}

// Empty stands for the default root, which may itself be unavailable; the callers turn that into
// rootUnavailable.
std::optional<QString> rootOr(const QString &root)
{
    if (!root.isEmpty())
        return root;
    return RunbookProjectIO::runbooksRoot();
}

} // namespace

// The forward path is draft, blastRadius, pendingApproval, approved, executing, then completed or
// failed; pendingApproval can be skipped from blastRadius. Steps back are not listed, since reopen
// bypasses this table.
bool canTransition(RunbookChangeState from, RunbookChangeState to)
{
    using S = RunbookChangeState;
    // This test must stay ahead of the cancel rule below, or a completed change could still be
    // cancelled.
    if (from == S::completed || from == S::failed || from == S::cancelled)
        return false;
    if (to == S::cancelled)
        return true;
    switch (from) {
    case S::draft:
        return to == S::blastRadius;
    case S::blastRadius:
        return to == S::pendingApproval || to == S::approved;
    case S::pendingApproval:
        return to == S::approved;
    case S::approved:
        return to == S::executing;
    case S::executing:
        return to == S::completed || to == S::failed;
    default:
        return false;
    }
}

// Only a session has its host copied; for other kinds hostSummary stays unset.
RunbookChangeTarget RunbookChangeTarget::of(const RunbookResolvedTarget &target)
{
    RunbookChangeTarget t{target.id, runbookTargetKind(target.kind), target.displayName, target.environment, std::nullopt};
    if (target.kind == RunbookResolvedTarget::Kind::session)
        t.hostSummary = target.session.host;
    return t;
}

QJsonObject RunbookChangeTarget::toJson() const
{
    QJsonObject o{{QStringLiteral("targetId"), runbookjson::uuidText(targetId)},
                  {QStringLiteral("targetKind"), runbookTargetKinds.toRaw(targetKind)},
                  {QStringLiteral("displayName"), displayName}};
    if (environment)
        o.insert(QStringLiteral("environment"), toRaw(*environment));
    insertText(o, QStringLiteral("hostSummary"), hostSummary);
    return o;
}

// environment and hostSummary may be missing, because toJson omits them when unset; the other keys
// are written each time.
RunbookChangeTarget RunbookChangeTarget::read(json::ObjectReader &r)
{
    RunbookChangeTarget t;
    t.targetId = runbookjson::uuid(r, "targetId");
    t.targetKind = runbookjson::enumValue(r, "targetKind", runbookTargetKinds);
    t.displayName = r.requiredText("displayName");
    t.environment = r.enumeration("environment", environments);
    t.hostSummary = r.text("hostSummary");
    return t;
}

QJsonObject RunbookChangeTransition::toJson() const
{
    QJsonObject o{{QStringLiteral("from"), runbookChangeStates.toRaw(from)},
                  {QStringLiteral("to"), runbookChangeStates.toRaw(to)},
                  {QStringLiteral("at"), runbookjson::dateText(at)}};
    insertText(o, QStringLiteral("actor"), actor);
    insertText(o, QStringLiteral("note"), note);
    return o;
}

RunbookChangeTransition RunbookChangeTransition::read(json::ObjectReader &r)
{
    RunbookChangeTransition t;
    t.from = runbookjson::enumValue(r, "from", runbookChangeStates);
    t.to = runbookjson::enumValue(r, "to", runbookChangeStates);
    t.at = runbookjson::date(r, "at");
    t.actor = r.text("actor");
    t.note = r.text("note");
    return t;
}

QJsonObject RunbookChangeApproval::toJson() const
{
    QJsonObject o{{QStringLiteral("decision"), runbookChangeDecisions.toRaw(decision)},
                  {QStringLiteral("matchedEnvironments"), runbookjson::toArray(matchedEnvironments, environments)},
                  {QStringLiteral("selfApproved"), selfApproved}};
    insertText(o, QStringLiteral("approverMacUsername"), approverMacUsername);
    insertText(o, QStringLiteral("approverDisplayName"), approverDisplayName);
    insertText(o, QStringLiteral("approverRole"), approverRole);
    insertDate(o, QStringLiteral("approvedAt"), approvedAt);
    insertText(o, QStringLiteral("reason"), reason);
    return o;
}

RunbookChangeApproval RunbookChangeApproval::read(json::ObjectReader &r)
{
    RunbookChangeApproval a;
    a.decision = runbookjson::enumValue(r, "decision", runbookChangeDecisions);
    a.matchedEnvironments = runbookjson::enumSet(r, "matchedEnvironments", environments);
    a.approverMacUsername = r.text("approverMacUsername");
    a.approverDisplayName = r.text("approverDisplayName");
    a.approverRole = r.text("approverRole");
    a.approvedAt = runbookjson::optionalDate(r, "approvedAt");
    a.selfApproved = r.requiredBoolean("selfApproved");
    a.reason = r.text("reason");
    return a;
}

// The pipeline and the targets' details are copied, so a change goes on describing what was put up
// for review even if the project is edited later.
RunbookChange RunbookChange::open(QString displayName, const RunbookProject &project, const RunbookPipeline &pipeline,
                                  const QList<RunbookResolvedTarget> &targets, RunbookInitiator initiator, QDateTime at)
{
    RunbookChange change;
    change.id = QUuid::createUuid();
    change.displayName = std::move(displayName);
    change.projectId = project.id;
    change.projectName = project.metadata.name;
    change.pipelineSnapshot = pipeline;
    for (const RunbookResolvedTarget &target : targets)
        change.targetSnapshot << RunbookChangeTarget::of(target);
    change.createdAt = change.updatedAt = runbookjson::wholeSeconds(at);
    // The first entry goes from draft to draft and is appended directly, since canTransition would
    // refuse it. It reads initiator.macUsername, so it must come before the initiator is moved
    // from below.
    change.transitions << RunbookChangeTransition{RunbookChangeState::draft, RunbookChangeState::draft,
                                                  change.createdAt, initiator.macUsername, QStringLiteral("opened")};
    change.initiator = std::move(initiator);
    return change;
}

// A refused move returns false and leaves the change untouched, with no entry in the trail. For
// example approved to executing succeeds, while draft to approved does not, because the blast
// radius comes first. Saving the change is up to the caller.
bool RunbookChange::moveTo(RunbookChangeState next, QDateTime at, std::optional<QString> actor,
                           std::optional<QString> note)
{
    if (!canTransition(state, next))
        return false;
    // Converted once, so the transition and updatedAt carry the same time.
    at = runbookjson::wholeSeconds(at);
    // The entry is built while state still holds the old value; assigning state first would record
    // next as both ends.
    transitions << RunbookChangeTransition{state, next, at, std::move(actor), std::move(note)};
    state = next;
    updatedAt = at;
    return true;
}

// Sends a change under review back to draft, from approved at the latest. A draft can be reopened
// too and gets a draft to draft entry. The transition has no actor, only the note.
bool RunbookChange::reopen(QDateTime at, QString note)
{
    using S = RunbookChangeState;
    if (state == S::executing || state == S::completed || state == S::failed || state == S::cancelled)
        return false;
    at = runbookjson::wholeSeconds(at);
    transitions << RunbookChangeTransition{state, S::draft, at, std::nullopt, std::move(note)};
    state = S::draft;
    // Both results belong to the earlier review; left in place they would be saved with a draft
    // that has to go through the review again.
    blastRadius.reset();
    approval.reset();
    updatedAt = at;
    return true;
}

QJsonObject RunbookChange::toJson() const
{
    QJsonArray targets;
    for (const RunbookChangeTarget &target : targetSnapshot)
        targets.append(target.toJson());
    QJsonArray moves;
    for (const RunbookChangeTransition &move : transitions)
        moves.append(move.toJson());
    QJsonObject o{{QStringLiteral("id"), runbookjson::uuidText(id)},
                  {QStringLiteral("displayName"), displayName},
                  {QStringLiteral("projectId"), runbookjson::uuidText(projectId)},
                  {QStringLiteral("projectName"), projectName},
                  {QStringLiteral("pipelineSnapshot"), pipelineSnapshot.toJson()},
                  {QStringLiteral("targetSnapshot"), targets},
                  {QStringLiteral("state"), runbookChangeStates.toRaw(state)},
                  {QStringLiteral("transitions"), moves},
                  {QStringLiteral("createdAt"), runbookjson::dateText(createdAt)},
                  {QStringLiteral("updatedAt"), runbookjson::dateText(updatedAt)},
                  {QStringLiteral("initiator"), initiator.toJson()}};
    if (blastRadius)
        o.insert(QStringLiteral("blastRadius"), blastRadius->toJson());
    if (approval)
        o.insert(QStringLiteral("approval"), approval->toJson());
    if (executionId)
        o.insert(QStringLiteral("executionId"), runbookjson::uuidText(*executionId));
    if (finalStatus)
        o.insert(QStringLiteral("finalStatus"), runbookRunStatuses.toRaw(*finalStatus));
    return o;
}

QByteArray RunbookChange::encode() const
{
    return runbookjson::encode(toJson());
}

// Restores the state directly, without canTransition, as a saved change may be at any point of its
// life. A new field needs a line here and in toJson, under the same key, to survive saving and
// loading.
RunbookChange RunbookChange::read(json::ObjectReader &r)
{
    RunbookChange c;
    c.id = runbookjson::uuid(r, "id");
    c.displayName = r.requiredText("displayName");
    c.projectId = runbookjson::uuid(r, "projectId");
    c.projectName = r.requiredText("projectName");
    c.pipelineSnapshot = runbookjson::record<RunbookPipeline>(r, "pipelineSnapshot");
    c.targetSnapshot = runbookjson::recordList<RunbookChangeTarget>(r, "targetSnapshot");
    c.state = runbookjson::enumValue(r, "state", runbookChangeStates);
    c.transitions = runbookjson::recordList<RunbookChangeTransition>(r, "transitions");
    c.blastRadius = r.record<RunbookBlastRadius>("blastRadius");
    c.approval = r.record<RunbookChangeApproval>("approval");
    c.executionId = runbookjson::optionalUuid(r, "executionId");
    c.finalStatus = r.enumeration("finalStatus", runbookRunStatuses);
    c.createdAt = runbookjson::date(r, "createdAt");
    c.updatedAt = runbookjson::date(r, "updatedAt");
    c.initiator = runbookjson::record<RunbookInitiator>(r, "initiator");
    return c;
}

std::expected<RunbookChange, json::DecodeError> RunbookChange::decode(QByteArrayView bytes)
{
    return runbookjson::decode<RunbookChange>(bytes);
}

size_t qHash(const RunbookChangeTarget &t, size_t seed)
{
    return hashFields(seed, t.targetId, t.targetKind, t.displayName, t.environment, t.hostSummary);
}

size_t qHash(const RunbookChangeTransition &t, size_t seed)
{
    return hashFields(seed, t.from, t.to, t.at, t.actor, t.note);
}

size_t qHash(const RunbookChangeApproval &a, size_t seed)
{
    return hashFields(seed, a.decision, a.matchedEnvironments, a.approverMacUsername, a.approverDisplayName,
                      a.approverRole, a.approvedAt, a.selfApproved, a.reason);
}

size_t qHash(const RunbookChange &c, size_t seed)
{
    return hashFields(seed, c.id, c.displayName, c.projectId, c.projectName, c.pipelineSnapshot, c.targetSnapshot,
                      c.state, c.transitions, c.blastRadius, c.approval, c.executionId, c.finalStatus, c.createdAt,
                      c.updatedAt, c.initiator);
}

// Returns a path and does not say whether the file exists. The name is the id in upper case
// without braces plus .json, so saving a change again meets the same file.
RunbookIOResult<QString> RunbookChangeFiles::fileURL(const QUuid &changeId, const QString &root)
{
    const auto base = rootOr(root);
    if (!base)
        return std::unexpected(RunbookIOError::rootUnavailable());
    auto folder = RunbookProjectIO::ensureDirectory(*base + QStringLiteral("/changes"));
    if (!folder)
        return std::unexpected(folder.error());
    return *folder + u'/' + changeId.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".json");
}

// Fails only when there is no root. A missing changes folder gives an empty list, and files that
// can't be opened or decoded are left out, so one damaged record does not hide the others.
RunbookIOResult<QList<RunbookChange>> RunbookChangeFiles::loadAll(const QString &root)
{
    const auto base = rootOr(root);
    if (!base)
        return std::unexpected(RunbookIOError::rootUnavailable());
    QList<RunbookChange> changes;
    const QFileInfoList entries = QDir(*base + QStringLiteral("/changes")).entryInfoList(QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        // The suffix is compared in lower case, so A.JSON is taken as well; names beginning with a
        // dot are passed over.
        if (entry.fileName().startsWith(u'.') || entry.suffix().toLower() != u"json")
            continue;
        QFile file(entry.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        if (auto change = RunbookChange::decode(file.readAll()))
            changes << *change;
    }
    // Newest first by updatedAt. Changes updated within the same second can tie, and the stable
    // sort keeps those in the order of the directory listing.
    std::stable_sort(changes.begin(), changes.end(),
                     [](const RunbookChange &a, const RunbookChange &b) { return a.updatedAt > b.updatedAt; });
    return changes;
}

} // namespace obre
