/*
 * Adds up the regions of the paint events a widget receives, watching it as an event filter, until
 * a caller takes the sum and so starts an empty one.
 */
#pragma once

#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QRegion>
#include <QWidget>

#include <utility>

namespace obre::test {

// What a viewport paints, gathered until taken.
class ViewportPaintLog : public QObject {
public:
    explicit ViewportPaintLog(QWidget *viewport) { viewport->installEventFilter(this); }
    QRegion take() { return std::exchange(m_painted, {}); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            m_painted += static_cast<QPaintEvent *>(event)->region();
        // False lets the event go on, so the viewport still paints.
        return false;
    }

private:
    QRegion m_painted;
};

} // namespace obre::test
