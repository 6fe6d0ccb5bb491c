/*
 * Reads a window's pixels and sends it input through the X server, with no help from the program
 * that owns the window. A typical pass grabs a picture, finds a filled shape by its exact colour
 * with colourBands and clicks its centre. Areas and points are in window coordinates, so a
 * rectangle found in a full grab can be passed on to click as it is. Input calls end in XSync, so
 * the server has processed the events before they return.
 */
#include "XDriving.h"

#include <QElapsedTimer>
#include <QThread>

// Xlib's headers after Qt's: their macros clash with Qt's names.
#include "XProber.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

namespace obre::bench {

QImage grab(Display *display, Window window, const QRect &area)
{
    XImage *image = XGetImage(display, window, area.x(), area.y(), unsigned(area.width()), unsigned(area.height()),
                              AllPlanes, ZPixmap);
    if (!image)
        return {};
    // The inner QImage only borrows the XImage's buffer, so the deep copy has to be made before
    // XDestroyImage frees it.
    QImage copy = QImage(reinterpret_cast<const uchar *>(image->data), image->width, image->height,
                         image->bytes_per_line, QImage::Format_RGB32)
                      .copy();
    XDestroyImage(image);
    return copy;
}

QRect windowRect(Display *display, Window window)
{
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes))
        return {};
    return {0, 0, attributes.width, attributes.height};
}

void pressKey(Display *display, KeySym key, std::initializer_list<KeySym> modifiers)
{
    for (KeySym m : modifiers)
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, m), True, CurrentTime);
    const KeyCode code = XKeysymToKeycode(display, key);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    // Modifiers are released in the reverse of the order they were pressed, as a hand does, and
    // after the key itself, so the key counts as modified throughout.
    for (auto it = std::rbegin(modifiers); it != std::rend(modifiers); ++it)
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, *it), False, CurrentTime);
    XSync(display, False);
}

void typeText(Display *display, Window window, const QByteArray &text)
{
    if (window) {
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
        XSync(display, False);
    }
    for (char c : text) {
        if (c == '\r' || c == '\n') {
            pressKey(display, XK_Return);
        } else {
            // For printable ASCII the keysym equals the character code. If the key gives something
            // else without modifiers, Shift is added: "A" sits on the key whose plain symbol is
            // "a", so it is shifted, while "a" is not.
            const KeySym key = KeySym(uchar(c));
            const KeyCode code = XKeysymToKeycode(display, key);
            const bool shifted = XkbKeycodeToKeysym(display, code, 0, 0) != key;
            shifted ? pressKey(display, key, {XK_Shift_L}) : pressKey(display, key);
        }
        QThread::usleep(1500);
    }
}

void click(Display *display, Window window, const QPoint &at)
{
    Window child = 0;
    int x = 0, y = 0;
    // XTEST places the pointer in root window coordinates, so the point is translated first; the
    // -1 below means the screen the pointer is already on.
    XTranslateCoordinates(display, window, DefaultRootWindow(display), at.x(), at.y(), &x, &y, &child);
    // A hand's pace: the pointer arrives, then the button goes down and up (a widget that
    // follows the hover first misses a press that comes with the motion).
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XSync(display, False);
    QThread::msleep(60);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XSync(display, False);
    QThread::msleep(40);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
}

std::vector<QRect> colourBands(const QImage &picture, QRgb colour, int wide)
{
    std::vector<QRect> bands;
    std::optional<QRect> open;
    for (int y = 0; y < picture.height(); ++y) {
        // Rows are read as 32-bit pixels without conversion, so the picture has to be in such a
        // format, as grab's are.
        const auto *row = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
        int count = 0, first = -1, last = -1;
        for (int x = 0; x < picture.width(); ++x)
            if ((row[x] & 0xffffff) == (colour & 0xffffff)) {
                ++count;
                first = first < 0 ? x : first;
                last = x;
            }
        // The pixels need not touch: with `wide` 100, a row coloured from x = 50 to 249 except for
        // 40 pixels of lettering counts 160 and still spans 50 to 249. A row below the limit
        // closes the open band.
        if (count < wide) {
            if (open)
                bands.push_back(*open);
            open.reset();
            continue;
        }
        const QRect line(QPoint(first, y), QPoint(last, y));
        open = open ? open->united(line) : line;
    }
    // A band that reaches the last row has no row after it to close it.
    if (open)
        bands.push_back(*open);
    return bands;
}

std::optional<QRect> colourBand(const QImage &picture, QRgb colour, int wide)
{
    std::optional<QRect> all;
    // The union covers the gaps too: bands on rows 10 to 19 and 40 to 49 give one rectangle over
    // rows 10 to 49.
    for (const QRect &band : colourBands(picture, colour, wide))
        all = all ? all->united(band) : band;
    return all;
}

Window windowTitled(Display *display, const QString &title)
{
    ProbedProgram probe;
    probe.title = title;
    QElapsedTimer waited;
    waited.start();
    waitForWindow(display, probe, waited, 60000);
    return probe.watched.window;
}

} // namespace obre::bench
