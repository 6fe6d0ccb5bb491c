#pragma once

#include "platform/ui/Motion.h"

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace obre {
class ElidedLabel;
}

namespace obre::WorkbenchPalette {

inline const QColor background{0x19, 0x1A, 0x1B};
inline const QColor line{0x34, 0x37, 0x3F};
inline const QColor primary{0xE8, 0xE8, 0xE8};
inline const QColor secondary{0xA0, 0xA0, 0xA0};
inline const QColor muted{0x6E, 0x6E, 0x6E};
inline const QColor accent{0xF5, 0x9E, 0x0B};
inline const QColor actionOrange{0xF9, 0x73, 0x16}; // the buttons that run or create something

// How the palette, quick open, global search and language picker come and go.
inline const Motion overlayFade = Motion::easeInOut(0.2);

// A colour from "#RRGGBB" at the given opacity.
QColor hex(const QString &text, qreal opacity = 1.0);
QColor withOpacity(QColor color, qreal opacity);
QFont font(qreal pointSize, QFont::Weight weight = QFont::Normal, qreal letterSpacing = 0);
// A label in that font and colour; `text` shown as plain text.
QLabel *label(const QString &text, qreal pointSize, QFont::Weight weight, const QColor &color,
              QWidget *parent = nullptr);
// The same kept to one line: cut at its end with "…" when its room is short, the whole text
// in its tooltip. It takes the width its layout gives it.
ElidedLabel *oneLineLabel(const QString &text, qreal pointSize, QFont::Weight weight, const QColor &color,
                          QWidget *parent = nullptr);
// A symbol of the icon set as a label `size` points across.
QLabel *symbol(const QString &name, const QColor &tint, int size, QWidget *parent = nullptr);
// A bundled image (a script language's "rbfile_…") in its own colours, `size` points across;
// nullptr when it is not bundled.
QLabel *mark(const QString &name, int size, QWidget *parent = nullptr);
// The text sizes and gap of an empty-state block; most panes use the small ones.
struct EmptyStateSizes {
    qreal title = 11;
    qreal message = 10;
    int spacing = 6;
    int messageWidth = 320; // the widest the message wraps at
};
// The centred block a pane shows when it has nothing: symbol, title, message (either may be
// empty).
QWidget *emptyState(const QString &symbolName, const QColor &symbolTint, int symbolSize, const QString &title,
                    const QColor &titleColor, QFont::Weight titleWeight, const QString &message,
                    const QColor &messageColor, QWidget *parent = nullptr, EmptyStateSizes sizes = {});

} // namespace obre::WorkbenchPalette
