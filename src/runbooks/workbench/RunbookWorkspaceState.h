#pragma once

#include "core/EnumTable.h"
#include "runbooks/model/RunbookPipeline.h"
#include "runbooks/model/RunbookResolvedTarget.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QUuid>

#include <optional>

namespace obre {

// A target chosen in the target picker: a saved session, a saved cluster, or this computer.
struct TargetIdent {
    enum class Kind { session, cluster, operatorLocal };

    Kind kind = Kind::operatorLocal;
    QUuid id; // session, cluster

    static TargetIdent session(QUuid id) { return {Kind::session, id}; }
    static TargetIdent cluster(QUuid id) { return {Kind::cluster, id}; }
    static TargetIdent operatorLocal() { return {}; }

    bool operator==(const TargetIdent &) const = default;
};
size_t qHash(const TargetIdent &ident, size_t seed = 0);

// The workbench's shared interface state: open step tabs, unsaved script drafts, the page
// over the editor, the pickers, the change review's inputs, the bottom panel's tab, the chosen
// targets and the problem rows. Every observer redraws on `changed`. The drafts are kept in a
// private file so that a restart does not lose them; everything else starts from its default.
class RunbookWorkspaceState : public QObject {
    Q_OBJECT
public:
    enum class BottomTab { problems, output, terminal, ssh, rdp, audit, timeline, runs, diagram };
    enum class ExplorerSection { runbooks, changes, history, problems };

    // The page covering the editor area: a change's review, or the new-runbook page.
    struct WorkbenchOverlay {
        enum class Kind { changeReview, newRunbook };
        Kind kind = Kind::newRunbook;
        QUuid changeId;
        QUuid projectId;

        static WorkbenchOverlay changeReview(QUuid changeId, QUuid projectId)
        {
            return {Kind::changeReview, changeId, projectId};
        }
        static WorkbenchOverlay newRunbook() { return {}; }
        // "new-runbook", or "change-review:" and the change id (the project is not part of it).
        QString identity() const;
        bool operator==(const WorkbenchOverlay &other) const;
    };

    struct TerminalLine {
        QUuid id;
        QDateTime timestamp;
        QString text;
        bool isError = false;
        bool operator==(const TerminalLine &) const = default;
    };

    struct Problem {
        enum class Severity { error, warning, info };
        QUuid id;
        Severity severity = Severity::error;
        QString title;
        std::optional<QUuid> stepId;
        std::optional<QString> stepTitle;
        bool operator==(const Problem &) const = default;
    };

    // What asking to close a step's tab did.
    enum class CloseRequest { closed, notOpen, needsConfirmation };

    static constexpr int recentlyClosedLimit = 5;
    static constexpr qsizetype terminalLineLimit = 5000;
    static inline const QString draftsFileName = QStringLiteral("workbench_drafts.json");

    // The program's drafts file, in the runbooks folder; none without one.
    static std::optional<QString> defaultDraftsPath();

    // `draftsPath`: the file the drafts are kept in; none keeps them in memory only.
    explicit RunbookWorkspaceState(std::optional<QString> draftsPath = std::nullopt, QObject *parent = nullptr);
    ~RunbookWorkspaceState() override;

    const QList<QUuid> &openStepIds() const { return m_openStepIds; }
    std::optional<QUuid> activeStepId() const { return m_activeStepId; }
    const QList<QUuid> &recentlyClosed() const { return m_recentlyClosed; }
    const QHash<QUuid, QString> &stepDrafts() const { return m_stepDrafts; }
    EnumSet<ExplorerSection> collapsedExplorerSections() const { return m_collapsedExplorerSections; }
    std::optional<WorkbenchOverlay> workbenchOverlay() const { return m_workbenchOverlay; }
    bool isQuickOpenVisible() const { return m_isQuickOpenVisible; }
    bool isGlobalSearchVisible() const { return m_isGlobalSearchVisible; }
    bool isLanguagePickerVisible() const { return m_isLanguagePickerVisible; }
    std::optional<QUuid> languagePickerTargetStepId() const { return m_languagePickerTargetStepId; }
    std::optional<RunbookRuntime> pickedLanguage() const { return m_pickedLanguage; }
    bool reviewSelfApproveConfirmed() const { return m_reviewSelfApproveConfirmed; }
    QString reviewApprovalReason() const { return m_reviewApprovalReason; }
    std::optional<QString> reviewErrorMessage() const { return m_reviewErrorMessage; }
    std::optional<QUuid> activeSSHTargetId() const { return m_activeSSHTargetId; }
    BottomTab bottomPanelTab() const { return m_bottomPanelTab; }
    const QSet<TargetIdent> &selectedTargets() const { return m_selectedTargets; }
    const QList<TerminalLine> &terminalLines() const { return m_terminalLines; }
    const QList<Problem> &problems() const { return m_problems; }
    std::optional<QString> gitCommitShort() const { return m_gitCommitShort; }
    bool isPaletteVisible() const { return m_isPaletteVisible; }
    QString paletteQuery() const { return m_paletteQuery; }
    int paletteSelectedIndex() const { return m_paletteSelectedIndex; }

