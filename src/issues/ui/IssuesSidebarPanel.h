#pragma once

#include <QWidget>

class QVBoxLayout;

namespace obre {

class IssueFilters;
class IssuesStore;

// The issues section's sidebar: severity chips and the category list, each with the count of
// active issues it stands for. It sets the window's issue filters and nothing else; each time
// it comes on screen the store rescans.
class IssuesSidebarPanel : public QWidget {
    Q_OBJECT
public:
    IssuesSidebarPanel(IssuesStore &store, IssueFilters &filters, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void scheduleRebuild();

    IssuesStore &m_store;
    IssueFilters &m_filters;
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_content = nullptr;
    bool m_sessionsExpanded = true;
    bool m_revealSessions = false;
    bool m_rebuildQueued = false;
};

} // namespace obre
