#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class QWindow;

namespace obre {

class AppLogger;

// Moves and resizes one window on behalf of its own title area: the window system does the
// moving (QWindow::startSystemMove), so it snaps and tiles as every other window. Where the
// window system refuses, the window gets its system frame back for the rest of the run.
// The window owns its controller; the drag zones inside it find it through of().
class WindowDragController : public QObject {
    Q_OBJECT
public:
    // Becomes a child of `window`; the refusal warning goes to `logger`.
    WindowDragController(QWidget &window, AppLogger &logger);

    // The controller of the window `widget` is in; none for a window without one.
    static WindowDragController *of(const QWidget *widget);

    // The window system's move and resize requests; tests put recorders in their place.
    using SystemMove = std::function<bool(QWindow *)>;
    using SystemResize = std::function<bool(QWindow *, Qt::Edges)>;
    void setSystemMove(SystemMove move) { m_move = std::move(move); }
    void setSystemResize(SystemResize resize) { m_resize = std::move(resize); }

    // A press in a drag zone of `from`'s window, and the pointer's moves after it: the window
    // system moves the window once the pointer has travelled the drag distance with the
    // button held. Not at the press: the window system would then take the pointer, and a
    // double click would never reach the zone (X11 window managers).
    void pressed(QWidget *from, const QMouseEvent *event);
    void dragged(QWidget *from, const QMouseEvent *event);
    // The button's release ends what its press began: the next drag needs a press of its own.
    void released() { m_pressedWindow = nullptr; }
    // Asks the window system to move `from`'s window now.
    void beginMove(QWidget *from);
    // A double click in a drag zone: maximise, or back. Its second press moves nothing, however
    // far the pointer then travels with the button held.
    static void zoom(QWidget *from);

    // Whether the window shows the system's frame: by the setting, or since the window
    // system refused a move.
    static bool usesSystemFrame();
    static constexpr const char *systemFrameKey = "obre.window.useSystemFrame";
    // Sets the window's frame flags to match (before it is shown or re-shown by the caller)
    // and takes the edge presses of a frameless one.
    void adoptWindow();

signals:
    void systemFrameNeeded();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget &m_window;
    AppLogger &m_logger;
    SystemMove m_move;
    SystemResize m_resize;
    bool m_installed = false;
    QPointer<QWidget> m_pressedWindow;
    QPointF m_pressedAt;
};

// A transparent stretch of the title area that moves the window when dragged.
class WindowDragRegion : public QWidget {
    Q_OBJECT
public:
    explicit WindowDragRegion(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};

} // namespace obre
