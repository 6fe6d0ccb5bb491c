/*
 * Turns a Motion into a Qt easing curve and uses it to move values towards their targets and to
 * fade widgets through an opacity effect. A fade-in keeps its state on the widget, as a graphics
 * effect and named child objects, so a later call finds what an earlier one left and goes on from
 * there. A fade-out animates a grabbed picture instead of the view, which may then be hidden or
 * deleted. takeOverFadeOut links the two: the opacity it returns can be the `from` of the next
 * fadeIn.
 */
#include "platform/ui/Motion.h"

#include <QColor>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace obre {

namespace {

// A critically damped spring over 1.5 responses: 1 - (1 + w t) e^(-w t) with w = 2 pi / response,
// scaled so that it ends exactly at 1.
qreal criticalSpring(qreal progress)
{
    // The response cancels out of w T, so this one curve serves every response; only the duration
    // differs.
    constexpr qreal wT = 2.0 * M_PI * 1.5;
    const auto at = [](qreal x) { return 1.0 - (1.0 + wT * x) * std::exp(-wT * x); };
    // at(1.0) is about 0.9992; without the division the value would jump by the rest on the last
    // frame.
    static const qreal end = at(1.0);
    return progress >= 1.0 ? 1.0 : at(progress) / end;
}

// An underdamped spring with damping fraction z over the time its envelope takes to fall to
// e^-6: z w T = 6.
template <int perMille>
qreal underdampedSpring(qreal progress)
{
    // The damping is a template argument because QEasingCurve takes a plain function pointer,
    // which can't carry a value: 825 gives z = 0.825.
    constexpr qreal z = perMille / 1000.0;
    const qreal zwt = 6.0 * progress;
    const qreal root = std::sqrt(1.0 - z * z);
    // The angle of the damped swing, w t times the root. For z = 0.6 the root is 0.8, so the run
    // ends at 6 / 0.6 * 0.8 = 8 radians, a little over one full swing.
    const qreal wdt = zwt / z * root;
    // The end is set to exactly 1, as the swing still has a fraction of a percent left there.
    return progress >= 1.0 ? 1.0 : 1.0 - std::exp(-zwt) * (std::cos(wdt) + z / root * std::sin(wdt));
}

// Qt takes a child that fills its background (a filled list, a scroll area's viewport) as
// covering what lies under it, even inside a widget that is fading in: those parts are left out
// of every repaint, so the list stays blank until the fade ends. While the widget fades, such
// children paint their background themselves (the same fill, but no longer taken as opaque) and
// get Qt's filling back once it ends.
class SeeThroughWhileFading : public QObject {
public:
    explicit SeeThroughWhileFading(QWidget *fading)
        : QObject(fading)
        , m_fading(fading)
    {
        setObjectName(QStringLiteral("motionFadeInSeeThrough"));
    }

    // The class has no Q_OBJECT, so findChild can't search for its type: it is found by name as a
    // QObject and then cast.
    static SeeThroughWhileFading *of(QWidget *fading)
    {
        return dynamic_cast<SeeThroughWhileFading *>(
            fading->findChild<QObject *>(QStringLiteral("motionFadeInSeeThrough"), Qt::FindDirectChildrenOnly));
    }

    // Runs again on each step of the fade. A child already taken has its flags cleared, so a
    // repeat passes over it and picks up newcomers.
    void take()
    {
        for (QWidget *child : m_fading->findChildren<QWidget *>()) {
            // A child window is painted on its own, not through the fading widget's effect.
            if (child->isWindow())
                continue;
            if (child->autoFillBackground() && child->palette().brush(child->backgroundRole()).isOpaque()) {
                child->setAutoFillBackground(false);
                child->installEventFilter(this);
                m_filled << child;
            }
            if (child->testAttribute(Qt::WA_OpaquePaintEvent)) {
                child->setAttribute(Qt::WA_OpaquePaintEvent, false);
                m_opaquePainted << child;
            }
        }
    }

