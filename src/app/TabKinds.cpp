/*
 * Builds the table of tab kinds and answers lookups by kind or by placement. The table is filled
 * once, on first use, from one function per kind, and is read-only afterwards. Since add() refuses
 * a kind that find() already knows, a kind has a single descriptor.
 */
#include "app/TabKinds.h"

#include <QtGlobal>

namespace obre {

const TabKindRegistry &TabKindRegistry::builtIn()
{
    // A new kind needs its line here, since of() expects to find it.
    static const TabKindRegistry registry = [] {
        TabKindRegistry r;
        r.add(terminalTabKind());
        r.add(sftpTabKind());
        r.add(localFilesTabKind());
        r.add(webTabKind());
        r.add(dashboardTabKind());
        r.add(kubernetesTabKind());
        r.add(kubernetesYAMLTabKind());
        r.add(localTextFileTabKind());
        r.add(rdpTabKind());
        return r;
    }();
    return registry;
}

bool TabKindRegistry::add(const TabKindDescriptor &descriptor)
{
    if (find(descriptor.kind))
        return false;
    m_descriptors.append(descriptor);
    return true;
}

const TabKindDescriptor *TabKindRegistry::find(TabKind kind) const
{
    for (const TabKindDescriptor &descriptor : m_descriptors)
        if (descriptor.kind == kind)
            return &descriptor;
    return nullptr;
}

// Requires a registered kind; the assertion is active only in debug builds. The reference leads
// into the registry's list, so a later add() can invalidate it.
const TabKindDescriptor &TabKindRegistry::of(TabKind kind) const
{
    const TabKindDescriptor *descriptor = find(kind);
    Q_ASSERT_X(descriptor, "TabKindRegistry::of", "tab kind not registered");
    return *descriptor;
}

// The kinds keep their registration order; a placement no kind uses gives an empty list.
QList<TabKind> TabKindRegistry::kindsPlacedIn(TabPlacement placement) const
{
    QList<TabKind> kinds;
    for (const TabKindDescriptor &descriptor : m_descriptors)
        if (descriptor.placement == placement)
            kinds.append(descriptor.kind);
    return kinds;
}

} // namespace obre
