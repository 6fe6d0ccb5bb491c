#pragma once

#include "runbooks/model/RunbookVocabulary.h"

#include <QString>

namespace obre {

class RunbookExecutionState;

// How a run's status reads on screen: a label (shown upper-cased), a symbol and a colour.
struct RunStatusStyle {
    QString label;
    QString symbol;
    QString colorHex;

    static RunStatusStyle of(RunbookRunStatus status);
};

// The badge of a run in flight: what it is waiting for, when it waits, else its status.
struct RunBadge {
    QString text;
    QString colorHex;

    bool operator==(const RunBadge &) const = default;
    static RunBadge of(const RunbookExecutionState &run);
};

} // namespace obre
