#pragma once

#include "activity/ActivitySource.h"

#include <QAbstractListModel>
#include <QListView>
#include <QPointer>
#include <QStyledItemDelegate>

#include <optional>

namespace obre {

class ActivityLog;
class EventDetailValues;
class LogColumnWidths;

// The rows of the activity list: every day group's events, each group after the first led
// by its day header (the first group's header stands above the column titles).
class EventListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit EventListModel(ActivityLog &log, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // The group whose header the row is, if it is one.
    std::optional<qsizetype> headerGroup(int row) const;
    std::optional<ActivityEntry> entry(int row) const;
    std::optional<AuditEvent> event(int row) const;
    int rowOfEvent(qsizetype orderedIndex) const;
    qsizetype eventCount() const;

    const std::optional<QUuid> &selectedId() const { return m_selectedId; }
    void toggleSelection(int row);
    void clearSelection();
    ActivityLog &log() const { return m_log; }

private:
    void reset();
    qsizetype groupOfRow(int row) const;

    ActivityLog &m_log;
    std::vector<int> m_groupRows; // the row where each group starts (its header, from the second on)
    std::optional<QUuid> m_selectedId;
};

// Paints one event as its summary line, unfolded into the details panel while selected,
// and a day header row.
class EventRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    EventRowDelegate(EventListModel &model, LogColumnWidths &widths, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    // A day's header across the part of `rect` that shows on `surface`: in a list scrolled
    // sideways, its title and its count stay whole at the visible edges.
    static void paintDayHeader(QPainter &p, const QRect &rect, const ActivityDayGroup &group, const QWidget *surface);
    // The height of a day header's line of text, without its padding.
    static int dayHeaderLineHeight();

signals:
    void copyJSONRequested(const obre::AuditEvent &event);
    void copySummaryRequested(const obre::AuditEvent &event);

private:
    struct Details;
    Details detailsLayout(const AuditEvent &event, int width) const;

    EventListModel &m_model;
    LogColumnWidths &m_widths;
    mutable QPointer<EventDetailValues> m_values; // over the unfolded row, made when it is first painted
};

} // namespace obre
