/*
 * Gives the application one dark look in two steps: a Fusion style wrapped in
 * ScrollIndicatorStyle, then a palette mixed from the header's shared colours and a few local
 * shades. Both are set on the application itself, so widgets without a palette of their own take
 * these colours. If Fusion cannot be created, the current style stays and the palette is still
 * set.
 */
#include "app/ui/AppPalette.h"
#include "app/ui/ScrollIndicatorStyle.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

namespace obre::AppPalette {

void apply(QApplication &application)
{
    // Fusion draws every control from the palette, so menus and popups follow it; scroll bars
    // are thin indicators over it.
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(new ScrollIndicatorStyle(fusion));

    const QColor field(0x22, 0x23, 0x26);
    const QColor button(0x2A, 0x2B, 0x2E);
    const QColor selection(0x2C, 0x5A, 0x9E);
    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, primaryText);
    p.setColor(QPalette::Base, field);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, primaryText);
    p.setColor(QPalette::PlaceholderText, dimText);
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, primaryText);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::ToolTipBase, button);
    p.setColor(QPalette::ToolTipText, primaryText);
    p.setColor(QPalette::Highlight, selection);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, accent);
    p.setColor(QPalette::LinkVisited, accent);
    // Fusion's bevels and frames.
    p.setColor(QPalette::Light, QColor(0x3A, 0x3C, 0x42));
    p.setColor(QPalette::Midlight, hairline);
    p.setColor(QPalette::Mid, QColor(0x26, 0x27, 0x2A));
    p.setColor(QPalette::Dark, QColor(0x10, 0x10, 0x11));
    p.setColor(QPalette::Shadow, Qt::black);
    // setColor without a group writes the active, inactive and disabled groups alike, so the
    // disabled shades must follow the calls above, which would otherwise overwrite them.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, dimText);
    p.setColor(QPalette::Disabled, QPalette::Highlight, hairline);
    application.setPalette(p);
}

} // namespace obre::AppPalette
