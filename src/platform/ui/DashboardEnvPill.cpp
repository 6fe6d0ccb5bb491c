/*
 * Draws the environment pill, either as a label or straight into another view's painter. The label
 * takes its size and its painting from the same two functions that such views call, so both forms
 * look alike. Title and colour reach the label through one setter, which also serves later
 * changes.
 */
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
        // Kept for painting, and also put in the palette so that the label's text colour agrees
        // with it.
        m_color = color;
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, color);
        setPalette(palette);
        update();
    }

    QSize sizeHint() const override { return dashboardEnvPillSize(text(), font()).toSize(); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintDashboardEnvPill(painter, QRectF(rect()), text(), m_color, font());
    }

private:
    QColor m_color;
};

} // namespace

QFont dashboardEnvPillFont()
{
    QFont font;
    font.setPixelSize(9);
    font.setBold(true);
    return font;
}

QSizeF dashboardEnvPillSize(const QString &title, const QFont &font)
{
    const QFontMetricsF metrics(font);
    // Rounded up before the padding, so that the title isn't cut: a title 22.3 wide and 11 high
    // gives 33 by 15.
    return {std::ceil(metrics.horizontalAdvance(title)) + 2 * 5, std::ceil(metrics.height()) + 2 * 2};
}

void paintDashboardEnvPill(QPainter &painter, const QRectF &bounds, const QString &title, const QColor &color,
                           const QFont &font)
{
    // Saved and restored, since the painter may belong to a view that goes on painting with it.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = bounds.height() / 2;
    QColor fill = color;
    fill.setAlphaF(0.12f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(bounds, radius, radius);
    // The outline lies inside the capsule's bounds.
    const qreal pen = 0.8;
    // A pen is centred on its path, so half its width is taken off each side.
    const QRectF inner = bounds.adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
    QColor outline = color;
    outline.setAlphaF(0.28f);
    painter.setPen(QPen(outline, pen));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(inner, inner.height() / 2, inner.height() / 2);
    painter.setPen(color);
    painter.setFont(font);
    painter.drawText(bounds, Qt::AlignCenter, title);
    painter.restore();
}

QLabel *dashboardEnvPill(const QString &title, const QString &colorHex, QWidget *parent)
{
    auto *pill = new EnvPillLabel(parent);
    pill->setObjectName(u"DashboardEnvPill"_s);
    QFont font = pill->font();
    font.setPixelSize(9);
    font.setBold(true);
    pill->setFont(font);
    // With fixed policies a layout gives the pill exactly its size hint.
    pill->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setDashboardEnvPill(pill, title, colorHex);
    return pill;
}

void setDashboardEnvPill(QLabel *pill, const QString &title, const QString &colorHex)
{
    pill->setText(title);
    pill->setProperty("pillColor", colorHex);
    // The class has no Q_OBJECT macro, so qobject_cast can't be used here; another kind of label
    // gets only the text and the property.
    if (auto *painted = dynamic_cast<EnvPillLabel *>(pill))
        painted->setPillColor(Color::fromHex(colorHex));
    pill->updateGeometry();
}

} // namespace obre
