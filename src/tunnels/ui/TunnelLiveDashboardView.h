#pragma once

#include <QList>
#include <QUuid>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace obre {

class AppState;
class TunnelTopologyRow;

// Every forward that runs now (SSH tunnels, port forwards, web UIs), each as its topology row,
// or an empty state that says whether anything is configured at all. Rows are made again
// only when the set of live forwards changes.
class TunnelLiveDashboardView : public QWidget {
    Q_OBJECT
public:
    explicit TunnelLiveDashboardView(AppState &appState, QWidget *parent = nullptr);

    QList<TunnelTopologyRow *> rows() const;
    // The empty state's line; empty while rows show.
    QString emptyText() const;

private:
    void rebuild();

    AppState &m_appState;
    QWidget *m_empty;
    QLabel *m_emptyText;
    QWidget *m_list;
    QVBoxLayout *m_rows;
    QList<QUuid> m_shown;
};

} // namespace obre
