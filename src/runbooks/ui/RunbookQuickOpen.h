#pragma once

#include "runbooks/workbench/RunbookQuickOpenRows.h"

#include <QWidget>

class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace obre {

class Navigation;
class RunbookProjectStore;
class RunbookWorkspaceState;

// The go-to-step palette over the workbench (Ctrl+P): every saved step of every
// project, narrowed as the operator types; Return or a click opens the step in the editor.
// Covers its parent while the workbench's quick-open flag is set, and clears it to close.
class RunbookQuickOpen : public QWidget {
    Q_OBJECT
public:
    RunbookQuickOpen(RunbookWorkspaceState &workspace, Navigation &navigation, const RunbookProjectStore &store,
                     QWidget *parent);

    static constexpr qsizetype rowsPerBatch = 30;

    const QList<QuickOpenStepRow> &stepRows() const { return m_rows; }
    QList<QuickOpenStepRow> filteredRows() const;
    int selectedIndex() const { return m_selected; }
    QLineEdit *searchField() const { return m_search; }

    void moveSelection(int step);
    void openSelectedRow();
    void closePalette();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void follow();
    void redrawList();
    void buildRowsUpTo(qsizetype count);
    void scrolled(int value);

    RunbookWorkspaceState &m_workspace;
    Navigation &m_navigation;
    const RunbookProjectStore &m_store;
    QList<QuickOpenStepRow> m_rows;
    int m_selected = 0;
    QWidget *m_card = nullptr;
    QLineEdit *m_search = nullptr;
    QScrollArea *m_list = nullptr;
    QList<QuickOpenStepRow> m_shown; // the filtered rows the list holds
    QVBoxLayout *m_rowsLayout = nullptr;
    qsizetype m_built = 0; // how many of them have their row made
};

} // namespace obre
