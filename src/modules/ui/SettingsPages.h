#pragma once

#include <QList>
#include <QString>

#include <functional>

class QWidget;

namespace obre {

class KeychainCredentialStore;
class SIEMSettings;
class SecurityPolicy;
class TerminalPreferences;
class VaultSettings;

// What the pages are made over: the program's services they show.
struct SettingsContext {
    KeychainCredentialStore *credentials = nullptr;
    // Made when the Security page is first made, so the page reads the CA file and the
    // client identity as they are then.
    std::function<SIEMSettings &()> siem;
    TerminalPreferences *terminalPreferences = nullptr;
    VaultSettings *vaultSettings = nullptr;
    SecurityPolicy *securityPolicy = nullptr;
};

// One tab of the Settings window, registered by the module of its area.
struct SettingsPage {
    int order = 0; // where it stands among the tabs, lowest first
    QString title;
    QString icon; // symbol name
    std::function<QWidget *(QWidget *parent)> make;
};

// The Settings window's pages in the order they show.
class SettingsPages {
public:
    // A page goes after those of a lower or equal order.
    void add(SettingsPage page);
    const QList<SettingsPage> &all() const { return m_pages; }

private:
    QList<SettingsPage> m_pages;
};

} // namespace obre
