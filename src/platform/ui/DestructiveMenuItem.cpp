/*
 * Marks menu actions as destructive with a property and gives their menu a style that looks for
 * it. When the menu paints an item, the style finds the action behind it and, if it is marked,
 * paints it with a red palette. Both ways of adding an action install the style first and set the
 * mark on the action.
 */
#include "platform/ui/DestructiveMenuItem.h"

#include "platform/ui/Symbols.h"

#include <QAction>
#include <QMenu>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

namespace obre {

namespace {

const QColor systemRed(0xFF, 0x45, 0x3A);
const char *destructiveProperty = "destructive";

// Paints the menu's destructive items with red text; every other item as the style does.
class DestructiveMenuStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        const auto *menu = qobject_cast<const QMenu *>(widget);
        const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
        if (element == CE_MenuItem && menu && item) {
            // The style option doesn't name its action, so it is looked up by the item's position
            // in the menu.
            const QAction *action = menu->actionAt(option->rect.center());
            if (action && action->property(destructiveProperty).toBool()) {
                // The option is const and belongs to the caller, so the colours are changed in a
                // copy.
                QStyleOptionMenuItem red = *item;
                // Styles differ in the role they take the text colour from, so all four are set,
                // the highlighted item's included.
                for (QPalette::ColorRole role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText,
                                                 QPalette::HighlightedText})
                    red.palette.setColor(role, systemRed);
                QProxyStyle::drawControl(element, &red, painter, widget);
                return;
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

void useDestructiveStyle(QMenu &menu)
{
    // One style serves the whole menu, however many destructive items are added.
    if (menu.property("destructiveStyle").toBool())
        return;
    auto *style = new DestructiveMenuStyle; // over the application's style
    // A widget doesn't take ownership of its style; as a child it is deleted with the menu.
    style->setParent(&menu);
    menu.setStyle(style);
    menu.setProperty("destructiveStyle", true);
}

} // namespace

QAction *addDestructiveAction(QMenu &menu, const QString &title, const QString &symbol)
{
    useDestructiveStyle(menu);
    QAction *action = symbol.isEmpty() ? menu.addAction(title) : menu.addAction(Symbols::icon(symbol, systemRed), title);
    action->setProperty(destructiveProperty, true);
    return action;
}

void addDestructiveAction(QMenu &menu, QAction *action, const QString &symbol)
{
    useDestructiveStyle(menu);
    if (!symbol.isEmpty())
        action->setIcon(Symbols::icon(symbol, systemRed));
    action->setProperty(destructiveProperty, true);
    menu.addAction(action);
}

} // namespace obre
