#pragma once

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <functional>

class QWidget;

namespace obre {

class InspText;

// Keeps the ages a widget shows outside the resource tables true: while `shown` is on screen,
// it calls `refresh` when the first of its ages next steps (as `changesInMs` tells, -1 for
// none), and at least every 30 s. One timer for all the ages of the widget.
class K8sAgeTicker : public QObject {
    Q_OBJECT
public:
    static constexpr int refreshAtMostMs = 30'000;

    K8sAgeTicker(QWidget *shown, std::function<qint64(const QDateTime &now)> changesInMs,
                 std::function<void(const QDateTime &now)> refresh,
                 std::function<QDateTime()> clock = &QDateTime::currentDateTimeUtc);

    // Waits for the next step of the ages now shown; the widget calls it when they change.
    void schedule();
    const QTimer &timer() const { return m_timer; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void tick();

    QWidget *m_shown;
    std::function<qint64(const QDateTime &)> m_changesInMs;
    std::function<void(const QDateTime &)> m_refresh;
    std::function<QDateTime()> m_clock;
    QTimer m_timer;
};

// Keeps `label` showing the age counted from `sinceMs` (see `k8sAgeText`; `sentence`: the
// relative text that reads "16s ago") while it is on screen; a label without an age
// (`K8sRow::noAge`) keeps its text.
void k8sKeepAgeTrue(InspText &label, qint64 sinceMs, bool sentence = false);

} // namespace obre
