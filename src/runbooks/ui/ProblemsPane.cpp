#include "runbooks/ui/ProblemsPane.h"

#include "platform/ui/FilledBackground.h"
#include "platform/ui/WrappingLabel.h"
#include "runbooks/ui/WorkbenchPalette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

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
        auto *scroll = new QScrollArea(this);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->viewport()->setAutoFillBackground(false);
        auto *list = new QWidget;
        list->setObjectName(QStringLiteral("problemList"));
        auto *rows = new QVBoxLayout(list);
        rows->setContentsMargins(8, 4, 8, 4);
        rows->setSpacing(2);
        for (const auto &problem : std::as_const(m_shown)) {
            auto *row = new QWidget(list);
            row->setObjectName(QStringLiteral("problemRow"));
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(4, 3, 4, 3);
            line->setSpacing(8);
            line->addWidget(P::symbol(severitySymbol(problem.severity), P::hex(severityColor(problem.severity)), 13, row),
                            0, Qt::AlignVCenter);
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
            rows->addWidget(row);
        }
        rows->addStretch(1);
        scroll->setWidget(list);
        m_content = scroll;
    }
    layout()->addWidget(m_content);
    m_content->show();
}

} // namespace obre

#include "moc_ProblemsPane.cpp"
