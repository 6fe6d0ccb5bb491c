#pragma once

#include "core/Trace.h"

#include <QLoggingCategory>
#include <QString>

namespace obre::test {

// Turns the trace lines (off by default) on while it lives.
class TraceOn {
public:
    TraceOn() { QLoggingCategory::setFilterRules(QStringLiteral("obre.trace.debug=true")); }
    ~TraceOn() { QLoggingCategory::setFilterRules(QString()); }
    TraceOn(const TraceOn &) = delete;
    TraceOn &operator=(const TraceOn &) = delete;
};

} // namespace obre::test
