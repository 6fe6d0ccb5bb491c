#include "activity/ui/SidebarCountCard.h"

#include "activity/ui/ActivityStyle.h"

#include <QPainter>

namespace obre {

using namespace ActivityStyle;

SidebarCountCard::SidebarCountCard(QString caption, qint64 count, QColor tint, bool active, Look look,
                                   QWidget *parent)
    : QAbstractButton(parent)
    , m_caption(std::move(caption))
    , m_count(count)
    , m_tint(tint)
    , m_active(active)
    , m_look(std::move(look))
{
    setFixedHeight(52);
    setCursor(Qt::PointingHandCursor);
}

void SidebarCountCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintRounded(p, rect(), 6, m_active ? m_look.activeFill : hex(background, 0.5),
                 m_active ? m_look.activeLine : QColor());
    p.setFont(textFont(m_look.countPoints, QFont::DemiBold));
    p.setPen(m_count > 0 ? m_tint : hex(secondary));
    p.drawText(QRect(0, 6, width(), 22), Qt::AlignCenter, QString::number(m_count));
    p.setFont(textFont(12, QFont::Medium));
    p.setPen(m_active ? m_look.activeCaption : hex(secondary));
    p.drawText(QRect(0, 28, width(), 18), Qt::AlignCenter, m_caption);
}

} // namespace obre
