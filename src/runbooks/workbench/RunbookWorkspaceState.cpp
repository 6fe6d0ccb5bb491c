/*
 * Keeps the workbench's working state in memory, such as open steps, review fields, terminal lines
 * and problems, and mirrors the unsaved step drafts to a file; a second class keeps the drawer's
 * panel layout. State is changed first and `changed()` emitted afterwards, so a listener reads the
 * new values back from the object. Draft edits also mark the drafts dirty and start a timer, whose
 * timeout writes them to disk. The drafts are read once, in the constructor, and how that read
 * ends decides whether later writes may happen.
 */
#include "runbooks/workbench/RunbookWorkspaceState.h"

#include "console/AppLogger.h"
#include "model/JsonFields.h"
#include "model/StorageManager.h"
#include "runbooks/model/RunbookCoding.h"
#include "runbooks/store/RunbookProjectIO.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>

#include <algorithm>

namespace obre {

// Lets the identifier live in a QSet. The kind is mixed in so that equal ids of different kinds
// hash apart.
size_t qHash(const TargetIdent &ident, size_t seed)
{
    return qHashMulti(seed, int(ident.kind), ident.id);
}

// Leaves the project out, though `operator==` compares it: reviews of one change id under two
// projects share an identity yet are not equal.
QString RunbookWorkspaceState::WorkbenchOverlay::identity() const
{
    return kind == Kind::newRunbook ? QStringLiteral("new-runbook")
                                    : QStringLiteral("change-review:") + json::uuidText(changeId);
}

// For a new runbook the ids are ignored, so two such overlays are equal whatever the ids hold.
bool RunbookWorkspaceState::WorkbenchOverlay::operator==(const WorkbenchOverlay &other) const
{
    return kind == other.kind && (kind == Kind::newRunbook || (changeId == other.changeId && projectId == other.projectId));
}

size_t qHash(const RunbookWorkspaceState::WorkbenchOverlay &overlay, size_t seed) noexcept
{
    using Kind = RunbookWorkspaceState::WorkbenchOverlay::Kind;
    // Must follow `operator==`: hashing the ids of a new-runbook overlay would give equal values
    // different hashes and break lookups.
    return overlay.kind == Kind::newRunbook ? qHashMulti(seed, int(overlay.kind))
                                            : qHashMulti(seed, int(overlay.kind), overlay.changeId, overlay.projectId);
}

size_t qHash(const RunbookWorkspaceState::Problem &problem, size_t seed) noexcept
{
    size_t hash = qHashMulti(seed, problem.id, int(problem.severity), problem.title);
    // The flag before each optional part records whether it is present, so a missing step id and a
    // present one feed different input to the hash.
    hash = problem.stepId ? qHashMulti(hash, true, *problem.stepId) : qHashMulti(hash, false);
    return problem.stepTitle ? qHashMulti(hash, true, *problem.stepTitle) : qHashMulti(hash, false);
}

namespace {

// The drafts file: {"version": 1, "stepDrafts": {"<step id>": "<script>"}}.
struct StoredDrafts {
    QHash<QUuid, QString> drafts;

