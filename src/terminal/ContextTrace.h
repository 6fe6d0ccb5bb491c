#pragma once

#include "terminal/TerminalContextCoordinator.h"

#include <QString>

#include <functional>

namespace obre {

class UserDefaults;

// Lines that follow how a tab's runtime stack was built, written to the console (source
// system) only while "obre.debug.terminalContexts" is on; the switch is read for every line.
namespace ContextTrace {

inline const QString switchKey = QStringLiteral("obre.debug.terminalContexts");

QString shortId(const QUuid &id);
QString observationSummary(const ContextObservation &observation);
QString traceLine(const TraceEvent &event);
QString stackLine(const TerminalContextStack &stack);

// Sets the coordinator's callbacks: every stack goes to `owner`, then the trace lines follow.
void attach(TerminalContextCoordinator &coordinator, std::function<void(const TerminalContextStack &)> owner,
            UserDefaults &defaults);

} // namespace ContextTrace
} // namespace obre
