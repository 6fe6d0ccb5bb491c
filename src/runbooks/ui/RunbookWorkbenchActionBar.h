#pragma once

#include <QWidget>

class QHBoxLayout;

namespace obre {

class RunbookChangeCoordinator;
class RunbookWorkbenchModel;
class RunbookWorkspaceState;

// The bar under the workbench's editor: the open change's review footer (Cancel and the button
// that moves the change on), or Dry Run and Run when the open runbook can be run, or nothing.
class RunbookWorkbenchActionBar : public QWidget {
    Q_OBJECT
public:
    RunbookWorkbenchActionBar(RunbookWorkbenchModel &model, RunbookWorkspaceState &workspace,
                              RunbookChangeCoordinator &coordinator, QWidget *parent = nullptr);

    // What the bar holds now: "review", "run" or "" (hidden).
    QString content() const { return m_content; }
    void refresh();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitToWidth();
    void showRunButtons(bool running);
    void showReviewFooter(const QUuid &changeId);
    void clearRow();

    RunbookWorkbenchModel &m_model;
    RunbookWorkspaceState &m_workspace;
    RunbookChangeCoordinator &m_coordinator;
    QHBoxLayout *m_row = nullptr;
    QString m_content;
    QString m_drawn;
};

} // namespace obre
