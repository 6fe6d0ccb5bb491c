/*
 * Shows the workspace's active step in one long-lived code editor, or a placeholder when there is
 * none. Changes of the workspace or the pipeline request refresh(), which compares the active step
 * with m_shownStep, saves what the leaving step still holds, rebuilds the breadcrumb and loads the
 * new text. In the other direction, edits from the editor become the draft of m_shownStep. That
 * field therefore has to name the step whose text the editor holds.
 */
#include "runbooks/ui/RunbookEditorTabsView.h"

#include "files/editor/ui/EditorHostView.h"
#include "platform/ui/DesignFont.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/FilledBackground.h"
#include "platform/ui/Hairline.h"
#include "runbooks/model/RunbookRuntimeTraits.h"
#include "runbooks/ui/WorkbenchPalette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace obre {

namespace P = WorkbenchPalette;

namespace {

// The breadcrumb's bar: its background with the rule along its bottom edge.
class RunbookBreadcrumbBar : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), P::background);
        paintBottomHairline(painter, QRectF(rect()), P::line, devicePixelRatioF());
    }
};

// The breadcrumb's texts at their design size, fraction kept.
QLabel *breadcrumbText(const QString &text, QFont::Weight weight, const QColor &color, QWidget *parent)
{
    QLabel *label = P::label(text, 11.5, weight, color, parent);
    label->setFont(designFont(11.5, weight));
    return label;
}

// A name the bar cuts with "…" when its one line is short, rather than widening the window.
QLabel *breadcrumbName(const QString &text, QFont::Weight weight, const QColor &color, QWidget *parent)
{
    ElidedLabel *label = P::oneLineLabel(text, 11.5, weight, color, parent);
    label->setFont(designFont(11.5, weight));
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    return label;
}

} // namespace

RunbookEditorTabsView::RunbookEditorTabsView(RunbookExplorerModel &model, MonacoHostStore &editors, QWidget *parent)
    : QWidget(parent), m_model(model), m_workspace(model.workspace())
{
    setObjectName(QStringLiteral("RunbookEditorTabsView"));
    fillBackground(this, Qt::black);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_breadcrumb = new RunbookBreadcrumbBar(this);
    m_breadcrumb->setObjectName(QStringLiteral("breadcrumb"));
    m_breadcrumb->setFixedHeight(26);
    // The layout is left empty here; rebuildBreadcrumb fills it and relies on its being a
    // QHBoxLayout when it casts.
    new QHBoxLayout(m_breadcrumb);
    column->addWidget(m_breadcrumb);

    m_area = new QStackedWidget(this);
    m_placeholder = P::emptyState(QStringLiteral("text.and.command.macwindow"), P::muted, 28,
                                  QStringLiteral("No step open"), P::secondary, QFont::DemiBold,
                                  QStringLiteral("Click a step in the Explorer to edit it."), P::muted, m_area,
                                  {.title = 13, .message = 11, .spacing = 10});
    fillBackground(m_placeholder, Qt::black);
    m_area->addWidget(m_placeholder);
    m_editor = new PersistentMonacoView(hostKey, editors, m_area);
    m_area->addWidget(m_editor);
    column->addWidget(m_area, 1);

    // The text is filed under the step the editor shows, not under the workspace's active step,
    // which may already have moved on while the refresh is pending.
    connect(m_editor, &EditorHostView::contentChanged, this, [this](const QString &text) {
        if (m_shownStep)
            m_workspace.setStepDraft(*m_shownStep, text);
    });
    // Lets the model wait for text the page has not reported yet. The continuation goes to the
    // editor when a step is on show; otherwise there is nothing to wait for and it runs at once.
    // Both branches must pass it on, or the caller's action would be lost.
    m_model.setPendingEdits(this, [this](std::function<void()> then) {
        if (m_shownStep && m_area->currentWidget() == m_editor)
            m_editor->catchUpWithPage(std::move(then));
        else
            then();
    });
    const auto queue = [this] { m_refresh.request(); };
    connect(&m_workspace, &RunbookWorkspaceState::changed, this, queue);
    connect(&m_model, &RunbookExplorerModel::pipelineChanged, this, queue);
    // The first fill is made directly, so the view has its content when the constructor returns.
    refresh();
}

// Several runtimes share one highlighter: local and PowerShell steps are shown as shell, and
// Ansible, kubectl and Helm steps as YAML. The switch has no default, so compilers can warn about
// a runtime without a case; the last return covers values outside the enum.
EditorLanguage RunbookEditorTabsView::editorLanguage(RunbookRuntime runtime)
{
    switch (runtime) {
    case RunbookRuntime::bash:
    case RunbookRuntime::local:
    case RunbookRuntime::powershell:
        return EditorLanguage::shell;
    case RunbookRuntime::python:
        return EditorLanguage::python;
    case RunbookRuntime::terraform:
        return EditorLanguage::terraform;
    case RunbookRuntime::ansible:
    case RunbookRuntime::kubectl:
    case RunbookRuntime::helm:
        return EditorLanguage::yaml;
    case RunbookRuntime::go:
        return EditorLanguage::go;
    }
    return EditorLanguage::plainText;
}

