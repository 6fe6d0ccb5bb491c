#pragma once

#include "helm/releases/HelmReleaseDataService.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

class QLabel;
class QScrollArea;
class QVBoxLayout;

// The small pieces the Helm panels are built from: texts in the panels' sizes, badges, the
// sections' title bar and their one-line loading, empty and failed states.
namespace obre::helmParts {

// The panels' colours.
namespace palette {
inline const QColor primary{0xE8, 0xE8, 0xE8};
inline const QColor secondary{0xA0, 0xA0, 0xA0};
inline const QColor muted{0x6E, 0x6E, 0x6E};
inline const QColor accent{0xF9, 0x73, 0x16};
inline const QColor blue{0x3B, 0x82, 0xF6};
inline const QColor green{0x34, 0xC7, 0x59};
inline const QColor red{0xF8, 0x71, 0x71};
inline const QColor panelBg{0x19, 0x1A, 0x1B};
inline const QColor ruleColor{0x34, 0x37, 0x3F};
} // namespace palette

// The system font at `size` points (fractional sizes kept), a weight and extra letter spacing.
QFont font(double size, QFont::Weight weight = QFont::Normal, double letterSpacing = 0);
// A label on a clear background.
QLabel *text(const QString &value, double size, const QColor &color, QFont::Weight weight = QFont::Normal,
             double letterSpacing = 0);
// A symbol of the icon set, `size` points, in a colour.
QLabel *symbol(const QString &name, double size, const QColor &color);
// "rgba(…)" for style sheets.
QString rgba(const QColor &color, double opacity = 1.0);
// White at a grey level, fully opaque ("white at 0.62").
QColor whiteLevel(double level);
// A text on its colour at an opacity, padded and rounded (a capsule when `capsule`).
QLabel *badge(const QString &value, const QColor &color, double size, QFont::Weight weight, double fillOpacity,
              bool capsule, int padH = 5, int padV = 2);
// A turning progress mark `size` points across.
QWidget *spinner(int size, const QColor &color = QColor(0x6E, 0x6E, 0x6E));

// A box filled with a colour, with a hairline 0.5 high along its bottom (and its top).
class RuledBox : public QWidget {
public:
    RuledBox(QColor fill, QColor bottom, QColor top = QColor());

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fill;
    QColor m_bottom;
    QColor m_top;
};

// A vertical scroll area on a background holding one column; `column` is its layout.
QScrollArea *scrollColumn(const QColor &background, QVBoxLayout *&column);

// A section's title bar, 30 high, with optional content at its right.
QWidget *sectionBar(const QString &title, QWidget *trailing = nullptr);
QWidget *inlineLoader(const QString &label);
QWidget *inlineEmpty(const QString &message, const QString &icon);
// Red, at most three lines.
QWidget *inlineError(const QString &message);
// The inline state of a fetched section: its loader while idle or loading, its empty row, its
// error row; null once loaded (the section shows its content).
QWidget *inlineState(HelmTextState::Phase phase, const QString &loadingLabel, const QString &emptyMessage,
                     const QString &emptyIcon, const QString &failure);

} // namespace obre::helmParts