    // Only children recorded by take() get their flags back, and one deleted during the fade has
    // left a null pointer. The lists end empty, ready for the next fade.
    void giveBack()
    {
        for (const QPointer<QWidget> &child : std::as_const(m_filled))
            if (child) {
                child->removeEventFilter(this);
                child->setAutoFillBackground(true);
            }
        for (const QPointer<QWidget> &child : std::as_const(m_opaquePainted))
            if (child)
                child->setAttribute(Qt::WA_OpaquePaintEvent, true);
        m_filled.clear();
        m_opaquePainted.clear();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The painter must be gone before the child paints itself, hence the inner block. The
        // event is not consumed, so the child's own content follows on top of the fill.
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            auto *child = static_cast<QWidget *>(watched);
            QPainter painter(child);
            painter.fillRect(static_cast<QPaintEvent *>(event)->rect(), child->palette().brush(child->backgroundRole()));
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *m_fading;
    QList<QPointer<QWidget>> m_filled;
    QList<QPointer<QWidget>> m_opaquePainted;
};

} // namespace

Motion Motion::spring(double response, double damping)
{
    // Rounded, since a product such as 0.825 * 1000 may land just below the whole number and miss
    // its curve.
    const int perMille = int(std::lround(damping * 1000));
    if (perMille != 880 && perMille != 850 && perMille != 825 && perMille != 800 && perMille != 700 && perMille != 600)
        return {Curve::spring, msFor(response * 1.5), 1000};
    // The duration solves z w T = 6 for T: response 0.4 with damping 0.8 gives 2.4 / 5.027, about
    // 477 ms.
    return {Curve::spring, msFor(6.0 * response / (2.0 * M_PI * damping)), perMille};
}

QEasingCurve Motion::easing() const
{
    switch (curve) {
    case Curve::easeInOut: return QEasingCurve(QEasingCurve::InOutQuad);
    case Curve::easeOut: return QEasingCurve(QEasingCurve::OutQuad);
    case Curve::linear: return QEasingCurve(QEasingCurve::Linear);
    case Curve::spring: {
        QEasingCurve spring;
        spring.setCustomType(dampingPerMille == 880   ? underdampedSpring<880>
                             : dampingPerMille == 850 ? underdampedSpring<850>
                             : dampingPerMille == 825 ? underdampedSpring<825>
                             : dampingPerMille == 800 ? underdampedSpring<800>
                             : dampingPerMille == 700 ? underdampedSpring<700>
                             : dampingPerMille == 600 ? underdampedSpring<600>
                                                    : criticalSpring);
        return spring;
    }
    }
    // Reached only with a value outside the enum; a default curve is linear.
    return {};
}

double Motion::progressAt(int elapsedMs) const
{
    // Tested first, so that a motion without length counts as finished and never reaches the
    // division below.
    if (durationMs <= 0 || elapsedMs >= durationMs)
        return 1.0;
    if (elapsedMs <= 0)
        return 0.0;
    // A spring with damping below 1 goes past 1 on its way, so a caller that needs a true fraction
    // has to clamp it.
    return easing().valueForProgress(double(elapsedMs) / durationMs);
}

MotionValue::MotionValue(Motion motion, QObject *parent)
    : QObject(parent)
    , m_motion(motion)
{
    m_animation.setDuration(motion.durationMs);
    m_animation.setEasingCurve(motion.easing());
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        // Without this, the setup in setTarget could overwrite m_value, the very value the new run
        // starts from, and report it as a change.
        if (m_restarting)
            return;
        m_value = value;
        emit changed();
    });
}

void MotionValue::setTarget(const QVariant &target)
{
    // An invalid m_target means that no target was set yet.
    if (!m_target.isValid() || m_motion.durationMs <= 0) {
        jumpTo(target);
        return;
    }
    // Asking again for the same target lets a running change go on instead of starting its
    // duration over.
    if (target == m_target)
        return;
    m_target = target;
    m_restarting = true;
    m_animation.stop();
    m_animation.setDuration(m_motion.durationMs);
    m_animation.setEasingCurve(m_motion.easing());
    // A move from 0 to 10 that is turned back at 4 runs from 4 to 0, over the whole duration.
    m_animation.setStartValue(m_value);
    m_animation.setEndValue(target);
    // Cleared before start(), so that the new run's own values get through.
    m_restarting = false;
    m_animation.start();
}

void MotionValue::setMotion(const Motion &motion)
{
    m_motion = motion;
}

void MotionValue::jumpTo(const QVariant &value)
{
    // Stopped first, or the next step of the old run would replace the value set here. The target
    // is stored even when the value stays the same, because setTarget compares with it.
    m_animation.stop();
    m_target = value;
    if (m_value == value)
        return;
    m_value = value;
    emit changed();
}

