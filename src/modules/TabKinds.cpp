#include "modules/TabKinds.h"

#include <utility>

namespace obre {

bool TabKindRegistry::add(TabKindDescriptor descriptor, int order)
{
    descriptor.order = order;
    return add(descriptor);
}

QList<TabKind> TabKindRegistry::kindsPlacedIn(TabPlacement placement) const
{
    QList<TabKind> kinds;
    for (const TabKindDescriptor &descriptor : all())
        if (descriptor.placement == placement)
            kinds.append(descriptor.kind);
    return kinds;
}

TabKindDescriptor describedTabKind(TabKind kind, QString title, QString icon, TabOpening opens, TabPlacement placement,
                                   bool showsSessionToolbar, ViewKey view)
{
    TabKindDescriptor d;
    d.kind = kind;
    d.title = std::move(title);
    d.icon = std::move(icon);
    d.opens = opens;
    d.placement = placement;
    d.showsSessionToolbar = showsSessionToolbar;
    d.view = view;
    return d;
}

std::function<QString(const WorkspaceTab &)> fixedChipSymbol(QString symbol)
{
    return [symbol = std::move(symbol)](const WorkspaceTab &) { return symbol; };
}

} // namespace obre
