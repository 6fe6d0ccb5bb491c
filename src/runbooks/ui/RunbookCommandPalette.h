#pragma once

#include "runbooks/workbench/RunbookPaletteCommands.h"

#include <QWidget>

#include <functional>

class QLineEdit;
class QVBoxLayout;

namespace obre {

class RunbookWorkspaceState;

// The workbench's command palette: a dimmed backdrop over the workbench and a card with the
// query and the matching commands. Return runs the highlighted (first) match, a click runs
// its row; either closes the palette. The query stays for the next time.
class RunbookCommandPalette : public QWidget {
    Q_OBJECT
public:
    using Dispatch = std::function<void(const RunbookPaletteCommand &)>;

    RunbookCommandPalette(RunbookWorkspaceState &workspace, Dispatch onDispatch, QWidget *parent);

    QLineEdit *queryField() const { return m_query; }
    void runSelected();
    void close();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow();
    void redrawRows();
    void run(const RunbookPaletteCommand &command);

    RunbookWorkspaceState &m_workspace;
    Dispatch m_dispatch;
    QWidget *m_card = nullptr;
    QWidget *m_outline = nullptr; // the card's outline, above its content
    QLineEdit *m_query = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QString m_drawnQuery;
};

} // namespace obre
