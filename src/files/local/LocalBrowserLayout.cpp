/*
 * Pure rules for the toolbar, the path bar and the name filter, each computed from its arguments
 * alone.
 */
#include "files/local/LocalBrowserLayout.h"

#include <QDir>

namespace obre::localfiles {

using namespace Qt::StringLiterals;

// At width 500 the filter is 160 wide and the buttons inline, reveal included, but untitled, so
// icons get size 15 and spacing 10.
ToolbarLayout toolbarLayoutFor(double width)
{
    ToolbarLayout layout;
    layout.badgeTitle = width >= 280;
    layout.filterWidth = width >= 380 ? 160 : 110;
    layout.inlineButtons = width >= 420;
    layout.revealButton = width >= 480;
    layout.buttonTitles = width >= 560;
    layout.buttonFontSize = layout.buttonTitles ? 13 : 15;
    layout.buttonSpacing = layout.buttonTitles ? 16 : 10;
    return layout;
}

QList<Crumb> crumbsFor(const QString &path, const QString &root)
{
    QList<Crumb> crumbs;
    QString folder = QDir::cleanPath(path);
    // Climbs from the folder and prepends: /home/u/docs under /home/u gives u, then docs. The /
    // test ends the climb for a folder outside the root.
    while (true) {
        const QString title = folder == u"/" ? u"/"_s : folder.section(u'/', -1);
        crumbs.prepend({title, folder});
        if (folder == root || folder == u"/")
            break;
        const qsizetype slash = folder.lastIndexOf(u'/');
        folder = slash <= 0 ? u"/"_s : folder.left(slash);
    }
    return crumbs;
}

bool matchesFilter(const QString &name, const QString &filter)
{
    return filter.isEmpty() || name.contains(filter, Qt::CaseInsensitive);
}

} // namespace obre::localfiles
