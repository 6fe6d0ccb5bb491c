#pragma once

#include "model/WorkspacePlaces.h"
#include "monitoring/ui/workspace/MonitoringStores.h"
#include "window/WindowModel.h"

#include <QHash>
#include <QUuid>
#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

namespace obre {

class MonitoringForwardRow;
class MonitoringHostRow;
class MonitoringNavRow;
class MonitoringRDPRow;
class CoalescedCall;
class MonitoringRowStack;

// The monitoring section's list: the search field, "Global Overview", then the hosts (SSH
// and Local sessions), remote desktops and tunnels, each a row with its live
// state. Rows are kept across redraws; a search only shows and hides them.
class MonitoringSidebarView : public QWidget {
    Q_OBJECT
public:
    MonitoringSidebarView(WindowModel &state, MonitoringStores stores, QWidget *parent = nullptr);

    QLineEdit *searchField() const { return m_search; }
    QToolButton *clearButton() const { return m_clear; }
    void setSearchText(const QString &text);

    // What is shown now, top to bottom: "Global Overview", group titles and row titles (tests).
    QStringList visibleEntries() const;
    QWidget *rowFor(const MonitoringTarget &target) const;
    bool showsEmptyState() const;

private:
    void rebuild();
    void applySearch();
    void refreshRows();
    void markSelection();
    QLabel *groupHeader(const QString &title);

    WindowModelPointer m_state;
    MonitoringStores m_stores;
    QLineEdit *m_search;
    QToolButton *m_clear;
    MonitoringRowStack *m_column;
    MonitoringNavRow *m_global;
    QWidget *m_emptyState;
    QLabel *m_hostsHeader;
    QLabel *m_desktopsHeader;
    QLabel *m_tunnelsHeader;
    QList<MonitoringHostRow *> m_hostRows;
    QList<MonitoringRDPRow *> m_rdpRows;
    QList<std::pair<QUuid, MonitoringForwardRow *>> m_tunnelRows;
    // What a search looks in, for each row of the lists above.
    QList<QStringList> m_hostSearch;    // name and connection label
    QList<QStringList> m_rdpSearch;     // name and host
    QList<QStringList> m_tunnelSearch;  // label and port
    CoalescedCall *m_rowRefresh;
    CoalescedCall *m_rebuild;
};

} // namespace obre
