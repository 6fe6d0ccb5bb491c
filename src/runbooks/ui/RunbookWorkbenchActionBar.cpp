#include "runbooks/ui/RunbookWorkbenchActionBar.h"

#include "runbooks/ui/RunViewParts.h"
#include "runbooks/ui/WorkbenchPalette.h"
#include "runbooks/workbench/RunbookWorkbenchModel.h"

#include <QHBoxLayout>
#include <QLabel>

namespace obre {

namespace P = WorkbenchPalette;

namespace {


BoxButton *barButton(const QString &objectName, const QString &symbol, int symbolWeight, const QString &title,
                     QFont::Weight titleWeight, const QColor &content, const QColor &fill, const QColor &border,
                     int padding, int minWidth, QWidget *parent)
{
    auto *button = new BoxButton(fill, border, 6, parent);
    button->setObjectName(objectName);
    button->setAccessibleText(title);
    button->setMinimumSize(minWidth, 38);
    auto *row = new QHBoxLayout(button);
    row->setContentsMargins(padding, 0, padding, 0);
    row->setSpacing(6);
    row->addStretch(1);
    if (!symbol.isEmpty()) {
        auto *icon = P::symbol(symbol, content, 11, button);
        icon->setObjectName(QStringLiteral("symbol"));
        icon->setProperty("symbolName", symbol);
        icon->setProperty("symbolWeight", symbolWeight);
        row->addWidget(icon);
    }
    auto *label = P::label(title, 13, titleWeight, content, button);
    label->setObjectName(QStringLiteral("title"));
    row->addWidget(label);
    row->addStretch(1);
    return button;
}

} // namespace

RunbookWorkbenchActionBar::RunbookWorkbenchActionBar(RunbookWorkbenchModel &model, RunbookWorkspaceState &workspace,
                                                     RunbookChangeCoordinator &coordinator, QWidget *parent)
    : QWidget(parent), m_model(model), m_workspace(workspace), m_coordinator(coordinator)
{
    setObjectName(QStringLiteral("RunbookWorkbenchActionBar"));
    P::paintBackground(this, P::hex(QStringLiteral("#1E1E1E")));
    setMinimumHeight(56);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(20, 10, 20, 10);
    m_row->setSpacing(10);
    connect(&workspace, &RunbookWorkspaceState::changed, this, &RunbookWorkbenchActionBar::refresh);
    connect(&coordinator, &RunbookChangeCoordinator::liveChangesChanged, this, &RunbookWorkbenchActionBar::refresh);
    connect(&model, &RunbookWorkbenchModel::pipelineChanged, this, &RunbookWorkbenchActionBar::refresh);
    refresh();
}

void RunbookWorkbenchActionBar::clearRow()
{
    while (QLayoutItem *item = m_row->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

void RunbookWorkbenchActionBar::refresh()
{
    const auto overlay = m_workspace.workbenchOverlay();
    QString drawn;
    if (overlay && overlay->kind == RunbookWorkspaceState::WorkbenchOverlay::Kind::changeReview) {
        m_content = QStringLiteral("review");
        const RunbookReviewButton primary = m_model.reviewButton(overlay->changeId);
        drawn = m_content + overlay->changeId.toString() + primary.title + primary.symbol
                + QString::number(primary.enabled);
        if (drawn != m_drawn) {
            clearRow();
            showReviewFooter(overlay->changeId);
        }
    } else if (m_model.canReview()) {
        m_content = drawn = QStringLiteral("run");
        if (drawn != m_drawn) {
            clearRow();
            showRunButtons();
        }
    } else {
        m_content.clear();
        clearRow();
    }
    m_drawn = drawn;
    setVisible(!m_content.isEmpty());
}

void RunbookWorkbenchActionBar::showRunButtons()
{
    m_row->addStretch(1);
    auto *dry = barButton(QStringLiteral("dryRunButton"), QStringLiteral("magnifyingglass"), QFont::DemiBold,
                          QStringLiteral("Dry Run"), QFont::Medium, P::primary, P::background, P::line, 14, 0, this);
    dry->setToolTip(QStringLiteral("Preview what would run — no target contact, no side effects (Ctrl+Alt+R)"));
    connect(dry, &QAbstractButton::clicked, &m_model, &RunbookWorkbenchModel::startDryRun);
    m_row->addWidget(dry);
    auto *run = barButton(QStringLiteral("runButton"), QStringLiteral("play.fill"), QFont::Bold, QStringLiteral("Run"),
                          QFont::DemiBold, Qt::white, P::actionOrange, Qt::transparent, 18, 130, this);
    run->setToolTip(QStringLiteral("Open Change Review (Ctrl+R)"));
    connect(run, &QAbstractButton::clicked, &m_model, &RunbookWorkbenchModel::openChangeReview);
    m_row->addWidget(run);
    m_row->addStretch(1);
}

void RunbookWorkbenchActionBar::showReviewFooter(const QUuid &changeId)
{
    m_row->addStretch(1);
    auto *cancel = barButton(QStringLiteral("cancelReviewButton"), {}, 0, QStringLiteral("Cancel"), QFont::DemiBold,
                             P::secondary, P::background, P::line, 14, 96, this);
    cancel->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(cancel, &QAbstractButton::clicked, this, [this, changeId] { m_model.cancelReview(changeId); });
    m_row->addWidget(cancel);

    const RunbookReviewButton state = m_model.reviewButton(changeId);
    auto *primary = state.enabled
        ? barButton(QStringLiteral("reviewPrimaryButton"), state.symbol, QFont::Bold, state.title, QFont::DemiBold,
                    Qt::white, P::actionOrange, Qt::transparent, 18, 150, this)
        : barButton(QStringLiteral("reviewPrimaryButton"), state.symbol, QFont::Bold, state.title, QFont::DemiBold,
                    P::muted, P::background, P::line, 18, 150, this);
    primary->setEnabled(state.enabled);
    primary->setShortcut(QKeySequence(Qt::Key_Return));
    connect(primary, &QAbstractButton::clicked, this, [this, changeId] { m_model.advanceReview(changeId); });
    m_row->addWidget(primary);
    m_row->addStretch(1);
}

} // namespace obre
