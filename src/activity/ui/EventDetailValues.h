#pragma once

#include <QColor>
#include <QList>
#include <QRect>
#include <QUuid>
#include <QWidget>

namespace obre {

// The values of the unfolded event row's details panel as text the user can select with the
// mouse and copy, laid over the painted panel (which then leaves the values out). Only the one
// unfolded row has them, so the list keeps painting every other row. Clicks beside a value and
// right clicks on a value with nothing selected pass on to the list.
class EventDetailValues : public QWidget {
    Q_OBJECT
public:
    struct Value {
        QRect rect; // in the panel
        QString text;
        QColor color;
        bool wraps = false; // a details entry's value wraps; a fact stays on one line, cut in the middle
        bool operator==(const Value &) const = default;
    };

    explicit EventDetailValues(QWidget *viewport);

    // Shows `values` for the event `id` over `panel` (viewport coordinates), remaking the value
    // texts only when they changed.
    void place(const QUuid &id, const QRect &panel, const QList<Value> &values);
    const QUuid &eventId() const { return m_id; }

private:
    QUuid m_id;
    QList<Value> m_values;
    QList<QWidget *> m_texts;
};

} // namespace obre
