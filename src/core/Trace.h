#pragma once

#include "core/Diagnostics.h"

namespace obre {

// The summary lines of every issue scan and merge, a few on each, on standard output; they
// can be silenced with QT_LOGGING_RULES="obre.trace.info=false". Written through diagnostic().
Q_DECLARE_LOGGING_CATEGORY(lcTrace)

// Whether trace lines are written: their texts are worth building only then.
inline bool tracing()
{
    return lcTrace().isInfoEnabled();
}
inline void trace(QStringView tag, const QString &text)
{
    diagnostic(lcTrace(), QtInfoMsg, tag, text);
}

} // namespace obre
