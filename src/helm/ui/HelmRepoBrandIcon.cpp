#include "helm/ui/HelmRepoBrandIcon.h"

#include "helm/catalog/HelmRepositoryBrand.h"
#include "helm/ui/HelmRepoBrandGlyphs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

using namespace Qt::StringLiterals;

namespace obre {

namespace {

// Sizes in points of the original's type, as the Helm views give them.
QFont brandType(double size, QFont::Weight weight)
{
    QFont font;
    font.setPointSizeF(size * 0.75);
    font.setWeight(weight);
    return font;
}

QPixmap brandSquare(int size, qreal ratio)
{
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

} // namespace

QPixmap helmRepoBrandCanvas(const HelmRepositoryBrand &brand, int size, qreal devicePixelRatio)
{
    QPixmap pixmap = brandSquare(size, devicePixelRatio);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent(brand.accentColor);
    QColor fill = accent;
    fill.setAlphaF(0.16f);
    QPainterPath square;
    square.addRoundedRect(QRectF(0, 0, size, size), 0.22 * size, 0.22 * size);
    painter.fillPath(square, fill);
    const qreal area = 0.62 * size;
    const QRectF drawing((size - area) / 2, (size - area) / 2, area, area);
    if (drawHelmRepoBrandGlyph(painter, brand.id, drawing, accent))
        return pixmap;
    // Without a glyph: the first letter of its name.
    QFont letter = brandType(0.38 * size, QFont::Bold);
    painter.setFont(letter);
    painter.setPen(accent);
    painter.drawText(drawing, Qt::AlignCenter, brand.displayName.left(1).toUpper());
    return pixmap;
}

// The artwork is read again for every icon: nothing is kept between calls.
QPixmap helmRepoBrandIcon(const QString &repoId, int size, qreal devicePixelRatio)
{
    const QString artwork = HelmRepositoryBrand::artworkPath(repoId);
    QSvgRenderer renderer;
    if (artwork.isEmpty() || !renderer.load(artwork) || !renderer.isValid())
        return helmRepoBrandCanvas(HelmRepositoryBrand::brand(repoId), size, devicePixelRatio);
    QPixmap pixmap = brandSquare(size, devicePixelRatio);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath square;
    square.addRoundedRect(QRectF(0, 0, size, size), 0.2 * size, 0.2 * size);
    painter.fillPath(square, Qt::white);
    const qreal margin = 0.1 * size;
    const QRectF room(margin, margin, size - 2 * margin, size - 2 * margin);
    QSizeF fitted = renderer.defaultSize().isEmpty() ? room.size() : QSizeF(renderer.defaultSize());
    fitted.scale(room.size(), Qt::KeepAspectRatio);
    renderer.render(&painter, QRectF(room.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted));
    return pixmap;
}

HelmRepoBrandRow::HelmRepoBrandRow(const QString &repoId, QWidget *parent)
    : QWidget(parent)
    , m_name(new QLabel(this))
{
    const HelmRepositoryBrand &brand = HelmRepositoryBrand::brand(repoId);
    m_displayName = brand.displayName;
    setObjectName(u"HelmRepoBrandRow"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto *icon = new QLabel(this);
    icon->setObjectName(u"HelmRepoBrandIcon"_s);
    icon->setPixmap(helmRepoBrandIcon(repoId, 14, devicePixelRatioF()));
    icon->setFixedSize(14, 14);
    row->addWidget(icon);
    m_name->setFont(brandType(9.5, QFont::Medium));
    m_name->setStyleSheet(u"color: %1; background: transparent;"_s.arg(brand.accentColor));
    m_name->setText(m_displayName);
    m_name->setMinimumWidth(1); // it gives way, ending in "…"
    row->addWidget(m_name);
}

void HelmRepoBrandRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    elide();
}

void HelmRepoBrandRow::elide()
{
    m_name->setText(m_name->fontMetrics().elidedText(m_displayName, Qt::ElideRight, m_name->width()));
    m_name->setToolTip(m_name->text() == m_displayName ? QString() : m_displayName);
}

} // namespace obre

#include "moc_HelmRepoBrandIcon.cpp"
