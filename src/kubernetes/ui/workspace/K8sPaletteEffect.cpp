/*
 * Draws the source widget over a soft, blurred shadow, with both faded and scaled by a single
 * progress value. play animates that value from 0 to 1 or back, apply turns each step into an
 * opacity and a scale and asks for a repaint, and draw reads the two. The shadow image depends
 * only on the source's size, so the frames of a transition reuse it.
 */
#include "kubernetes/ui/workspace/K8sPaletteEffect.h"

#include <QPainter>
#include <QVariantAnimation>

#include <vector>

namespace obre {

namespace {

constexpr int shadowBlur = 24;
constexpr int shadowOffsetY = 8;
constexpr int shadowAlpha = 64;
constexpr qreal cardRadius = 12;

// One pass of a running box average along rows (or columns) of an 8-bit mask.
void boxPass(QImage &mask, int radius, bool rows)
{
    const int lines = rows ? mask.height() : mask.width();
    const int length = rows ? mask.width() : mask.height();
    // The input is copied first because at(i) overwrites the mask while the window still needs the
    // old values behind it.
    std::vector<int> line(static_cast<size_t>(length));
    for (int l = 0; l < lines; ++l) {
        const auto at = [&](int i) -> uchar & {
            return rows ? mask.scanLine(l)[i] : mask.scanLine(i)[l];
        };
        for (int i = 0; i < length; ++i)
            line[size_t(i)] = at(i);
        // Samples outside the line count as zero, so the shadow fades towards the mask's edges.
        int sum = 0;
        for (int i = -radius; i <= radius; ++i)
            sum += i >= 0 && i < length ? line[size_t(i)] : 0;
        const int window = 2 * radius + 1;
        for (int i = 0; i < length; ++i) {
            at(i) = uchar(sum / window);
            const int out = i - radius;
            const int in = i + radius + 1;
            // Slides the window one step: with radius 4, going from i = 10 to 11 adds sample 15
            // and drops sample 6.
            sum += (in < length ? line[size_t(in)] : 0) - (out >= 0 ? line[size_t(out)] : 0);
        }
    }
}

} // namespace

K8sPaletteEffect::K8sPaletteEffect(QObject *parent)
    : QGraphicsEffect(parent)
{
}

void K8sPaletteEffect::play(bool entering, Motion motion)
{
    if (!m_animation) {
        m_animation = new QVariantAnimation(this);
        connect(m_animation, &QVariantAnimation::valueChanged, this,
                [this](const QVariant &value) { apply(value.toDouble()); });
        connect(m_animation, &QAbstractAnimation::finished, this, [this] {
            if (finished)
                finished();
        });
    }
    // Stopping a run midway does not emit finished, so the callback fires only for a transition
    // that reaches its end.
    m_animation->stop();
    m_animation->setDuration(motion.durationMs);
    m_animation->setEasingCurve(motion.easing());
    m_animation->setStartValue(entering ? 0.0 : 1.0);
    m_animation->setEndValue(entering ? 1.0 : 0.0);
    // Sets the first frame at once, so no paint before the first tick shows the previous state.
    apply(entering ? 0.0 : 1.0);
    m_animation->start();
}

bool K8sPaletteEffect::isPlaying() const
{
    return m_animation && m_animation->state() == QAbstractAnimation::Running;
}

void K8sPaletteEffect::apply(double progress)
{
    m_opacity = progress;
    m_scale = startScale + (1 - startScale) * progress;
    update();
}

QRectF K8sPaletteEffect::boundingRectFor(const QRectF &rect) const
{
    // Leaves 24 pixels at each side, 16 above and 32 below, matching where draw places the shadow.
    return rect.united(rect.adjusted(-shadowBlur, -shadowBlur + shadowOffsetY, shadowBlur, shadowBlur + shadowOffsetY));
}

const QImage &K8sPaletteEffect::shadowFor(QSize size)
{
    if (size == m_shadowSize && !m_shadow.isNull())
        return m_shadow;
    m_shadowSize = size;
    QImage mask(size + QSize(2 * shadowBlur, 2 * shadowBlur), QImage::Format_Alpha8);
    mask.fill(0);
    {
        // The inner scope ends the painter before boxPass writes to the mask's pixels directly.
        QPainter card(&mask);
        card.setRenderHint(QPainter::Antialiasing);
        card.setPen(Qt::NoPen);
        card.setBrush(Qt::black);
        card.drawRoundedRect(QRectF(QPointF(shadowBlur, shadowBlur), QSizeF(size)), cardRadius, cardRadius);
    }
    // Three box passes each way come close to a Gaussian spread over the blur radius.
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(mask, shadowBlur / 6, true);
        boxPass(mask, shadowBlur / 6, false);
    }
    m_shadow = QImage(mask.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < mask.height(); ++y) {
        const uchar *from = mask.constScanLine(y);
        auto *to = reinterpret_cast<QRgb *>(m_shadow.scanLine(y));
        // Black has no colour to premultiply, so only alpha matters: full coverage of 255 gives
        // 64.
        for (int x = 0; x < mask.width(); ++x)
            to[x] = qRgba(0, 0, 0, from[x] * shadowAlpha / 255);
    }
    return m_shadow;
}

void K8sPaletteEffect::draw(QPainter *painter)
{
    QPoint offset;
    const QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    if (source.isNull())
        return;
    const QRectF bounds = sourceBoundingRect(Qt::LogicalCoordinates);
    painter->save();
    painter->setOpacity(painter->opacity() * m_opacity);
    if (m_scale != 1) {
        // Scaling about the top centre keeps the top edge in place while the sides and bottom
        // move.
        const QPointF anchor(bounds.center().x(), bounds.top());
        painter->translate(anchor);
        painter->scale(m_scale, m_scale);
        painter->translate(-anchor);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
    }
    painter->drawImage(bounds.topLeft() + QPointF(-shadowBlur, -shadowBlur + shadowOffsetY),
                       shadowFor(bounds.size().toSize()));
    painter->drawPixmap(offset, source);
    painter->restore();
}

} // namespace obre
