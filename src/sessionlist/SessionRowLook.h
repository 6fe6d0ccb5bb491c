#pragma once

#include "model/Session.h"

#include <QString>

namespace obre {

// A colour of a session row as a hex text and an opacity; an empty hex draws nothing.
struct SessionRowTint {
    QString hex;
    double opacity = 0;
    bool operator==(const SessionRowTint &) const = default;
};

// Behind the row: the selection's tint, else the selected tab's, else under the pointer the
// PROD colour for a PROD session or the plain hover grey; nothing otherwise.
SessionRowTint sessionRowBackground(const Session &session, bool selected, bool active, bool hovered);
// The bar at the row's leading edge: the accent for a selected or active row, else the
// session's environment colour, faded.
SessionRowTint sessionRowStripe(const Session &session, bool selected, bool active);

} // namespace obre
