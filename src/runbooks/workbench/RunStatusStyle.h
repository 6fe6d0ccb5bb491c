#pragma once

#include "runbooks/model/RunbookVocabulary.h"

#include <QString>

namespace obre {

// How a run's status reads on screen: a label (shown upper-cased), a symbol and a colour.
struct RunStatusStyle {
    QString label;
    QString symbol;
    QString colorHex;

    static RunStatusStyle of(RunbookRunStatus status);
};

} // namespace obre
