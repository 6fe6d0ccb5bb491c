/*
 * Shows the workspace's terminal lines as one text block each, or a placeholder when there are
 * none, by switching a stacked layout. When the workspace reports a change and its lines differ
 * from m_shown, refresh compares the two lists, edits just the ends of the document if it can and
 * rebuilds it otherwise; appendRows writes the rows either way. Block i of the document must stand
 * for m_shown[i], because old rows are removed by counting blocks.
 */
#include "runbooks/ui/TerminalPane.h"
#include "platform/ui/FilledBackground.h"
#include "runbooks/ui/MarkerFreeCopy.h"

#include "runbooks/ui/WorkbenchPalette.h"

#include <QScrollBar>
#include <QStackedLayout>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace obre {

namespace P = WorkbenchPalette;

namespace {

// Serves as left margin, negative indent and tab stop at once; the three must stay equal for the
// text to line up.
constexpr qreal markerColumn = 16;

// Where `id` stands in `lines`, searched from the end (new lines come at the end); -1: nowhere.
qsizetype lastIndexOf(const QList<RunbookWorkspaceState::TerminalLine> &lines, const QUuid &id)
{
    for (qsizetype i = lines.size() - 1; i >= 0; --i)
        if (lines[i].id == id)
            return i;
    return -1;
}

qsizetype indexOf(const QList<RunbookWorkspaceState::TerminalLine> &lines, const QUuid &id)
{
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].id == id)
            return i;
    return -1;
}

} // namespace

TerminalPane::TerminalPane(RunbookWorkspaceState &workspace, QWidget *parent) : QWidget(parent), m_workspace(workspace)
{
    setObjectName(QStringLiteral("TerminalPane"));
    fillBackground(this, P::withOpacity(Qt::black, 0.35));
    m_stack = new QStackedLayout(this);
    m_empty = P::emptyState(QStringLiteral("terminal"), P::muted, 22, QStringLiteral("Terminal is empty"), P::muted,
                            QFont::Normal, QStringLiteral("Run this runbook to see live output."),
                            P::withOpacity(P::muted, 0.7), this);
    m_log = new MarkerFreeCopy<QTextBrowser>(this);
    m_log->setObjectName(QStringLiteral("terminalLog"));
    m_log->setFrameShape(QFrame::NoFrame);
    // Lets the pane's dark fill show through the log.
    m_log->setStyleSheet(QStringLiteral("QTextBrowser { background: transparent; }"));
    m_log->document()->setDocumentMargin(10);
    m_stack->addWidget(m_empty);
    m_stack->addWidget(m_log);
    // A change that leaves the terminal lines equal to m_shown costs one comparison and does not
    // touch the document.
    connect(&m_workspace, &RunbookWorkspaceState::changed, this, [this] {
        if (m_workspace.terminalLines() != m_shown)
            refresh();
    });
    refresh();
}

// Writes lines[from] and those after it at the cursor, which must stand at the end of the
// document. With from equal to the list's size it writes nothing.
void TerminalPane::appendRows(QTextCursor &cursor, const QList<RunbookWorkspaceState::TerminalLine> &lines,
                              qsizetype from)
{
    QTextBlockFormat row;
    row.setLeftMargin(markerColumn);
    row.setTextIndent(-markerColumn); // the marker hangs in the margin; wrapped lines align with the text
    row.setBottomMargin(1);
    row.setTabPositions({QTextOption::Tab(markerColumn, QTextOption::LeftTab)});
    QTextCharFormat marker;
    marker.setForeground(P::muted);
    marker.setFont(P::font(9));
    // Tags the marker and its tab, so they can be told from the line's own text.
    marker.setProperty(lineMarkerProperty, true);
    QTextCharFormat text;
    text.setFont(P::font(11));
    for (qsizetype i = from; i < lines.size(); ++i) {
        const auto &line = lines[i];
        // An empty document already holds one block. The first row takes it over; inserting
        // another would leave a blank row on top and put the block count off by one.
        if (!cursor.document()->isEmpty() || i > from)
            cursor.insertBlock(row);
        else
            cursor.setBlockFormat(row);
        cursor.insertText(line.isError ? QStringLiteral("!") : QStringLiteral("»"), marker);
        cursor.insertText(QStringLiteral("\t"), marker);
        text.setForeground(line.isError ? QColor(0xF8, 0x71, 0x71) : QColor(0xE8, 0xE8, 0xE8));
        // One row per line: a line's own breaks stay inside its row.
        QString shown = line.text;
        // insertText starts a new block at a newline, which would make one line count as several
        // when old rows are removed.
        shown.replace(u'\n', QChar::LineSeparator);
        cursor.insertText(shown, text);
    }
}

void TerminalPane::refresh()
{
    const QList<RunbookWorkspaceState::TerminalLine> &lines = m_workspace.terminalLines();
    if (lines.isEmpty()) {
        // Cleared together with the document, so the next lines find nothing kept and take the
        // rebuild path.
        m_shown.clear();
        m_log->clear();
        m_stack->setCurrentWidget(m_empty);
        return;
    }
    // New lines never move the view: the user keeps the place they scrolled to.
    const int position = m_log->verticalScrollBar()->value();
    QTextDocument *document = m_log->document();
    // Usually lines were added at the end (and the oldest may have gone): only those change.
    const qsizetype kept = m_shown.isEmpty() ? -1 : lastIndexOf(lines, m_shown.constLast().id);
    // With A B C D shown and C D E now in the workspace, kept is 1 (D in the new list) and dropped
    // is 2 (C in the old one). 4 - 2 equals 1 + 1, so two blocks go and rows from index 2, just E,
    // are added.
    const qsizetype dropped = kept < 0 ? -1 : indexOf(m_shown, lines.constFirst().id);
    QTextCursor cursor(document);
    // The kept stretch must be the same lines in the same order, not just the same ends.
    const bool onlyEndsChanged = kept >= 0 && dropped >= 0 && m_shown.size() - dropped == kept + 1
        && std::equal(m_shown.cbegin() + dropped, m_shown.cend(), lines.cbegin());
    if (onlyEndsChanged) {
        if (dropped > 0) {
            cursor.movePosition(QTextCursor::Start);
            // Selects from the start of the first block to the start of block number dropped, so
            // the rows go with their block breaks.
            cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, int(dropped));
            cursor.removeSelectedText();
        }
        // Needed after a removal too, which leaves the cursor at the start.
        cursor.movePosition(QTextCursor::End);
        cursor.beginEditBlock();
        appendRows(cursor, lines, kept + 1);
        cursor.endEditBlock();
    } else {
        document->clear();
        cursor = QTextCursor(document);
        cursor.beginEditBlock();
        appendRows(cursor, lines, 0);
        cursor.endEditBlock();
    }
    m_shown = lines;
    // Qt clamps the value to the new range, so a log that became shorter cannot be scrolled past
    // its end.
    m_log->verticalScrollBar()->setValue(position);
    m_stack->setCurrentWidget(m_log);
}

} // namespace obre

#include "moc_TerminalPane.cpp"
