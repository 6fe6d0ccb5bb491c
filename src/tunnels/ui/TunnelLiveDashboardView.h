#pragma once

#include "model/TunnelConfig.h"

#include <QHash>
#include <QList>
#include <QUuid>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace obre {

class WindowModel;
class TunnelTopologyRow;

// Every forward that runs now (SSH tunnels, port forwards, web UIs), each as its topology row,
// or an empty state that says whether anything is configured at all. A forward's row is made
// when it comes to run and dropped when it stops; the others stay as they are.
class TunnelLiveDashboardView : public QWidget {
    Q_OBJECT
public:
    explicit TunnelLiveDashboardView(WindowModel &appState, QWidget *parent = nullptr);

    // The topology strips of the rows, in order (a web interface's inside its row).
    QList<TunnelTopologyRow *> rows() const;
    // The empty state's line; empty while rows show.
    QString emptyText() const;

private:
    void rebuild();
    void recolourHosts();

    WindowModel &m_appState;
    QWidget *m_empty;
    QLabel *m_emptyText;
    QWidget *m_list;
    QVBoxLayout *m_rows;
    QList<QUuid> m_shown;
    QHash<QUuid, QWidget *> m_rowsById;
    QHash<QUuid, TunnelConfig> m_shownTunnels; // what each SSH row was made from
};

} // namespace obre
