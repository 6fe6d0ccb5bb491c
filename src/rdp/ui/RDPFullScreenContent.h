#pragma once

#include "model/Session.h"

#include <QFrame>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>

class QLabel;
class QPropertyAnimation;

namespace obre {

class AuditLogStore;
class MotionValue;
class RDPSession;

// What the full-screen window shows: the remote desktop filling it, a floating bar of keys,
// the capture dot and Exit that slides in from the top edge and hides itself again, and a
// hint pill at the bottom while input is released.
class RDPFullScreenContent : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds hideDelay{3500};

    // audit: where Ctrl+Alt+Del and Task Manager are recorded; none records nothing.
    RDPFullScreenContent(Session session, RDPSession &engine, QWidget *desktop, AuditLogStore *audit,
                         std::function<void()> onExit, QWidget *parent = nullptr);

    // Arms the bar's automatic hiding; only the newest arming acts.
    void scheduleHide();
    // Whether the bar is wanted on screen (it may still be sliding).
    bool showsControls() const { return m_showControls; }
    QFrame *controlsBar() const { return m_bar; }
    QWidget *hintPill() const { return m_pill; }
    QWidget *hoverStrip() const { return m_strip; }
    // The soft shadow under the bar, following its place and fade.
    QWidget *barShadow() const { return m_barShadow; }
    // The unsafe area at the top of the screen; the bar sits 8 below it, or 12 from the top.
    void setTopInset(int inset);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void showControls();
    void setControlsShown(bool shown, int durationMs);
    void placeBar(bool shown);
    void placePill();
    void engineChanged();
    void sendKey(int index);

    Session m_session;
    QPointer<RDPSession> m_engine;
    QPointer<AuditLogStore> m_audit;
    std::function<void()> m_onExit;
    QWidget *m_desktop = nullptr;
    QWidget *m_strip = nullptr;
    QFrame *m_bar = nullptr;
    QWidget *m_barShadow = nullptr;
    QLabel *m_dot = nullptr;
    MotionValue *m_dotColour = nullptr;
    QFrame *m_pill = nullptr;
    QPropertyAnimation *m_barMove = nullptr;
    QPropertyAnimation *m_barFade = nullptr;
    QPropertyAnimation *m_pillFade = nullptr;
    bool m_showControls = true;
    bool m_pillShown = false;
    bool m_armedOnShow = false;
    int m_hideToken = 0;
    int m_topInset = 0;
};

} // namespace obre