    // The drafts are taken all or nothing: a single key that is not a UUID fails the decode, and
    // `loadDrafts` then treats the whole file as unreadable.
    static StoredDrafts read(json::ObjectReader &r)
    {
        StoredDrafts stored;
        r.requiredInteger("version");
        const QMap<QString, QString> texts = runbookjson::textMap(r, "stepDrafts");
        for (auto it = texts.cbegin(); it != texts.cend() && r.ok(); ++it) {
            if (const auto id = json::parseUuid(it.key()))
                stored.drafts.insert(*id, it.value());
            else
                runbookjson::failAt(r, "stepDrafts",
                                    std::move(json::DecodeError::dataCorrupted(
                                                  QStringLiteral("Attempted to decode UUID from invalid UUID string."))
                                                  .at(it.key())));
        }
        return stored;
    }
};

// Counterpart of `StoredDrafts::read`; the key names and the UUID text form must stay in step with
// it, or drafts written now cannot be loaded at the next start.
QByteArray encodeDrafts(const QHash<QUuid, QString> &drafts)
{
    QJsonObject texts;
    for (auto it = drafts.cbegin(); it != drafts.cend(); ++it)
        texts.insert(json::uuidText(it.key()), it.value());
    QJsonObject root;
    root.insert(QStringLiteral("version"), 1);
    root.insert(QStringLiteral("stepDrafts"), texts);
    return runbookjson::encode(root);
}

} // namespace

// Without a runbooks folder there is no path, and a state built with none keeps its drafts in
// memory only.
std::optional<QString> RunbookWorkspaceState::defaultDraftsPath()
{
    const auto root = RunbookProjectIO::runbooksRoot();
    return root ? std::optional<QString>(*root + u'/' + draftsFileName) : std::nullopt;
}

RunbookWorkspaceState::RunbookWorkspaceState(std::optional<QString> draftsPath, QObject *parent)
    : QObject(parent)
    , m_draftsPath(std::move(draftsPath))
{
    // Typing writes the file at most twice a second; quitting writes what is left.
    m_draftsTimer.setSingleShot(true);
    m_draftsTimer.setInterval(500);
    connect(&m_draftsTimer, &QTimer::timeout, this, &RunbookWorkspaceState::flushDrafts);
    // Without an application object there is no quit signal to hook, and the last write is left to
    // the destructor.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &RunbookWorkspaceState::flushDrafts);
    loadDrafts();
}

RunbookWorkspaceState::~RunbookWorkspaceState()
{
    // Covers a state destroyed before the application quits. After a successful write at quit the
    // dirty flag is clear and this does nothing.
    flushDrafts();
}

void RunbookWorkspaceState::loadDrafts()
{
    // A missing file is a normal start with no drafts; it is neither logged nor backed up.
    if (!m_draftsPath || !QFileInfo::exists(*m_draftsPath))
        return;
    QFile file(*m_draftsPath);
    QString problem;
    if (file.open(QIODevice::ReadOnly)) {
        auto stored = runbookjson::decode<StoredDrafts>(file.readAll());
        if (stored) {
            // Set directly, without `draftsChanged()`, because the memory now matches the disk and
            // nothing needs writing.
            m_stepDrafts = std::move(stored->drafts);
            return;
        }
        problem = stored.error().description();
    } else {
        problem = file.errorString();
    }
    // The next write would replace what could not be read: keep a copy of it first, and
    // leave the file alone for this run when that is impossible.
    const auto kept = StorageManager::backupUnreadable(*m_draftsPath);
    // When no copy could be made, the flag stops both the timer in `draftsChanged` and the write
    // in `flushDrafts`; edits still work in memory.
    m_draftsSaveAllowed = kept.has_value();
    AppLogger::shared().warning(
        QStringLiteral("The unsaved runbook drafts in %1 could not be read (%2). ").arg(*m_draftsPath, problem)
            + (kept ? QStringLiteral("Its content was kept in %1.").arg(QFileInfo(*kept).fileName())
                    : QStringLiteral("It could not be copied aside, so drafts are not saved until OBRE starts again.")),
        LogSource::runbooks);
}

// To be called after every change to the drafts. Starting a running timer restarts it, so the
// write comes 500 ms after the latest edit: edits at 0, 200 and 400 ms lead to one write at about
// 900 ms.
void RunbookWorkspaceState::draftsChanged()
{
    m_draftsDirty = true;
    if (m_draftsPath && m_draftsSaveAllowed)
        m_draftsTimer.start();
}

void RunbookWorkspaceState::flushDrafts()
{
    // Stopped first, so that a direct call at quit or destruction is not followed by a second,
    // timed one.
    m_draftsTimer.stop();
    if (!m_draftsDirty || !m_draftsPath || !m_draftsSaveAllowed)
        return;
    // A failed write leaves the dirty flag set, so the drafts are tried again at the next edit, at
    // quit or on destruction. The timer is not restarted here.
    if (auto written = RunbookProjectIO::writeProtected(encodeDrafts(m_stepDrafts), *m_draftsPath); !written) {
        AppLogger::shared().error(QStringLiteral("The unsaved runbook drafts could not be written: ")
                                      + written.error().description(),
                                  LogSource::runbooks);
        return;
    }
    m_draftsDirty = false;
}

// Setting the value already held emits nothing, which keeps views that write back what they were
// just told from looping. The type is one macro argument, so it cannot contain a bare comma:
// `QMap<A, B>` would be split in two.
#define OBRE_SETTER(name, member, type)                                                                                \
    void RunbookWorkspaceState::name(type value)                                                                       \
    {                                                                                                                  \
        if (member == value)                                                                                           \
            return;                                                                                                    \
        member = std::move(value);                                                                                     \
        emit changed();                                                                                                \
    }

OBRE_SETTER(setOpenStepIds, m_openStepIds, QList<QUuid>)
OBRE_SETTER(setActiveStepId, m_activeStepId, std::optional<QUuid>)
OBRE_SETTER(setCollapsedExplorerSections, m_collapsedExplorerSections, EnumSet<ExplorerSection>)
OBRE_SETTER(setWorkbenchOverlay, m_workbenchOverlay, std::optional<WorkbenchOverlay>)
OBRE_SETTER(setQuickOpenVisible, m_isQuickOpenVisible, bool)
OBRE_SETTER(setGlobalSearchVisible, m_isGlobalSearchVisible, bool)
OBRE_SETTER(setLanguagePickerVisible, m_isLanguagePickerVisible, bool)
OBRE_SETTER(setLanguagePickerTargetStepId, m_languagePickerTargetStepId, std::optional<QUuid>)
OBRE_SETTER(setPickedLanguage, m_pickedLanguage, std::optional<RunbookRuntime>)
OBRE_SETTER(setReviewSelfApproveConfirmed, m_reviewSelfApproveConfirmed, bool)
OBRE_SETTER(setReviewApprovalReason, m_reviewApprovalReason, const QString &)
OBRE_SETTER(setReviewErrorMessage, m_reviewErrorMessage, std::optional<QString>)
OBRE_SETTER(setActiveSSHTargetId, m_activeSSHTargetId, std::optional<QUuid>)
OBRE_SETTER(setBottomPanelTab, m_bottomPanelTab, BottomTab)
OBRE_SETTER(setSelectedTargets, m_selectedTargets, QSet<TargetIdent>)
OBRE_SETTER(setTerminalLines, m_terminalLines, QList<TerminalLine>)
OBRE_SETTER(setProblems, m_problems, QList<Problem>)
OBRE_SETTER(setGitCommitShort, m_gitCommitShort, std::optional<QString>)
OBRE_SETTER(setPaletteVisible, m_isPaletteVisible, bool)
OBRE_SETTER(setPaletteQuery, m_paletteQuery, const QString &)
OBRE_SETTER(setPaletteSelectedIndex, m_paletteSelectedIndex, int)

#undef OBRE_SETTER

void RunbookWorkspaceState::appendTerminalLines(const QList<TerminalLine> &lines)
{
    if (lines.isEmpty())
        return;
    m_terminalLines << lines;
    // Drops the oldest lines. With room for 10 more, a batch of 30 removes the first 20, and
    // listeners hear of the batch once.
    if (m_terminalLines.size() > terminalLineLimit)
        m_terminalLines.remove(0, m_terminalLines.size() - terminalLineLimit);
    emit changed();
}

void RunbookWorkspaceState::appendProblem(Problem problem)
{
    m_problems.append(std::move(problem));
    emit changed();
}

// An empty text is stored as a draft like any other; only `discardDraft` or pruning removes one. A
// draft may also equal the saved script, which `hasUnsavedDraft` sorts out.
void RunbookWorkspaceState::setStepDraft(const QUuid &stepId, const QString &text)
{
    const auto found = m_stepDrafts.constFind(stepId);
    if (found != m_stepDrafts.cend() && *found == text)
        return;
    m_stepDrafts.insert(stepId, text);
    draftsChanged();
    emit changed();
}

void RunbookWorkspaceState::discardDraft(const QUuid &stepId)
{
    if (m_stepDrafts.remove(stepId) == 0)
        return;
    draftsChanged();
    emit changed();
}

// A step that is already open keeps its place among the tabs and only becomes active.
void RunbookWorkspaceState::openStep(const QUuid &stepId)
{
    if (!m_openStepIds.contains(stepId))
        m_openStepIds.append(stepId);
    m_activeStepId = stepId;
    emit changed();
}

void RunbookWorkspaceState::reopenLastClosed()
{
    if (m_recentlyClosed.isEmpty())
        return;
    // Last closed, first reopened: after closing A and then B, the first call brings back B and
    // the next A.
    openStep(m_recentlyClosed.takeLast());
}

// Closes without asking and leaves the draft in place, so the text is still there when the step is
// reopened.
void RunbookWorkspaceState::closeStep(const QUuid &stepId)
{
    const qsizetype position = m_openStepIds.indexOf(stepId);
    if (position < 0)
        return;
    m_openStepIds.removeAt(position);
    m_recentlyClosed.append(stepId);
    while (m_recentlyClosed.size() > recentlyClosedLimit)
        m_recentlyClosed.removeFirst();
    if (m_activeStepId == stepId) {
        // After the removal this index points at the right-hand neighbour. With A, B, C open,
        // closing an active B (index 1) activates C; closing an active C (index 2, now past the
        // end) falls back to the last tab, B.
        if (position < m_openStepIds.size())
            m_activeStepId = m_openStepIds[position];
        else if (!m_openStepIds.isEmpty())
            m_activeStepId = m_openStepIds.last();
        else
            m_activeStepId.reset();
    }
    emit changed();
}

// On `needsConfirmation` the step stays open, and the caller has to call `closeStep` once the user
// agrees.
RunbookWorkspaceState::CloseRequest RunbookWorkspaceState::requestCloseStep(const QUuid &stepId,
                                                                            const RunbookPipeline &pipeline)
{
    if (!m_openStepIds.contains(stepId))
        return CloseRequest::notOpen;
    if (hasUnsavedDraft(stepId, pipeline))
        return CloseRequest::needsConfirmation;
    closeStep(stepId);
    return CloseRequest::closed;
}

void RunbookWorkspaceState::syncActiveSSHTarget(const QList<RunbookResolvedTarget> &targets)
{
    auto isSessionOf = [](const RunbookResolvedTarget &t, std::initializer_list<SessionType> types) {
        return t.kind == RunbookResolvedTarget::Kind::session && std::find(types.begin(), types.end(), t.session.type) != types.end();
    };
    // The first SSH or telnet session wins even when an RDP one precedes it: for an RDP target
    // followed by a telnet one, the telnet session becomes active and the SSH tab shows. If there
    // is neither, the active id stays as it was and only the tab changes.
    for (const RunbookResolvedTarget &target : targets)
        if (isSessionOf(target, {SessionType::ssh, SessionType::telnet})) {
            m_activeSSHTargetId = target.session.id;
            m_bottomPanelTab = BottomTab::ssh;
            emit changed();
            return;
        }
    const bool rdp = std::any_of(targets.cbegin(), targets.cend(),
                                 [&](const RunbookResolvedTarget &t) { return isSessionOf(t, {SessionType::rdp}); });
    m_bottomPanelTab = rdp ? BottomTab::rdp : BottomTab::output;
    emit changed();
}

// Writes the members directly so that listeners are told once, not once per setter.
void RunbookWorkspaceState::resetReview()
{
    m_reviewSelfApproveConfirmed = false;
    m_reviewApprovalReason.clear();
    m_reviewErrorMessage.reset();
    emit changed();
}

bool RunbookWorkspaceState::hasUnsavedDraft(const QUuid &stepId, const RunbookPipeline &pipeline) const
{
    const auto draft = m_stepDrafts.constFind(stepId);
    if (draft == m_stepDrafts.cend())
        return false;
    // A draft whose step is not in the pipeline does not count as unsaved, as there is no script
    // to compare it with.
    const RunbookPipelineStep *step = pipeline.step(stepId);
    return step && *draft != step->script;
}

// Removes every trace of steps the pipeline lacks. An empty pipeline therefore drops all tabs and
// all drafts, and the drafts file follows at the next write, so pass the pipeline the drafts
// really belong to.
void RunbookWorkspaceState::pruneMissingSteps(const RunbookPipeline &pipeline)
{
    QSet<QUuid> present;
    for (const RunbookPipelineStep &step : pipeline.steps)
        present.insert(step.id);
    auto missing = [&](const QUuid &id) { return !present.contains(id); };
    m_openStepIds.removeIf(missing);
    // Otherwise `reopenLastClosed` could open a step that no longer exists.
    m_recentlyClosed.removeIf(missing);
    // Relies on the open list being pruned already, so that its last entry is a step still
    // present.
    if (m_activeStepId && missing(*m_activeStepId))
        m_activeStepId = m_openStepIds.isEmpty() ? std::nullopt : std::optional<QUuid>(m_openStepIds.last());
    const qsizetype before = m_stepDrafts.size();
    m_stepDrafts.removeIf([&](const QHash<QUuid, QString>::iterator it) { return missing(it.key()); });
    if (m_stepDrafts.size() != before)
        draftsChanged();
    emit changed();
}

RunbookDrawerLayoutState::RunbookDrawerLayoutState(QObject *parent)
    : QObject(parent)
{
}

void RunbookDrawerLayoutState::setBottomPanelOpen(bool open, PanelMotion motion)
{
    if (m_isBottomPanelOpen == open)
        return;
    // Stored before the signal, so a listener that reacts to it finds the motion meant for this
    // change.
    m_panelMotion = motion;
    m_isBottomPanelOpen = open;
    emit changed();
}

void RunbookDrawerLayoutState::setTargetsPanelOpen(bool open, PanelMotion motion)
{
    m_panelMotion = motion;
    // In the narrow layout the wide layout's open flag is left alone, so widening brings back the
    // earlier choice. Closing folds only if the targets are what is unfolded, leaving an unfolded
    // explorer in place.
    if (m_isNarrow) {
        if (open)
            unfold(Unfolded::targets);
        else if (m_unfolded == Unfolded::targets)
            unfold(Unfolded::none);
        return;
    }
    if (m_isTargetsPanelOpen == open)
        return;
    m_isTargetsPanelOpen = open;
    emit changed();
}

void RunbookDrawerLayoutState::setExplorerShown(bool shown)
{
    // Has an effect in the narrow layout only.
    if (!m_isNarrow)
        return;
    if (shown)
        unfold(Unfolded::explorer);
    else if (m_unfolded == Unfolded::explorer)
        unfold(Unfolded::none);
}

void RunbookDrawerLayoutState::setNarrow(bool narrow)
{
    if (m_isNarrow == narrow)
        return;
    m_isNarrow = narrow;
    // Set directly, not through `unfold`, so that the switch emits one signal; both directions
    // start with nothing unfolded.
    m_unfolded = Unfolded::none;
    emit changed();
}

// One value holds the unfolded column, so unfolding the targets folds the explorer and the
// reverse.
void RunbookDrawerLayoutState::unfold(Unfolded column)
{
    if (m_unfolded == column)
        return;
    m_unfolded = column;
    emit changed();
}

void RunbookDrawerLayoutState::dragResize(double pointerY)
{
    // The first call of a drag fixes the starting height and pointer position, and later calls
    // measure from there. Clamped moves thus add up to no drift: the edge meets the pointer again
    // once it returns within the limits.
    if (!m_dragStart)
        m_dragStart = std::pair{m_height, pointerY};
    // Y grows downwards, so moving up enlarges the panel: from height 300 at Y 500, a pointer at
    // 460 gives 300 - (460 - 500) = 340, if the limits allow it.
    const double height = std::clamp(m_dragStart->first - (pointerY - m_dragStart->second), minHeight, maxHeight);
    if (height == m_height)
        return;
    m_height = height;
    emit changed();
}

// Must end every drag, or the next one would be measured from the old start and make the panel
// jump.
void RunbookDrawerLayoutState::endDragResize()
{
    m_dragStart.reset();
}

} // namespace obre

#include "moc_RunbookWorkspaceState.cpp"
