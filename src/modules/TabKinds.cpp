#include "modules/TabKinds.h"

#include <QtGlobal>

#include <iterator>
#include <utility>

namespace obre {

namespace {

std::function<void(TabKindRegistry &)> &tabKindSource()
{
    static std::function<void(TabKindRegistry &)> source;
    return source;
}

} // namespace

void TabKindRegistry::setBuiltInSource(std::function<void(TabKindRegistry &)> source)
{
    tabKindSource() = std::move(source);
}

const TabKindRegistry &TabKindRegistry::builtIn()
{
    static const TabKindRegistry registry = [] {
        TabKindRegistry r;
        Q_ASSERT_X(tabKindSource(), "TabKindRegistry::builtIn", "no source of the program's tab kinds");
        if (tabKindSource())
            tabKindSource()(r);
        return r;
    }();
    return registry;
}

bool TabKindRegistry::add(const TabKindDescriptor &descriptor)
{
    if (find(descriptor.kind))
        return false;
    auto at = m_descriptors.end();
    while (at != m_descriptors.begin() && std::prev(at)->order > descriptor.order)
        --at;
    m_descriptors.insert(at, descriptor);
    return true;
}

bool TabKindRegistry::add(TabKindDescriptor descriptor, int order)
{
    descriptor.order = order;
    return add(descriptor);
}

const TabKindDescriptor *TabKindRegistry::find(TabKind kind) const
{
    for (const TabKindDescriptor &descriptor : m_descriptors)
        if (descriptor.kind == kind)
            return &descriptor;
    return nullptr;
}

const TabKindDescriptor &TabKindRegistry::of(TabKind kind) const
{
    const TabKindDescriptor *descriptor = find(kind);
    Q_ASSERT_X(descriptor, "TabKindRegistry::of", "tab kind not registered");
    return *descriptor;
}

QList<TabKind> TabKindRegistry::kindsPlacedIn(TabPlacement placement) const
{
    QList<TabKind> kinds;
    for (const TabKindDescriptor &descriptor : m_descriptors)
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
