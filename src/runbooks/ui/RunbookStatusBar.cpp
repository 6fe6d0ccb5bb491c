/*
 * Draws the strip along the workbench's bottom and keeps it current. Each setter and each watched
 * signal, the workspace's change or a change in the live runs, ends in redraw(). That method first
 * boils what it would show down to a list of strings and stops when the list equals the last one
 * drawn. Otherwise it recolours the strip, builds a whole new content widget and swaps it for the
 * old one, so no label is ever updated in place.
 */
#include "runbooks/ui/RunbookStatusBar.h"

#include "platform/ui/FilledBackground.h"
#include "platform/ui/HairlineRule.h"
#include "platform/ui/ProgressArc.h"
#include "runbooks/execution/RunbookExecutionRegistry.h"
#include "runbooks/ui/RunViewParts.h"
#include "runbooks/ui/WorkbenchPalette.h"
#include "runbooks/workbench/RunbookStatusBarText.h"
#include "runbooks/workbench/RunbookWorkspaceState.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSpacerItem>

namespace obre {

namespace P = WorkbenchPalette;
namespace BarText = RunbookStatusBarText;

RunbookStatusBar::RunbookStatusBar(RunbookWorkspaceState &workspace, RunbookExecutionRegistry &registry, QWidget *parent)
    : QWidget(parent), m_workspace(workspace), m_registry(registry)
{
    setObjectName(QStringLiteral("RunbookStatusBar"));
    setFixedHeight(20);
    // The layout has to exist before the redraw() that ends the constructor, since the content is
    // swapped in through layout().
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(&m_workspace, &RunbookWorkspaceState::changed, this, &RunbookStatusBar::redraw);
    connect(&m_registry, &RunbookExecutionRegistry::liveExecutionsChanged, this, &RunbookStatusBar::redraw);
    redraw();
}

void RunbookStatusBar::setProject(std::optional<RunbookProject> project)
{
    m_project = std::move(project);
    redraw();
}

void RunbookStatusBar::setPipeline(RunbookPipeline pipeline)
{
    m_pipeline = std::move(pipeline);
    redraw();
}

// With no project open the id passed on is nullopt. The answer is worked out anew from the live
// runs on each call and never stored.
bool RunbookStatusBar::isProjectRunning() const
{
    return BarText::isProjectRunning(m_project ? std::optional(m_project->id) : std::nullopt, m_registry.liveExecutions());
}

void RunbookStatusBar::redraw()
{
    const bool running = isProjectRunning();
    // The key of everything drawn: one entry without a project, six with one. An idle project with
    // 3 steps, 2 targets and no commit gives "", category, "3", "2", stage, "". Whatever is added
    // to the strip must be added here too, or a change in it alone will not be drawn.
    QStringList drawn{running ? QStringLiteral("running") : QString()};
    if (m_project) {
        const std::optional<QString> commit = m_workspace.gitCommitShort();
        drawn << BarText::categoryName(m_project->metadata.category) << QString::number(m_pipeline.steps.size())
              << QString::number(m_workspace.selectedTargets().size())
              << BarText::lifecycleName(m_project->metadata.lifecycleStage) << (commit ? u'#' + *commit : QString());
    }
    if (m_content && drawn == m_drawn)
        return;
    m_drawn = std::move(drawn);
    // The colours may be set after the early return because the running state is the key's first
    // entry: a run that starts or ends always gets this far.
    fillBackground(this, running ? P::accent : P::background);
    const QColor itemColour = running ? P::background : P::secondary;

    auto *content = new QWidget(this);
    content->setObjectName(QStringLiteral("statusContent"));
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(8, 0, 8, 0); // the hairline lies over the top edge
    row->setSpacing(10);
    // Adds one icon and text pair to the row and returns the text label, so that the caller can
    // restyle it. An empty symbol leaves the icon out, as the lifecycle item does.
    const auto item = [&](const QString &symbol, const QString &text, const QString &name, int symbolSize = 11,
                          int gap = 3) {
        auto *box = new QWidget(content);
        box->setObjectName(name);
        auto *h = new QHBoxLayout(box);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(gap);
        if (!symbol.isEmpty())
            h->addWidget(P::symbol(symbol, itemColour, symbolSize, box));
        QLabel *label = P::label(text, 11, QFont::Normal, itemColour, box);
        label->setObjectName(QStringLiteral("text"));
        h->addWidget(label);
        row->addWidget(box);
        return label;
    };
    if (!m_project) {
        item(QStringLiteral("text.page"), QStringLiteral("no runbook open"), QStringLiteral("noRunbook"));
    } else {
        QLabel *category = item(QStringLiteral("gearshape.arrow.trianglehead.2.clockwise.rotate.90"),
                                BarText::categoryName(m_project->metadata.category), QStringLiteral("category"), 12, 4);
        category->setFont(P::font(11, QFont::DemiBold));
        item(QStringLiteral("list.bullet"), BarText::countText(m_pipeline.steps.size(), QStringLiteral("step")),
             QStringLiteral("steps"));
        item(QStringLiteral("person.3"), BarText::countText(m_workspace.selectedTargets().size(), QStringLiteral("target")),
             QStringLiteral("targets"));
        item({}, BarText::lifecycleName(m_project->metadata.lifecycleStage), QStringLiteral("lifecycle"));
        if (const auto commit = m_workspace.gitCommitShort())
            item(QStringLiteral("arrow.triangle.branch"), *commit, QStringLiteral("commit"));
    }
    row->addSpacerItem(new QSpacerItem(8, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // The spacer is the last item only until the right group is added, so its index has to be
    // taken here.
    row->setStretch(row->count() - 1, 1); // the space, not the right group, takes the rest
    auto *right = new QHBoxLayout;
    right->setSpacing(8);
    row->addLayout(right);
    if (running) {
        auto *spinner = new ProgressArc(12, 10, P::background, 80, content);
        spinner->setObjectName(QStringLiteral("spinner"));
        right->addWidget(spinner);
        QLabel *text = P::label(QStringLiteral("Running…"), 11, QFont::DemiBold, P::background, content);
        text->setObjectName(QStringLiteral("running"));
        right->addWidget(text);
    } else {
        right->addWidget(P::label(QStringLiteral("UTF-8"), 11, QFont::Normal, P::muted, content));
        right->addWidget(P::label(QStringLiteral("LF"), 11, QFont::Normal, P::muted, content));
    }

    RunViewParts::replaceContent(layout(), m_content, content);
    // The hairline along the top.
    auto *line = findChild<QWidget *>(QStringLiteral("topHairline"), Qt::FindDirectChildrenOnly);
    // The hairline is made once and found by name afterwards. It is a direct child outside the
    // layout and the content, so swapping the content leaves it alone.
    if (!line) {
        line = new HairlineRule(P::line, this);
        line->setObjectName(QStringLiteral("topHairline"));
    }
    // Far wider than needed: the strip clips it, so no resize has to be handled. It is raised each
    // time because the content just made would otherwise lie above it.
    line->setGeometry(0, 0, 10000, 1);
    line->raise();
}

} // namespace obre
