#pragma once

#include "workspace/SessionListModel.h"
#include "workspace/SessionSelection.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QListView;
class QMenu;

namespace obre {

class AppState;
class ReachabilityCoordinator;

// The sidebar's grouped list of saved sessions with its filter, bulk bar, empty state,
// menus and drops. Reads AppState and changes it only through its operations. The status
// dots show what the reachability coordinator already knows: rows start no probes.
class SessionListPanel : public QWidget {
    Q_OBJECT
public:
    // MIME type of drags inside the list: "group://NAME" or a session id as UTF-8.
    static inline const QString dragMimeType = QStringLiteral("application/x-obre-sidebar-item");

    // reachability: none means the process's shared coordinator.
    explicit SessionListPanel(AppState &appState, ReachabilityCoordinator *reachability = nullptr,
                              QWidget *parent = nullptr);

    SessionListModel &model() { return m_model; }
    QListView *listView() const { return m_view; }
    const SessionSelection &selection() const { return m_selection; }

    // A click on the row with Ctrl and Shift as held.
    void clickRow(int row, Qt::KeyboardModifiers modifiers);
    // Applies a dropped payload onto a group (and subgroup); false when refused.
    bool dropText(const QString &text, const QString &group, const QString &subgroup);

    // The context menu of the row (-1: the list's background).
    void showRowMenu(int row, const QPoint &globalPos);

    // The colour menus' actions; each saves.
    void setGroupColor(const QString &hex, const QString &group);
    void setSubgroupColor(const QString &hex, const QString &group, const QString &subgroup);
    void clearSubgroupColor(const QString &group, const QString &subgroup);

private:
    void addGroupMenu(QMenu &menu, const QString &group);
    void addSubgroupMenu(QMenu &menu, const QString &group, const QString &subgroup);
    void refreshInputs();
    void refreshChrome();
    void moveSessions(const QList<Session> &sessions, const QString &group, const QString &subgroup);
    void deleteSessions(const QList<Session> &sessions);

    AppState &m_appState;
    ReachabilityCoordinator *m_reachability;
    SessionListModel m_model;
    SessionSelection m_selection;
    QLineEdit *m_filter;
    QListView *m_view;
    QWidget *m_bulkBar;
    QLabel *m_bulkCount;
    QWidget *m_emptyState;
    QLabel *m_noMatch;
};

} // namespace obre
