#pragma once

#include <QColor>
#include <QIcon>
#include <QList>
#include <QPointF>
#include <QString>

#include <functional>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace obre {

// The pieces both file browsers, local and remote, build their chrome from.

// A field in a rounded box: a symbol, the line edit and, when clearable, a clear button that
// shows while there is text.
struct FileBrowserField {
    QWidget *box = nullptr;
    QLabel *icon = nullptr;
    QLineEdit *edit = nullptr;
    QToolButton *clear = nullptr; // null when not clearable
};
FileBrowserField makeFileBrowserField(const QString &objectName, const QString &background, const QString &symbol,
                                      const QColor &symbolColour, const QString &placeholder, bool clearable,
                                      QWidget *parent);
// The box's fill and the symbol's colour, set again (a field that shows its focus).
void setFileBrowserFieldLook(const FileBrowserField &field, const QString &background, const QString &symbol,
                             const QColor &symbolColour);

// A toolbar button with its title beside the symbol or the symbol alone, both at `pixelSize`.
void setToolbarButtonLook(QToolButton *button, bool withTitle, int pixelSize);

// The bar of path crumbs, 40 high, scrolled to its deepest crumb.
struct CrumbBar {
    QWidget *bar = nullptr;
    QScrollArea *scroll = nullptr;
    QWidget *row = nullptr;
    QHBoxLayout *layout = nullptr;
    bool wholeCrumbClicks = false; // the symbol and the padding click too, not the title alone
};
CrumbBar makeCrumbBar(const QString &objectName, QWidget *parent);
struct CrumbEntry {
    QString title;
    QString path;
    QString symbol; // none when empty
    QColor symbolColour = QColor(); // the bar's own when not given
    int symbolSide = 0;             // the crumbs' usual side when not given
    QIcon icon;                     // drawn as it is, in place of the symbol, when set
};
// Replaces the crumbs; the last is the current folder. A click hands the crumb's path on.
void fillCrumbBar(const CrumbBar &crumbs, const QList<CrumbEntry> &entries, const QColor &symbolColour,
                  std::function<void(const QString &path)> onClick);

// A row under the breadcrumbs on a wash of its tint: the symbol, then a wrapped, selectable
// text in the text colour. `borderOpacity` 0 draws no line under it.
struct BannerLook {
    QColor tint;
    QString symbol;
    QString textColour;
    double wash = 0.12;
    double borderOpacity = 0.4;
    int sideMargin = 12;
};
struct Banner {
    QWidget *box = nullptr;
    QHBoxLayout *row = nullptr; // holds the symbol; the text is the caller's to place
    QLabel *text = nullptr;
};
Banner makeBanner(const QString &objectName, const BannerLook &look, QWidget *parent);

// A dimming layer with a card in its middle: a turning amber indicator (named objectName +
// "Indicator"), the caption, and room for more. The card casts a soft shadow of black at 40 %,
// blurred 16, moved by `shadowOffset`.
struct BusyCard {
    QWidget *overlay = nullptr;
    QWidget *panel = nullptr; // the card itself
    QVBoxLayout *card = nullptr;
    QWidget *spinner = nullptr;
    QLabel *caption = nullptr;
};
BusyCard makeBusyCard(const QString &objectName, const QString &extraStyle, QWidget *parent,
                      QPointF shadowOffset = {});

} // namespace obre
