/*
 * Draws one row of buttons chosen from the workbench's state: the review footer of an open change,
 * Dry Run beside Run or Stop, or nothing, in which case the bar hides. Signals from the workspace,
 * coordinator, model and execution registry run refresh(), which picks the content, rebuilds the
 * row when its description differs from the one drawn last, and ends in fitToWidth(). Clicks go to
 * the model; the bar itself changes only when the resulting state change signals back. The show
 * methods only append to the row, so clearRow() has to run before them.
 */
#include "runbooks/ui/RunbookWorkbenchActionBar.h"

#include "platform/ui/FilledBackground.h"
#include "runbooks/execution/RunbookExecutionRegistry.h"
#include "runbooks/execution/RunbookExecutionState.h"
#include "runbooks/ui/RunViewParts.h"
#include "runbooks/ui/WorkbenchPalette.h"
#include "runbooks/workbench/RunbookWorkbenchModel.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QShortcut>

namespace obre {

namespace P = WorkbenchPalette;

namespace {

// A key that presses the button at once. A button's own shortcut plays a 100 ms press before it
// clicks, which the operator waits out on every review.
void pressOnKey(QAbstractButton *button, const QKeySequence &key)
{
    // The shortcut is a child of the button, so it goes when clearRow() gets rid of the button.
    // Its default context is the window: the key works wherever the focus is in it, not only on
    // the button.
    auto *shortcut = new QShortcut(key, button);
    QObject::connect(shortcut, &QShortcut::activated, button, [button] {
        if (button->isEnabled())
            button->click();
    });
}

constexpr int barSide = 20;
const QColor stopRed{0xF8, 0x71, 0x71};
constexpr int narrowBarSide = 8;

// A bar button at least its width where the bar has room, down to its content where it has
// not: the workbench's centre is narrow in a small window.
class BarButton final : public BoxButton {
public:
    BarButton(QColor fill, QColor border, int leastWidth, QWidget *parent)
        : BoxButton(fill, border, 6, parent), m_leastWidth(leastWidth)
    {
        // Preferred lets the layout shrink the button below sizeHint() as far as
        // minimumSizeHint(). With a fixed width it would hold its least width even in a bar too
        // narrow for it.
        setSizePolicy(QSizePolicy::Preferred, sizePolicy().verticalPolicy());
    }

protected:
    QSize sizeHint() const override
    {
        // With a least width of 130, content 90 wide gives 130 and content 160 wide gives 160. Dry
        // Run passes 0 and so takes its content's width.
        const QSize hint = BoxButton::sizeHint();
        return {std::max(hint.width(), m_leastWidth), hint.height()};
    }
    // Never narrower than its symbol and title.
    QSize minimumSizeHint() const override { return BoxButton::sizeHint(); }

private:
    int m_leastWidth;
};

// Builds the button from child labels in a row, centred by a stretch at each end when the button
// is wider than they are. An empty symbol leaves the icon out, as for Cancel. symbolWeight is only
// recorded as a property of the icon and is not passed to P::symbol().
BoxButton *barButton(const QString &objectName, const QString &symbol, int symbolWeight, const QString &title,
                     QFont::Weight titleWeight, const QColor &content, const QColor &fill, const QColor &border,
                     int padding, int minWidth, QWidget *parent, int titleSize = 13)
{
    auto *button = new BarButton(fill, border, minWidth, parent);
    button->setObjectName(objectName);
    // The title is drawn by a child label, so the button has to be given its text for
    // accessibility separately.
    button->setAccessibleText(title);
    button->setMinimumHeight(38);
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
    auto *label = P::label(title, titleSize, titleWeight, content, button);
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
    fillBackground(this, P::hex(QStringLiteral("#1E1E1E")));
    setMinimumHeight(56);
    // Any width: fitToWidth() stacks the buttons where they do not fit side by side.
    setMinimumWidth(1);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(barSide, 10, barSide, 10);
    m_row->setSpacing(10);
    // Each of these can change which buttons belong here or what they say. When several fire for
    // one change, refresh() finds the description unchanged and leaves the shown row alone.
    connect(&workspace, &RunbookWorkspaceState::changed, this, &RunbookWorkbenchActionBar::refresh);
    connect(&coordinator, &RunbookChangeCoordinator::liveChangesChanged, this, &RunbookWorkbenchActionBar::refresh);
    connect(&model, &RunbookWorkbenchModel::pipelineChanged, this, &RunbookWorkbenchActionBar::refresh);
    connect(&model.registry(), &RunbookExecutionRegistry::liveExecutionsChanged, this,
            &RunbookWorkbenchActionBar::refresh);
    refresh();
}

void RunbookWorkbenchActionBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitToWidth();
}

// The buttons side by side where they fit at their widths (with narrower sides if need be),
// else one above the other: the bar never asks for more width than the centre has, which in a
// small window (the sidebar, the explorer and the inspector at their widths) is about 200.
void RunbookWorkbenchActionBar::fitToWidth()
{
    // Two sums over the same buttons: besideEachOther takes their smallest widths, wide their
    // preferred ones. The stretches in the row have no widget and are passed over.
    int besideEachOther = 0;
    int buttons = 0;
    for (int i = 0; i < m_row->count(); ++i) {
        if (QWidget *widget = m_row->itemAt(i)->widget()) {
            besideEachOther += widget->minimumSizeHint().width();
            ++buttons;
        }
    }
    besideEachOther += m_row->spacing() * std::max(0, buttons - 1);
    int wide = 0;
    for (int i = 0; i < m_row->count(); ++i) {
        if (QWidget *widget = m_row->itemAt(i)->widget())
            wide += widget->sizeHint().width();
    }
    wide += m_row->spacing() * std::max(0, buttons - 1) + 2 * barSide;
    // Say Dry Run needs 100, and Run needs 90 but prefers 130. The sums are 100 + 90 + 10 = 200
    // and 100 + 130 + 10 + 40 = 280. From 280 up the sides are 20; from 216 to 279 they are 8,
    // with Run shrinking below 256; under 216 the buttons stack.
    const bool stacked = width() < besideEachOther + 2 * narrowBarSide;
    const int side = width() < wide ? narrowBarSide : barSide;
    const auto direction = stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    if (m_row->direction() != direction)
        m_row->setDirection(direction);
    if (m_row->contentsMargins().left() != side)
        m_row->setContentsMargins(side, 10, side, 10);
}

// Empties the row for a rebuild. The widgets are children of the bar, not of the layout, so they
// are hidden at once and deleted later: the refresh may have been set off by a click on one of
// them, which must still exist when its signal returns.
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

// The change review comes first, then a live or runnable runbook, then nothing. The string drawn
// describes everything the row shows; while it equals m_drawn the buttons stay, so a signal that
// changes nothing here does not replace a button under the pointer.
void RunbookWorkbenchActionBar::refresh()
{
    const auto overlay = m_workspace.workbenchOverlay();
    QString drawn;
    if (overlay && overlay->kind == RunbookWorkspaceState::WorkbenchOverlay::Kind::changeReview) {
        m_content = QStringLiteral("review");
        const RunbookReviewButton primary = m_model.reviewButton(overlay->changeId);
        // The same change redraws when only its primary button differs, for example when enabled
        // goes from 0 to 1.
        drawn = m_content + overlay->changeId.toString() + primary.title + primary.symbol
                + QString::number(primary.enabled);
        if (drawn != m_drawn) {
            clearRow();
            showReviewFooter(overlay->changeId);
        }
    } else if (const auto live = m_model.liveRun(); live || m_model.canReview()) {
        m_content = QStringLiteral("run");
        // The key is "run" alone without a live run and "run" plus the execution's id with one, so
        // a run's start and end, or another run taking over, each redraw the row.
        drawn = m_content + (live ? live->executionId.toString() : QString());
        if (drawn != m_drawn) {
            clearRow();
            showRunButtons(live != nullptr);
        }
    } else {
        m_content.clear();
        clearRow();
    }
    m_drawn = drawn;
    setVisible(!m_content.isEmpty());
    // New buttons have other widths, and a rebuild alone brings no resize event.
    fitToWidth();
}

void RunbookWorkbenchActionBar::showRunButtons(bool running)
{
    m_row->addStretch(1);
    auto *dry = barButton(QStringLiteral("dryRunButton"), QStringLiteral("magnifyingglass"), QFont::DemiBold,
                          QStringLiteral("Dry Run"), QFont::Medium, P::primary, P::background, P::line, 14, 0, this);
    dry->setToolTip(QStringLiteral("Preview what would run — no target contact, no side effects (Ctrl+Alt+R)"));
    connect(dry, &QAbstractButton::clicked, &m_model, [this] { m_model.startDryRun(); });
    m_row->addWidget(dry);
    if (running) {
        // While the project's run is live, Run's place stops it. Acted on after the click
        // returns: the stop redraws this bar.
        auto *stop = barButton(QStringLiteral("stopRunButton"), QStringLiteral("stop.fill"), QFont::Bold,
                               QStringLiteral("Stop"), QFont::DemiBold, stopRed, P::background, stopRed, 18, 130, this);
        stop->setToolTip(QStringLiteral("Stop the run: the running step is cancelled"));
        connect(stop, &QAbstractButton::clicked, this, [this] {
            QMetaObject::invokeMethod(&m_model, &RunbookWorkbenchModel::stopLiveRun, Qt::QueuedConnection);
        });
        m_row->addWidget(stop);
        m_row->addStretch(1);
        return;
    }
    auto *run = barButton(QStringLiteral("runButton"), QStringLiteral("play.fill"), QFont::Bold, QStringLiteral("Run"),
                          QFont::DemiBold, Qt::white, P::actionOrange, Qt::transparent, 18, 130, this);
    run->setToolTip(QStringLiteral("Open Change Review (Ctrl+R)"));
    // Run does not start the steps: it asks the model for the review, and the footer takes this
    // row's place once the workspace has a change review open.
    connect(run, &QAbstractButton::clicked, &m_model, [this] { m_model.openChangeReview(); });
    m_row->addWidget(run);
    m_row->addStretch(1);
}

void RunbookWorkbenchActionBar::showReviewFooter(const QUuid &changeId)
{
    m_row->addStretch(1);
    // Cancel's 14-point sides come on top of its 96-point least width (the primary's 150 holds them).
    constexpr int cancelSide = 14;
    auto *cancel = barButton(QStringLiteral("cancelReviewButton"), {}, 0, QStringLiteral("Cancel"), QFont::DemiBold,
                             P::secondary, P::background, P::line, cancelSide, 96 + 2 * cancelSide, this, 12);
    pressOnKey(cancel, QKeySequence(Qt::Key_Escape));
    // The id is copied into the handler. changeId refers to refresh()'s local overlay, which is
    // gone by the time of a click.
    connect(cancel, &QAbstractButton::clicked, this, [this, changeId] { m_model.cancelReview(changeId); });
    m_row->addWidget(cancel);

    const RunbookReviewButton state = m_model.reviewButton(changeId);
    // The primary button is shown even while the change cannot move on, in muted colours with the
    // model's title for that state. Its colours are fixed when it is built, which is why enabled
    // is part of refresh()'s key.
    auto *primary = state.enabled
        ? barButton(QStringLiteral("reviewPrimaryButton"), state.symbol, QFont::Bold, state.title, QFont::DemiBold,
                    Qt::white, P::actionOrange, Qt::transparent, 18, 150, this)
        : barButton(QStringLiteral("reviewPrimaryButton"), state.symbol, QFont::Bold, state.title, QFont::DemiBold,
                    P::muted, P::background, P::line, 18, 150, this);
    primary->setEnabled(state.enabled);
    pressOnKey(primary, QKeySequence(Qt::Key_Return));
    connect(primary, &QAbstractButton::clicked, this, [this, changeId] { m_model.advanceReview(changeId); });
    m_row->addWidget(primary);
    m_row->addStretch(1);
}

} // namespace obre