    void setOpenStepIds(QList<QUuid> ids);
    void setActiveStepId(std::optional<QUuid> id);
    void setCollapsedExplorerSections(EnumSet<ExplorerSection> sections);
    void setWorkbenchOverlay(std::optional<WorkbenchOverlay> overlay);
    void setQuickOpenVisible(bool visible);
    void setGlobalSearchVisible(bool visible);
    void setLanguagePickerVisible(bool visible);
    void setLanguagePickerTargetStepId(std::optional<QUuid> id);
    void setPickedLanguage(std::optional<RunbookRuntime> runtime);
    void setReviewSelfApproveConfirmed(bool confirmed);
    void setReviewApprovalReason(const QString &reason);
    void setReviewErrorMessage(std::optional<QString> message);
    void setActiveSSHTargetId(std::optional<QUuid> id);
    void setBottomPanelTab(BottomTab tab);
    void setSelectedTargets(QSet<TargetIdent> targets);
    void setTerminalLines(QList<TerminalLine> lines);
    // Adds lines at the end, keeping the newest `terminalLineLimit`.
    void appendTerminalLines(const QList<TerminalLine> &lines);
    void setProblems(QList<Problem> problems);
    void appendProblem(Problem problem);
    void setGitCommitShort(std::optional<QString> commit);
    void setPaletteVisible(bool visible);
    void setPaletteQuery(const QString &query);
    void setPaletteSelectedIndex(int index);

    // The draft of a step's script, kept until it is discarded or its step leaves the pipeline.
    void setStepDraft(const QUuid &stepId, const QString &text);
    void discardDraft(const QUuid &stepId);

    // Opens the step as a tab (at the right end when new) and makes it active.
    void openStep(const QUuid &stepId);
    // Closes the tab; the tab to its right (else the last one) becomes active when it was.
    // The step's draft stays.
    void closeStep(const QUuid &stepId);
    // Opens the most recently closed tab again, taking it off the closed list.
    void reopenLastClosed();
    // Closes the tab unless its draft differs from the saved script: then nothing changes and
    // the caller asks the user (keep the draft and close, discard it, or cancel) first.
    CloseRequest requestCloseStep(const QUuid &stepId, const RunbookPipeline &pipeline);
    // The bottom panel's tab for a run over these targets: the first SSH or Telnet session's
    // terminal, else the RDP tab for an RDP session, else the output.
    void syncActiveSSHTarget(const QList<RunbookResolvedTarget> &targets);
    void resetReview();
    bool hasUnsavedDraft(const QUuid &stepId, const RunbookPipeline &pipeline) const;
    // Forgets the tabs, closed tabs and drafts of steps the pipeline no longer has.
    void pruneMissingSteps(const RunbookPipeline &pipeline);

    // Writes pending draft changes now (they are otherwise written shortly after the change).
    void flushDrafts();
    // False when the drafts file did not read and could not be kept aside: drafts then stay in
    // memory for this run.
    bool draftsSaveAllowed() const { return m_draftsSaveAllowed; }

signals:
    void changed();

private:
    void loadDrafts();
    void draftsChanged();

    QList<QUuid> m_openStepIds;
    std::optional<QUuid> m_activeStepId;
    QList<QUuid> m_recentlyClosed;
    QHash<QUuid, QString> m_stepDrafts;
    EnumSet<ExplorerSection> m_collapsedExplorerSections{ExplorerSection::changes, ExplorerSection::history,
                                                      ExplorerSection::problems};
    std::optional<WorkbenchOverlay> m_workbenchOverlay;
    bool m_isQuickOpenVisible = false;
    bool m_isGlobalSearchVisible = false;
    bool m_isLanguagePickerVisible = false;
    std::optional<QUuid> m_languagePickerTargetStepId;
    std::optional<RunbookRuntime> m_pickedLanguage;
    bool m_reviewSelfApproveConfirmed = false;
    QString m_reviewApprovalReason;
    std::optional<QString> m_reviewErrorMessage;
    std::optional<QUuid> m_activeSSHTargetId;
    BottomTab m_bottomPanelTab = BottomTab::terminal;
    QSet<TargetIdent> m_selectedTargets;
    QList<TerminalLine> m_terminalLines;
    QList<Problem> m_problems;
    std::optional<QString> m_gitCommitShort;
    bool m_isPaletteVisible = false;
    QString m_paletteQuery;
    int m_paletteSelectedIndex = 0;

