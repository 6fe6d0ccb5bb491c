#pragma once

#include "platform/ui/Motion.h"
#include "runbooks/explorer/RunbookExplorerModel.h"
#include "runbooks/explorer/RunbookScriptImport.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QScrollArea;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace obre {

class AuditLogStore;
class Navigation;
class RunbookChangeCoordinator;
class RunbookExplorerRow;
class RunbookExecutionRegistry;

// The workbench's column of runbooks: filter, the runbooks with the open one's steps, and the
// changes in flight, recent runs and problems below. Step rows rename (double click), change
// language, duplicate and delete through their menu; a runbook deletes after confirmation.
// Script files dropped on it, or picked through the import request, become a new runbook.
class RunbookExplorerView : public QWidget {
    Q_OBJECT
public:
    using Confirm = std::function<void(const QString &title, const QString &message, std::function<void()> onConfirm)>;
    using PickFiles = std::function<QStringList()>;

    struct Services {
        RunbookExplorerModel &model;
        Navigation &navigation;
        RunbookChangeCoordinator &changes;
        RunbookDrawerLayoutState &layout;
        AuditLogStore *audit = nullptr; // the shared log when none
        QString executionsFolder;       // "executions" under the runbooks root when empty
        RunbookExecutionRegistry *registry = nullptr; // its saved runs reload HISTORY
    };

    RunbookExplorerView(Services services, std::function<void(const QUuid &stepId)> onOpenStep,
                        QWidget *parent = nullptr);
    ~RunbookExplorerView() override;

    void setConfirm(Confirm confirm) { m_confirm = std::move(confirm); }
    void setPickFiles(PickFiles pick) { m_pickFiles = std::move(pick); }

    QLineEdit *filterField() const { return m_filter; }
    QList<RunbookExplorerRow *> projectRows() const;
    QList<RunbookExplorerRow *> stepRows() const;
    // The text of the notice strip (an error, or what the last import did); empty when hidden.
    QString noticeText() const;
    void setSectionShown(RunbookWorkspaceState::ExplorerSection section, bool shown);

    void requestDeleteProject(const RunbookProject &project);
    void requestDeleteStep(const RunbookPipelineStep &step);
    void beginRename(const QUuid &stepId);
    void commitRename();
    bool isRenaming() const { return m_renamingStepId.has_value(); }
    void endRename();
    // Collects the files off the UI thread, then makes the runbook; `finished` afterwards.
    void importPaths(const QStringList &paths);
    void presentImportPanel();

signals:
    void importFinished();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void followDrop();
    void rebuild();
    void rebuildLower();
    void queueRebuild();
    void queueLowerRebuild();
    void runQueuedRebuild();
    static void discardRow(QWidget *row);
    void followSelection();
    void applyPick();
    QWidget *projectRow(const RunbookProject &project, bool active);
    QWidget *stepRow(const RunbookPipelineStep &step, int index);
    QWidget *addScriptRow();
    QWidget *sectionHeader(RunbookWorkspaceState::ExplorerSection section, qint64 count);
    QWidget *emptyLine(const QString &text);
    void addLowerSections(QVBoxLayout *column);
    void showNotice(const QString &text, bool isError);
    // The model's error, else the store's load error, in the notice line.
    void showErrors();
    void importCollected(const RunbookImportCollection &collection);

    RunbookExplorerModel &m_model;
    Navigation &m_navigation;
    RunbookChangeCoordinator &m_changes;
    RunbookDrawerLayoutState &m_layout;
    AuditLogStore *m_audit;
    std::function<void(const QUuid &)> m_onOpenStep;
    Confirm m_confirm;
    PickFiles m_pickFiles;

    QLineEdit *m_filter = nullptr;
    QLabel *m_notice = nullptr;
    QWidget *m_list = nullptr;
    QWidget *m_lower = nullptr;
    QVBoxLayout *m_listColumn = nullptr;
    QVBoxLayout *m_lowerColumn = nullptr;
    QWidget *m_lowerRule = nullptr;
    QList<RunbookExplorerRow *> m_projectRows;
    QList<RunbookExplorerRow *> m_stepRows;
    // The runbooks list is built lazily: each row has a slot of its height at once, and its
    // widgets only once the slot comes near the visible part of the list.
    struct ListSlot {
        QPointer<QWidget> holder;
        int height = 0;
        std::function<QWidget *()> build;
        QPointer<QWidget> row;
    };
    QList<ListSlot> m_slots;
    QScrollArea *m_listScroll = nullptr;
    void addSlot(int height, std::function<QWidget *()> build);
    void buildSlot(ListSlot &slot);
    // Builds the rows of the slots in or near the visible part of the list.
    void buildVisibleRows();
    QPointer<QLineEdit> m_renameField;
    std::optional<QUuid> m_renamingStepId;
    QString m_renameDraft;
    bool m_showChanges = true;
    bool m_showHistory = true;
    bool m_showProblems = true;
    bool m_dropTargeted = false;
    MotionValue m_dropOpacity{Motion::easeInOut(0.12)};
    QWidget *m_dropOutline = nullptr; // over every other child
    bool m_rebuildQueued = false;
    bool m_lowerRebuildQueued = false;
    // What the rows drew of the workspace when they were built: a workspace change that moves
    // none of it (a run's output, the review's form) builds nothing again.
    struct ListMarks {
        std::optional<QUuid> activeStep;
        QList<QUuid> openSteps;
        QList<QUuid> unsavedSteps;
        bool operator==(const ListMarks &) const = default;
    };
    struct LowerMarks {
        std::uint32_t collapsedSections = 0;
        QList<RunbookWorkspaceState::Problem> problems;
        bool operator==(const LowerMarks &) const = default;
    };
    ListMarks listMarks() const;
    LowerMarks lowerMarks() const;
    void followWorkspace();
    ListMarks m_shownList;
    LowerMarks m_shownLower;
    QFutureWatcher<RunbookImportCollection> m_import;
    bool m_importing = false; // until the watcher has delivered its result, not only until it is ready
    QList<QStringList> m_waitingImports; // picked or dropped while another import was reading
};

} // namespace obre
