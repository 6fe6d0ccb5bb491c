#pragma once

#include "platform/ui/Motion.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPair>
#include <QString>
#include <QTimer>

#include <functional>

namespace obre {

// The eased change of the tables' usage bars: each bar (a row's uid and a column) moves from
// the fraction it showed to a new one with an ease-out of 0.45 s. A bar seen for the first time
// shows its fraction at once. While a bar moves, `repaint` runs on every frame. UI thread.
class K8sUsageBarMotion {
public:
    explicit K8sUsageBarMotion(std::function<void()> repaint);

    // What to draw now for the bar whose fraction is `fraction`.
    double shown(const QString &uid, int column, double fraction);

    // Bars remembered; past the limit the memory starts over (no bar then moves once).
    static constexpr qsizetype limit = 8192;

private:
    struct Bar {
        double from = 0;
        double to = 0;
        qint64 startMs = 0;
    };

    Motion m_motion = Motion::easeOut(0.45);
    QHash<QPair<QString, int>, Bar> m_bars;
    QElapsedTimer m_clock;
    QTimer m_frames;
    qint64 m_lastMovingMs = -1;
    std::function<void()> m_repaint;
};

} // namespace obre
