#pragma once

#include "activity/ActivityQuery.h"

#include <QObject>

namespace obre {

// The window's history filters: the sidebar panel edits them, the Activity view joins them
// with its own. One per window, kept as a child of the window's object given to of().
class HistoryFilters : public QObject {
    Q_OBJECT
public:
    static HistoryFilters &of(QObject &window);

    const ActivityExternalFilters &value() const { return m_value; }
    void set(const ActivityExternalFilters &value);

signals:
    void changed();

private:
    using QObject::QObject;
    ActivityExternalFilters m_value;
};

} // namespace obre
