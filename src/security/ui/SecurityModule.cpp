#include "security/ui/SecurityModule.h"

#include "platform/LocalAuthenticator.h"
#include "platform/ui/LocalAuthDialog.h"
#include "security/HostTrustManager.h"
#include "security/ui/HostTrustAlertPresenter.h"

namespace obre {

using namespace Qt::StringLiterals;

namespace {

class SecurityRun final : public ModuleRun {
public:
    void quitting() override { LocalAuthenticator::setShared(nullptr); }
};

std::unique_ptr<ModuleRun> start(ModuleContext &)
{
    LocalAuthenticator::setShared(std::make_unique<PasswordAuthenticator>());
    HostTrustManager::setPresenter(new HostTrustAlertPresenter);
    return std::make_unique<SecurityRun>();
}

} // namespace

AppModule securityModule()
{
    return {"security", nullptr, &start};
}

} // namespace obre
