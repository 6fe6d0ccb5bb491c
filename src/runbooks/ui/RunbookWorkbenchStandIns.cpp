/*
 * Provides a plain explorer and a plain script editor that keep no runbook data of their own. The
 * explorer writes clicks to the navigation and the workspace, the editor writes typing to the
 * workspace's step drafts, and both redraw from the shared state when its signals arrive. A step
 * clicked in the explorer reaches the editor only that way, through the workspace's active step.
 * Since their own edits come back as signals too, the editor reloads its text only when the step
 * it shows changes.
 */
#include "runbooks/ui/RunbookWorkbenchStandIns.h"

#include "appstate/Navigation.h"
#include "runbooks/ui/RunViewParts.h"
#include "runbooks/ui/WorkbenchPalette.h"
#include "runbooks/workbench/RunbookWorkbenchModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace obre {

namespace P = WorkbenchPalette;

namespace {

// Both lists share this look. The object name is what tells them apart from outside.
QListWidget *plainList(const QString &name, QWidget *parent)
{
    auto *list = new QListWidget(parent);
    list->setObjectName(name);
    list->setFrameShape(QFrame::NoFrame);
    list->setStyleSheet(QStringLiteral("QListWidget { background: #191A1B; color: #E8E8E8; }"
                                       "QListWidget::item { padding: 3px 8px; background: transparent; }"
                                       "QListWidget::item:selected { background: #2A2D33; color: #FFFFFF; }"));
    return list;
}

QLabel *sectionTitle(const QString &text, QWidget *parent)
{
    auto *label = P::label(text, 11, QFont::DemiBold, P::secondary, parent);
    label->setContentsMargins(10, 8, 10, 4);
    return label;
}

} // namespace

RunbookPlainExplorer::RunbookPlainExplorer(RunbookWorkbenchModel &model, RunbookWorkspaceState &workspace,
                                           Navigation &navigation, RunbookProjectStore &projects, QWidget *parent)
    : QWidget(parent), m_model(model), m_workspace(workspace), m_navigation(navigation), m_store(projects)
{
    setObjectName(QStringLiteral("RunbookPlainExplorer"));
    P::paintBackground(this, P::background);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(sectionTitle(QStringLiteral("RUNBOOKS"), this));
    m_projects = plainList(QStringLiteral("projectList"), this);
    column->addWidget(m_projects, 1);
    column->addWidget(sectionTitle(QStringLiteral("STEPS"), this));
    m_steps = plainList(QStringLiteral("stepList"), this);
    column->addWidget(m_steps, 1);
    auto *add = RunViewParts::textButton(QStringLiteral("+ Add Step"), P::secondary, this);
    add->setObjectName(QStringLiteral("addStepButton"));
    connect(add, &QAbstractButton::clicked, &model, &RunbookWorkbenchModel::addStep);
    auto *addRow = new QHBoxLayout;
    addRow->setContentsMargins(10, 6, 10, 8);
    addRow->addWidget(add);
    addRow->addStretch(1);
    column->addLayout(addRow);

    // The id is read out of the item before the call. The selection change signals refresh(),
    // which clears the list and deletes the clicked item.
    connect(m_projects, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        m_navigation.setSelectedRunbookProjectId(QUuid(item->data(Qt::UserRole).toString()));
    });
    connect(m_steps, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { m_workspace.openStep(QUuid(item->data(Qt::UserRole).toString())); });
    // These four cover what refresh() reads: the projects, the selected project, the steps and the
    // active step.
    connect(&projects, &RunbookProjectStore::projectsChanged, this, &RunbookPlainExplorer::refresh);
    connect(&navigation, &Navigation::selectedRunbookProjectIdChanged, this, &RunbookPlainExplorer::refresh);
    connect(&model, &RunbookWorkbenchModel::pipelineChanged, this, &RunbookPlainExplorer::refresh);
    connect(&workspace, &RunbookWorkspaceState::changed, this, &RunbookPlainExplorer::refresh);
    refresh();
}

