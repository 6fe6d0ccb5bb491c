#include "runbooks/ui/TerminalPane.h"

#include "runbooks/ui/WorkbenchPalette.h"

#include <QScrollBar>
#include <QStackedLayout>
#include <QTextBrowser>

namespace obre {

namespace P = WorkbenchPalette;

TerminalPane::TerminalPane(RunbookWorkspaceState &workspace, QWidget *parent) : QWidget(parent), m_workspace(workspace)
{
    setObjectName(QStringLiteral("TerminalPane"));
    P::paintBackground(this, P::withOpacity(Qt::black, 0.35));
    m_stack = new QStackedLayout(this);
    m_empty = P::emptyState(QStringLiteral("terminal"), P::muted, 22, QStringLiteral("Terminal is empty"), P::muted,
                            QFont::Normal, QStringLiteral("Run this runbook to see live output."),
                            P::withOpacity(P::muted, 0.7), this);
    m_log = new QTextBrowser(this);
    m_log->setObjectName(QStringLiteral("terminalLog"));
    m_log->setFrameShape(QFrame::NoFrame);
    m_log->setStyleSheet(QStringLiteral("QTextBrowser { background: transparent; }"));
    m_log->document()->setDocumentMargin(10);
    m_stack->addWidget(m_empty);
    m_stack->addWidget(m_log);
    connect(&m_workspace, &RunbookWorkspaceState::changed, this, [this] {
        if (m_workspace.terminalLines() != m_shown)
            refresh();
    });
    refresh();
}

void TerminalPane::refresh()
{
    m_shown = m_workspace.terminalLines();
    if (m_shown.isEmpty()) {
        m_log->clear();
        m_stack->setCurrentWidget(m_empty);
        return;
    }
    QString html;
    html.reserve(int(m_shown.size()) * 96);
    html += QStringLiteral("<table cellspacing=0 cellpadding=0 width='100%'>");
    for (const auto &line : std::as_const(m_shown))
        html += QStringLiteral("<tr><td width=16 valign=top style='color:#6E6E6E;font-size:9px'>%1</td>"
                               "<td style='color:%2;font-size:11px;padding-bottom:1px'>%3</td></tr>")
                    .arg(line.isError ? QStringLiteral("!") : QStringLiteral("»"),
                         line.isError ? QStringLiteral("#F87171") : QStringLiteral("#E8E8E8"),
                         line.text.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>")));
    html += QStringLiteral("</table>");
    // New lines never move the view: the user keeps the place they scrolled to.
    const int position = m_log->verticalScrollBar()->value();
    m_log->setHtml(html);
    m_log->verticalScrollBar()->setValue(position);
    m_stack->setCurrentWidget(m_log);
}

} // namespace obre

#include "moc_TerminalPane.cpp"
