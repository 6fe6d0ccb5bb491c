/*
 * Builds the widgets the file browsers are assembled from and hands them back as small structs of
 * plain pointers. Every widget sits in the tree under the box, bar or overlay it came with, so the
 * structs own nothing and their pointers last only as long as that tree. The looks are style
 * sheets that select by object name, so a name given here must match the name in its sheet. A
 * crumb bar is made once and then refilled by each call that changes the path, while a field can
 * have its fill and symbol colour set again later.
 */
#include "files/ui/FileBrowserParts.h"

#include "files/ui/PathCrumb.h"
#include "files/ui/StyledBox.h"
#include "platform/ui/ProgressArc.h"
#include "platform/ui/Symbols.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace obre {

using namespace Qt::StringLiterals;

FileBrowserField makeFileBrowserField(const QString &objectName, const QString &background, const QString &symbol,
                                      const QColor &symbolColour, const QString &placeholder, bool clearable,
                                      QWidget *parent)
{
    FileBrowserField field;
    // The box starts with an empty sheet because setFileBrowserFieldLook, called at the end, sets
    // both the sheet and the symbol. Creation and later changes of look thus share one path.
    field.box = styledBox(objectName, QString(), parent);
    auto *row = new QHBoxLayout(field.box);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(6);
    field.icon = new QLabel(field.box);
    row->addWidget(field.icon);
    field.edit = new QLineEdit(field.box);
    field.edit->setPlaceholderText(placeholder);
    row->addWidget(field.edit, 1);
    if (clearable) {
        field.clear = new QToolButton(field.box);
        field.clear->setIcon(Symbols::icon(u"xmark.circle.fill"_s, symbolColour));
        field.clear->setIconSize(QSize(10, 10));
        field.clear->setToolTip(u"Clear filter"_s);
        // Without focus of its own, a click on the button leaves the keyboard in the line edit.
        field.clear->setFocusPolicy(Qt::NoFocus);
        // Hidden to match the edit, which starts empty and so sends no textChanged that would hide
        // it.
        field.clear->hide();
        row->addWidget(field.clear);
        QObject::connect(field.clear, &QToolButton::clicked, field.edit, &QLineEdit::clear);
        // textChanged also fires for text set by code, so the button follows the content however
        // it got there.
        QObject::connect(field.edit, &QLineEdit::textChanged, field.clear,
                         [clear = field.clear](const QString &text) { clear->setVisible(!text.isEmpty()); });
    }
    setFileBrowserFieldLook(field, background, symbol, symbolColour);
    return field;
}

void setFileBrowserFieldLook(const FileBrowserField &field, const QString &background, const QString &symbol,
                             const QColor &symbolColour)
{
    // This replaces the box's whole sheet, so anything set on it elsewhere is lost. The fill and
    // border are tied to the box's object name and do not spread to its children, while the
    // QLineEdit rule reaches the edit inside.
    field.box->setStyleSheet(u"#%1 { background: %2; border-radius: 6px; border: 1px solid transparent; }"
                             "QLineEdit { background: transparent; border: none; color: #E8E8E8; font-size: 12px; }"_s
                                 .arg(field.box->objectName(), background));
    field.icon->setPixmap(Symbols::icon(symbol, symbolColour).pixmap(11, 11));
}

