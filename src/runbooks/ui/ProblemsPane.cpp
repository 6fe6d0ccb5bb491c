#include "runbooks/ui/ProblemsPane.h"

#include "platform/ui/FilledBackground.h"
#include "platform/ui/WrappingLabel.h"
#include "runbooks/ui/WorkbenchPalette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace obre {

namespace P = WorkbenchPalette;
using Severity = RunbookWorkspaceState::Problem::Severity;

ProblemsPane::ProblemsPane(RunbookWorkspaceState &workspace, QWidget *parent) : QWidget(parent), m_workspace(workspace)
{
    setObjectName(QStringLiteral("ProblemsPane"));
    fillBackground(this, P::background);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    connect(&m_workspace, &RunbookWorkspaceState::changed, this, [this] {
        if (m_workspace.problems() != m_shown)
            rebuild();
    });
    rebuild();
}

QString ProblemsPane::severitySymbol(Severity severity)
{
    switch (severity) {
    case Severity::error:
        return QStringLiteral("exclamationmark.octagon.fill");
    case Severity::warning:
        return QStringLiteral("exclamationmark.triangle.fill");
    case Severity::info:
        return QStringLiteral("info.circle.fill");
    }
    return {};
}

QString ProblemsPane::severityColor(Severity severity)
{
    switch (severity) {
    case Severity::error:
        return QStringLiteral("#E5484D");
    case Severity::warning:
        return QStringLiteral("#F59E0B");
    case Severity::info:
        return QStringLiteral("#3E7DFF");
    }
    return {};
}

void ProblemsPane::rebuild()
{
    m_shown = m_workspace.problems();
    m_built = 0;
    m_builtHeight = 0;
    m_scroll = nullptr;
    m_rows = nullptr;
    if (m_content) {
        m_content->hide();
        m_content->setParent(nullptr);
        m_content->deleteLater();
    }
    if (m_shown.isEmpty()) {
        m_content = P::emptyState(QStringLiteral("checkmark.seal.fill"), P::hex(QStringLiteral("#4ADE80")), 22,
                                  QStringLiteral("No problems detected"), P::secondary, QFont::DemiBold, QString(),
                                  P::muted, this);
    } else {
        m_scroll = new QScrollArea(this);
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setWidgetResizable(true);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->viewport()->setAutoFillBackground(false);
        auto *list = new QWidget;
        list->setObjectName(QStringLiteral("problemList"));
        m_rows = new QVBoxLayout(list);
        m_rows->setContentsMargins(8, 4, 8, 4);
        m_rows->setSpacing(2);
        m_rows->addStretch(1);
        m_scroll->setWidget(list);
        // Rows are made as the list scrolls towards them.
        QScrollBar *bar = m_scroll->verticalScrollBar();
        connect(bar, &QScrollBar::valueChanged, this, &ProblemsPane::buildVisibleRows);
        connect(bar, &QScrollBar::rangeChanged, this, &ProblemsPane::buildVisibleRows);
        m_content = m_scroll;
    }
    layout()->addWidget(m_content);
    m_content->show();
    buildVisibleRows();
}

void ProblemsPane::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    buildVisibleRows();
}

void ProblemsPane::buildVisibleRows()
{
    if (!m_scroll || m_built >= m_shown.size())
        return;
    // Rows down to a page below the viewport's bottom; a pane not laid out yet counts as a
    // few hundred points high.
    const int page = std::max(m_scroll->viewport()->height(), 400);
    const int wanted = m_scroll->verticalScrollBar()->value() + 2 * page;
    QWidget *list = m_scroll->widget();
    // A wrapped title makes its row taller than its one-line hint: the estimate errs towards
    // more rows.
    while (m_built < m_shown.size() && m_builtHeight < wanted) {
        QWidget *row = makeRow(m_shown.at(m_built), list);
        m_rows->insertWidget(int(m_built), row);
        ++m_built;
        m_builtHeight += row->sizeHint().height() + m_rows->spacing();
    }
}

QWidget *ProblemsPane::makeRow(const RunbookWorkspaceState::Problem &problem, QWidget *list)
{
    auto *row = new QWidget(list);
    row->setObjectName(QStringLiteral("problemRow"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(4, 3, 4, 3);
    line->setSpacing(8);
    line->addWidget(P::symbol(severitySymbol(problem.severity), P::hex(severityColor(problem.severity)), 13, row), 0,
                    Qt::AlignVCenter);
    auto *title = new WrappingLabel(problem.title, row);
    title->setTextFormat(Qt::PlainText);
    title->setFont(P::font(11));
    QPalette palette = title->palette();
    palette.setColor(QPalette::WindowText, P::primary);
    title->setPalette(palette);
    title->setObjectName(QStringLiteral("problemTitle"));
    line->addWidget(title);
    if (problem.stepTitle) {
        QLabel *step = P::label(QStringLiteral("in ") + *problem.stepTitle, 10, QFont::Normal, P::muted, row);
        step->setObjectName(QStringLiteral("problemStep"));
        line->addWidget(step, 0, Qt::AlignVCenter);
    }
    line->addStretch(1); // the texts sit at the leading edge
    return row;
}

} // namespace obre

#include "moc_ProblemsPane.cpp"
