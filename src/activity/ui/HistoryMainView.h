#pragma once

#include "activity/ActivityQuery.h"
#include "activity/ActivitySource.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;
class QToolButton;
class QVariantAnimation;

namespace obre {

class ActivityLog;
class AppLogger;
class AuditLogStore;
class EventListModel;
class LogColumnHeaderRow;
class LogColumnWidths;
class ProgressStrip;
class HistoryFilters;
class SummaryCard;
class UserDefaults;
struct Motion;

// The Activity view: the audit log's summary cards, its filter bar and the list of events by
// day, over the whole log file (while the file is still being read, over the events held in
// memory, and it says so). Exports, clearing and the audit settings are in its menus.
class HistoryMainView : public QWidget {
    Q_OBJECT
public:
    static constexpr int pageStep = 15;
    // Above this many events "Copy All as JSON" asks for an export instead.
    static constexpr qint64 maxCopiedEvents = 50'000;
    // From this many events a sort or a filter shows its progress.
    static constexpr qsizetype progressShownFrom = 20'000;

    // The logger takes the console lines of the audit settings' changes.
    HistoryMainView(HistoryFilters &filters, AuditLogStore &store, UserDefaults &defaults, AppLogger &logger,
                    QWidget *parent = nullptr);
    ~HistoryMainView() override;

    ActivityLog &log() const { return *m_log; }
    EventListModel &model() const { return *m_model; }
    const ActivityViewFilters &filters() const { return m_filters; }
    void setFilters(const ActivityViewFilters &filters);
    void resetFilters();
    void setSort(ActivitySortColumn column, bool newestFirst);
    // The filter the list shows now, with the sidebar's choices joined in.
    ActivityFilter effectiveFilter() const;

    // The menu actions.
    void exportTo(ActivityExportFormat format, const QString &path);
    void cancelExport();
    bool isExporting() const { return bool(m_exportCancel); }
    ProgressStrip &queryProgress() const { return *m_queryProgress; }
    ProgressStrip &exportProgress() const { return *m_exportProgress; }
    void copyAllAsJSON();
    void confirmClear();
    void showSettings();

    void movePage(int delta);
    void moveToEnd(bool last);
    qsizetype pageAnchorIndex() const { return m_pageAnchor; }

signals:
    void exportFinished(const QString &problem); // empty on success
    void exportCancelled();
    void exportProgressChanged(int percent);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildCards();
    QWidget *buildFilterBar();
    QWidget *buildEmptyState();
    void requery();
    void refreshResult();
    void refreshFilterBar();
    void chooseExport(ActivityExportFormat format);
    void setStatus(const QString &text, bool problem = false);
    void queryStarted();
    void queryCancelled();
    void pollExport();
    // Brings an event's row to the top of the list (or its bottom to the list's bottom), moving.
    void scrollToEvent(qsizetype eventIndex, bool atBottom, const Motion &motion);

    // What the list shows: restored when a newer sort or filter is cancelled.
    struct Shown {
        ActivityViewFilters filters;
        ActivitySortColumn column = ActivitySortColumn::date;
        bool newestFirst = true;
    };

    HistoryFilters &m_external;
    AuditLogStore &m_store;
    UserDefaults &m_defaults;
    AppLogger &m_logger;
    ActivityLog *m_log = nullptr;
    LogColumnWidths *m_widths = nullptr;
    EventListModel *m_model = nullptr;
    ActivityViewFilters m_filters;
    ActivitySortColumn m_column = ActivitySortColumn::date;
    bool m_newestFirst = true;
    qsizetype m_pageAnchor = 0;
    Shown m_shown;
    QString m_busyVerb;
    ProgressStrip *m_queryProgress = nullptr;
    ProgressStrip *m_exportProgress = nullptr;
    std::shared_ptr<std::atomic<bool>> m_exportCancel;
    std::shared_ptr<std::atomic<int>> m_exportPercent;
    QTimer *m_exportPoll = nullptr;

    QList<SummaryCard *> m_cards;
    QLineEdit *m_search = nullptr;
    QToolButton *m_clearSearch = nullptr;
    QList<QToolButton *> m_menus; // time range, category, severity, result, sort
    QLabel *m_coverage = nullptr;
    QLabel *m_status = nullptr;
    QStackedWidget *m_listOrEmpty = nullptr;
    QWidget *m_firstHeader = nullptr;
    LogColumnHeaderRow *m_columns = nullptr;
    QListView *m_list = nullptr;
    QVariantAnimation *m_scrollMotion = nullptr;
    QLabel *m_emptyTitle = nullptr;
    QWidget *m_emptyClear = nullptr;
};

} // namespace obre
