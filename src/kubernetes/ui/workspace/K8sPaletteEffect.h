#pragma once

#include "platform/ui/Motion.h"

#include <QGraphicsEffect>
#include <QImage>

#include <functional>

class QVariantAnimation;

namespace obre {

// The command palette's soft shadow, and its way in and out: it grows from 0.96 of its size,
// anchored at its top edge, while it fades in (and the reverse when it leaves). The shadow
// stays once the palette is in.
class K8sPaletteEffect : public QGraphicsEffect {
public:
    static constexpr double startScale = 0.96;

    explicit K8sPaletteEffect(QObject *parent = nullptr);

    double scale() const { return m_scale; }
    double opacity() const { return m_opacity; }
    // Runs the transition in (from 0.96 and transparent) or out (to 0.96 and transparent).
    void play(bool entering, Motion motion);
    bool isPlaying() const;
    // Called when a transition has run to its end.
    std::function<void()> finished;

    QRectF boundingRectFor(const QRectF &rect) const override;

protected:
    void draw(QPainter *painter) override;

private:
    void apply(double progress);
    const QImage &shadowFor(QSize size);

    double m_scale = 1;
    double m_opacity = 1;
    QVariantAnimation *m_animation = nullptr;
    QImage m_shadow;
    QSize m_shadowSize;
};

} // namespace obre