QColor mixColors(const QColor &from, const QColor &to, double t)
{
    // Needed for springs, whose progress overshoots: past 1 a channel could leave the range
    // fromRgbF accepts.
    t = std::clamp(t, 0.0, 1.0);
    const auto mix = [t](float a, float b) { return a + (b - a) * float(t); };
    return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()), mix(from.blueF(), to.blueF()),
                            mix(from.alphaF(), to.alphaF()));
}

void fadeIn(QWidget *widget, Motion motion, std::optional<double> from)
{
    if (!widget)
        return;
    // An effect is found here while an earlier fade still runs; the widget owns it, and a finished
    // fade removes it.
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    auto *fade = widget->findChild<QPropertyAnimation *>(QStringLiteral("motionFadeIn"), Qt::FindDirectChildrenOnly);
    if (!fade) {
        fade = new QPropertyAnimation(effect, "opacity", widget);
        fade->setObjectName(QStringLiteral("motionFadeIn"));
        // Without the effect once opaque: it would keep painting the widget through a pixmap.
        QObject::connect(fade, &QPropertyAnimation::finished, widget, [widget = QPointer<QWidget>(widget)] {
            if (!widget)
                return;
            // The children get Qt's filling back as the effect goes; the animation and this helper
            // stay on the widget for the next fade.
            if (auto *seeThrough = SeeThroughWhileFading::of(widget))
                seeThrough->giveBack();
            widget->setGraphicsEffect(nullptr);
        });
    }
    auto *seeThrough = SeeThroughWhileFading::of(widget);
    if (!seeThrough) {
        seeThrough = new SeeThroughWhileFading(widget);
        // Children that come while it fades (a list drawn anew) are taken too.
        QObject::connect(fade, &QVariantAnimation::valueChanged, seeThrough, &SeeThroughWhileFading::take);
    }
    seeThrough->take();
    // Read before stop(), which would end the Running state and lose the opacity reached so far.
    const qreal start = from ? std::clamp(*from, 0.0, 1.0)
        : fade->state() == QAbstractAnimation::Running ? effect->opacity()
                                                       : 0.0;
    // Stopping midway doesn't emit finished(), so the effect is still there for the restart.
    fade->stop();
    // The reused animation may still refer to the effect that its last run removed.
    fade->setTargetObject(effect);
    fade->setDuration(motion.durationMs);
    fade->setEasingCurve(motion.easing());
    fade->setStartValue(start);
    fade->setEndValue(1.0);
    // Set before the first step, since a new effect starts at its own default opacity and could
    // flash.
    effect->setOpacity(start);
    fade->start();
}

QWidget *fadeOut(QWidget *leaving, Motion motion)
{
    // A null `leaving` yields a null parent, which the other overload tests before it touches
    // `leaving`.
    return fadeOut(leaving, motion, leaving ? leaving->parentWidget() : nullptr);
}

QWidget *fadeOut(QWidget *leaving, Motion motion, QWidget *onto)
{
    QWidget *parent = onto;
    if (!parent || !leaving->isVisible() || leaving->size().isEmpty() || motion.durationMs <= 0)
        return nullptr;
    auto *picture = new QLabel(parent);
    picture->setObjectName(QStringLiteral("motionFadeOut"));
    picture->setPixmap(leaving->grab());
    // mapTo needs `parent` to be an ancestor of `leaving`.
    picture->setGeometry(QRect(leaving->mapTo(parent, QPoint()), leaving->size()));
    // Clicks reach the view that came instead.
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *effect = new QGraphicsOpacityEffect(picture);
    picture->setGraphicsEffect(effect);
    auto *fade = new QPropertyAnimation(effect, "opacity", picture);
    fade->setDuration(motion.durationMs);
    fade->setEasingCurve(motion.easing());
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    QObject::connect(fade, &QPropertyAnimation::finished, picture, &QObject::deleteLater);
    picture->show();
    picture->raise();
    fade->start();
    // The picture deletes itself when the fade ends, so a caller that keeps it should hold a
    // QPointer.
    return picture;
}

double takeOverFadeOut(QWidget *picture)
{
    auto *effect = picture ? qobject_cast<QGraphicsOpacityEffect *>(picture->graphicsEffect()) : nullptr;
    if (!effect)
        return 0.0;
    // Read before the delete, which takes the effect and the running animation along. The caller's
    // pointer is dangling afterwards.
    const double left = effect->opacity();
    delete picture;
    return left;
}

} // namespace obre
