#include "platform/ui/WindowsLogo.h"

#include "platform/ui/Symbols.h"

#include <QPainter>

#include <algorithm>
#include <array>

namespace obre {

using namespace Qt::StringLiterals;

namespace {

void paintWindowsPanes(QPainter &painter, const QRectF &frame, const std::array<QColor, 4> &panes)
{
    const qreal side = std::min(frame.width(), frame.height());
    const QRectF square(frame.center().x() - side / 2, frame.center().y() - side / 2, side, side);
    const qreal gap = windowsLogoGap(side);
    const qreal pane = (side - gap) / 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 4; ++i) {
        painter.setBrush(panes.at(i));
        painter.drawRoundedRect(QRectF(square.left() + (i % 2) * (pane + gap), square.top() + (i / 2) * (pane + gap),
                                       pane, pane),
                                1.5, 1.5);
    }
    painter.restore();
}

} // namespace

QString windowsEraAsset(WindowsEra era)
{
    switch (era) {
    case WindowsEra::modern:
    case WindowsEra::classic:
        return {};
    case WindowsEra::win11:
        return u"platform_windows11"_s;
    case WindowsEra::win10:
        return u"platform_windows10"_s;
    case WindowsEra::winServer:
        return u"platform_windows_server"_s;
    case WindowsEra::win7:
        return u"platform_windows7"_s;
    case WindowsEra::winXP:
        return u"platform_windowsxp"_s;
    case WindowsEra::win95:
        return u"platform_windows95"_s;
    }
    return {};
}

qreal windowsLogoGap(qreal width)
{
    return std::max(1.0, width * 0.075);
}

WindowsLogo::WindowsLogo(const QColor &tint, WindowsEra era, QWidget *parent)
    : QWidget(parent)
    , m_tint(tint)
    , m_era(era)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void WindowsLogo::paint(QPainter &painter, const QRectF &frame, const QColor &tint, WindowsEra era)
{
    if (const QString asset = windowsEraAsset(era); !asset.isEmpty() && Symbols::paintMark(painter, asset, frame))
        return;
    if (era == WindowsEra::modern) {
        paintWindowsPanes(painter, frame, {tint, tint, tint, tint});
        return;
    }
    static const std::array<QColor, 4> classic{QColor(u"#F35325"_s), QColor(u"#7FBA00"_s), QColor(u"#00A4EF"_s),
                                               QColor(u"#FFB900"_s)};
    paintWindowsPanes(painter, frame, classic);
}

void WindowsLogo::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter, QRectF(rect()), m_tint, m_era);
}

} // namespace obre
