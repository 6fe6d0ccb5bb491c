/*
 * Picks a session row's background and edge stripe by fixed precedence: the first matching state
 * wins, so a selected PROD row under the pointer shows the accent.
 */
#include "sessionlist/SessionRowLook.h"

namespace obre {

namespace {

const QString accentHex = QStringLiteral("#F59E0B");

} // namespace

SessionRowTint sessionRowBackground(const Session &session, bool selected, bool active, bool hovered)
{
    if (selected)
        return {accentHex, 0.12};
    if (active)
        return {accentHex, 0.07};
    // Has to precede the plain hover test, which would catch PROD rows too.
    if (hovered && session.isProduction())
        return {session.environmentColorHex(), 0.08};
    if (hovered)
        return {QStringLiteral("#33373E"), 1.0};
    return {};
}

SessionRowTint sessionRowStripe(const Session &session, bool selected, bool active)
{
    if (selected || active)
        return {accentHex, 1.0};
    return {session.environmentColorHex(), 0.55};
}

} // namespace obre
