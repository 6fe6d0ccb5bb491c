#pragma once

#include "runbooks/store/RunbookProjectStore.h"
#include "runbooks/workbench/RunbookOutputFollow.h"
#include "platform/ui/Motion.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <optional>

class QLabel;
class QTextEdit;
class QStackedLayout;
class QTextBlockFormat;
class QTextCursor;

namespace obre {

class RunbookExecutionRegistry;
class RunbookWorkspaceState;

// Follows the open project's run while it executes and keeps showing it after it ends: a
// header with the run's status and counts, then each target's progress and output lines,
// scrolled to the newest line. Bursts of lines are drawn together, a few times a second.
class OutputPane : public QWidget {
    Q_OBJECT
public:
    OutputPane(RunbookWorkspaceState &workspace, std::optional<RunbookProject> project,
               RunbookExecutionRegistry &registry, QWidget *parent = nullptr);

    // The run on screen; none with the empty state.
    std::shared_ptr<RunbookExecutionState> shownRun() const { return m_shown; }
    QString headerStatusText() const;
    QString countsText() const;
    QTextEdit *outputView() const { return m_view; }
    // Draws what is pending now instead of at the next frame.
    void refreshNow();

    // The least time between two redraws while lines stream in.
    static constexpr int redrawInterval = 50;

    // The view's scroll to a new line, which glides there.
    const MotionValue &scrollGlide() const { return m_glide; }

private:
    void scheduleRefresh();
    void follow(const std::shared_ptr<RunbookExecutionState> &run);
    // One target's part of the text: its header, then its lines or a placeholder.
    struct Section {
        QUuid targetId;
        QList<QUuid> lineIds;
        bool placeholder = false;
        RunbookTargetLiveState header; // what its header block says
    };

    void render();
    void rebuild(const RunbookExecutionState &run, const QList<std::pair<QUuid, RunbookTargetLiveState>> &targets);
    // Writes only what changed since the last drawing of the same run and targets.
    void update(const RunbookExecutionState &run, const QList<std::pair<QUuid, RunbookTargetLiveState>> &targets,
                const QList<Section> &sections);
    void removeBlocks(int first, int count);
    static void writeHeader(QTextCursor &cursor, const RunbookTargetLiveState &target);
    static void writeHeaderText(QTextCursor &cursor, const RunbookTargetLiveState &target);
    static void writePlaceholder(QTextCursor &cursor, const RunbookTargetLiveState &target);
    static void writeLine(QTextCursor &cursor, const RunbookStreamLine &line);
    void scrollToLine(const QUuid &lineId);

    RunbookExecutionRegistry &m_registry;
    std::optional<QUuid> m_projectId;
    RunbookOutputFollow m_follow;
    std::shared_ptr<RunbookExecutionState> m_shown;
    QMetaObject::Connection m_shownConnection;
    std::optional<QUuid> m_newestLineId;
    MotionValue m_glide{Motion::linear(0.1)};
    bool m_firstRender = true;
    const RunbookExecutionState *m_rendered = nullptr; // the run the text was written for
    QList<QUuid> m_sectionTargets;
    bool m_renderedRefusal = false; // the text holds the run's refusal
    QList<Section> m_sections;
    QColor m_dotColor; // the status dot's colour as last set

    QTimer m_refresh;
    QElapsedTimer m_sinceRender;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_empty = nullptr;
    QWidget *m_run = nullptr;
    QLabel *m_dot = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_counts = nullptr;
    QTextEdit *m_view = nullptr;
};

} // namespace obre
