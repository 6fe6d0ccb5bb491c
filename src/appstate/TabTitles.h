#pragma once

#include "model/TunnelConfig.h"
#include "model/WorkspaceTab.h"

#include <QList>
#include <QString>

namespace obre {

class Inventory;

// Where a web tab leads, as its chip names it: the session its tunnel reaches, the tunnel,
// the tab's own session or the page's host.
QString webDestinationLabel(const WorkspaceTab &tab, const Inventory &inventory, const QList<TunnelConfig> &tunnels);
// A tab's title in the strip: a web tab's destination with its page title, a dashboard's
// host, a text file's name, else the session's name.
QString tabTitle(const WorkspaceTab &tab, const Inventory &inventory, const QList<TunnelConfig> &tunnels);

} // namespace obre
