#pragma once

#include "issues/IssueListRules.h"
#include "issues/ui/IssueRowView.h"

#include <QSet>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QAbstractButton;
class QToolButton;
class QVBoxLayout;

namespace obre {

class IssueColumnWidths;
class IssueFilters;
class IssuesStore;

// The issues section's page: the severity figures, search and sort, the issues table of the
// window's filters, one page at a time. It rescans each time it comes on screen.
class IssuesMainView : public QWidget {
    Q_OBJECT
public:
    IssuesMainView(IssuesStore &store, IssueFilters &filters, IssueRowActions actions,
                   std::function<QDateTime()> now = {}, QWidget *parent = nullptr);

    // The list the page shows, all pages; the current page's part of it.
    QList<AppIssue> filteredIssues() const;
    IssuePaging paging() const;
    std::optional<IssueSeverity> effectiveSeverity() const;
    IssueSort sort() const { return m_sort; }
    void setSort(IssueSort sort);
    void setSortMode(IssueSortMode mode);
    void setShowIgnored(bool show);
    void setPageSize(int size);
    void toggleSeverity(IssueSeverity severity);
    void goToPage(int page);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void scheduleRefresh();
    void rebuildStats();
    void rebuildList();
    void rebuildFooter();
    void clampPage();
    IssuePaging shownPaging() const; // of the list the last refresh showed

    IssuesStore &m_store;
    IssueFilters &m_filters;
    IssueRowActions m_actions;
    std::function<QDateTime()> m_now;
    IssueColumnWidths *m_widths = nullptr;

    bool m_showIgnored = false;
    QString m_searchText;
    IssueSortMode m_sortMode = IssueSortMode::newestFirst;
    IssueSort m_sort;
    int m_pageSize = 20;
    int m_currentPage = 1;
    std::optional<IssueSeverity> m_localSeverity;
    QSet<QString> m_expandedIds; // rows stay open across rescans
    qsizetype m_lastCount = -1;
    bool m_refreshQueued = false;
    bool m_refreshWhenShown = false;
    QList<AppIssue> m_shown; // filtered and sorted at the last refresh

    QAbstractButton *m_switch = nullptr;
    QWidget *m_stats = nullptr;
    QLineEdit *m_search = nullptr;
    QToolButton *m_sortMenu = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    QWidget *m_footer = nullptr;
};

} // namespace obre