// The URI depends on the step's id alone, so renaming a step or changing its language keeps its
// document. The fixed spelling, upper case without braces, gives one id one URI.
QString RunbookEditorTabsView::documentUri(const QUuid &stepId)
{
    return QStringLiteral("obre-monaco://pipeline-step-") + stepId.toString(QUuid::WithoutBraces).toUpper();
}

// The pointer leads into the model's pipeline and is meant for use at once, not for keeping across
// a pipeline change. It is null when no step is active.
const RunbookPipelineStep *RunbookEditorTabsView::activeStep() const
{
    const auto id = m_workspace.activeStepId();
    return id ? m_model.pipeline().step(*id) : nullptr;
}

void RunbookEditorTabsView::refresh()
{
    // The leaving step is dealt with first, while the editor still holds its text. This also
    // covers the case where no step follows it.
    const RunbookPipelineStep *step = activeStep();
    if (m_shownStep && (!step || step->id != *m_shownStep))
        keepWhatTheLeavingStepHolds(*m_shownStep);
    m_breadcrumb->setVisible(step != nullptr);
    if (!step) {
        // With no step shown, later editor signals are not stored as a draft, and the next active
        // step counts as a switch even if it is the same one.
        m_shownStep.reset();
        m_area->setCurrentWidget(m_placeholder);
        return;
    }
    rebuildBreadcrumb(*step);
    EditorDocument document;
    // A draft wins over the saved script, even when the draft is empty: an existing entry with no
    // text shows an empty editor.
    const auto draft = m_workspace.stepDrafts().constFind(step->id);
    document.text = draft != m_workspace.stepDrafts().cend() ? *draft : step->script;
    document.language = editorLanguage(step->runtime);
    document.isEditable = true;
    document.uri = documentUri(step->id);
    // The page's own text is newer than a draft it produced itself: only a switch of step, or
    // a change made elsewhere, is sent.
    if (m_shownStep != step->id || (m_editor->document().text != document.text && draft == m_workspace.stepDrafts().cend()))
        m_editor->setDocument(document);
    // Set after the comparison above, which needs to know the step shown before this refresh.
    m_shownStep = step->id;
    m_area->setCurrentWidget(m_editor);
}

// The page tells of an edit a moment after it is made, and forgets a step's text once it shows
// another: what it holds and has not told of yet is asked for before the next step goes in (the
// page answers in the order it is asked, so with the leaving step's text).
void RunbookEditorTabsView::keepWhatTheLeavingStepHolds(const QUuid &stepId)
{
    if (m_area->currentWidget() != m_editor)
        return;
    // The answer may come after this view is gone, so the callback checks a guarded pointer before
    // it touches a member.
    QPointer<RunbookEditorTabsView> self(this);
    // The text known now is captured for comparison. If the page answers "ls -l" and "ls" was
    // known, the draft is stored; an equal text stores nothing, so merely leaving a step does not
    // create a draft. A step deleted in the meantime gets none either.
    m_editor->currentText([self, stepId, told = m_editor->document().text](const EditorTextResult &current) {
        if (self && current && *current != told && self->m_model.pipeline().step(stepId))
            self->m_workspace.setStepDraft(stepId, *current);
    });
}

void RunbookEditorTabsView::rebuildBreadcrumb(const RunbookPipelineStep &step)
{
    const auto &project = m_model.activeProject();
    // The runtime is part of the key because it decides the icon and the extension even when the
    // title stays. The list starts empty and so differs from these three entries on the first
    // call.
    QStringList names{project ? project->metadata.name : QString(), QString::number(int(step.runtime)), step.title};
    if (names == m_breadcrumbNames)
        return;
    m_breadcrumbNames = std::move(names);
    auto *row = static_cast<QHBoxLayout *>(m_breadcrumb->layout());
    // takeAt hands over the layout item but does not delete its widget, so both are deleted here.
    // For the stretch, widget() is null and deleting it does nothing.
    while (QLayoutItem *item = row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(4);
    row->addWidget(P::symbol(QStringLiteral("folder.fill"), P::withOpacity(P::hex(QStringLiteral("#3B82F6")), 0.75), 10,
                             m_breadcrumb));
    // The minimum set below is the name's own width up to 120: a name 80 wide keeps 80, and one
    // 300 wide may shrink to 120.
    QLabel *projectName =
        breadcrumbName(project ? project->metadata.name : QString(), QFont::Normal, P::secondary, m_breadcrumb);
    // The step's title gives way first; the project's name keeps a readable start.
    projectName->setMinimumWidth(std::min(projectName->sizeHint().width(), 120));
    row->addWidget(projectName);
    row->addWidget(P::symbol(QStringLiteral("chevron.right"), P::muted, 8, m_breadcrumb));
    row->addWidget(P::symbol(runtimeSymbolName(step.runtime), P::hex(colorHex(step.runtime)), 10, m_breadcrumb));
    QLabel *title = breadcrumbName(step.title.isEmpty() ? QStringLiteral("Untitled") : step.title, QFont::Medium,
                                   P::primary, m_breadcrumb);
    title->setObjectName(QStringLiteral("breadcrumbTitle"));
    row->addWidget(title);
    row->addWidget(breadcrumbText(u'.' + scriptExtension(step.runtime), QFont::Normal, P::muted, m_breadcrumb));
    row->addStretch(1);
}

} // namespace obre

#include "moc_RunbookEditorTabsView.cpp"
