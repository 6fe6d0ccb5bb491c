#include "security/ui/SecurityModule.h"

#include "console/AppLogger.h"
#include "logging/AuditLogStore.h"
#include "logging/SIEMKeychain.h"
#include "logging/SIEMSettings.h"
#include "logging/SyslogExporter.h"
#include "logging/ui/SIEMSettingsSection.h"
#include "modules/ui/SettingsPages.h"
#include "platform/UserDefaults.h"
#include "security/KeychainCredentialStore.h"
#include "security/SecurityPolicy.h"
#include "security/VaultClient.h"
#include "security/VaultSettings.h"
#include "security/ui/SecuritySettingsView.h"
#include "security/ui/VaultSettingsSection.h"
#include "platform/LocalAuthenticator.h"
#include "platform/ui/LocalAuthDialog.h"
#include "security/WrongPasswordAudit.h"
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
    auto authenticator = std::make_unique<PasswordAuthenticator>();
    authenticator->onWrongPassword = [](const QString &reason) {
        recordWrongLocalPassword(AuditLogStore::shared(), reason);
    };
    LocalAuthenticator::setShared(std::move(authenticator));
    HostTrustManager::setPresenter(new HostTrustAlertPresenter);
    return std::make_unique<SecurityRun>();
}

} // namespace

namespace {

// The Security tab: policy, saved credentials, the audit log and its SIEM export, Vault.
void registerSettingsPages(SettingsPages &pages, const SettingsContext &context)
{
    static SIEMKeychain siemKeychain;
    std::function<SIEMSettings &()> siem = context.siem;
    SyslogExporter *syslog = &SyslogExporter::shared();
    VaultSettings *vault = context.vaultSettings;
    QNetworkAccessManager *vaultNetwork = VaultClient::sharedNetwork();
    SecuritySettingsView::Parts parts{
        context.securityPolicy,
        context.credentials,
        &UserDefaults::standard(),
        &AuditLogStore::shared(),
        [siem, syslog](QWidget *parent) { return new SIEMSettingsSection(siem(), *syslog, siemKeychain, parent); },
        [vault, vaultNetwork](QWidget *parent) { return new VaultSettingsSection(*vault, vaultNetwork, parent); },
        &AppLogger::shared()};
    pages.add({10, u"Security"_s, u"lock.shield"_s,
               [parts](QWidget *parent) -> QWidget * { return new SecuritySettingsView(parts, parent); }});
}

} // namespace

AppModule securityModule()
{
    return {"security", nullptr, &start, nullptr, nullptr, &registerSettingsPages};
}

} // namespace obre
