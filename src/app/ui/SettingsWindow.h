#pragma once

#include <QTabWidget>

class QNetworkAccessManager;

namespace obre {

class AppLogger;
class AuditLogStore;
class KeychainCredentialStore;
class SIEMKeychain;
class SIEMSettings;
class SecurityPolicy;
class SyslogExporter;
class TerminalPreferences;
class UserDefaults;
class VaultSettings;

// The Settings window: the tabs "Security" and "Terminal".
class SettingsWindow : public QTabWidget {
    Q_OBJECT
public:
    // What the pages work on: the application's own (main.cpp), or a test's.
    struct Services {
        SecurityPolicy *policy = nullptr;
        KeychainCredentialStore *credentials = nullptr;
        UserDefaults *defaults = nullptr;
        AuditLogStore *audit = nullptr;
        AppLogger *logger = nullptr;
        SIEMSettings *siem = nullptr;
        SyslogExporter *syslog = nullptr;
        SIEMKeychain *siemKeychain = nullptr;
        VaultSettings *vault = nullptr;
        QNetworkAccessManager *vaultNetwork = nullptr;
        TerminalPreferences *terminalPreferences = nullptr;
    };

    explicit SettingsWindow(const Services &services, QWidget *parent = nullptr);
};

// Opens the one Settings window, or raises it when it is open.
void openSettingsWindow(const SettingsWindow::Services &services);

} // namespace obre
