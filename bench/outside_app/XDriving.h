#pragma once

// A window on the X display driven as a user drives it: its picture read, keys pressed and
// clicks made through XTEST.

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <initializer_list>
#include <optional>
#include <vector>

// The X types of the declarations below, as Xlib declares them (its header, whose macros clash
// with Qt's, stays out of the files that include this one).
typedef struct _XDisplay Display;
typedef unsigned long Window;
typedef unsigned long KeySym;

namespace obre::bench {

QImage grab(Display *display, Window window, const QRect &area);
// The window's own area, at (0, 0).
QRect windowRect(Display *display, Window window);

void pressKey(Display *display, KeySym key, std::initializer_list<KeySym> modifiers = {});
// Types ASCII text into the window, the keyboard focus put on it first unless it is 0 (the keys
// then go where the focus is, e.g. a popup of the window); "\r" is Return.
void typeText(Display *display, Window window, const QByteArray &text);
void click(Display *display, Window window, const QPoint &at);

// The bands of adjacent rows of the picture that hold at least `wide` pixels of exactly this
// colour (a filled button or badge, not an icon of the same colour), top to bottom.
std::vector<QRect> colourBands(const QImage &picture, QRgb colour, int wide);
// All of them in one rectangle; none when there are none.
std::optional<QRect> colourBand(const QImage &picture, QRgb colour, int wide);

// The window of this title once it exists; 0 when it does not within a minute.
Window windowTitled(Display *display, const QString &title);

} // namespace obre::bench
