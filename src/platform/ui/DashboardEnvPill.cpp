#include "platform/ui/DashboardEnvPill.h"

#include "platform/ui/Color.h"

#include <QColor>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace obre {

using namespace Qt::StringLiterals;

namespace {

// Drawn by hand: a style sheet can neither round to a capsule at any height nor draw a
// 0.8-point outline.
class EnvPillLabel : public QLabel {
public:
    using QLabel::QLabel;

    void setPillColor(const QColor &color)
    {
        m_color = color;
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, color);
        setPalette(palette);
        update();
    }

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        return {int(std::ceil(metrics.horizontalAdvance(text()))) + 2 * 5, int(std::ceil(metrics.height())) + 2 * 2};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds = QRectF(rect());
        const qreal radius = bounds.height() / 2;
        QColor fill = m_color;
        fill.setAlphaF(0.12f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(bounds, radius, radius);
        // The outline lies inside the capsule's bounds.
        const qreal pen = 0.8;
        const QRectF inner = bounds.adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
        QColor outline = m_color;
        outline.setAlphaF(0.28f);
        painter.setPen(QPen(outline, pen));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(inner, inner.height() / 2, inner.height() / 2);
        painter.setPen(m_color);
        painter.setFont(font());
        painter.drawText(bounds, Qt::AlignCenter, text());
    }

private:
    QColor m_color;
};

} // namespace

QLabel *dashboardEnvPill(const QString &title, const QString &colorHex, QWidget *parent)
{
    auto *pill = new EnvPillLabel(parent);
    pill->setObjectName(u"DashboardEnvPill"_s);
    QFont font = pill->font();
    font.setPixelSize(9);
    font.setBold(true);
    pill->setFont(font);
    pill->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setDashboardEnvPill(pill, title, colorHex);
    return pill;
}

void setDashboardEnvPill(QLabel *pill, const QString &title, const QString &colorHex)
{
    pill->setText(title);
    pill->setProperty("pillColor", colorHex);
    if (auto *painted = dynamic_cast<EnvPillLabel *>(pill))
        painted->setPillColor(Color::fromHex(colorHex));
    pill->updateGeometry();
}

} // namespace obre
