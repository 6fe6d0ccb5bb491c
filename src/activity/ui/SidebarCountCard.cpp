#include "activity/ui/SidebarCountCard.h"

#include "activity/ui/ActivityStyle.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>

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
    const QFontMetrics countMetrics(textFont(m_look.countPoints, QFont::DemiBold));
    const QFontMetrics captionMetrics(textFont(12, QFont::Medium));
    setFixedHeight(int(std::lround(2 * m_look.padding)) + countMetrics.height() + 2 + captionMetrics.height());
    setCursor(Qt::PointingHandCursor);
}

void SidebarCountCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintRounded(p, rect(), 6, m_active ? m_look.activeFill : hex(background, 0.5),
                 m_active ? m_look.activeLine : QColor());
    const QFont countFont = textFont(m_look.countPoints, QFont::DemiBold);
    const QFont captionFont = textFont(12, QFont::Medium);
    const int top = int(std::lround(m_look.padding));
    const int countHeight = QFontMetrics(countFont).height();
    p.setFont(countFont);
    p.setPen(m_count > 0 ? m_tint : hex(secondary));
    p.drawText(QRect(0, top, width(), countHeight), Qt::AlignCenter, QString::number(m_count));
    p.setFont(captionFont);
    p.setPen(m_active ? m_look.activeCaption : hex(secondary));
    p.drawText(QRect(0, top + countHeight + 2, width(), QFontMetrics(captionFont).height()), Qt::AlignCenter,
               m_caption);
}

} // namespace obre
