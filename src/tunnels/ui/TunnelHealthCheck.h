#pragma once

#include "monitoring/ui/HealthCheckSheet.h"

#include <QUuid>

#include <functional>

class QObject;
class QWidget;

namespace obre {

class WindowModel;

// What a saved tunnel's health check can fix where it is shown: "Start Tunnel" while the
// tunnel is not running. The start runs after the click returns, through the tunnel
// manager (which audits it and asks the PROD gate); `checkAgain` then runs, once at once
// and once more when the start has settled, so the sheet shows what came of it.
HealthCheckFixes tunnelHealthFixes(WindowModel &state, const QUuid &tunnelId, QObject *context,
                                   std::function<void()> checkAgain);

// Opens the health-check sheet of a saved tunnel over `from`'s window and runs the check
// of the tunnel as saved. The sheet belongs to the window, one per tunnel, so a card made
// again while the list changes (this tunnel starting, another one saved) leaves the sheet
// and its report open.
HealthCheckSheet *showTunnelHealthCheck(WindowModel &state, const QUuid &tunnelId, QWidget *from);

} // namespace obre
