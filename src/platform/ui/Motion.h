#pragma once

#include <QColor>
#include <QEasingCurve>
#include <QObject>
#include <QVariant>
#include <QVariantAnimation>

#include <optional>

class QWidget;

namespace obre {

// How a change on screen moves: its curve and how long it takes. A spring is given by its
// response (the period of its undamped swing) and damping fraction: at 1 it never overshoots
// and runs 1.5 responses; below 1 it overshoots and runs until its swing has died down to
// 0.25 %. The damping fractions the views use are 1, 0.88, 0.85, 0.825, 0.8, 0.7 and 0.6; another is
// taken as 1.
struct Motion {
    enum class Curve { easeInOut, easeOut, linear, spring };

    Curve curve = Curve::easeInOut;
    int durationMs = 0;
    int dampingPerMille = 1000; // springs only

    static Motion easeInOut(double seconds) { return {Curve::easeInOut, msFor(seconds)}; }
    static Motion easeOut(double seconds) { return {Curve::easeOut, msFor(seconds)}; }
    static Motion linear(double seconds) { return {Curve::linear, msFor(seconds)}; }
    static Motion spring(double response, double damping = 1.0);

    QEasingCurve easing() const;
    // How far along (0 … 1) the change is `elapsedMs` after it began; 1 from its end on.
    double progressAt(int elapsedMs) const;

private:
    static int msFor(double seconds) { return int(seconds * 1000.0 + 0.5); }
};

// A value (a number or a colour) that moves to each new target as its Motion says. A new target
// while it moves starts from where the value is then, so a change can be turned back midway
// without a jump. The first target is taken at once: nothing moves into its first look.
class MotionValue : public QObject {
    Q_OBJECT
public:
    explicit MotionValue(Motion motion, QObject *parent = nullptr);

    void setTarget(const QVariant &target);
    // For the changes from now on; one under way keeps its own.
    void setMotion(const Motion &motion);
    // Without motion (a view shown anew).
    void jumpTo(const QVariant &value);
    QVariant value() const { return m_value; }
    double number() const { return m_value.toDouble(); }
    QColor color() const { return m_value.value<QColor>(); }
    QVariant target() const { return m_target; }
    bool isMoving() const { return m_animation.state() == QAbstractAnimation::Running; }
    const Motion &motion() const { return m_motion; }

signals:
    void changed();

private:
    Motion m_motion;
    QVariantAnimation m_animation;
    QVariant m_value;
    QVariant m_target;
    bool m_restarting = false; // the animation reports its old end while it is set up anew
};

// `from` moved the fraction `t` (0 … 1) of the way to `to`, alpha included.
QColor mixColors(const QColor &from, const QColor &to, double t);

// Fades `widget` in from transparent when it is shown (a panel or sheet taking its place); a
// second call while it fades starts again from where it is, or from `from` when given.
void fadeIn(QWidget *widget, Motion motion, std::optional<double> from = std::nullopt);

// A view going away fades out: a picture of `leaving` takes its place on its parent, above what
// comes instead, and fades as `motion` says; the picture goes when the fade ends. Call it before
// `leaving` is hidden or deleted. None when `leaving` is not on screen.
QWidget *fadeOut(QWidget *leaving, Motion motion);
// The same with the picture on `onto`, an ancestor of `leaving` that outlives its parent (a
// list built anew in its place).
QWidget *fadeOut(QWidget *leaving, Motion motion, QWidget *onto);
// How opaque a picture of `fadeOut` still is (0 … 1); it stops fading and goes away, so that a
// view coming back in its place fades in from there.
double takeOverFadeOut(QWidget *picture);

} // namespace obre
