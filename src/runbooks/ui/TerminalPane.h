#pragma once

#include "runbooks/workbench/RunbookWorkspaceState.h"

#include <QWidget>

class QStackedLayout;
class QTextBrowser;
class QTextCursor;

namespace obre {

// The workbench's terminal lines as a log, error lines marked; it scrolls only when the user
// scrolls.
class TerminalPane : public QWidget {
    Q_OBJECT
public:
    explicit TerminalPane(RunbookWorkspaceState &workspace, QWidget *parent = nullptr);

    QTextBrowser *log() const { return m_log; }

private:
    void refresh();
    static void appendRows(QTextCursor &cursor, const QList<RunbookWorkspaceState::TerminalLine> &lines,
                           qsizetype from);

    RunbookWorkspaceState &m_workspace;
    QList<RunbookWorkspaceState::TerminalLine> m_shown;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_empty = nullptr;
    QTextBrowser *m_log = nullptr;
};

} // namespace obre
