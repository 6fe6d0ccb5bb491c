/*
 * Approves a forward at once when the policy asks for nothing, else suspends until the local
 * authentication answers; any result but Allowed refuses it.
 */
#include "security/ProdForwardGate.h"

#include "platform/LocalAuthenticator.h"
#include "security/SecurityPolicy.h"

namespace obre {

QCoro::Task<bool> ProdForwardGate::approve(QString reason) const
{
    // Read on each call, so a changed switch counts from the next forward.
    const bool asks =
        policy ? policy->requireLocalAuthForProtected() : SecurityPolicy::requireLocalAuthForProtectedByDefault;
    if (!asks)
        co_return true;
    LocalAuthenticator &asker = authenticator ? *authenticator : LocalAuthenticator::shared();
    const LocalAuthResult result = co_await asker.authenticate(reason);
    const bool allowed = result == LocalAuthResult::Allowed;
    co_return allowed;
}

} // namespace obre
