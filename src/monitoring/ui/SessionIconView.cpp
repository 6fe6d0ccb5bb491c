#include "monitoring/ui/SessionIconView.h"

#include "platform/ui/Symbols.h"
#include "platform/ui/WindowsLogo.h"

#include <QPainter>

namespace obre {

SessionIconView::SessionIconView(const SessionIconLook &look, double size, QWidget *parent)
    : QWidget(parent)
    , m_look(look)
{
    setFixedSize(qRound(size), qRound(size));
    setToolTip(look.tooltip);
}

void SessionIconView::setLook(const SessionIconLook &look)
{
    if (look == m_look)
        return;
    m_look = look;
    setToolTip(look.tooltip);
    update();
}

void SessionIconView::paint(QPainter &painter, const QRectF &square, const SessionIconLook &look, qreal ratio)
{
    using K = SessionIconLook::Kind;
    const QColor colour(look.colourHex);
    if (look.kind == K::windowsLogo) {
        WindowsLogo::paint(painter, square, colour, WindowsEra::modern); // the whole square, like an image
        return;
    }
    const double side = square.width() * look.scale();
    const QRectF target(square.center().x() - side / 2, square.center().y() - side / 2, side, side);
    const QSize pixels(qRound(side), qRound(side));
    if (look.kind == K::platformAsset || look.kind == K::distroAsset) {
        // A distribution logo is a one-colour template; a platform badge keeps its colours.
        if (Symbols::paintMark(painter, look.name, target, look.kind == K::distroAsset ? colour : QColor()))
            return;
        // Without bundled artwork: the initial in the logo's colour.
        QFont font = painter.font();
        font.setPixelSize(qRound(side * 0.7));
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(colour);
        const QString name = look.name.section(u'_', 1);
        painter.drawText(target, Qt::AlignCenter, name.left(1).toUpper());
        return;
    }
    painter.drawPixmap(target.toRect(), Symbols::icon(look.name, colour).pixmap(pixels, ratio));
}

void SessionIconView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter, QRectF(rect()), m_look, devicePixelRatioF());
}

} // namespace obre

#include "moc_SessionIconView.cpp"
