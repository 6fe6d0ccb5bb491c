#include "runbooks/ui/RunbookTargetsPanel.h"

#include "platform/ui/FilledBackground.h"
#include "platform/ui/HairlineRule.h"
#include "platform/ui/Symbols.h"
#include "runbooks/ui/WorkbenchPalette.h"
#include "runbooks/workbench/RunbookWorkspaceState.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace obre {

namespace P = WorkbenchPalette;

RunbookTargetsPanel::RunbookTargetsPanel(RunbookTargetPickerView::Services services,
                                         std::function<void()> onToggleCollapse, QWidget *parent)
    : QWidget(parent), m_workspace(*services.workspace)
{
    setObjectName(QStringLiteral("RunbookTargetsPanel"));
    fillBackground(this, P::background);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(10, 5, 10, 5);
    row->setSpacing(4);
    auto *title = P::label(QStringLiteral("TARGETS"), 12, QFont::DemiBold, P::secondary, header);
    title->setObjectName(QStringLiteral("targetsTitle"));
    title->setFont(P::font(12, QFont::DemiBold, 0.6));
    row->addWidget(title);
    m_count = new QLabel(header);
    m_count->setObjectName(QStringLiteral("selectedCount"));
    m_count->setFont(P::font(11, QFont::Medium));
    QPalette countColours = m_count->palette();
    countColours.setColor(QPalette::WindowText, P::accent);
    m_count->setPalette(countColours);
    row->addWidget(m_count);
    row->addStretch(1);
    auto *hide = new QToolButton(header);
    hide->setObjectName(QStringLiteral("hideTargets"));
    hide->setAutoRaise(true);
    hide->setFixedSize(18, 18);
    hide->setIcon(Symbols::icon(QStringLiteral("chevron.right"), P::muted));
    hide->setIconSize(QSize(11, 11));
    hide->setToolTip(QStringLiteral("Hide Targets"));
    hide->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    connect(hide, &QToolButton::clicked, this, [onToggleCollapse = std::move(onToggleCollapse)] {
        if (onToggleCollapse)
            onToggleCollapse();
    });
    m_hide = hide;
    row->addWidget(hide);
    column->addWidget(header);
    column->addWidget(new HairlineRule(P::line, this));

    m_picker = new RunbookTargetPickerView(services, {}, this);
    column->addWidget(m_picker, 1);

    // The rule between the column and the editor lies over everything the column holds.
    m_edge = new HairlineRule(P::line, Qt::Vertical, this);
    m_edge->setAttribute(Qt::WA_TransparentForMouseEvents);

    connect(&m_workspace, &RunbookWorkspaceState::changed, this, &RunbookTargetsPanel::refreshCount);
    refreshCount();
}

RunbookCapabilities RunbookTargetsPanel::pipelineCapabilities(const RunbookPipeline &pipeline)
{
    RunbookCapabilities capabilities;
    for (const RunbookPipelineStep &step : pipeline.steps)
        capabilities |= runnableCapabilities(step.runtime);
    return capabilities;
}

void RunbookTargetsPanel::setPipeline(const RunbookPipeline &pipeline)
{
    m_picker->setPipelineCapabilities(pipelineCapabilities(pipeline));
}

void RunbookTargetsPanel::refreshCount()
{
    const qsizetype chosen = m_workspace.selectedTargets().size();
    m_count->setVisible(chosen > 0);
    m_count->setText(QStringLiteral("· %1 selected").arg(chosen));
}

void RunbookTargetsPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_edge->setGeometry(0, 0, m_edge->width(), height());
    m_edge->raise();
}

} // namespace obre
