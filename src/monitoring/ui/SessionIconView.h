#pragma once

#include "monitoring/SessionIconLook.h"

#include <QWidget>

namespace obre {

// The small square icon of a saved session wherever sessions are listed.
class SessionIconView : public QWidget {
    Q_OBJECT
public:
    SessionIconView(const SessionIconLook &look, double size, QWidget *parent = nullptr);
    void setLook(const SessionIconLook &look);
    const SessionIconLook &look() const { return m_look; }

    // Draws a look into a square, as the view and list delegates do.
    static void paint(QPainter &painter, const QRectF &square, const SessionIconLook &look, qreal ratio);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SessionIconLook m_look;
};

} // namespace obre
