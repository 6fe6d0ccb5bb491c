#pragma once

// Key-to-picture timing from outside a program, as a user sees it: a real key press through
// XTEST into a window, then the window's pixels read until they change. Used by benchmarks
// that measure OBRE beside another program on the same X display.

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QThread>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

namespace obre::bench {

// The first window below `parent` whose name is `title`; 0 when there is none.
inline Window findWindow(Display *display, Window parent, const char *title)
{
    Window root = 0, up = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, parent, &root, &up, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char *name = nullptr;
        if (XFetchName(display, children[i], &name) && name) {
            if (std::strcmp(name, title) == 0)
                found = children[i];
            XFree(name);
        }
        if (!found)
            found = findWindow(display, children[i], title);
    }
    if (children)
        XFree(children);
    return found;
}

// A rectangle of a window whose picture is watched.
struct Watched {
    Window window = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// A program measured from outside: its window, found by its title, and the samples taken;
// why it could not be measured further, once it could not.
struct ProbedProgram {
    QString name;
    QString title;
    std::unique_ptr<QProcess> process;
    Watched watched;
    std::vector<double> samples;
    QString failure;
};

// X errors counted instead of ending the prober (Xlib's default handler exits the program on
// the first one, e.g. a BadWindow when one program's window went away): the program whose
// request failed is reported, the others go on.
inline int &xErrorCount()
{
    static int count = 0;
    return count;
}

inline void countXErrors()
{
    XSetErrorHandler([](Display *, XErrorEvent *) {
        ++xErrorCount();
        return 0;
    });
}

// Result of pressAndTime when the window could not be focused or read: it is gone.
constexpr double kWindowGone = -2;

// Waits until the program's window exists (by the deadline of `clock`); false when it never does.
inline bool waitForWindow(Display *display, ProbedProgram &program, const QElapsedTimer &clock, int limitMs = 30000)
{
    while (!program.watched.window && clock.elapsed() < limitMs) {
        program.watched.window = findWindow(display, DefaultRootWindow(display), qPrintable(program.title));
        if (!program.watched.window)
            QThread::msleep(100);
    }
    return program.watched.window != 0;
}

inline void endAll(std::vector<ProbedProgram> &programs)
{
    for (ProbedProgram &p : programs) {
        p.process->terminate();
        if (!p.process->waitForFinished(3000)) {
            p.process->kill();
            p.process->waitForFinished(3000);
        }
    }
}

inline QByteArray capture(Display *display, const Watched &w)
{
    XImage *image = XGetImage(display, w.window, w.x, w.y, unsigned(w.width), unsigned(w.height), AllPlanes, ZPixmap);
    if (!image)
        return {};
    QByteArray bytes(image->data, image->bytes_per_line * image->height);
    XDestroyImage(image);
    return bytes;
}

// Nanoseconds on the monotonic clock, the one every process on the machine shares.
inline std::int64_t monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Presses and releases `key` in the window; the milliseconds until the watched pixels change,
// negative when they do not within `limitMs`. `pressedAt`, when given, gets the moment of the press.
inline double pressAndTime(Display *display, const Watched &w, KeySym key, int limitMs = 2000,
                           std::int64_t *pressedAt = nullptr)
{
    const int errors = xErrorCount();
    XSetInputFocus(display, w.window, RevertToParent, CurrentTime);
    XSync(display, False);
    const QByteArray before = capture(display, w);
    if (xErrorCount() != errors || before.isEmpty())
        return kWindowGone;
    const KeyCode code = XKeysymToKeycode(display, key);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XFlush(display);
    QElapsedTimer clock;
    clock.start();
    if (pressedAt)
        *pressedAt = monotonicNs();
    while (clock.elapsed() < limitMs) {
        const QByteArray now = capture(display, w);
        if (now.isEmpty())
            return kWindowGone;
        if (now != before)
            return clock.nsecsElapsed() / 1e6;
    }
    return -1;
}

inline double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5))];
}

} // namespace obre::bench