    std::optional<QString> m_draftsPath;
    bool m_draftsSaveAllowed = true;
    bool m_draftsDirty = false;
    QTimer m_draftsTimer;
};

// The case and, for a change's review, both ids; a problem by all of its fields.
size_t qHash(const RunbookWorkspaceState::WorkbenchOverlay &overlay, size_t seed = 0) noexcept;
size_t qHash(const RunbookWorkspaceState::Problem &problem, size_t seed = 0) noexcept;

inline constexpr EnumTable runbookBottomTabs{std::array{
    EnumEntry{RunbookWorkspaceState::BottomTab::problems, "problems"},
    EnumEntry{RunbookWorkspaceState::BottomTab::output, "output"},
    EnumEntry{RunbookWorkspaceState::BottomTab::terminal, "terminal"},
    EnumEntry{RunbookWorkspaceState::BottomTab::ssh, "ssh"},
    EnumEntry{RunbookWorkspaceState::BottomTab::rdp, "rdp"},
    EnumEntry{RunbookWorkspaceState::BottomTab::audit, "audit"},
    EnumEntry{RunbookWorkspaceState::BottomTab::timeline, "timeline"},
    EnumEntry{RunbookWorkspaceState::BottomTab::runs, "runs"},
    EnumEntry{RunbookWorkspaceState::BottomTab::diagram, "diagram"},
}};

inline constexpr EnumTable runbookExplorerSections{std::array{
    EnumEntry{RunbookWorkspaceState::ExplorerSection::runbooks, "runbooks"},
    EnumEntry{RunbookWorkspaceState::ExplorerSection::changes, "changes"},
    EnumEntry{RunbookWorkspaceState::ExplorerSection::history, "history"},
    EnumEntry{RunbookWorkspaceState::ExplorerSection::problems, "problems"},
}};

// The bottom panel's height and which side and bottom panels show.
class RunbookDrawerLayoutState : public QObject {
    Q_OBJECT
public:
    static constexpr double minHeight = 140;
    static constexpr double maxHeight = 700;

    explicit RunbookDrawerLayoutState(QObject *parent = nullptr);

    // A column unfolded over the editor while the workbench is too narrow for both.
    enum class Unfolded { none, explorer, targets };

    double height() const { return m_height; }
    bool isBottomPanelOpen() const { return m_isBottomPanelOpen; }
    // Narrow, the targets column shows only while unfolded; the choice made wide is kept for
    // when the workbench is wide again.
    bool isTargetsPanelOpen() const { return m_isNarrow ? m_unfolded == Unfolded::targets : m_isTargetsPanelOpen; }
    bool isExplorerShown() const { return !m_isNarrow || m_unfolded == Unfolded::explorer; }

    // How the bottom and targets panels move: the workbench's own keys and buttons ease them
    // (0.18 s); the title bar's toggles swing them in as its other panels do.
    enum class PanelMotion { standard, titleBarToggle };
    PanelMotion panelMotion() const { return m_panelMotion; }
    void setBottomPanelOpen(bool open, PanelMotion motion = PanelMotion::standard);
    void setTargetsPanelOpen(bool open, PanelMotion motion = PanelMotion::standard);
    // Narrow, the explorer unfolds over the editor (and the targets column folds); wide it
    // always shows.
    void setExplorerShown(bool shown);

    // The workbench too narrow for its side columns: they fold to rails, and each unfolds over
    // the editor on its own. Changing it folds both.
    bool isNarrow() const { return m_isNarrow; }
    void setNarrow(bool narrow);
    Unfolded unfolded() const { return m_unfolded; }

    // A drag of the resize handle: its first event remembers the height and the pointer's
    // vertical position; each event sets the height to that height minus how far the pointer
    // moved (up makes the panel taller), within the bounds.
    void dragResize(double pointerY);
    void endDragResize();

signals:
    void changed();

private:
    void unfold(Unfolded column);

    double m_height = 240;
    bool m_isBottomPanelOpen = false;
    bool m_isTargetsPanelOpen = true;
    bool m_isNarrow = false;
    Unfolded m_unfolded = Unfolded::none;
    PanelMotion m_panelMotion = PanelMotion::standard;
    std::optional<std::pair<double, double>> m_dragStart; // height, pointer y
};

} // namespace obre