// Rebuilds both lists from scratch. The selection is taken from the navigation and the workspace,
// not from what was selected in the lists, so a choice made elsewhere shows here as well.
void RunbookPlainExplorer::refresh()
{
    // Clearing and selecting would send the lists' own signals; blocked, a rebuild cannot pass for
    // a choice by the operator.
    const QSignalBlocker projectsBlocked(m_projects);
    const QSignalBlocker stepsBlocked(m_steps);
    m_projects->clear();
    for (const RunbookProject &project : m_store.projects()) {
        // Given the list as its parent, the item is appended to it and owned by it.
        auto *item = new QListWidgetItem(project.metadata.name, m_projects);
        // The id travels as text and is parsed back in the click handlers above.
        item->setData(Qt::UserRole, project.id.toString());
        // With no project selected the optional equals no id, so no row is selected. The steps
        // below work the same way.
        item->setSelected(m_navigation.selectedRunbookProjectId() == project.id);
    }
    m_steps->clear();
    for (const RunbookPipelineStep &step : m_model.pipeline().steps) {
        auto *item = new QListWidgetItem(step.title.isEmpty() ? QStringLiteral("Untitled") : step.title, m_steps);
        item->setData(Qt::UserRole, step.id.toString());
        item->setSelected(m_workspace.activeStepId() == step.id);
    }
}

RunbookPlainStepEditor::RunbookPlainStepEditor(RunbookWorkbenchModel &model, RunbookWorkspaceState &workspace,
                                               QWidget *parent)
    : QWidget(parent), m_model(model), m_workspace(workspace)
{
    setObjectName(QStringLiteral("RunbookPlainStepEditor"));
    P::paintBackground(this, P::hex(QStringLiteral("#1E1E1E")));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_title = P::label(QString(), 12, QFont::DemiBold, P::primary, this);
    m_title->setObjectName(QStringLiteral("stepTitle"));
    m_title->setContentsMargins(14, 8, 14, 8);
    column->addWidget(m_title);
    column->addWidget(RunViewParts::hairline(Qt::Horizontal, this));
    m_editor = new QPlainTextEdit(this);
    m_editor->setObjectName(QStringLiteral("scriptEditor"));
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setFont(QFont(QStringLiteral("monospace"), 11));
    m_editor->setStyleSheet(QStringLiteral("QPlainTextEdit { background: #1E1E1E; color: #E8E8E8; }"));
    column->addWidget(m_editor, 1);
    // Each edit replaces the active step's whole draft. If that makes the workspace signal a
    // change, follow() finds the same step and leaves the text and the cursor alone. Without an
    // active step the text goes nowhere.
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        if (const auto active = m_workspace.activeStepId())
            m_workspace.setStepDraft(*active, m_editor->toPlainText());
    });
    connect(&workspace, &RunbookWorkspaceState::changed, this, &RunbookPlainStepEditor::follow);
    connect(&model, &RunbookWorkbenchModel::pipelineChanged, this, &RunbookPlainStepEditor::follow);
    follow();
}

// Shows the active step, or an empty, disabled editor when there is none. The title is refreshed
// on every call, so a rename shows at once; the text is loaded only when another step becomes
// active, so a pipeline change does not overwrite what is being typed.
void RunbookPlainStepEditor::follow()
{
    const std::optional<QUuid> active = m_workspace.activeStepId();
    // An active id that the pipeline does not hold, for example of a step just removed, leaves
    // this null and counts as no step.
    const RunbookPipelineStep *step = nullptr;
    for (const RunbookPipelineStep &candidate : m_model.pipeline().steps)
        if (active && candidate.id == *active)
            step = &candidate;
    const QString key = step ? step->id.toString() : QString();
    m_title->setText(step ? step->title : QStringLiteral("No step open"));
    m_editor->setEnabled(step);
    if (key == m_shownStep)
        return;
    m_shownStep = key;
    // Without the block, setPlainText() would send textChanged and the handler above would store
    // the loaded script as a draft, though nobody edited it.
    const QSignalBlocker blocked(m_editor);
    // An existing draft wins over the saved script, so unsaved text is back when the operator
    // returns to the step.
    m_editor->setPlainText(step ? m_workspace.stepDrafts().value(step->id, step->script) : QString());
}

} // namespace obre
