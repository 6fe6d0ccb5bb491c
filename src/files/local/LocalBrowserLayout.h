#pragma once

#include <QList>
#include <QString>

namespace obre::localfiles {

// What the toolbar shows at a width.
struct ToolbarLayout {
    bool badgeTitle = true; // "My Files" beside the icon
    int filterWidth = 160;
    bool inlineButtons = true; // else one "More actions" menu
    bool revealButton = true;
    bool buttonTitles = true; // else icons only
    int buttonFontSize = 13;
    int buttonSpacing = 16;
    bool operator==(const ToolbarLayout &) const = default;
};
ToolbarLayout toolbarLayoutFor(double width);

// The path bar: from the browser's root down to the folder shown. A folder outside the root
// (never shown by the browser) runs from "/".
struct Crumb {
    QString title;
    QString path;
    bool operator==(const Crumb &) const = default;
};
QList<Crumb> crumbsFor(const QString &path, const QString &root);

// Keeps the items whose name holds the filter, case-insensitively, as typed (spaces count).
bool matchesFilter(const QString &name, const QString &filter);

} // namespace obre::localfiles
