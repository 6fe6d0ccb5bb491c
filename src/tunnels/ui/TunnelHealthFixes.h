#pragma once

#include "monitoring/ui/HealthCheckSheet.h"

#include <QUuid>

#include <functional>

class QObject;

namespace obre {

class AppState;

// What a saved tunnel's health check can fix where it is shown: "Start Tunnel" while the
// tunnel is not running. The start runs after the click returns, through the tunnel
// manager (which audits it and asks the PROD gate); `checkAgain` then runs, once at once
// and once more when the start has settled, so the sheet shows what came of it.
HealthCheckFixes tunnelHealthFixes(AppState &state, const QUuid &tunnelId, QObject *context,
                                   std::function<void()> checkAgain);

} // namespace obre
