#pragma once

#include "issues/IssueListRules.h"
#include "issues/ui/IssueRowView.h"
#include "platform/CoalescedCall.h"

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

class IssueAttentionBlock;
class IssueColumnHeaderRow;
class IssueColumnWidths;
class IssueFilters;
class IssueStatCard;
class IssuesStore;

// The issues section's page: the severity figures, search and sort, the issues table of the
// window's filters, one page at a time. It rescans each time it comes on screen.
class IssuesMainView : public QWidget {
    Q_OBJECT
public:
    IssuesMainView(IssuesStore &store, IssueFilters &filters, std::function<QDateTime()> now = {},
                   QWidget *parent = nullptr);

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
    // Lists up to this size are filtered and sorted on the UI thread, larger ones on a worker.
    static constexpr qsizetype sortedOnTheUiThread = 512;

    IssueListFilter listFilter() const;
    void refresh();
    void refreshFromStore();
    void replaceShown(QList<AppIssue> shown);
    void showShown();
    void scheduleRefresh();
    // Each part is made once and updated in place: a rescan of thousands of issues redraws
    // the figures and hands the page's rows their new issues, making no widgets.
    void buildStats();
    void buildFooter();
    void updateStats();
    void updateList();
    void updateFooter();
    void clampPage();
    IssuePaging shownPaging() const; // of the list the last refresh showed

    IssuesStore &m_store;
    IssueFilters &m_filters;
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
    CoalescedCall m_refresh{nullptr, [this] { refreshFromStore(); }};
    bool m_refreshWhenShown = false;
    QList<AppIssue> m_shown; // filtered and sorted at the last refresh
    quint64 m_sortGeneration = 0;

    QAbstractButton *m_switch = nullptr;
    QWidget *m_stats = nullptr;
    QLineEdit *m_search = nullptr;
    QToolButton *m_sortMenu = nullptr;
    QList<IssueStatCard *> m_cards; // Critical, Warning, Info, Total
    IssueAttentionBlock *m_attention = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    QWidget *m_scanningBox = nullptr;
    QWidget *m_emptyBox = nullptr;
    QLabel *m_emptyMessage = nullptr;
    IssueColumnHeaderRow *m_header = nullptr;
    QList<IssueRowView *> m_rows; // the page's rows, the unused ones hidden
    QWidget *m_footer = nullptr;
    QToolButton *m_pageSizeButton = nullptr;
    QLabel *m_range = nullptr;
    QToolButton *m_previous = nullptr;
    QToolButton *m_next = nullptr;
    QLabel *m_pageChip = nullptr;
};

} // namespace obre
