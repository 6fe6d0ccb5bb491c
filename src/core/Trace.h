#pragma once

#include "core/Diagnostics.h"

namespace obre {

// Traces for chasing a problem, a few lines on every scan or merge: off unless turned on
// (QT_LOGGING_RULES="obre.trace.debug=true"), so that nothing of them reaches standard output
// in normal use. Written at the debug level through diagnostic().
Q_DECLARE_LOGGING_CATEGORY(lcTrace)

// Whether trace lines are written: their texts are worth building only then.
inline bool tracing()
{
    return lcTrace().isDebugEnabled();
}
inline void trace(QStringView tag, const QString &text)
{
    diagnostic(lcTrace(), QtDebugMsg, tag, text);
}

} // namespace obre
