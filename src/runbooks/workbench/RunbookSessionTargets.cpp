/*
 * Picks sessions by walking the saved list and testing each id against the chosen set, which gives
 * the result the list's order.
 */
#include "runbooks/workbench/RunbookSessionTargets.h"

namespace obre {

QList<Session> chosenSessions(const QSet<TargetIdent> &selected, const QList<Session> &sessions,
                              std::initializer_list<SessionType> types)
{
    QList<Session> out;
    QSet<QUuid> seen;
    for (const Session &session : sessions) {
        // An id is spent before its type is tested, so a later duplicate never stands in.
        if (seen.contains(session.id) || !selected.contains(TargetIdent::session(session.id)))
            continue;
        seen.insert(session.id); // the first saved record of an id counts
        if (std::ranges::find(types, session.type) != types.end())
            out << session;
    }
    return out;
}

} // namespace obre
