#pragma once

#include "security/ui/WeakenRequest.h"

#include <QPointer>
#include <QScrollArea>

#include <functional>
#include <optional>

class QCheckBox;
#include <QMessageBox>
class QNetworkAccessManager;

namespace obre {

class AppLogger;
class AuditLogStore;
class KeychainCredentialStore;
class SIEMSettingsSection;
class SecurityPolicy;
class UserDefaults;
class VaultSettingsSection;

// The Security tab of the Settings window: host trust and key-only switches, the stored
// sudo passwords, the security-events export, the audit log, SIEM export and Vault. Turning
// a protection off asks first; every switch change leaves a line in the console log.
class SecuritySettingsView : public QScrollArea {
    Q_OBJECT
public:
    // What the page works on: the settings window's services, or a test's own.
    struct Parts {
        SecurityPolicy *policy = nullptr;
        KeychainCredentialStore *credentials = nullptr;
        UserDefaults *defaults = nullptr;
        AuditLogStore *audit = nullptr;
        std::function<QWidget *(QWidget *)> makeSIEMSection;
        std::function<QWidget *(QWidget *)> makeVaultSection;
        AppLogger *logger = nullptr;
    };

    explicit SecuritySettingsView(Parts parts, QWidget *parent = nullptr);

    const std::optional<WeakenRequest> &pendingWeaken() const { return m_pendingWeaken; }
    QMessageBox *weakenAlert() const { return m_alert; }
    QCheckBox *hostTrustSwitch() const { return m_hostTrust; }
    QCheckBox *keyOnlySwitch() const { return m_keyOnly; }

    // Asks before a protection is switched off (also used by the audit-log block).
    void requestWeaken(WeakenRequest request);
    void confirmWeaken(const WeakenRequest &request);

private:
    void build();
    void refresh();

    Parts m_parts;
    SecurityPolicy &m_policy;
    std::optional<WeakenRequest> m_pendingWeaken;
    QPointer<QMessageBox> m_alert;
    QCheckBox *m_hostTrust = nullptr;
    QCheckBox *m_keyOnly = nullptr;
};

} // namespace obre
