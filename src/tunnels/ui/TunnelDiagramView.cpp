/*
 * Paints a fixed 300 × 110 sketch of a forward's path, from the forwarding type and the accent
 * colour alone. setType stores the type and asks for a repaint; paintEvent then works out the
 * colours and draws the nodes first and the two links over them, so a link's end lies on top of
 * the box it reaches.
 */
#include "tunnels/ui/TunnelDiagramView.h"

#include "platform/ui/Symbols.h"
#include "tunnels/ui/WizardStyle.h"

#include <QPainter>
#include <QPainterPath>

namespace obre {

namespace {

using namespace wizardStyle;

// A node: an optional rounded box, the symbol centred in it.
void drawNode(QPainter &p, QPointF centre, QSizeF box, qreal radius, const QColor &fill, const QString &symbol,
              int symbolSize, const QColor &tint)
{
    const QRectF frame(centre.x() - box.width() / 2, centre.y() - box.height() / 2, box.width(), box.height());
    // An invalid colour means no box: the destination passes QColor() and gets its symbol alone.
    if (fill.isValid()) {
        QPainterPath path;
        path.addRoundedRect(frame, radius, radius);
        p.fillPath(path, fill);
    }
    const QRectF glyph(centre.x() - symbolSize / 2.0, centre.y() - symbolSize / 2.0, symbolSize, symbolSize);
    Symbols::icon(symbol, tint).paint(&p, glyph.toRect());
}

} // namespace

TunnelDiagramView::TunnelDiagramView(QColor accent, QWidget *parent)
    : QWidget(parent)
    , m_accent(accent)
{
    setFixedHeight(110);
    setMinimumWidth(300);
}

void TunnelDiagramView::setType(TunnelForwardingType type)
{
    if (m_type == type)
        return;
    m_type = type;
    update();
}

void TunnelDiagramView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 300 × 110 canvas, centred in the width it is given.
    p.translate((width() - 300) / 2.0, 0);
    // Node positions are offsets from here: (-70, -30) puts the laptop at (80, 25) and (0, 35)
    // puts the lower server at (150, 90).
    const QPointF centre(150, 55);
    const bool remote = m_type == TunnelForwardingType::remote;
    const QColor dimmed = withAlpha(systemGrey, 0.5);
    const QColor boxFill = withAlpha(systemGrey, 0.2);

    drawNode(p, centre + QPointF(-70, -30), {40, 40}, 8, boxFill, QStringLiteral("laptopcomputer"), 24,
             remote ? dimmed : QColor(Qt::white));
    drawNode(p, centre + QPointF(0, -30), {30, 40}, 4, withAlpha(Qt::red, 0.8), QStringLiteral("flame.fill"), 20,
             QColor(Qt::yellow));
    if (m_type != TunnelForwardingType::dynamic)
        drawNode(p, centre + QPointF(70, -30), {26, 26}, 0, QColor(), QStringLiteral("server.rack"), 26,
                 remote ? QColor(Qt::white) : dimmed);
    drawNode(p, centre + QPointF(0, 35), {40, 40}, 8, boxFill, QStringLiteral("server.rack"), 26, Qt::white);

    QPen link(Qt::gray, 3, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    link.setDashPattern({2, 2}); // 6-point dashes and gaps at a width of 3
    link.setMiterLimit(10);
    link.setColor(remote ? systemGrey : m_accent);
    p.setPen(link);
    p.drawLine(QPointF(80, 30), QPointF(135, 85));
    // The painter holds a copy of the pen, so a new colour counts only once the pen is set again.
    // The accent goes to this link for a remote forward and to the left one for the other types.
    link.setColor(remote ? m_accent : systemGrey);
    p.setPen(link);
    p.drawLine(QPointF(165, 85), QPointF(220, 30));
}

} // namespace obre

#include "moc_TunnelDiagramView.cpp"
