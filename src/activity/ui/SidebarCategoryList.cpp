#include "activity/ui/SidebarCategoryList.h"

#include "activity/ui/ActivityStyle.h"
#include "platform/ui/Color.h"
#include "platform/ui/Symbols.h"

#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>

namespace obre {

using namespace ActivityStyle;

SidebarCategoryRow::SidebarCategoryRow(QString label, QString symbol, qint64 count, bool selected, int leftPadding,
                                       QWidget *parent, bool disabled)
    : QAbstractButton(parent)
    , m_label(std::move(label))
    , m_symbol(std::move(symbol))
    , m_count(count)
    , m_selected(selected && !disabled)
    , m_disabled(disabled)
    , m_left(leftPadding)
    , m_highlight{m_selected, Color::withOpacity(Color::appAccent(), 0.1), 6}
{
    setObjectName(QStringLiteral("category.") + m_label);
    setFixedHeight(26);
    setCursor(disabled ? Qt::ArrowCursor : Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

bool SidebarCategoryRow::event(QEvent *event)
{
    // A disabled row shows the hover background too.
    if (m_highlight.followPointer(event))
        update();
    return QAbstractButton::event(event);
}

void SidebarCategoryRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    m_highlight.paintBackground(p, rect());
    const QRect icon(m_left, (height() - 16) / 2, 16, 16);
    if (m_symbol == QLatin1String("square.3.layers.3d")) {
        p.setOpacity(m_disabled ? 0.5 : 0.75);
        // Grey with the logo's own transparency: a grey format without alpha would fill its clear
        // corners with black.
        QImage grey = kubernetesMark(hex(secondary)).pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < grey.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(grey.scanLine(y));
            for (int x = 0; x < grey.width(); ++x) {
                const int level = qGray(line[x]);
                line[x] = qRgba(level, level, level, qAlpha(line[x]));
            }
        }
        p.drawImage(icon, grey);
        p.setOpacity(1);
    } else {
        Symbols::icon(m_symbol, hex(m_disabled ? muted : secondary)).paint(&p, icon.adjusted(2, 2, -2, -2));
    }
    p.setFont(textFont(12, m_selected ? QFont::DemiBold : QFont::Normal));
    p.setPen(hex(m_disabled ? muted : (m_selected ? primary : secondary)));
    p.drawText(QRect(icon.right() + 9, 0, width() - icon.right() - 60, height()), Qt::AlignVCenter | Qt::AlignLeft,
               m_label);
    p.setFont(textFont(11, QFont::Medium));
    p.setPen(hex(secondary));
    p.drawText(QRect(0, 0, width() - m_right, height()), Qt::AlignVCenter | Qt::AlignRight, QString::number(m_count));
}

QLabel *makeSidebarHeading(const QString &text, int points, QWidget *parent)
{
    auto *heading = new QLabel(text, parent);
    QFont f = textFont(points, QFont::DemiBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    heading->setFont(f);
    heading->setStyleSheet(QStringLiteral("color: %1; padding: 10px 12px 4px 12px;").arg(QLatin1StringView(secondary)));
    return heading;
}

QToolButton *makeSidebarChevron(bool expanded, QWidget *parent)
{
    auto *chevron = new QToolButton(parent);
    chevron->setObjectName(QStringLiteral("sessionsChevron"));
    chevron->setIcon(Symbols::icon(expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"),
                                   hex(muted)));
    chevron->setIconSize(QSize(10, 10));
    chevron->setFixedSize(14, 22);
    chevron->setAutoRaise(true);
    chevron->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    return chevron;
}

QScrollArea *makeSidebarScroll(QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: %1; }"
                                         "QScrollBar:vertical { width: 6px; background: transparent; border: none; }"
                                         "QScrollBar::handle:vertical { background: %2; border-radius: 3px; }"
                                         "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }")
                              .arg(QLatin1StringView(background), QLatin1StringView(border)));
    return scroll;
}

} // namespace obre
