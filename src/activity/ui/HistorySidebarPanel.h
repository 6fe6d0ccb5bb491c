#pragma once

#include <QPointer>
#include <QWidget>

class QToolButton;

class QVBoxLayout;

namespace obre {

class ActivityLog;
class AuditLogStore;
class HistoryFilters;
class RevealArea;

// The history section's sidebar: quick filters (today, failures, security) and the categories
// with their counts over the whole audit log; its choices are the window's history filters,
// which narrow the Activity view.
class HistorySidebarPanel : public QWidget {
    Q_OBJECT
public:
    HistorySidebarPanel(HistoryFilters &filters, AuditLogStore &store, QWidget *parent = nullptr);

    bool sessionsExpanded() const { return m_sessionsExpanded; }

private:
    void rebuild();
    void setSessionsExpanded(bool expanded);

    HistoryFilters &m_external;
    ActivityLog &m_log;
    bool m_sessionsExpanded = true;
    QWidget *m_content = nullptr;
    QPointer<QToolButton> m_sessionsChevron;
    QPointer<RevealArea> m_sessionsRows;
    QVBoxLayout *m_layout = nullptr;
};

} // namespace obre
