#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

class QBoxLayout;
class QCheckBox;
class QLabel;
class QVBoxLayout;
class QWidget;

// What the settings pages are built of: grouped sections with a header, captions in
// the secondary style and labelled switches.
namespace obre::SettingsForm {

// A section: its header (symbol and label, none when the label is empty) above a rounded
// group whose layout the caller fills.
struct Section {
    QWidget *widget = nullptr;
    QVBoxLayout *content = nullptr;
};
Section section(const QString &label, const QString &symbolName, QWidget *parent);

// Caption-size text in the secondary colour (or the given one), wrapped.
QLabel *caption(const QString &text, QWidget *parent, const QColor &color = QColor());
// A caption led by a symbol, six units apart; the label is returned for its text.
QWidget *symbolCaption(const QString &symbolName, const QColor &tint, QLabel **label, QWidget *parent);
QCheckBox *switchBox(const QString &text, QWidget *parent);
// A thin line between groups of a section.
QWidget *divider(QWidget *parent);
QColor secondaryColor();
// The dark look of the application's windows, for pages shown in windows of their own.
QPalette darkPalette(const QPalette &base);
// Caps a wrapped label at a number of lines.
void limitLines(QLabel *label, int lines);

} // namespace obre::SettingsForm
