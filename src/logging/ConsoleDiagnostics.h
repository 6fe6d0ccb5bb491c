#pragma once

#include "core/Diagnostics.h"
#include "console/LogMessage.h"

#include <QStringView>

#include <optional>

namespace obre {

// The console log's share of the diagnostic lines: a line whose tag belongs to the in-app
// console goes there (the whole line, under the tag's source, at the line's level) in place
// of standard output; every other line goes on to the sink installed before, which it
// returns (so that a test can put it back).
DiagnosticSink installConsoleDiagnostics();

// The console source of a tag, or nothing for the tags that stay on standard output.
std::optional<LogSource> consoleSource(QStringView tag);

} // namespace obre
