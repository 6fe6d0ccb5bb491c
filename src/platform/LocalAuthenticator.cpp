/*
 * Keeps the process-wide authenticator in one function-local slot that starts out refusing, so
 * shared() has an object to return before setShared() is called.
 */
#include "LocalAuthenticator.h"

namespace obre {

namespace {
class RefusingAuthenticator final : public LocalAuthenticator {
public:
    QCoro::Task<LocalAuthResult> authenticate(QString) override { co_return LocalAuthResult::Refused; }
};

std::unique_ptr<LocalAuthenticator> &sharedAuthenticator()
{
    static std::unique_ptr<LocalAuthenticator> instance = std::make_unique<RefusingAuthenticator>();
    return instance;
}
} // namespace

LocalAuthenticator &LocalAuthenticator::shared()
{
    return *sharedAuthenticator();
}

void LocalAuthenticator::setShared(std::unique_ptr<LocalAuthenticator> authenticator)
{
    // Null puts a refusing one back, so the slot is not left empty; the previous authenticator is
    // destroyed, ending references from earlier shared() calls.
    sharedAuthenticator() = authenticator ? std::move(authenticator) : std::make_unique<RefusingAuthenticator>();
}

QCoro::Task<LocalAuthResult> FakeLocalAuthenticator::authenticate(QString reason)
{
    reasons << reason;
    co_return result;
}

} // namespace obre
