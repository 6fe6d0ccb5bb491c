#pragma once

#include "core/ClusterConnectionVisualState.h"
#include "kubernetes/connection/KubernetesClusterRecord.h"

#include <QWidget>

#include <optional>

class QPainter;
class QVariantAnimation;

namespace obre {

ClusterConnectionVisualState visualState(const ClusterConnectionStatus &status);
QColor color(ClusterConnectionVisualState state);
QString label(ClusterConnectionVisualState state);

// The four-state connection mark of clusters, sessions and tabs: a 6-point dot (with a soft
// glow while healthy) that pulses while connecting.
class ClusterStatusDot : public QWidget {
    Q_OBJECT
public:
    explicit ClusterStatusDot(QWidget *parent = nullptr);
    // A dot that shows `state` from the start (pulsing at once when connecting), with the
    // tooltip `tooltipOverride` in place of the state's label when one is given.
    explicit ClusterStatusDot(ClusterConnectionVisualState state, const QString &tooltipOverride = {},
                              QWidget *parent = nullptr);

    ClusterConnectionVisualState state() const { return m_state; }
    void setState(ClusterConnectionVisualState state);
    void setTooltipOverride(const QString &text);
    bool isPulsing() const;
    // How far the dot stands out now: 0 at rest, 1 largest and faintest.
    double pulse() const;
    // The pulse at a point of its 1.7-second round trip (0 … 1): out, then back.
    static double pulseAt(double progress);
    // The clock of a pulse, for painters that draw dots without this widget: it runs the round
    // trip's progress, 0 to 1, linearly and for ever; `pulseAt` of its value is the pulse.
    static QVariantAnimation *makePulseClock(QObject *parent);
    static constexpr int pulseMs = 850;
    static constexpr int settleMs = 220;
    // The dot centred at `centre`; `pulse` runs from 0 (at rest) to 1 (largest, faintest).
    static void paint(QPainter &painter, QPointF centre, ClusterConnectionVisualState state, double pulse = 0);
    // The same while a change of state settles: the dot's colour on its way from the state left.
    static void paint(QPainter &painter, QPointF centre, ClusterConnectionVisualState state, double pulse,
                      const std::optional<ClusterDotChange> &change);

    QSize sizeHint() const override { return {12, 12}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static void paintDot(QPainter &painter, QPointF centre, bool glows, const QColor &fill, double pulse);
    void applyState(ClusterConnectionVisualState state, bool animated);

    ClusterConnectionVisualState m_state = ClusterConnectionVisualState::unknown;
    ClusterConnectionVisualState m_from = ClusterConnectionVisualState::unknown;
    QString m_tooltipOverride;
    QVariantAnimation *m_pulse;
    QVariantAnimation *m_settle;
    QVariantAnimation *m_change;
};

} // namespace obre
