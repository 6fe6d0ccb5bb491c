// Shows a terminal view on a real X display, types a key and lets the view paint its echo; then,
// while a connection of its own holds the X server (grabbed), the next key is typed and its echo
// lands on the same row.
// Prints "painted" when the view painted it while the server was held, "waited" when the paint
// came only after the server was let go (the view waited for the server before painting).
#include "platform/terminal/ui/TerminalView.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>

namespace {

// A key typed into the view, whose echo the child (played by the caller) then prints.
void type(obre::TerminalView &view, Qt::Key key, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(&view, &press);
}

} // namespace

// After the Qt code whose names its macros take (KeyPress among them).
#include <X11/Xlib.h>

namespace {

// Calls `painted` as each paint reaches the watched widget.
class PaintWatch : public QObject {
public:
    std::function<void()> painted;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && painted)
            QMetaObject::invokeMethod(this, painted, Qt::QueuedConnection); // once the paint is flushed
        return QObject::eventFilter(watched, event);
    }
};

// Holds the X server from a thread of its own until told to let go, or until the deadline (which
// catches only a view that would otherwise wait forever).
class ServerHold {
public:
    explicit ServerHold(Display *display)
        : m_display(display)
    {
    }
    ~ServerHold()
    {
        release();
        if (m_thread.joinable())
            m_thread.join();
    }

    void hold()
    {
        m_thread = std::thread([this] {
            XGrabServer(m_display);
            XSync(m_display, False);
            std::unique_lock lock(m_mutex);
            m_held = true;
            m_changed.notify_all();
            m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_releasing; });
            XUngrabServer(m_display);
            XSync(m_display, False);
            m_held = false;
        });
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_held; });
    }
    bool held()
    {
        std::lock_guard lock(m_mutex);
        return m_held;
    }
    void release()
    {
        std::lock_guard lock(m_mutex);
        m_releasing = true;
        m_changed.notify_all();
    }

private:
    Display *m_display;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_releasing = false;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::printf("no X display\n");
        return 1;
    }
    const int code = [&] {
        obre::TerminalView view;
        view.setCursorStyle(obre::TerminalView::CursorStyle::SteadyBlock);
        view.resize(view.sizeForGrid(80, 24));
        PaintWatch watch;
        view.viewport()->installEventFilter(&watch);
        ServerHold server(display);

        int step = 0;
        watch.painted = [&] {
            switch (step) {
            case 0: // shown
                ++step;
                type(view, Qt::Key_A, QStringLiteral("a"));
                view.feedText(QStringLiteral("$ a"));
                break;
            case 1: // the first frames after showing repaint the whole view: an echo paints its row alone
                ++step;
                type(view, Qt::Key_B, QStringLiteral("b"));
                view.feedText(QStringLiteral("b"));
                break;
            case 2: // the echo's row painted: the server is held next, once the event loop is back
                ++step;
                QMetaObject::invokeMethod(
                    &app,
                    [&] {
                        server.hold();
                        type(view, Qt::Key_C, QStringLiteral("c"));
                        view.feedText(QStringLiteral("c"));
                    },
                    Qt::QueuedConnection);
                break;
            case 3: {
                ++step;
                const bool held = server.held();
                server.release();
                std::printf("%s\n", held ? "painted" : "waited");
                std::fflush(stdout);
                app.exit(0);
                break;
            }
            default:
                break;
            }
        };
        view.show();
        QTimer::singleShot(60000, &app, [&] {
            std::printf("no paint\n");
            app.exit(1);
        });
        return app.exec();
    }();
    XCloseDisplay(display);
    return code;
}
