#include "runbooks/ui/RunbookQuickOpen.h"

#include "platform/ui/FilledBackground.h"
#include "platform/ui/HairlineRule.h"
#include "window/Navigation.h"
#include "runbooks/store/RunbookProjectStore.h"
#include "runbooks/ui/PickerKeys.h"
#include "runbooks/ui/RunViewParts.h"
#include "runbooks/ui/WorkbenchPalette.h"
#include "runbooks/workbench/RunbookLiveRun.h"
#include "runbooks/workbench/RunbookWorkspaceState.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace obre {

namespace P = WorkbenchPalette;

namespace {
const QColor quickOpenSelection = P::hex(QStringLiteral("#3B82F6"));
} // namespace

RunbookQuickOpen::RunbookQuickOpen(RunbookWorkspaceState &workspace, Navigation &navigation,
                                   const RunbookProjectStore &store, QWidget *parent)
    : QWidget(parent), m_workspace(workspace), m_navigation(navigation), m_store(store)
{
    setObjectName(QStringLiteral("RunbookQuickOpen"));
    parent->installEventFilter(this);

    m_card = new RoundedBox(P::background, P::line, 6, this);
    m_card->setObjectName(QStringLiteral("quickOpenCard"));
    auto *shadow = new QGraphicsDropShadowEffect(m_card);
    shadow->setColor(QColor(0, 0, 0, 89));
    shadow->setBlurRadius(40);
    shadow->setOffset(0, 10);
    m_card->setGraphicsEffect(shadow);
    auto *column = new QVBoxLayout(m_card);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(10, 6, 10, 6);
    searchRow->setSpacing(6);
    searchRow->addWidget(P::symbol(QStringLiteral("arrow.right.doc.on.clipboard"), P::muted, 10, m_card));
    m_search = new QLineEdit(m_card);
    m_search->setObjectName(QStringLiteral("quickOpenSearch"));
    m_search->setPlaceholderText(QStringLiteral("Go to step by name…"));
    m_search->setFrame(false);
    m_search->setFont(P::font(12));
    m_search->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: %1; }").arg(P::primary.name()));
    m_search->installEventFilter(this);
    connect(m_search, &QLineEdit::textChanged, this, [this] {
        m_selected = 0;
        redrawList();
    });
    searchRow->addWidget(m_search, 1);
    column->addLayout(searchRow);
    auto *rule = new HairlineRule(P::line, m_card);
    rule->setObjectName(QStringLiteral("quickOpenHairline"));
    column->addWidget(rule);
    m_list = new QScrollArea(m_card);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setWidgetResizable(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fillBackground(m_list->viewport(), P::background);
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, &RunbookQuickOpen::scrolled);
    column->addWidget(m_list);

    connect(&m_workspace, &RunbookWorkspaceState::changed, this, &RunbookQuickOpen::follow);
    hide();
    follow();
}

void RunbookQuickOpen::follow()
{
    const bool visible = m_workspace.isQuickOpenVisible();
    if (visible == isVisible())
        return;
    if (!visible) {
        fadeOut(this, WorkbenchPalette::overlayFade);
        hide();
        return;
    }
    // Every showing starts afresh from the steps as saved.
    m_rows = RunbookQuickOpenRows::build(m_store);
    m_search->blockSignals(true);
    m_search->clear();
    m_search->blockSignals(false);
    m_selected = 0;
    setGeometry(parentWidget()->rect());
    redrawList();
    show();
    raise();
    fadeIn(this, WorkbenchPalette::overlayFade);
    m_search->setFocus();
}

QList<QuickOpenStepRow> RunbookQuickOpen::filteredRows() const
{
    return RunbookQuickOpenRows::filter(m_rows, m_search->text());
}

void RunbookQuickOpen::moveSelection(int step)
{
    const int count = int(filteredRows().size());
    if (count == 0)
        return;
    m_selected = RunbookQuickOpenRows::moved(m_selected, step, count);
    redrawList();
}

void RunbookQuickOpen::openSelectedRow()
{
    const QList<QuickOpenStepRow> rows = filteredRows();
    if (m_selected >= rows.size())
        return;
    const QuickOpenStepRow row = rows.at(m_selected);
    m_navigation.setSelectedRunbookProjectId(row.projectId);
    m_workspace.openStep(row.stepId);
    closePalette();
}

void RunbookQuickOpen::closePalette()
{
    m_workspace.setQuickOpenVisible(false);
}

