#pragma once

#include <QList>
#include <QWidget>

namespace obre {

// Rows stacked top to bottom at their own heights and the full width, hidden ones taking no
// room. It places them itself rather than through a layout: showing a child of a widget
// with a layout re-runs that layout on the spot, so a search or filter that brings back a
// hundred rows would lay out the whole list a hundred times. Here all the shows and hides
// of one turn cost a single pass.
class MonitoringRowStack : public QWidget {
    Q_OBJECT
public:
    // `margin` above the first row and below the last, `spacing` between rows.
    MonitoringRowStack(int margin, int spacing, QWidget *parent = nullptr);

    // Takes `entries` as the column's content in this order; widgets no longer listed are
    // left to their owner.
    void setEntries(QList<QWidget *> entries);
    const QList<QWidget *> &entries() const { return m_entries; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int entryHeight(QWidget *entry, int width) const;
    int contentHeight(int width) const;
    void place();

    int m_margin;
    int m_spacing;
    QList<QWidget *> m_entries;
    int m_placedHeight = -1;
};

} // namespace obre
