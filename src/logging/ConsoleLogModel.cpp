/*
 * Keeps a filtered copy of the logger's messages as list rows and updates it with as few row
 * changes as it can. Log changes start a short timer, while changes of filter, search text or time
 * window refresh at once. Both ways end in refresh(), which builds the new list and compares it
 * with the rows by message id.
 */
#include "ConsoleLogModel.h"

#include "console/AppLogger.h"

namespace obre {

ConsoleLogModel::ConsoleLogModel(AppLogger &logger, QObject *parent)
    : QAbstractListModel(parent)
    , m_logger(logger)
{
    m_batch.setSingleShot(true);
    m_batch.setInterval(std::chrono::milliseconds(33));
    connect(&m_batch, &QTimer::timeout, this, &ConsoleLogModel::refresh);
    connect(&logger, &AppLogger::logsChanged, this, [this] {
        // A running timer is not restarted, so a steady stream of messages can't keep putting the
        // refresh off.
        if (!m_batch.isActive())
            m_batch.start();
    });
    connect(&logger, &AppLogger::activeFilterChanged, this, &ConsoleLogModel::refresh);
    connect(&logger, &AppLogger::securityFilterActiveChanged, this, &ConsoleLogModel::refresh);
    refresh();
}

int ConsoleLogModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ConsoleLogModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const LogMessage &m = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return m.text;
    case MessageRole:
        return QVariant::fromValue(m);
    default:
        return {};
    }
}

void ConsoleLogModel::setSearchText(const QString &text)
{
    if (m_searchText == text)
        return;
    m_searchText = text;
    refresh();
}

void ConsoleLogModel::setTimeFilter(TimeLogFilter filter)
{
    if (m_timeFilter == filter)
        return;
    m_timeFilter = filter;
    refresh();
}

QList<LogMessage> ConsoleLogModel::displayedLogs(const QList<LogMessage> &filtered, const QString &searchText,
                                                 TimeLogFilter timeFilter, const QDateTime &now)
{
    const std::optional<QDateTime> oldest = cutoff(timeFilter, now);
    QList<LogMessage> out;
    out.reserve(filtered.size());
    for (const LogMessage &m : filtered) {
        // An empty search text matches everything.
        if (!searchText.isEmpty() && !m.text.contains(searchText, Qt::CaseInsensitive)
            && !toRaw(m.source).contains(searchText, Qt::CaseInsensitive))
            continue;
        if (oldest && m.timestamp < *oldest)
            continue;
        out.append(m);
    }
    return out;
}

void ConsoleLogModel::refresh()
{
    // This refresh covers any pending batch, so the timer needn't fire again.
    m_batch.stop();
    QList<LogMessage> next = displayedLogs(m_logger.filteredLogs(), m_searchText, m_timeFilter, m_clock());
    const qsizetype before = m_rows.size();

    // The log only drops its oldest lines and appends new ones: find how many rows went at
    // the front and whether the rest is the start of the new list.
    qsizetype dropped = m_rows.size();
    if (!next.isEmpty()) {
        // Stays -1 if the first new message isn't among the rows, which forces a reset. An empty
        // new list instead counts as all rows dropped.
        dropped = -1;
        for (qsizetype i = 0; i < m_rows.size(); ++i)
            if (m_rows[i].id == next.first().id) {
                dropped = i;
                break;
            }
        if (m_rows.isEmpty())
            dropped = 0;
    }
    bool incremental = dropped >= 0 && m_rows.size() - dropped <= next.size();
    // With rows a, b, c and a new list b, c, d, one row was dropped and b and c match, so row 0 is
    // removed and d appended. Any mismatch, such as after a widened search, leads to a reset.
    for (qsizetype j = 0; incremental && dropped + j < m_rows.size(); ++j)
        incremental = m_rows[dropped + j].id == next[j].id;

    if (!incremental) {
        beginResetModel();
        m_rows = std::move(next);
        endResetModel();
    } else {
        if (dropped > 0) {
            beginRemoveRows({}, 0, int(dropped - 1));
            m_rows.remove(0, dropped);
            endRemoveRows();
        }
        if (next.size() > m_rows.size()) {
            beginInsertRows({}, int(m_rows.size()), int(next.size() - 1));
            m_rows.append(next.mid(m_rows.size()));
            endInsertRows();
        }
    }
    // In that example the count stays at 3 and no signal is sent; a reset always sends one.
    if (m_rows.size() != before || !incremental)
        emit countChanged(int(m_rows.size()));
}

} // namespace obre

#include "moc_ConsoleLogModel.cpp"