void RunbookQuickOpen::redrawList()
{
    m_shown = filteredRows();
    m_built = 0;
    auto *list = new QWidget;
    fillBackground(list, P::background);
    m_rowsLayout = new QVBoxLayout(list);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    buildRowsUpTo(std::max<qsizetype>(rowsPerBatch, m_selected + 1));
    if (m_shown.isEmpty()) {
        QLabel *none = P::label(QStringLiteral("No matching step"), 11, QFont::Normal, P::muted, list);
        none->setObjectName(QStringLiteral("noMatch"));
        // On the layout: a style sheet above the list clears a label's own margins once shown.
        m_rowsLayout->setContentsMargins(12, 16, 12, 16);
        m_rowsLayout->addWidget(none);
    }
    // The old list goes after the click that replaced it.
    const int scrolledTo = m_list->verticalScrollBar()->value();
    if (QWidget *old = m_list->takeWidget())
        old->deleteLater();
    m_list->setWidget(list);
    list->show();
    m_list->setFixedHeight(std::min(340, list->sizeHint().height()));
    m_card->setFixedWidth(560);
    m_card->adjustSize();
    m_card->move((width() - m_card->width()) / 2, 100);
    // Return opens the highlighted row, so it stays in sight: moving up from the first row
    // reaches the last one, far below the fold.
    if (m_selected < m_built) {
        m_list->widget()->resize(m_list->viewport()->width(), list->sizeHint().height());
        m_list->verticalScrollBar()->setValue(scrolledTo);
        m_list->ensureWidgetVisible(m_rowsLayout->itemAt(m_selected)->widget(), 0, 0);
    }
}

// Rows are made as they come into view: the first batch with the list, the next ones as the
// list is scrolled towards its end.
void RunbookQuickOpen::buildRowsUpTo(qsizetype count)
{
    const qsizetype until = std::min(count, m_shown.size());
    for (; m_built < until; ++m_built) {
        const int i = int(m_built);
        const QuickOpenStepRow &row = m_shown.at(i);
        const bool selected = i == m_selected;
        QWidget *list = m_rowsLayout->parentWidget();
        auto *button = new BoxButton(selected ? P::withOpacity(quickOpenSelection, 0.15) : QColor(Qt::transparent),
                                     Qt::transparent, 0, list);
        button->setObjectName(QStringLiteral("stepRow"));
        button->setAccessibleText(row.stepTitle + u'.' + scriptExtension(row.runtime));
        button->setFixedHeight(24);
        auto *h = new QHBoxLayout(button);
        h->setContentsMargins(10, 5, 10, 5);
        h->setSpacing(8);
        auto *icon = P::symbol(runtimeSymbolName(row.runtime), P::hex(colorHex(row.runtime)), 10, button);
        icon->setFixedWidth(14);
        h->addWidget(icon);
        h->addWidget(P::label(button->text(), 12, selected ? QFont::DemiBold : QFont::Normal,
                              selected ? P::primary : P::secondary, button));
        h->addStretch();
        h->addWidget(P::label(row.projectName, 10, QFont::Normal, P::muted, button));
        connect(button, &QAbstractButton::clicked, this, [this, i] {
            m_selected = i;
            openSelectedRow();
        });
        m_rowsLayout->addWidget(button);
        button->show();
    }
}

void RunbookQuickOpen::scrolled(int value)
{
    if (m_built < m_shown.size() && value >= m_list->verticalScrollBar()->maximum() - 24 * 4)
        buildRowsUpTo(m_built + rowsPerBatch);
}

bool RunbookQuickOpen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) {
        setGeometry(parentWidget()->rect());
        m_card->move((width() - m_card->width()) / 2, 100);
    }
    if (watched == m_search && event->type() == QEvent::KeyPress
        && handlePickerKey(*static_cast<const QKeyEvent *>(event), [this](int step) { moveSelection(step); },
                           [this] { openSelectedRow(); }, [this] { closePalette(); }))
        return true;
    return QWidget::eventFilter(watched, event);
}

void RunbookQuickOpen::mousePressEvent(QMouseEvent *event)
{
    // A click on the dimming layer (outside the card) closes the palette.
    if (!m_card->geometry().contains(event->position().toPoint()))
        closePalette();
    event->accept();
}

void RunbookQuickOpen::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), QColor(0, 0, 0, 82));
}

} // namespace obre
