#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

namespace obre {

// Runs the workspace's editor warm-up once the user's work has paused. The first editor page
// of a run starts the web engine, one long turn of the UI thread: it waits until no key,
// click or wheel has come for a moment and the workspace has no work in hand, so that it
// lands in no open, keystroke or sort.
class K8sEditorWarmup : public QObject {
public:
    static constexpr std::chrono::milliseconds quietFor{750};
    // A table kept ordering by a busy cluster holds the warm-up no longer than this.
    static constexpr std::chrono::milliseconds busyAtMost{10'000};

    // `needed`: whether a warm-up is still to be done; `busy`: whether the workspace is still
    // working (a table being ordered); `warm`: the warm-up.
    K8sEditorWarmup(std::function<bool()> needed, std::function<bool()> busy, std::function<void()> warm,
                    QObject *parent = nullptr);

    // Waits for the next pause; no effect when no warm-up is needed.
    void arm();
    // Something was asked of a workspace (of any one: the warm-up is once per run): the pause
    // starts again.
    static void nudge();
    bool isArmed() const { return m_timer.isActive(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fire();
    void disarm();
    static void waitForPause(QTimer &timer);

    std::function<bool()> m_needed, m_busy;
    std::function<void()> m_warm;
    QTimer m_timer;
    QElapsedTimer m_armed;
    bool m_watching = false;
};

} // namespace obre
