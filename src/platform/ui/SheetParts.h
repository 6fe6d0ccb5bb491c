#pragma once

#include <QFont>
#include <QPushButton>
#include <QString>

class QLabel;

namespace obre {
class ElidedLabel;
}

// Small pieces the session sheets draw with.
namespace obre::sheetParts {

// "rgba(r,g,b,a)" for a hex colour at an opacity, for style sheets.
QString alpha(const QString &hex, double opacity);
// A label in a pixel size, colour and weight on a clear background. Its text is shown as
// written, never read as markup: names and messages come from sessions and remote servers.
QLabel *text(const QString &value, int pixelSize, const QString &color, QFont::Weight weight = QFont::Normal);
// The same on one line, cut short with "…" rather than widening what holds it.
ElidedLabel *oneLineText(const QString &value, int pixelSize, const QString &color,
                         QFont::Weight weight = QFont::Normal);
// A symbol drawn at a size in a colour.
QLabel *symbol(const QString &name, const QString &color, int size);

// A button drawn as a card of labels in its own layout: it asks for the room those labels
// need, at the width it gets, rather than a push button's one line of text.
class CardButton : public QPushButton {
public:
    CardButton();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
};

} // namespace obre::sheetParts
