/*
 * Builds a run target from a saved session and takes over the session's id, so two targets of one
 * session compare equal.
 */
#include "runbooks/model/RunbookResolvedTarget.h"

namespace obre {

RunbookResolvedTarget RunbookResolvedTarget::ofSession(const Session &session, RunbookCapabilities capabilities)
{
    RunbookResolvedTarget target;
    target.id = session.id;
    target.displayName = session.name;
    target.kind = Kind::session;
    target.session = session;
    target.environment = session.environment;
    target.capabilities = capabilities;
    return target;
}

} // namespace obre