void setToolbarButtonLook(QToolButton *button, bool withTitle, int pixelSize)
{
    button->setToolButtonStyle(withTitle ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    button->setIconSize(QSize(pixelSize, pixelSize));
    // Works on a copy of the button's present font, so the family and weight stay and just the
    // size changes.
    QFont font = button->font();
    font.setPixelSize(pixelSize);
    button->setFont(font);
}

CrumbBar makeCrumbBar(const QString &objectName, QWidget *parent)
{
    CrumbBar crumbs;
    // Black at 15 % darkens whatever the pane is drawn on.
    crumbs.bar = styledBox(objectName,
                           u"#%1 { background: rgba(0, 0, 0, 0.15); border-bottom: 1px solid rgba(52, 55, 63, 0.5); }"_s.arg(objectName),
                           parent);
    crumbs.bar->setFixedHeight(40);
    auto *layout = new QHBoxLayout(crumbs.bar);
    // The one pixel at the bottom keeps the scroll area off the bar's border line.
    layout->setContentsMargins(0, 0, 0, 1);
    crumbs.scroll = new QScrollArea(crumbs.bar);
    crumbs.scroll->setFrameShape(QFrame::NoFrame);
    // Hiding the scrollers does not stop the scrolling: the horizontal one keeps its range, and
    // fillCrumbBar moves it by code.
    crumbs.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    crumbs.scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The row fills the bar when the crumbs are few and grows past it when they need more width,
    // which gives the scroller a range to move in.
    crumbs.scroll->setWidgetResizable(true);
    // Made without a parent, since setWidget below takes ownership of it.
    crumbs.row = new QWidget;
    crumbs.row->setObjectName(objectName + u"Crumbs"_s);
    crumbs.scroll->setStyleSheet(u"QScrollArea, #%1 { background: transparent; }"_s.arg(crumbs.row->objectName()));
    crumbs.layout = new QHBoxLayout(crumbs.row);
    crumbs.layout->setContentsMargins(10, 0, 10, 0);
    crumbs.layout->setSpacing(4);
    crumbs.scroll->setWidget(crumbs.row);
    layout->addWidget(crumbs.scroll);
    return crumbs;
}

// The scroll to the end is queued because the new crumbs are not laid out yet, so the scroller's
// maximum would still belong to the old ones. It is tied to the scroll area and lapses if that is
// destroyed first.
void fillCrumbBar(const CrumbBar &crumbs, const QList<CrumbEntry> &entries, const QColor &symbolColour,
                  std::function<void(const QString &path)> onClick)
{
    // takeAt gives the item to the caller, so both it and its widget are deleted here. The
    // trailing stretch has no widget, and deleting null does nothing.
    while (QLayoutItem *item = crumbs.layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // Of three entries, index 2 is current and gets no chevron, which leaves two chevrons. An
        // empty list skips the loop and leaves a bare stretch.
        const bool current = i == entries.size() - 1;
        // An entry's own icon wins; next, an empty symbol means no icon; otherwise the symbol is
        // drawn in the entry's colour if that is valid, else in the bar's.
        const QIcon icon = !entries[i].icon.isNull() ? entries[i].icon
                           : entries[i].symbol.isEmpty()
                               ? QIcon()
                               : Symbols::icon(entries[i].symbol, entries[i].symbolColour.isValid()
                                                                      ? entries[i].symbolColour
                                                                      : symbolColour);
        auto *crumb = new PathCrumb(entries[i].title, icon, current, crumbs.row,
                                    entries[i].symbolSide > 0 ? entries[i].symbolSide : PathCrumb::defaultIconSide);
        crumb->setToolTip(entries[i].path);
        // Read at each fill, so a change to the flag in the struct shows from the next fill on.
        crumb->setWholeCrumbClicks(crumbs.wholeCrumbClicks);
        // The callback and the path are copied into the connection, because the click comes long
        // after the entries passed in may be gone.
        QObject::connect(crumb, &PathCrumb::clicked, crumb, [onClick, path = entries[i].path] { onClick(path); });
        crumbs.layout->addWidget(crumb);
        if (!current) {
            auto *chevron = new QLabel(crumbs.row);
            chevron->setPixmap(Symbols::icon(u"chevron.right"_s, QColor(255, 255, 255, 77)).pixmap(8, 8));
            crumbs.layout->addWidget(chevron);
        }
    }
    crumbs.layout->addStretch(1);
    // The deepest folder in view when the path is longer than the bar.
    QMetaObject::invokeMethod(
        crumbs.scroll,
        [scroll = crumbs.scroll] { scroll->horizontalScrollBar()->setValue(scroll->horizontalScrollBar()->maximum()); },
        Qt::QueuedConnection);
}

Banner makeBanner(const QString &objectName, const BannerLook &look, QWidget *parent)
{
    // The colour channels run from 0 to 255 but the opacity from 0 to 1: a tint of 245, 158, 11 at
    // 0.12 gives "rgba(245, 158, 11, 0.12)".
    const auto rgba = [&look](double opacity) {
        return u"rgba(%1, %2, %3, %4)"_s.arg(look.tint.red()).arg(look.tint.green()).arg(look.tint.blue()).arg(opacity);
    };
    const QString border =
        look.borderOpacity > 0 ? u" border-bottom: 1px solid %1;"_s.arg(rgba(look.borderOpacity)) : QString();
    Banner banner;
    // The QToolButton rule is for buttons the caller adds to the row; none is made here.
    banner.box = styledBox(objectName,
                           u"#%1 { background: %2;%3 }QToolButton { border: none; background: transparent; }"_s.arg(
                               objectName, rgba(look.wash), border),
                           parent);
    banner.row = new QHBoxLayout(banner.box);
    banner.row->setContentsMargins(look.sideMargin, 8, look.sideMargin, 8);
    banner.row->setSpacing(8);
    auto *icon = new QLabel(banner.box);
    icon->setPixmap(Symbols::icon(look.symbol, look.tint).pixmap(13, 13));
    banner.row->addWidget(icon, 0, Qt::AlignVCenter);
    // The box is its parent, so the label is deleted with the box even if the caller never places
    // it.
    banner.text = new QLabel(banner.box);
    banner.text->setWordWrap(true);
    banner.text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    banner.text->setStyleSheet(u"color: %1; font-size: 12px;"_s.arg(look.textColour));
    return banner;
}

BusyCard makeBusyCard(const QString &objectName, const QString &extraStyle, QWidget *parent, QPointF shadowOffset)
{
    BusyCard busy;
    // The extra style is added after the name is filled in, so a percent sign in it is left alone.
    // Coming last, its rules win over equally specific ones here.
    busy.overlay = styledBox(objectName, u"#%1 { background: rgba(0, 0, 0, 0.45); }"
                                         "#%1Card { background: #191A1B; border: 1px solid rgba(52, 55, 63, 0.6);"
                                         " border-radius: 10px; }"_s.arg(objectName)
                                 + extraStyle,
                             parent);
    auto *overlayLayout = new QVBoxLayout(busy.overlay);
    auto *card = new QWidget(busy.overlay);
    // Must stay the object name plus "Card", which the overlay's sheet selects by.
    card->setObjectName(objectName + u"Card"_s);
    // Makes a plain QWidget draw the background and border its sheet gives it.
    card->setAttribute(Qt::WA_StyledBackground);
    busy.panel = card;
    busy.card = new QVBoxLayout(card);
    busy.card->setContentsMargins(28, 20, 28, 20);
    busy.card->setSpacing(10);
    auto *spinner = new ProgressArc(28, 22, QColor(0xF5, 0x9E, 0x0B), 80, card);
    spinner->setObjectName(objectName + u"Indicator"_s);
    busy.card->addWidget(spinner, 0, Qt::AlignHCenter);
    busy.spinner = spinner;
    busy.caption = new QLabel(u"Loading\u2026"_s, card);
    busy.caption->setStyleSheet(u"color: #A0A0A0; font-size: 13px; font-weight: 500; background: transparent; border: none;"_s);
    busy.caption->setAlignment(Qt::AlignCenter);
    busy.card->addWidget(busy.caption);
    auto *shadow = new QGraphicsDropShadowEffect(card);
    shadow->setBlurRadius(16);
    // Set even when zero, because the effect's own default moves the shadow down and to the right.
    shadow->setOffset(shadowOffset);
    shadow->setColor(QColor(0, 0, 0, 102));
    // The card takes ownership of the effect.
    card->setGraphicsEffect(shadow);
    // Equal stretches above and below centre the card, and its alignment keeps it at its own size
    // instead of filling the layer.
    overlayLayout->addStretch();
    overlayLayout->addWidget(card, 0, Qt::AlignCenter);
    overlayLayout->addStretch();
    // Stays hidden until the caller shows it.
    busy.overlay->hide();
    return busy;
}

} // namespace obre
