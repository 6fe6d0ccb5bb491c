#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <functional>

class QLabel;
class QPushButton;
class QWidget;

// The colours and small building blocks the two diagnostics views share.
namespace obre::k8sdiag {

inline const QColor background{0x19, 0x1A, 0x1B};
inline const QColor divider{0x34, 0x37, 0x3F};
inline const QColor primaryText{0xE8, 0xE8, 0xE8};
inline const QColor secondaryText{0xA0, 0xA0, 0xA0};
inline const QColor tertiaryText{0x6E, 0x6E, 0x6E};
inline const QColor accent{0x3B, 0x82, 0xF6};
inline const QColor commandText{0x60, 0xA5, 0xFA};
inline const QColor warning{0xF5, 0x9E, 0x0B};
inline const QColor error{0xF8, 0x71, 0x71};
inline const QColor found{0x34, 0xC7, 0x59};

QString rgba(const QColor &color, double opacity = 1.0);
QFont font(int pointSize, QFont::Weight weight = QFont::Normal);
QLabel *label(const QString &text, int pointSize, const QColor &color, QFont::Weight weight = QFont::Normal,
              QWidget *parent = nullptr);
// Paints `widget` alone (not its children) with `color`.
void setBackground(QWidget *widget, const QString &color, const QString &extra = {});
QWidget *dividerLine(double opacity = 1.0, QWidget *parent = nullptr);
// A borderless button with a symbol and an optional text, in `color`.
QPushButton *symbolButton(const QString &symbol, const QString &text, const QColor &color, int pointSize,
                          QWidget *parent = nullptr);
// A rounded chip button of the footers: outlined, on the panel's background.
QPushButton *chipButton(const QString &symbol, const QString &text, QWidget *parent = nullptr);
// The blue Retry chip.
QPushButton *retryChip(QWidget *parent = nullptr);
// A chip that copies what `content` gives and says "Copied" for two seconds.
QPushButton *copyChip(const QString &text, std::function<QString()> content, QWidget *parent = nullptr);
// A row of a command (or path) the user can copy: the text, then a copy button.
QWidget *commandLine(const QString &command, const QString &copyTooltip, QWidget *parent = nullptr);

} // namespace obre::k8sdiag
