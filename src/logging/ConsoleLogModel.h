#pragma once

#include "console/LogMessage.h"
#include "logging/TimeLogFilter.h"

#include <QAbstractListModel>
#include <QTimer>

#include <chrono>
#include <functional>

namespace obre {

class AppLogger;

// The console's displayed messages (the logger's filtered list narrowed by the search text
// and the time window), oldest first. New lines are taken in batches, at most one per frame,
// as row removals at the front and insertions at the end, so views keep their place.
class ConsoleLogModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { MessageRole = Qt::UserRole + 1 };

    explicit ConsoleLogModel(AppLogger &logger, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    const LogMessage &message(int row) const { return m_rows.at(row); }
    const QList<LogMessage> &messages() const { return m_rows; }

    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    TimeLogFilter timeFilter() const { return m_timeFilter; }
    void setTimeFilter(TimeLogFilter filter);

    // Seams for tests and benchmarks.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    void setBatchInterval(std::chrono::milliseconds interval) { m_batch.setInterval(interval); }

    // Takes every change now instead of at the next batch.
    void refresh();

    // The list shown: messages whose text or source contains the search text (any case)
    // and that are not older than the time window's cutoff.
    static QList<LogMessage> displayedLogs(const QList<LogMessage> &filtered, const QString &searchText,
                                           TimeLogFilter timeFilter, const QDateTime &now);

signals:
    void countChanged(int count);

private:
    AppLogger &m_logger;
    QList<LogMessage> m_rows;
    QString m_searchText;
    TimeLogFilter m_timeFilter = TimeLogFilter::all;
    std::function<QDateTime()> m_clock = [] { return QDateTime::currentDateTime(); };
    QTimer m_batch;
};

} // namespace obre
