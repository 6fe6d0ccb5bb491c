#include "terminal/TerminalContext.h"

namespace obre {

RuntimeIdentity::RuntimeIdentity(const RuntimeContext &context)
    : kind(context.kind.kind)
    , primaryHost(context.kind.host)
    , user(context.kind.user)
{
}

size_t qHash(const RuntimeIdentity &identity, size_t seed)
{
    return qHashMulti(seed, int(identity.kind), identity.primaryHost, identity.user.value_or(QString()),
                      identity.aliases);
}

} // namespace obre
